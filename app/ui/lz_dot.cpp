/*
 * Paints a fixed-size antialiased disc in one colour; setColor repaints only when the colour
 * actually changes.
 */
#include "ui/lz_dot.h"

#include <QPainter>

LzDot::LzDot(QColor color, int side, QWidget *parent) : QWidget(parent), m_color(color)
{
    setFixedSize(side, side);
}

void LzDot::setColor(QColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void LzDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    // The ellipse fills the square widget, so side is the diameter.
    p.drawEllipse(QRectF(rect()));
}
