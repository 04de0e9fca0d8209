/*
 * Two animations drive the ripple. press restarts the spread at the press point, from 0 to 1 over
 * 300 ms. release starts the fade, from 1 to 0 over 220 ms. Every step of either repaints the
 * owner, whose paint code calls paint. Once the spread has finished it counts as 1, and until the
 * fade starts that counts as 1 too.
 */
#include "ui/lz_ripple.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWidget>
#include <cmath>

LzRipple::LzRipple(QWidget *owner)
    : QObject(owner), m_owner(owner), m_spread(new QVariantAnimation(this)), m_fade(new QVariantAnimation(this))
{
    m_spread->setStartValue(0.0);
    m_spread->setEndValue(1.0);
    m_spread->setDuration(300);
    m_spread->setEasingCurve(QEasingCurve::OutCubic);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    m_fade->setDuration(220);
    connect(m_spread, &QVariantAnimation::valueChanged, owner, qOverload<>(&QWidget::update));
    connect(m_fade, &QVariantAnimation::valueChanged, owner, qOverload<>(&QWidget::update));
}

void LzRipple::press(QPointF at)
{
    m_at = at;
    m_down = true;
    // Stopping the fade lets a new press during a fade start the ripple again at full strength.
    m_fade->stop();
    m_spread->stop();
    m_spread->start();
}

void LzRipple::release()
{
    if (!m_down)
        return;
    m_down = false;
    m_fade->stop();
    m_fade->start();
}

bool LzRipple::active() const
{
    // The ripple stays active while held and during the fade; after that nothing is drawn.
    return m_down || m_fade->state() == QAbstractAnimation::Running;
}

void LzRipple::paint(QPainter &p, const QPainterPath &shape, QColor color) const
{
    if (!active())
        return;
    const qreal spread = m_spread->state() == QAbstractAnimation::Running ? m_spread->currentValue().toReal() : 1.0;
    const qreal fade = m_fade->state() == QAbstractAnimation::Running ? m_fade->currentValue().toReal() : 1.0;
    const QRectF r = m_owner->rect();
    // far is the distance from the press to the farthest corner, so a full spread covers the
    // widget: a press at (10, 10) in a 100 by 40 widget gives hypot(90, 30), about 94.9.
    const qreal far = std::hypot(qMax(m_at.x(), r.width() - m_at.x()), qMax(m_at.y(), r.height() - m_at.y()));
    color.setAlphaF(color.alphaF() * fade);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(shape, Qt::IntersectClip);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The circle starts at a quarter of far; at spread 0.5 its radius is 0.625 of far.
    const qreal radius = far * (0.25 + 0.75 * spread);
    p.drawEllipse(m_at, radius, radius);
    p.restore();
}
