/*
 * Builds a modal dialog that fills the whole window and is translucent. It paints a dimmed
 * backdrop and centres a white frame that holds a head, a scrolling body and an action row. cover
 * sizes the dialog to its window, and placeFrame works out the frame's height from what the body
 * needs. These run again on resize, on the window's move or resize, and on the body's layout
 * requests. Closing goes through QDialog::finished, which restores the focus and closes the shared
 * LzDialogOutcome. The outcome outlives the dialog, so showLzDialog still gets the value when the
 * dialog is destroyed first.
 */
#include "ui/lz_dialog.h"

#include "start/lz.h"
#include "ui/lz_divider.h"
#include "ui/lz_field.h"
#include "start/lz_scroll_area.h"
#include "ui/lz_icon.h"
#include "ui/lz_tap.h"
#include "ui/lz_text.h"
#include "ui/lz_tint_box.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

void LzDialogOutcome::close()
{
    // Both finished and the destructor's queued call can reach here; the flag makes done fire only
    // once.
    if (closed)
        return;
    closed = true;
    emit done();
}

LzDialog::LzDialog(QWidget *context, LzDialogSpec desc)
    : QDialog(context ? context->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      m_desc(std::move(desc)), m_window(context ? context->window() : nullptr),
      m_frame(new LzTintBox(m_desc.bare ? QColor(Qt::transparent) : QColor(Qt::white), 18, this)),
      m_head(new QWidget), m_scroll(new LzScrollArea)
{
    setObjectName(QStringLiteral("LzDialog"));
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::WindowModal);
    setAccessibleName(m_desc.title);
    setAccessibleDescription(m_desc.subtitle);
    // Taken before the dialog shows, so it is the widget focused in the caller's window; being a
    // QPointer, it becomes null if that widget is destroyed.
    m_focusBefore = QApplication::focusWidget();
    connect(this, &QDialog::finished, this, [this] {
        // Back to where the focus was; with its window, it keeps the mark it had.
        if (QWidget *before = m_focusBefore; before && before->isVisible() && before->isEnabled()) {
            before->window()->activateWindow();
            before->setFocus(Qt::ActiveWindowFocusReason);
        }
    });
    // The lambda holds its own copy of the shared pointer instead of reaching through this.
    connect(this, &QDialog::finished, this, [o = m_outcome] { o->close(); });

    auto *col = new QVBoxLayout(m_frame);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // A bare dialog has no head in its layout, but m_head is still parented to the frame so it is
    // deleted with the dialog, and it stays hidden.
    if (m_desc.bare) {
        m_head->setParent(m_frame);
        m_head->hide();
    } else {
        buildHead();
        col->addWidget(m_head);
        col->addSpacing(10);
    }

    // Body in a scroll view.
    auto *bodyHost = new QWidget;
    auto *bodyCol = new QVBoxLayout(bodyHost);
    // The 22 px side insets match the 44 px that placeFrame subtracts when it measures the body at
    // the inner width.
    bodyCol->setContentsMargins(m_desc.bare ? QMargins() : QMargins(22, 6, 22, 8));
    bodyCol->setSpacing(0);
    if (m_desc.child)
        bodyCol->addWidget(m_desc.child);
    m_scroll->setWidget(bodyHost);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    bodyHost->setAutoFillBackground(false);
    col->addWidget(m_scroll, 1);

    // The row exists only with actions in a non-bare dialog; placeFrame reads a null m_actionsRow
    // as the 14 px spacer below instead of divider plus row.
    if (!m_desc.actions.isEmpty() && !m_desc.bare) {
        m_divider = new LzDivider;
        col->addWidget(m_divider);
        m_actionsRow = new QWidget;
        auto *row = new QHBoxLayout(m_actionsRow);
        row->setContentsMargins(22, 14, 22, 18);
        row->setSpacing(10);
        row->addStretch(1);
        for (QWidget *a : m_desc.actions)
            row->addWidget(a);
        col->addWidget(m_actionsRow);
    } else if (!m_desc.bare) {
        col->addSpacing(14);
    }

    // A control of the body that takes the focus, by Tab from the head or the actions or in any other
    // way, is scrolled into view, with its field's label where it has one.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!now || !m_scroll->widget()->isAncestorOf(now))
            return;
        QWidget *shown = now;
        // Walks up to the nearest LzField, stopping at the body host, so the whole field and not
        // just its input is scrolled into view.
        for (QWidget *w = now->parentWidget(); w && w != m_scroll->widget(); w = w->parentWidget())
            if (qobject_cast<LzField *>(w)) {
                shown = w;
                break;
            }
        m_scroll->ensureWidgetVisible(shown, 16, 16);
    });

    // eventFilter re-runs cover on the window's Move and Resize so the dialog keeps covering it.
    if (m_window)
        m_window->installEventFilter(this);
    // The box follows its body: a layout request reaches the body once everything nested in it is measured.
    if (m_desc.child)
        m_desc.child->installEventFilter(this);
    cover();
}

void LzDialog::buildHead()
{
    // Head: title and subtitle at the left, the close button at the right.
    auto *headRow = new QHBoxLayout(m_head);
    headRow->setContentsMargins(22, 20, 14, 0);
    headRow->setSpacing(0);
    if (!m_desc.titleIcon.isEmpty()) {
        headRow->addWidget(new LzIcon(m_desc.titleIcon, 20, QColor::fromRgba(Lz::kBrand)), 0, Qt::AlignTop);
        headRow->addSpacing(8);
    }
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(new LzText(m_desc.title, {.size = 16.5, .weight = 600, .color = QColor::fromRgba(Lz::kText),
                                                .maxLines = 0}));
    if (!m_desc.subtitle.isEmpty()) {
        titles->addSpacing(4);
        titles->addWidget(new LzText(m_desc.subtitle, {.size = 12.5, .color = QColor::fromRgba(Lz::kMutedText),
                                                       .maxLines = 0}));
    }
    headRow->addLayout(titles, 1);
    if (!m_desc.closeButton) {
        headRow->setContentsMargins(22, 20, 22, 0);
        return;
    }
    auto *closeIcon = new QWidget;
    closeIcon->setFixedSize(30, 30);
    auto *cl = new QHBoxLayout(closeIcon);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(new LzIcon(QStringLiteral("close"), 17, QColor::fromRgba(Lz::kMutedText)), 0, Qt::AlignCenter);
    // Goes through reject, so the button does nothing while the dialog is held.
    auto *close = new LzTap(closeIcon, [this] { reject(); });
    close->setAccessibleName(QStringLiteral("关闭"));
    close->setFixedSize(30, 30);
    m_close = close;
    headRow->addWidget(close, 0, Qt::AlignTop);
}

LzDialog::~LzDialog()
{
    // Tells showLzDialog not to deleteLater a dialog that is already gone.
    m_outcome->dialogGone = true;
    if (!m_outcome->closed) {
        // Destroyed while open (its window went away): answer "no value", outside this destructor.
        std::shared_ptr<LzDialogOutcome> o = m_outcome;
        // The lambda's copy of the pointer keeps the outcome alive until the queued call runs.
        QTimer::singleShot(0, o.get(), [o] { o->close(); });
    }
}

LzDialog *LzDialog::of(QWidget *inside)
{
    // Starts at inside itself and returns the nearest enclosing LzDialog.
    for (QWidget *w = inside; w; w = w->parentWidget())
        if (auto *d = qobject_cast<LzDialog *>(w))
            return d;
    return nullptr;
}

void LzDialog::finishFrom(QWidget *inside, const QVariant &value)
{
    if (LzDialog *d = of(inside))
        d->finishWith(value);
}

void LzDialog::reveal(const QList<QWidget *> &parts)
{
    QWidget *body = m_scroll->widget();
    // From the inside out, so that each layout sees the new size of what it holds; then the box and
    // its scroll view take the body's new height.
    for (QWidget *part : parts)
        for (QWidget *w = part; w && w != body->parentWidget(); w = w->parentWidget())
            if (QLayout *l = w->layout())
                l->activate();
    placeFrame();
    m_frame->layout()->activate();
    // Sent directly so the scroll area handles the layout request before the ensureWidgetVisible
    // calls below.
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &relayout);
    // Each part is scrolled to in turn, so the last ends in view; parts outside the body or hidden
    // in it are skipped.
    for (QWidget *part : parts)
        if (part && body->isAncestorOf(part) && part->isVisibleTo(body))
            m_scroll->ensureWidgetVisible(part, 16, 16);
}

void LzDialog::reject()
{
    // finishWith calls done directly, not reject, so a held dialog can still be finished with a
    // value.
    if (!m_held)
        QDialog::reject();
}

LzBtn *LzDialog::action(const QString &label, const QVariant &value, LzBtnOptions options)
{
    auto *btn = new LzBtn(label, {}, std::move(options));
    // finishFrom looks up the dialog when the button is pressed, so the button can be built before
    // it is placed in any dialog.
    btn->setOnPressed([btn, value] { finishFrom(btn, value); });
    return btn;
}

void LzDialog::finishWith(const QVariant &value)
{
    // Only the first value counts; later calls are ignored.
    if (m_outcome->closed)
        return;
    // Set before done, because done emits finished, whose handler closes the outcome.
    m_outcome->value = value;
    done(QDialog::Accepted);
}

void LzDialog::cover()
{
    // With a window the dialog covers it exactly; without one it is sized to the box plus kEdge on
    // each side, e.g. width 420 gives 468 × 688.
    if (m_window)
        setGeometry(m_window->geometry());
    else
        resize(m_desc.width + 2 * kEdge, kMaxHeight + 2 * kEdge);
    placeFrame();
}

QRect LzDialog::frameRect() const
{
    return m_frame->geometry();
}

void LzDialog::placeFrame()
{
    // The spec width, capped so kEdge stays clear on each side: a 400 px window gives 352; the 44
    // px of body insets come off for measuring.
    const int w = qMax(0, qMin(m_desc.width, width() - 2 * kEdge));
    const int innerW = m_desc.bare ? w : w - 44;
    const int bodyPad = m_desc.bare ? 0 : 14;
    int bodyH = bodyPad;
    if (m_desc.child) {
        QWidget *c = m_desc.child;
        // The body needs the largest of its size hint, minimum hint and minimum height, raised to
        // its height for the inner width when it or its layout has one.
        int needed = qMax(c->sizeHint().height(), qMax(c->minimumSizeHint().height(), c->minimumHeight()));
        if (c->hasHeightForWidth())
            needed = qMax(needed, c->heightForWidth(innerW));
        else if (c->layout() && c->layout()->hasHeightForWidth())
            needed = qMax(needed, c->layout()->totalHeightForWidth(innerW));
        bodyH = needed + bodyPad;
    }
    int rest = 0;
    if (!m_desc.bare) {
        // The 10 px spacing under the head, plus the head's height at the box width.
        rest = 10 + (m_head->hasHeightForWidth() ? m_head->heightForWidth(w) : m_head->sizeHint().height());
        // Either the 1 px divider and the action row, or the 14 px spacer.
        rest += m_actionsRow ? 1 + m_actionsRow->sizeHint().height() : 14;
    }
    const int maxH = qMax(0, qMin(kMaxHeight, height() - 2 * kEdge));
    const int h = qMin(maxH, rest + bodyH);
    // The scroll view gets what is left after head and actions, so a tall body scrolls: rest 120,
    // body 700, cap 640 gives a 520 px view.
    m_scroll->setFixedHeight(qMax(0, h - rest));
    m_frame->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

void LzDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), backdrop());
}

QColor LzDialog::backdrop() const
{
    return m_desc.backdrop.isValid() ? m_desc.backdrop : QColor::fromRgba(kBackdrop);
}

void LzDialog::mousePressEvent(QMouseEvent *e)
{
    // Clicks on the backdrop are accepted here whether or not they close the dialog.
    if (!m_frame->geometry().contains(e->position().toPoint())) {
        e->accept();
        if (m_desc.closeOnBackdrop)
            reject();
        return;
    }
    QDialog::mousePressEvent(e);
}

void LzDialog::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    placeFrame();
}

QWidget *LzDialog::firstFocus() const
{
    const auto stop = [this](const QWidget *w) {
        // A stop is a widget that Tab can reach, that is enabled and that is visible within the
        // dialog.
        return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this);
    };
    const auto firstIn = [&](const QWidget *root, bool inputOnly) -> QWidget * {
        if (!root)
            return nullptr;
        // In Tab order: the dialog's chain runs through all of its widgets.
        for (QWidget *w = nextInFocusChain(); w != this; w = w->nextInFocusChain())
            if (root->isAncestorOf(w) && stop(w) && (!inputOnly || w->testAttribute(Qt::WA_InputMethodEnabled)))
                return w;
        return nullptr;
    };
    // First a stop that takes text input, then any stop in the body, then one in the action row;
    // firstIn returns null for a missing row.
    if (QWidget *w = firstIn(m_scroll->widget(), true))
        return w;
    if (QWidget *w = firstIn(m_scroll->widget(), false))
        return w;
    return firstIn(m_actionsRow, false);
}

void LzDialog::showEvent(QShowEvent *e)
{
    // Covered again because the window may have moved or resized since construction.
    cover();
    QDialog::showEvent(e);
    if (QWidget *first = firstFocus())
        first->setFocus(Qt::ActiveWindowFocusReason);
}

bool LzDialog::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_window && (e->type() == QEvent::Move || e->type() == QEvent::Resize))
        cover();
    else if (watched == m_desc.child && e->type() == QEvent::LayoutRequest)
        placeFrame();
    return QDialog::eventFilter(watched, e);
}
