#include "ui/lz_spinner.h"

#include <QColor>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>
#include <cmath>

LzSpinner::LzSpinner(QWidget *owner) : QObject(owner), m_anim(new QVariantAnimation(this))
{
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setDuration(1333);
    m_anim->setLoopCount(-1);
    connect(m_anim, &QVariantAnimation::valueChanged, owner, qOverload<>(&QWidget::update));
}

void LzSpinner::setRunning(bool running)
{
    if (running && m_anim->state() != QAbstractAnimation::Running)
        m_anim->start();
    else if (!running)
        m_anim->stop();
}

bool LzSpinner::running() const
{
    return m_anim->state() == QAbstractAnimation::Running;
}

void LzSpinner::paint(QPainter &p, const QRectF &rect, qreal stroke, const QColor &color) const
{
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
    p.drawArc(rect.adjusted(inset, inset, -inset, -inset), int(start * 16), int(-sweep * 16));
    p.restore();
}
