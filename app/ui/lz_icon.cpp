/*
 * A fixed square drawing one icon by name through LzIcons; mouse events pass through it. The
 * square rounds up while the glyph keeps the exact size: 20.5 gives 21 px.
 */
#include "ui/lz_icon.h"

#include "ui/lz_icons.h"

#include <QPainter>
#include <cmath>

LzIcon::LzIcon(const QString &name, qreal size, QColor color, QWidget *parent)
    : QWidget(parent), m_name(name), m_size(size), m_color(color)
{
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LzIcon::setName(const QString &name)
{
    m_name = name;
    update();
}

void LzIcon::setColor(QColor color)
{
    m_color = color;
    update();
}

void LzIcon::setSize(qreal size)
{
    if (size == m_size)
        return;
    m_size = size;
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
    update();
}

void LzIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    LzIcons::paint(p, QRectF(rect()), m_name, m_size, m_color);
}
