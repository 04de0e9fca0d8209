#pragma once

#include <QColor>
#include <QWidget>

// A rounded box filled with one colour, with or without a hairline round it; content may go in a
// layout on it.
class LzTintBox : public QWidget
{
    Q_OBJECT
public:
    // A radius of kPill rounds the ends fully.
    static constexpr qreal kPill = -1;

    LzTintBox(QColor fill, qreal radius, QWidget *parent = nullptr);
    // A 1 px line of this colour inside the edge.
    void setOutline(QColor outline);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_fill;
    qreal m_radius;
    QColor m_outline;
};
