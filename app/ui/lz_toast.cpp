#include "ui/lz_toast.h"

#include "start/lz.h"
#include "ui/lz_text.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <functional>

namespace {

int g_normalMs = 3000;
int g_errorMs = 5000;
int g_queuedMs = 4000;
constexpr int kFadeMs = 200;
constexpr char kProperty[] = "lzToastCurrent";

// Holds a notice of a context that has not been shown yet and raises it once the context shows. Of
// the notices that wait for one window, only the latest is raised.
class PendingNotice : public QObject
{
public:
    PendingNotice(QWidget *context, std::function<void(QWidget *)> raise)
        : QObject(context), m_context(context), m_raise(std::move(raise)), m_seq(++s_seq)
    {
        // A window kept hidden for long keeps one notice, not all of them.
        for (PendingNotice *p : QList(s_waiting))
            if (p->m_context->window() == context->window())
                delete p;
        s_waiting.append(this);
        context->installEventFilter(this);
    }
    ~PendingNotice() override { s_waiting.removeOne(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched == m_context && e->type() == QEvent::Show) {
            m_context->removeEventFilter(this);
            // After the show has reached the whole screen, so that the notice lands on its window.
            QTimer::singleShot(0, this, [this] {
                s_waiting.removeOne(this);
                if (!m_dropped && m_context->isVisible() && !newerWaits()) {
                    dropOlder();
                    m_raise(m_context);
                }
                deleteLater();
            });
        }
        return false;
    }

private:
    bool sameShow(const PendingNotice *p) const
    {
        return p->m_context->isVisible() && p->m_context->window() == m_context->window();
    }
    bool newerWaits() const
    {
        for (const PendingNotice *p : std::as_const(s_waiting))
            if (p->m_seq > m_seq && sameShow(p))
                return true;
        return false;
    }
    void dropOlder()
    {
        for (PendingNotice *p : std::as_const(s_waiting))
            if (p->m_seq < m_seq && sameShow(p))
                p->m_dropped = true;
    }

    static inline quint64 s_seq = 0;
    static inline QList<PendingNotice *> s_waiting;
    QWidget *m_context;
    std::function<void(QWidget *)> m_raise;
    quint64 m_seq;
    bool m_dropped = false;
};

// True when the notice can be shown now; a context not shown yet keeps it for later.
bool shownOrLater(QWidget *context, std::function<void(QWidget *)> raise)
{
    if (!context)
        return false;
    if (context->isVisible())
        return true;
    // Created is set when a widget is first shown: without it, and not hidden on purpose, the
    // widget is still being built.
    if (!context->testAttribute(Qt::WA_WState_Created) && !context->testAttribute(Qt::WA_WState_ExplicitShowHide))
        new PendingNotice(context, std::move(raise));
    return false;
}

// Where a notice of context goes: its window, or the dialog open over it. A dialog is a window of
// its own, and a notice on the window beneath would sit under the dialog's backdrop.
QWidget *noticeWindow(QWidget *context)
{
    QWidget *window = context->window();
    for (bool deeper = true; deeper;) {
        deeper = false;
        const QObjectList children = window->children();
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            auto *dialog = qobject_cast<QDialog *>(*it);
            if (dialog && dialog->isWindow() && dialog->isVisible() && dialog->isModal()) {
                window = dialog;
                deeper = true;
                break;
            }
        }
    }
    return window;
}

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
    : QWidget(window), m_error(error), m_ms(ms > 0 ? ms : duration(error)),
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
    QTimer::singleShot(m_ms, this, &LzToast::dismiss);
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

// A context that has never been shown yet (a screen being built) gets its notice once it is on
// screen; one that was shown and is hidden now gets none.
void lzToast(QWidget *context, const QString &text, bool error, int ms)
{
    if (!shownOrLater(context, [text, error, ms](QWidget *c) { lzToast(c, text, error, ms); }))
        return;
    QWidget *window = noticeWindow(context);
    if (LzToast *old = LzToast::current(window))
        old->dismiss();
    new LzToast(window, text, error, ms);
}

void lzQueuedToast(QWidget *context, const QString &text)
{
    if (!shownOrLater(context, [text](QWidget *c) { lzQueuedToast(c, text); }))
        return;
    LzToastQueue::of(noticeWindow(context))->push(text);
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
