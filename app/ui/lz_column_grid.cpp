/*
 * Lays out its cells in rows of equal-width columns. One routine, arrange, measures the height for
 * a width and, when asked, also sets each cell's geometry in the same pass. heightForWidth and
 * sizeHint only measure with it. setCells, resizeEvent and a layout request from a cell place the
 * cells with it. setCells and the layout request also call updateGeometry so the parent layout
 * measures again.
 */
#include "ui/lz_column_grid.h"

#include <QEvent>

#include <algorithm>

LzColumnGrid::LzColumnGrid(Columns columns, int gap, QWidget *parent)
    : QWidget(parent), m_columns(std::move(columns)), m_gap(gap)
{
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

int LzColumnGrid::columnsAt(int width) const
{
    return std::max(1, m_columns(width));
}

void LzColumnGrid::setCells(const QList<QWidget *> &cells)
{
    // Cells missing from the new list are deleted later; cells in both lists are kept and only
    // reparented if needed.
    for (QWidget *old : m_cells)
        if (!cells.contains(old))
            old->deleteLater();
    m_cells = cells;
    for (QWidget *c : m_cells) {
        if (c->parentWidget() != this)
            c->setParent(this);
        c->show();
    }
    arrange(width(), true);
    updateGeometry();
}

int LzColumnGrid::arrange(int width, bool apply) const
{
    const int c = columnsAt(width);
    // The gaps come off before dividing, e.g. width 620, gap 10, 3 columns: (620 − 20) / 3 = 200
    // per cell; the floor of 1 keeps a narrow grid from giving zero or negative widths.
    const int cellWidth = std::max(1, (width - m_gap * (c - 1)) / c);
    int y = 0;
    for (int start = 0; start < m_cells.size(); start += c) {
        const int end = std::min<int>(start + c, int(m_cells.size()));
        int rowHeight = 0;
        for (int i = start; i < end; ++i) {
            const QWidget *w = m_cells[i];
            rowHeight = std::max(rowHeight, w->hasHeightForWidth() ? w->heightForWidth(cellWidth) : w->sizeHint().height());
        }
        if (apply)
            for (int i = start; i < end; ++i)
                m_cells[i]->setGeometry((i - start) * (cellWidth + m_gap), y, cellWidth, rowHeight);
        y += rowHeight + m_gap;
    }
    // The last row added a trailing gap, which is taken back; with no cells y stays 0 and the max
    // keeps the height at 0.
    return std::max(0, y - m_gap);
}

int LzColumnGrid::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize LzColumnGrid::sizeHint() const
{
    const int w = width() > 0 ? width() : 600;
    return QSize(w, arrange(w, false));
}

QSize LzColumnGrid::minimumSizeHint() const
{
    return QSize(0, 0);
}

void LzColumnGrid::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    arrange(width(), true);
}

bool LzColumnGrid::event(QEvent *e)
{
    // A cell that changed its size asks for a new layout.
    if (e->type() == QEvent::LayoutRequest) {
        arrange(width(), true);
        updateGeometry();
    }
    return QWidget::event(e);
}
