/*
 * Places items left to right and wraps to a new line where the next would pass the right edge.
 * doLayout makes the one pass both for heightForWidth, which only measures, and for setGeometry,
 * which also places. Empty items take no room.
 */
#include "ui/lz_flow_layout.h"

#include <QWidget>

LzFlowLayout::LzFlowLayout(int hSpacing, int vSpacing, QWidget *parent) : QLayout(parent), m_h(hSpacing), m_v(vSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

LzFlowLayout::~LzFlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void LzFlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *LzFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

int LzFlowLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), false);
}

QSize LzFlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize LzFlowLayout::sizeHint() const
{
    // One line: the width everything wants side by side.
    int w = 0, h = 0, n = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        // Spacing only between items: widths 40, 50 and 60 with m_h 8 give 166.
        w += s.width() + (n++ ? m_h : 0);
        h = qMax(h, s.height());
    }
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

void LzFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

int LzFlowLayout::doLayout(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    bool lineEmpty = true;
    QList<QPair<QLayoutItem *, QRect>> line;
    auto flush = [&] {
        if (apply)
            for (auto &[item, r] : line) {
                // Each item is placed once its line is complete and the line's height known: one
                // 20 high on a 30 high line drops 5 px, none with AlignTop.
                const int drop = m_lineAlign & Qt::AlignTop ? 0 : (lineHeight - r.height()) / 2;
                item->setGeometry(QRect(r.x(), r.y() + drop, r.width(), r.height()));
            }
        line.clear();
    };
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        QSize s = item->sizeHint();
        // An item wider than the area is cut to its width; a negative width counts as 0.
        s.setWidth(qMin(s.width(), qMax(0, area.width())));
        if (item->hasHeightForWidth())
            s.setHeight(item->heightForWidth(s.width()));
        // A line's first item never wraps. With area x 0 and width 100, an item at x 70 of width
        // 30 still fits, one of width 31 wraps.
        if (!lineEmpty && x + s.width() > area.right() + 1) {
            flush();
            x = area.x();
            y += lineHeight + m_v;
            lineHeight = 0;
            lineEmpty = true;
        }
        line.append({item, QRect(QPoint(x, y), s)});
        x += s.width() + m_h;
        lineHeight = qMax(lineHeight, s.height());
        lineEmpty = false;
    }
    flush();
    return y + lineHeight - rect.y() + m.bottom();
}
