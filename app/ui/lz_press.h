#pragma once

#include <QObject>
#include <QPointF>
#include <functional>

class QAbstractButton;
class QWidget;

// The press and hover behaviour that every tappable kit widget shares. It watches its widget: the
// pointer entering and leaving sets hovered(); a left press inside and a release inside run the
// action (on a button, the button's own click does); the pointer is the hand while the widget can be
// tapped. The action may delete the widget: it is copied before it runs and nothing is touched after.
// A widget that is no button is a Tab stop while it has an action, and Space, Return and Enter tap it
// (its focus mark is the style's).
class LzPress : public QObject
{
    Q_OBJECT
public:
    enum class Cursor { whenTappable, always };

    explicit LzPress(QWidget *widget, std::function<void()> onTap = {}, Cursor cursor = Cursor::whenTappable);

    // The LzPress that watches widget, or null.
    static LzPress *of(const QWidget *widget);

    void setOnTap(std::function<void()> onTap);
    bool hasAction() const { return bool(m_onTap); }
    // Held: presses are refused while the widget stays enabled (a busy button keeps its focus).
    void setHeld(bool held);
    // Has an action, its widget is enabled and it is not held.
    bool tappable() const;
    bool hovered() const { return m_hovered; }
    bool pressed() const { return m_pressed; }
    // Runs the action as a tap would (keyboard, accessibility); false when not tappable.
    bool trigger();

signals:
    void hoveredChanged(bool hovered);
    // A left press at pos and its release (for ink and pressed looks).
    void pressedAt(QPointF pos);
    void released();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void refreshCursor();
    void setHovered(bool hovered);

    QWidget *m_widget;
    QAbstractButton *m_button; // set when the widget is a button: its click runs the action
    std::function<void()> m_onTap;
    Cursor m_cursor;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_held = false;
};
