#include "ui/lz_keyed_rows.h"

#include <QVBoxLayout>

namespace {
const char *const kSignature = "lzRowSignature";
}

LzKeyedRows::LzKeyedRows(int spacing, QWidget *parent) : QWidget(parent), m_col(new QVBoxLayout(this))
{
    m_col->setContentsMargins(0, 0, 0, 0);
    m_col->setSpacing(spacing);
}

void LzKeyedRows::apply(const QList<Item> &items)
{
    QHash<QString, int> uses;
    for (const Item &item : items)
        ++uses[item.key];
    qDeleteAll(m_loose);
    m_loose.clear();
    QHash<QString, QWidget *> kept;
    for (int i = 0; i < items.size(); ++i) {
        const Item &item = items[i];
        const bool keyed = !item.key.isEmpty() && uses.value(item.key) == 1;
        QWidget *w = keyed ? m_keyed.take(item.key) : nullptr;
        if (w && w->property(kSignature).toString() != item.signature) {
            delete w;
            w = nullptr;
        }
        if (!w) {
            w = item.make();
            w->setProperty(kSignature, item.signature);
        }
        if (m_col->indexOf(w) != i) {
            m_col->removeWidget(w);
            m_col->insertWidget(i, w);
        }
        if (keyed)
            kept.insert(item.key, w);
        else
            m_loose << w;
    }
    qDeleteAll(m_keyed);
    m_keyed = kept;
}

QList<QWidget *> LzKeyedRows::rows() const
{
    QList<QWidget *> out;
    for (int i = 0; i < m_col->count(); ++i)
        if (QWidget *w = m_col->itemAt(i)->widget())
            out << w;
    return out;
}

int LzKeyedRows::count() const
{
    return int(m_keyed.size() + m_loose.size());
}
