/*
 * Paints a rounded placeholder whose gradient highlight is moved by a looping 0..1 animation. The
 * animation is created on show and deleted on hide, so each new showing starts the sweep from
 * phase 0 and a hidden skeleton has no animation at all.
 */
#include "ui/lz_skeleton.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

LzSkeleton::LzSkeleton(int height, int width, qreal radius, QWidget *parent) : QWidget(parent), m_radius(radius)
{
    setFixedHeight(height);
    if (width > 0)
        setFixedWidth(width);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("loading"));
}

bool LzSkeleton::animating() const
{
    // False when no animation exists, which holds before the first show and after each hide.
    return m_anim && m_anim->state() == QAbstractAnimation::Running;
}

qreal LzSkeleton::phase() const
{
    return animating() ? m_anim->currentValue().toReal() : 0.0;
}

void LzSkeleton::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Guards against a second animation when show follows show with no hide in between.
    if (!m_anim) {
        m_anim = new QVariantAnimation(this);
        m_anim->setStartValue(0.0);
        m_anim->setEndValue(1.0);
        m_anim->setDuration(kPeriodMs);
        // A loop count of -1 repeats the sweep with no end until the skeleton is hidden.
        m_anim->setLoopCount(-1);
        connect(m_anim, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        m_anim->start();
    }
}

void LzSkeleton::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    // Deleting, not pausing, is what resets the phase for the next show.
    delete m_anim;
    m_anim = nullptr;
}

void LzSkeleton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal v = phase();
    // Positions run from -1 at the left edge to 1 at the right: the gradient spans 2v - 1 .. 2v.
    const qreal w = width();
    // Example: v 0 spans x 0..w/2, v 0.5 spans w/2..w, v 1 spans w..1.5w, so the middle highlight
    // travels from w/4 to 5w/4 and leaves the box before looping.
    auto toX = [w](qreal pos) { return (pos + 1) / 2 * w; };
    QLinearGradient g(QPointF(toX(2 * v - 1), 0), QPointF(toX(2 * v), 0));
    g.setColorAt(0, QColor::fromRgba(0xFFF0F2F7));
    g.setColorAt(0.5, QColor::fromRgba(0xFFF7F8FC));
    g.setColorAt(1, QColor::fromRgba(0xFFF0F2F7));
    // Outside the gradient's span the end colour fills the rest of the box.
    g.setSpread(QGradient::PadSpread);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}
