#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

// A column of row widgets kept per item key: an unchanged row stays, a changed row is replaced, the
// others are added or removed. An item without a usable key (empty, or shared with another item of
// the same list) gets a new row on every apply, and its old row goes.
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
    QWidget *row(const QString &key) const { return m_keyed.value(key); }
    // The rows shown, top to bottom.
    QList<QWidget *> rows() const;
    int count() const;

private:
    QVBoxLayout *m_col;
    QHash<QString, QWidget *> m_keyed;
    QList<QWidget *> m_loose;
};
