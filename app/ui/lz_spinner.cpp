/*
 * Drives an indeterminate arc that its owner widget paints: the owner calls paint() from its paint
 * event, and the looping animation asks the owner to repaint on each frame. m_wanted holds whether
 * it should spin, while the animation's own state holds whether it is spinning now. frame() pauses
 * the animation when the owner is out of sight, and paint() resumes it the next time the owner
 * paints while wanted and in sight.
 */
#include "ui/lz_spinner.h"

#include <QColor>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>
#include <QWindow>
#include <cmath>

LzSpinner::LzSpinner(QWidget *owner) : QObject(owner), m_owner(owner), m_anim(new QVariantAnimation(this))
{
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setDuration(1333);
    m_anim->setLoopCount(-1);
    // Each value change either repaints the owner or pauses the animation.
    connect(m_anim, &QVariantAnimation::valueChanged, this, &LzSpinner::frame);
}

void LzSpinner::setRunning(bool running)
{
    // Remembered so paint() can restart a spinner that was paused out of sight.
    m_wanted = running;
    // Stopping resets the animation, so a later start turns from its beginning.
    if (!running)
        m_anim->stop();
    else if (m_anim->state() != QAbstractAnimation::Running && inSight())
        resume();
}

bool LzSpinner::running() const
{
    return m_anim->state() == QAbstractAnimation::Running;
}

bool LzSpinner::inSight() const
{
    if (!m_owner->isVisible())
        return false;
    const QWindow *window = m_owner->window()->windowHandle();
    if (!window || !window->isExposed())
        return false;
    // The owner's rect clipped by each widget around it, in that widget's coordinates.
    QRect r = m_owner->rect();
    // Climbs to the window, moving r into each parent's coordinates and clipping it to that
    // parent; empty at any step means hidden. Example: a 20 × 20 owner at y 300 in a 200-high
    // viewport clips to nothing.
    for (const QWidget *w = m_owner; !w->isWindow(); w = w->parentWidget()) {
        r = r.translated(w->pos()) & w->parentWidget()->rect();
        if (r.isEmpty())
            return false;
    }
    return true;
}

void LzSpinner::resume() const
{
    // A paused animation carries on from its last frame rather than from 0.
    if (m_anim->state() == QAbstractAnimation::Paused)
        m_anim->resume();
    else
        m_anim->start();
}

void LzSpinner::frame()
{
    // Out of sight it stops costing frames; its owner's next paint starts it again.
    if (!inSight()) {
        // Pausing makes running() false while the wish to spin stays set.
        m_anim->pause();
        return;
    }
    m_owner->update();
}

void LzSpinner::paint(QPainter &p, const QRectF &rect, qreal stroke, const QColor &color) const
{
    // This is the restart path after a pause out of sight.
    if (m_wanted && m_anim->state() != QAbstractAnimation::Running && inSight())
        resume();
    const qreal t = m_anim->currentValue().toReal();
    // The arc grows and shrinks while the whole turns.
    const qreal sweep = 60 + 210 * std::abs(std::sin(t * M_PI));
    const qreal start = -t * 720;
    const qreal inset = stroke / 2;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    // drawArc takes sixteenths of a degree; the negative values run the arc clockwise.
    p.drawArc(rect.adjusted(inset, inset, -inset, -inset), int(start * 16), int(-sweep * 16));
    p.restore();
}
