/*
 * Recycles a pool of row widgets in the viewport. layoutRows grows the pool to the rows that fit
 * plus two. It puts each item in view in slot item modulo pool size, binds it when the item
 * changed or when forced, and hides unused slots. The pool never shrinks. updateRange sizes the
 * scroll bar to count times rowHeight. Scrolling and resizing call layoutRows unforced, while
 * setCount and rebind force every row in view to bind again.
 */
#include "ui/lz_row_list.h"

#include <QScrollBar>

#include <algorithm>

LzRowList::LzRowList(int rowHeight, Factory make, Bind bind, QWidget *parent)
    : QAbstractScrollArea(parent), m_rowHeight(std::max(rowHeight, 1)), m_make(std::move(make)),
      m_bind(std::move(bind))
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus); // its rows are the stops
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    // One wheel or arrow step scrolls half a row.
    verticalScrollBar()->setSingleStep(m_rowHeight / 2);
}

void LzRowList::setCount(int count)
{
    m_count = std::max(count, 0);
    updateRange();
    layoutRows(true);
}

void LzRowList::rebind()
{
    layoutRows(true);
}

QWidget *LzRowList::rowFor(int index) const
{
    for (const Slot &s : m_slots)
        if (s.index == index && s.widget->isVisible())
            return s.widget;
    return nullptr;
}

QList<QWidget *> LzRowList::visibleRows() const
{
    QList<const Slot *> shown;
    for (const Slot &s : m_slots)
        if (s.index >= 0 && !s.widget->isHidden())
            shown << &s;
    std::sort(shown.begin(), shown.end(), [](const Slot *a, const Slot *b) { return a->index < b->index; });
    QList<QWidget *> out;
    for (const Slot *s : shown)
        out << s->widget;
    return out;
}

QSize LzRowList::sizeHint() const
{
    // The hint is 400 wide and at most eight rows tall.
    return QSize(400, m_rowHeight * std::min(m_count, 8));
}

void LzRowList::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    updateRange();
    layoutRows(false);
}

void LzRowList::scrollContentsBy(int, int)
{
    layoutRows(false);
}

void LzRowList::updateRange()
{
    const int view = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(std::max(view, 1));
    // 100 items of 40 in a view 400 tall give a range of 0 to 3600.
    bar->setRange(0, std::max(0, m_count * m_rowHeight - view));
}

void LzRowList::layoutRows(bool force)
{
    const int view = viewport()->height();
    const int width = viewport()->width();
    // The two extra slots cover the partly shown rows at the top and bottom: a view of 400 with
    // rows of 40 needs 12.
    const int needed = std::min(m_count, view / m_rowHeight + 2);
    while (m_slots.size() < needed) {
        QWidget *w = m_make();
        w->setParent(viewport());
        m_slots.append({w, -1});
    }
    const int top = verticalScrollBar()->value();
    const int first = top / m_rowHeight;
    const int slotCount = int(m_slots.size());
    QList<bool> used(slotCount, false);
    for (int k = 0; k < needed; ++k) {
        const int index = first + k;
        if (index >= m_count)
            break;
        // Item index always lands in the same slot while it stays in view.
        Slot &s = m_slots[index % slotCount];
        used[index % slotCount] = true;
        if (force || s.index != index) {
            s.index = index;
            m_bind(s.widget, index);
        }
        // Rows are placed against the scroll offset: with top at 100, item 3 of height 40 sits at
        // y 20.
        s.widget->setGeometry(0, index * m_rowHeight - top, width, m_rowHeight);
        s.widget->show();
    }
    for (int k = 0; k < slotCount; ++k)
        if (!used[k]) {
            m_slots[k].widget->hide();
            // Index -1 marks the slot as free, so the next item placed there is bound even without
            // force.
            m_slots[k].index = -1;
        }
}
