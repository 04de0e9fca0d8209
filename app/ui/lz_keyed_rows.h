#pragma once

#include <QBoxLayout>
#include <QHash>
#include <QLayout>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <concepts>
#include <functional>

// Puts rows at the start of a box layout in this order (after `from` items), moving only those out
// of place; rows hidden by hand show again.
void lzPlaceRows(QBoxLayout *box, const QList<QWidget *> &rows, int from = 0, Qt::Alignment align = {});
// The same in any layout: a box as above; another (a flow) is filled again in this order when it
// is out of order, the widgets staying where they are in the tree (and keeping their focus).
void lzPlaceRows(QLayout *layout, const QList<QWidget *> &rows);

// Drops a row that is no longer wanted: out of its layout at once, deleted later (it may be the
// sender of the click that replaced it).
void lzDropRow(QWidget *row, QLayout *layout);

// Row widgets kept per record key across updates, wherever their owner places them: a row whose
// record has a key of its own is kept while it can show the new record, else made again; rows of
// keys that went are dropped. A record without a usable key (empty, or shared with another record
// of the same list) gets a new row on every update, and its old row goes.
template<typename Record>
class LzRowKeeper
{
public:
    struct Rows
    {
        std::function<QString(const Record &)> key;
        std::function<QWidget *(const Record &)> make;
        // Whether a kept row takes the new record (it may update itself); by default only a record
        // equal to the one it was made for.
        std::function<bool(QWidget *row, const Record &was, const Record &now)> take = {};
    };

    explicit LzRowKeeper(Rows rows) : m_rows(std::move(rows))
    {
        if constexpr (std::equality_comparable<Record>)
            if (!m_rows.take)
                m_rows.take = [](QWidget *, const Record &was, const Record &now) { return was == now; };
    }

    // The rows of list, in order. Dropped rows leave `layout`, the one they were placed in.
    QList<QWidget *> update(const QList<Record> &list, QLayout *layout)
    {
        QHash<QString, int> uses;
        QList<QString> keys;
        keys.reserve(list.size());
        for (const Record &r : list) {
            keys << m_rows.key(r);
            ++uses[keys.last()];
        }
        QHash<QString, Kept> old = std::move(m_keyed);
        m_keyed.clear();
        for (const QPointer<QWidget> &w : std::as_const(m_loose))
            if (w)
                lzDropRow(w, layout);
        m_loose.clear();
        QList<QWidget *> order;
        order.reserve(list.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            const Record &r = list[i];
            const QString &key = keys[i];
            if (key.isEmpty() || uses.value(key) > 1) {
                QWidget *w = m_rows.make(r);
                m_loose << w;
                order << w;
                continue;
            }
            QWidget *w = nullptr;
            auto it = old.find(key);
            if (it != old.end()) {
                if (it->widget && m_rows.take(it->widget, it->record, r))
                    w = it->widget;
                else if (it->widget)
                    lzDropRow(it->widget, layout);
                old.erase(it);
            }
            if (!w)
                w = m_rows.make(r);
            m_keyed.insert(key, {r, w});
            order << w;
        }
        for (const Kept &gone : std::as_const(old))
            if (gone.widget)
                lzDropRow(gone.widget, layout);
        m_order = order;
        return order;
    }

    // The row of a uniquely keyed record, else null.
    QWidget *row(const QString &key) const
    {
        const auto it = m_keyed.constFind(key);
        return it == m_keyed.cend() ? nullptr : it->widget.data();
    }
    // The rows of the last update, in order.
    const QList<QWidget *> &rows() const { return m_order; }

private:
    struct Kept
    {
        Record record{};
        QPointer<QWidget> widget;
    };
    Rows m_rows;
    QHash<QString, Kept> m_keyed;
    QList<QPointer<QWidget>> m_loose;
    QList<QWidget *> m_order;
};

// A record keyed by its id and the count of earlier records with that id ("a#0", "a#1"): for lists
// where an id may repeat and each record still keeps its row.
template<typename Record>
struct LzNumbered
{
    QString key;
    Record record;

    bool operator==(const LzNumbered &) const = default;
};

template<typename Record, typename IdOf>
QList<LzNumbered<Record>> lzNumbered(const QList<Record> &list, IdOf idOf)
{
    QList<LzNumbered<Record>> out;
    out.reserve(list.size());
    QHash<QString, int> seen;
    for (const Record &r : list) {
        const QString id = idOf(r);
        out.append({id + u'#' + QString::number(seen[id]++), r});
    }
    return out;
}

// A column of row widgets kept per item key: an unchanged row stays, a changed row is replaced, the
// others are added or removed (see LzRowKeeper).
class LzKeyedRows : public QWidget
{
    Q_OBJECT
public:
    struct Item
    {
        QString key;       // empty when the record has no id
        QString signature; // the row is rebuilt only when this changes
        std::function<QWidget *()> make;
    };

    explicit LzKeyedRows(int spacing = 8, QWidget *parent = nullptr);
    void apply(const QList<Item> &items);
    // The row of a uniquely keyed item, else null.
    QWidget *row(const QString &key) const { return m_keeper.row(key); }
    // The rows shown, top to bottom.
    QList<QWidget *> rows() const;
    int count() const { return int(m_keeper.rows().size()); }

private:
    QVBoxLayout *m_col;
    LzRowKeeper<Item> m_keeper;
};
