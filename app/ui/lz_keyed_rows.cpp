/*
 * Keeps row widgets ordered in layouts and drops unwanted ones. LzKeyedRows passes its items to an
 * LzRowKeeper and places the returned rows in its own column.
 */
#include "ui/lz_keyed_rows.h"

#include <QVBoxLayout>

void lzPlaceRows(QBoxLayout *box, const QList<QWidget *> &rows, int from, Qt::Alignment align)
{
    for (int i = 0; i < rows.size(); ++i) {
        const int at = box->indexOf(rows[i]);
        // A row already at its index is left alone. Example: rows [a, b] with from 0, a at 0 and b
        // at 2: only b is removed and inserted at 1.
        if (at != from + i) {
            // A new row has index -1, so it is only inserted.
            if (at >= 0)
                box->removeWidget(rows[i]);
            box->insertWidget(from + i, rows[i], 0, align);
        }
        // A new row shows with its layout's next pass, all of them at once; one hidden by hand
        // shows again here.
        if (rows[i]->isHidden() && rows[i]->testAttribute(Qt::WA_WState_ExplicitShowHide))
            rows[i]->show();
    }
}

void lzPlaceRows(QLayout *layout, const QList<QWidget *> &rows)
{
    if (auto *box = qobject_cast<QBoxLayout *>(layout)) {
        lzPlaceRows(box, rows);
        return;
    }
    // A layout that is not a box has no insert, so any mismatch empties it and refills it in
    // order.
    bool same = layout->count() == rows.size();
    for (int i = 0; same && i < rows.size(); ++i)
        same = layout->itemAt(i)->widget() == rows[i];
    if (!same) {
        // Every item is taken, including any that hold no widget.
        while (QLayoutItem *item = layout->takeAt(0))
            delete item; // the widgets stay; those wanted are added again below
        for (QWidget *w : rows)
            layout->addWidget(w);
    }
    for (QWidget *w : rows)
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            w->show();
}

void lzDropRow(QWidget *row, QLayout *layout)
{
    if (layout)
        layout->removeWidget(row);
    // Hiding makes the row vanish at once; deleteLater waits until control returns to the event
    // loop.
    row->hide();
    row->deleteLater();
}

LzKeyedRows::LzKeyedRows(int spacing, QWidget *parent)
    : QWidget(parent), m_col(new QVBoxLayout(this)),
      m_keeper({.key = [](const Item &item) { return item.key; },
                .make = [](const Item &item) { return item.make(); },
                .take = [](QWidget *, const Item &was, const Item &now) { return was.signature == now.signature; }})
{
    m_col->setContentsMargins(0, 0, 0, 0);
    m_col->setSpacing(spacing);
}

void LzKeyedRows::apply(const QList<Item> &items)
{
    // The keeper drops stale rows from m_col before the survivors and new rows are put in order.
    lzPlaceRows(m_col, m_keeper.update(items, m_col));
}

QList<QWidget *> LzKeyedRows::rows() const
{
    QList<QWidget *> out;
    for (int i = 0; i < m_col->count(); ++i)
        if (QWidget *w = m_col->itemAt(i)->widget())
            out << w;
    return out;
}
