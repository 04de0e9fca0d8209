/*
 * Draws the rounded, filled box of a text input and follows the state of the editor a subclass
 * hands to watch(). The event filter installed there keeps two flags: focus from the editor's
 * focus events, and composing from its input-method events. Each change repaints. paintEvent fills
 * the box with m_fill and draws the outline that currentBorder() picks from the error and focus
 * flags. Until watch() is called, the frame stays at the resting outline.
 */
#include "ui/lz_input_frame.h"

#include "start/lz_style.h"

#include <QEvent>
#include <QInputMethodEvent>
#include <QPainter>

LzInputFrame::LzInputFrame(QWidget *parent) : QWidget(parent)
{
}

LzBorder LzInputFrame::borderFor(bool focused, bool error)
{
    if (error)
        return focused ? Lz::border(QColor::fromRgba(Lz::kDanger), 1.4) : Lz::border(QColor::fromRgba(Lz::kErrorOutline));
    return focused ? Lz::border(QColor::fromRgba(Lz::kBrand), 1.4) : Lz::border(QColor::fromRgba(Lz::kLine));
}

LzBorder LzInputFrame::currentBorder() const
{
    return borderFor(m_focused, m_error);
}

void LzInputFrame::setFill(const QColor &fill)
{
    m_fill = fill;
    update();
}

void LzInputFrame::setError(bool error)
{
    m_error = error;
    update();
}

// Focus given to the frame passes to the editor through the proxy, and the filter reports the
// editor's focus back, so the outline tracks whichever editor was watched last.
void LzInputFrame::watch(QWidget *editor)
{
    editor->installEventFilter(this);
    editor->setProperty(LzStyle::kFocusRing, false); // the frame's outline shows the focus
    setFocusProxy(editor);
}

bool LzInputFrame::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
        // Focus state comes from the watched editor's events, never from the frame's own.
        m_focused = e->type() == QEvent::FocusIn;
        update();
    } else if (e->type() == QEvent::InputMethod) {
        // A commit or a cancel comes with an empty pre-edit.
        const bool composing = !static_cast<QInputMethodEvent *>(e)->preeditString().isEmpty();
        // Repaints only when composition starts or ends, not on every pre-edit keystroke.
        if (composing != m_composing) {
            m_composing = composing;
            update();
        }
    }
    // The base filter does not consume the event, so the editor still receives it.
    return QWidget::eventFilter(watched, e);
}

void LzInputFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const LzBorder b = currentBorder();
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    // The fill uses the border's radius so it meets the outline's corners, and the outline is
    // drawn over it.
    p.drawRoundedRect(QRectF(rect()), b.radius, b.radius);
    b.paint(p, QRectF(rect()));
}
