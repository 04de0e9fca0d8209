/*
 * Fades a scroll bar's thumb in when the bar's value changes, its slider is pressed or the pointer
 * enters it, and out after a hold. wake() starts a fade to full opacity and the single-shot hold
 * timer. When the timer fires it restarts while the bar is hovered or dragged, otherwise it fades
 * to zero. The animation writes m_opacity and repaints the bar, and every fader reads the one
 * shared Timings.
 */
#include "start/lz_scroll_fader.h"

#include <QEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

namespace {

LzScrollFader::Timings &timingsRef()
{
    static LzScrollFader::Timings t;
    return t;
}

} // namespace

void LzScrollFader::setTimings(Timings timings)
{
    timingsRef() = timings;
}

LzScrollFader::LzScrollFader(QScrollBar *bar)
    : QObject(bar), m_bar(bar), m_hold(new QTimer(this)), m_fade(new QVariantAnimation(this))
{
    // of() finds the fader by this name among the bar's direct children.
    setObjectName(QStringLiteral("LzScrollFader"));
    m_hold->setSingleShot(true);
    connect(m_hold, &QTimer::timeout, this, [this] {
        if (held())
            m_hold->start(timingsRef().holdMs);
        else
            fadeTo(0, timingsRef().fadeOutMs);
    });
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_opacity = v.toReal();
        m_bar->update();
    });
    connect(bar, &QAbstractSlider::valueChanged, this, &LzScrollFader::wake);
    connect(bar, &QAbstractSlider::sliderPressed, this, &LzScrollFader::wake);
    bar->installEventFilter(this);
}

LzScrollFader *LzScrollFader::of(const QObject *bar)
{
    return bar ? bar->findChild<LzScrollFader *>(QStringLiteral("LzScrollFader"), Qt::FindDirectChildrenOnly)
               : nullptr;
}

bool LzScrollFader::held() const
{
    return m_hovered || m_bar->isSliderDown();
}

void LzScrollFader::wake()
{
    fadeTo(1, timingsRef().fadeInMs);
    m_hold->start(timingsRef().holdMs);
}

void LzScrollFader::fadeTo(qreal target, int ms)
{
    // A repeated wake leaves a running or finished fade to the same target alone, so steady
    // scrolling does not restart the fade-in.
    if (target == m_target && (m_fade->state() == QAbstractAnimation::Running || m_opacity == target))
        return;
    m_target = target;
    m_fade->stop();
    // A hidden bar or a zero duration jumps straight to the target.
    if (!m_bar->isVisible() || ms <= 0) {
        m_opacity = target;
        m_bar->update();
        return;
    }
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(target);
    m_fade->setDuration(ms);
    m_fade->start();
}

bool LzScrollFader::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_bar) {
        if (e->type() == QEvent::Enter) {
            m_hovered = true;
            wake();
        } else if (e->type() == QEvent::Leave) {
            m_hovered = false;
            m_hold->start(timingsRef().holdMs);
        }
    }
    return QObject::eventFilter(watched, e);
}
