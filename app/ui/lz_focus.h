#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

// The keyboard side of a kit control. Its focus mark: a 2 px ring in the brand colour along the
// control's edge with a white line inside it, so that it shows on white, on tints and on the brand
// gradient. The mark shows while the control has the focus from the keyboard (Tab, a shortcut, a
// program), not when a pointer press gave it the focus, and goes when the pointer presses the
// control; focus that comes back with its window keeps the mark it had. Its keys: Return and Enter
// click a button (a check box or a switch keeps Space alone), and Space, Return and Enter tap a
// control that takes taps through the kit's press.
class LzFocus : public QObject
{
    Q_OBJECT
public:
    // Round ends: half the control's height.
    static constexpr qreal kRound = -1;

    // The focus of control, made when it has none; radius is the corner radius of the control's shape.
    static LzFocus *install(QWidget *control, qreal radius = 8);
    // The focus of control, or null.
    static LzFocus *of(const QWidget *control);

    void setRadius(qreal radius);
    qreal radius() const;
    // The mark is showing.
    bool markShown() const;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    LzFocus(QWidget *control, qreal radius);
    void showMark(bool shown);
    // Space, Return or Enter for the control: true when it acted.
    bool activate(const QKeyEvent *key);

    QWidget *m_control;
    QWidget *m_mark = nullptr;
    qreal m_radius;
    bool m_fromKeyboard = false;
};
