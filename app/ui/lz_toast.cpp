#include "ui/lz_toast.h"

#include "ui/lz.h"
#include "ui/lz_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace {

int g_normalMs = 3000;
int g_errorMs = 5000;
int g_queuedMs = 4000;
constexpr int kFadeMs = 200;
constexpr char kProperty[] = "lzToastCurrent";

} // namespace

void LzToast::setDurations(int normalMs, int errorMs)
{
    g_normalMs = normalMs;
    g_errorMs = errorMs;
}

void LzToast::setQueuedDuration(int ms)
{
    g_queuedMs = ms;
}

int LzToast::duration(bool error)
{
    return error ? g_errorMs : g_normalMs;
}

LzToast *LzToast::current(QWidget *window)
{
    if (!window)
        return nullptr;
    auto *t = qobject_cast<LzToast *>(window->property(kProperty).value<QObject *>());
    return t && !t->m_closing ? t : nullptr;
}

LzToast::LzToast(QWidget *window, const QString &text, bool error, int ms)
    : QWidget(window), m_error(error),
      m_text(new LzText(text, {.size = 13, .color = Qt::white, .maxLines = 0})), m_fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("LzToast"));
    setAccessibleName(text);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->addWidget(m_text);
    m_fade->setDuration(kFadeMs);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_opacity = v.toReal();
        m_text->setColor(QColor(255, 255, 255, int(255 * m_opacity)));
        update();
    });
    window->installEventFilter(this);
    window->setProperty(kProperty, QVariant::fromValue<QObject *>(this));
    setFixedWidth(kWidth);
    place();
    show();
    raise();
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->start();
    QTimer::singleShot(ms > 0 ? ms : duration(error), this, &LzToast::dismiss);
}

QString LzToast::text() const
{
    return m_text->text();
}

void LzToast::place()
{
    QWidget *w = parentWidget();
    const int h = m_text->heightForWidth(kWidth - 32) + 28;
    setFixedHeight(h);
    move((w->width() - kWidth) / 2, w->height() - kMargin - h);
}

bool LzToast::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == parentWidget() && (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest)) {
        place();
        raise();
    }
    return QWidget::eventFilter(watched, e);
}

void LzToast::dismiss()
{
    if (m_closing)
        return;
    m_closing = true;
    QWidget *w = parentWidget();
    if (w && w->property(kProperty).value<QObject *>() == this)
        w->setProperty(kProperty, QVariant());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_fade->stop();
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(0.0);
    connect(m_fade, &QVariantAnimation::finished, this, &QObject::deleteLater);
    m_fade->start();
}

void LzToast::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(m_error ? Lz::kErrorNotice : Lz::kDarkSurface));
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}

void lzToast(QWidget *context, const QString &text, bool error)
{
    if (!context || !context->isVisible())
        return;
    QWidget *window = context->window();
    if (LzToast *old = LzToast::current(window))
        old->dismiss();
    new LzToast(window, text, error, 0);
}

void lzQueuedToast(QWidget *context, const QString &text)
{
    if (!context || !context->isVisible())
        return;
    LzToastQueue::of(context->window())->push(text);
}

LzToastQueue::LzToastQueue(QWidget *window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("LzToastQueue"));
}

LzToastQueue *LzToastQueue::of(QWidget *window)
{
    if (auto *q = window->findChild<LzToastQueue *>(QStringLiteral("LzToastQueue"), Qt::FindDirectChildrenOnly))
        return q;
    return new LzToastQueue(window);
}

void LzToastQueue::push(const QString &text)
{
    m_texts.append(text);
    pump();
}

void LzToastQueue::pump()
{
    if (m_texts.isEmpty())
        return;
    if (LzToast *shown = LzToast::current(m_window)) {
        // Wait for whatever notice is on screen, ours or not, to close.
        if (m_watched != shown) {
            m_watched = shown;
            connect(shown, &QObject::destroyed, this, &LzToastQueue::pump, Qt::QueuedConnection);
        }
        return;
    }
    m_watched = new LzToast(m_window, m_texts.takeFirst(), false, g_queuedMs);
    connect(m_watched, &QObject::destroyed, this, &LzToastQueue::pump, Qt::QueuedConnection);
}
