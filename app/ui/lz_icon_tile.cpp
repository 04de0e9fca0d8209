/*
 * Paints a filled rounded square with one icon centred on it; mouse events pass through it.
 */
#include "ui/lz_icon_tile.h"

#include "ui/lz_icons.h"

#include <QPainter>
#include <cmath>

LzIconTile::LzIconTile(const QString &icon, qreal side, qreal radius, QColor fill, qreal iconSize, QColor iconColor,
                       QWidget *parent)
    : QWidget(parent), m_icon(icon), m_radius(radius), m_fill(fill), m_iconSize(iconSize), m_iconColor(iconColor)
{
    // The side rounds to the nearest pixel, halves away from zero: 54.5 gives 55.
    setFixedSize(int(std::lround(side)), int(std::lround(side)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LzIconTile::setColors(QColor fill, QColor iconColor)
{
    if (fill == m_fill && iconColor == m_iconColor)
        return;
    m_fill = fill;
    m_iconColor = iconColor;
    update();
}

void LzIconTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    LzIcons::paint(p, QRectF(rect()), m_icon, m_iconSize, m_iconColor);
}
