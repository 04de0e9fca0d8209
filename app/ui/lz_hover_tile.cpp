/*
 * Paints a rounded background that fades between transparent, hover and selected colours. Hover
 * comes from its LzPress's hoveredChanged; each change of hover or selection goes through
 * targetColor and fadeTo, which animates m_shown, the only colour paintEvent draws.
 */
#include "ui/lz_hover_tile.h"

#include "ui/lz_accessible.h"
#include "start/lz.h"
#include "start/lz_style.h"
#include "ui/lz_press.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

LzHoverTile::LzHoverTile(std::function<void()> onTap, qreal radius, QColor hoverColor, bool selected,
                         QColor selectedColor, QWidget *parent)
    : QWidget(parent), m_press(new LzPress(this, std::move(onTap))), m_radius(radius), m_hoverColor(hoverColor),
      m_selectedColor(selectedColor.isValid() ? selectedColor : QColor::fromRgba(Lz::kBrandTint)),
      m_selected(selected), m_row(new QHBoxLayout(this)), m_fade(new QVariantAnimation(this))
{
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    LzStyle::setFocusRadius(this, radius);
    connect(m_press, &LzPress::hoveredChanged, this, &LzHoverTile::setHovered);
    // Starting at the target, a tile made selected shows its colour at once, without a fade.
    m_shown = targetColor();
    m_fade->setDuration(130);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_shown = v.value<QColor>();
        update();
    });
}

// The leave that QWidget's destructor sends while the pointer is on the tile must not reach the tile's
// own parts, which are gone by then.
LzHoverTile::~LzHoverTile()
{
    m_press->disconnect(this);
}

QColor LzHoverTile::targetColor() const
{
    if (m_selected)
        return m_selectedColor;
    if (m_hovered)
        return m_hoverColor;
    // Transparent is the hover colour at zero alpha, so a fade from nothing changes only the
    // alpha.
    QColor none = m_hoverColor;
    none.setAlpha(0);
    return none;
}

void LzHoverTile::fadeTo(QColor target)
{
    m_fade->stop();
    // A hidden tile jumps straight to the target.
    if (!isVisible()) {
        m_shown = target;
        update();
        return;
    }
    // Starting from m_shown lets a fade cut off midway go on from the colour on screen.
    m_fade->setStartValue(m_shown);
    m_fade->setEndValue(target);
    m_fade->start();
}

void LzHoverTile::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // Assistive tools learn of the selection before the colour fades.
    LzAccessible::tellSelected(this);
    fadeTo(targetColor());
}

void LzHoverTile::setOnTap(std::function<void()> onTap)
{
    m_press->setOnTap(std::move(onTap));
}

bool LzHoverTile::tappable() const
{
    return m_press->hasAction();
}

void LzHoverTile::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    fadeTo(targetColor());
    emit hoveredChanged(hovered);
}

void LzHoverTile::paintEvent(QPaintEvent *)
{
    // Zero alpha paints nothing: the resting state of an unselected tile away from the pointer.
    if (m_shown.alpha() == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_shown);
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}
