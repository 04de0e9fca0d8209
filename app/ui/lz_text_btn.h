#pragma once

#include <QAbstractButton>
#include <QColor>
#include <functional>

class LzPress;

// A borderless text button: its text in a colour (Brand unless given), darker under the pointer,
// Muted text while disabled. Its label is text().
class LzTextBtn : public QAbstractButton
{
    Q_OBJECT
public:
    LzTextBtn(const QString &text, std::function<void()> onTap, QColor color = {}, qreal size = 13,
              QWidget *parent = nullptr);

    void setOnTap(std::function<void()> onTap);
    QColor color() const { return m_color; }
    // The colour the text is drawn in now.
    QColor shownColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_color;
    qreal m_size;
    LzPress *m_press;
};
