/*
 * Lays out a screen as a scroll area holding a host widget. The host's column adds the insets, and
 * its row holds the child. relayout sets the insets, picks the fill or the scrolling form and
 * sizes the child. centre pads the row so the child, capped at maxWidth, stays in the middle. Both
 * run when the page resizes. The event filter also runs them when the host resizes, and relayout
 * when the child asks for a new layout in fill form.
 */
#include "ui/lz_page.h"

#include "start/lz.h"
#include "start/lz_scroll_area.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// kTop and kBottom come off the page height to give the height the child fills.
constexpr int kTop = 12;
constexpr int kBottom = 16;
} // namespace

LzPage::LzPage(QWidget *child, int maxWidth, bool fill, QWidget *parent)
    : QWidget(parent), m_child(child), m_maxWidth(maxWidth), m_fill(fill), m_scroll(new LzScrollArea(this)),
      m_host(new QWidget), m_row(new QHBoxLayout), m_column(new QVBoxLayout(m_host))
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(Lz::kPage));
    setPalette(pal);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With neither the viewport nor the host filling, the page's kPage colour shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_host->setAutoFillBackground(false);

    m_column->setContentsMargins(12, kTop, 12, kBottom);
    m_column->setSpacing(0);
    m_column->addLayout(m_row, 1);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    if (m_child) {
        // The maximum width together with Expanding lets the child grow up to maxWidth and no
        // further; centre's margins take up the rest.
        m_child->setMaximumWidth(maxWidth);
        QSizePolicy sp = m_child->sizePolicy();
        sp.setHorizontalPolicy(QSizePolicy::Expanding);
        m_child->setSizePolicy(sp);
        m_row->addWidget(m_child);
    }
    m_scroll->setWidget(m_host);
    // Host resizes re-centre the child or redo the layout. Child layout requests re-measure its
    // needed height in fill form.
    m_host->installEventFilter(this);
    if (m_child)
        m_child->installEventFilter(this);
    relayout();
}

int LzPage::sideInset() const
{
    return width() >= 760 ? 14 : 12;
}

void LzPage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    relayout();
}

bool LzPage::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_host && e->type() == QEvent::Resize) {
        if (m_fill)
            relayout();
        else
            centre();
    }
    // New content may no longer fit the height the page fills.
    if (watched == m_child && e->type() == QEvent::LayoutRequest && m_fill)
        relayout();
    return QWidget::eventFilter(watched, e);
}

void LzPage::centre()
{
    // Equal margins either side keep the child centred once it reaches its maximum width.
    const int avail = m_host->width() - 2 * sideInset();
    // Host 1600 wide with insets of 14 gives avail 1572; with maxWidth 1560, extra is 12 and the
    // margins are 6 and 6. An odd extra puts the spare pixel on the right.
    const int extra = qMax(0, avail - m_maxWidth);
    const QMargins m(extra / 2, 0, extra - extra / 2, 0);
    // Setting margins only when they differ avoids invalidating the layout on resizes that change
    // nothing.
    if (m_row->contentsMargins() != m)
        m_row->setContentsMargins(m);
}

int LzPage::neededHeight() const
{
    QLayout *layout = m_child->layout();
    if (!layout)
        return m_child->minimumSizeHint().height();
    if (!layout->hasHeightForWidth())
        return layout->totalMinimumSize().height();
    // Before the host has a width, the page's own width stands in. The width is clamped to
    // 1..maxWidth, the width the child can get.
    const int avail = (m_host->width() > 0 ? m_host->width() : width()) - 2 * sideInset();
    return layout->totalMinimumHeightForWidth(qMax(1, qMin(avail, m_maxWidth)));
}

void LzPage::relayout()
{
    const int side = sideInset();
    m_column->setContentsMargins(side, kTop, side, kBottom);
    // A page 600 tall leaves 572 for the child.
    const int childHeight = height() - (kTop + kBottom);
    // A page of 28 or less leaves no height, so it falls back to the scrolling form even with
    // fill.
    const bool filling = m_fill && childHeight > 0;
    m_filling = filling;
    centre();
    if (!m_child)
        return;
    if (filling) {
        // Content that does not fit the height left is not squeezed below its own: the page scrolls.
        const int need = neededHeight();
        m_scroll->setVerticalScrollBarPolicy(need > childHeight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        // If need is 700 and only 572 is left, the child is fixed at 700 and the scroll bar
        // appears.
        m_child->setFixedHeight(qMax(childHeight, need));
        // No alignment lets the child take the row's full height.
        m_row->setAlignment(m_child, {});
    } else {
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Clears the fixed height a previous fill form may have set, so the child takes its own
        // height at the top.
        m_child->setMinimumHeight(0);
        m_child->setMaximumHeight(QWIDGETSIZE_MAX);
        m_row->setAlignment(m_child, Qt::AlignTop);
    }
}
