/*
 * Paints one filled rounded rectangle behind the widget's contents, with an optional one-pixel
 * outline.
 */
#include "ui/lz_tint_box.h"

#include <QPainter>

LzTintBox::LzTintBox(QColor fill, qreal radius, QWidget *parent) : QWidget(parent), m_fill(fill), m_radius(radius)
{
}

void LzTintBox::setOutline(QColor outline)
{
    m_outline = outline;
    update();
}

void LzTintBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r(rect());
    if (m_outline.isValid()) {
        p.setPen(QPen(m_outline, 1));
        // The half-pixel inset centres the 1 px pen on the edge pixels, so the line is not half
        // clipped.
        r.adjust(0.5, 0.5, -0.5, -0.5);
    } else {
        p.setPen(Qt::NoPen);
    }
    p.setBrush(m_fill);
    // A 30 px tall box gives radius 15, or 14.5 once an outline has shrunk it to 29.
    const qreal radius = m_radius == kPill ? r.height() / 2 : m_radius;
    p.drawRoundedRect(r, radius, radius);
}
