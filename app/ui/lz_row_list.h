#pragma once

#include <QAbstractScrollArea>
#include <QList>

#include <functional>

// A long list of rows of one height that keeps widgets only for the rows in view: as it scrolls,
// a row widget is bound to another item, so thousands of items cost what a screenful costs. An
// item keeps its row while it stays in view (hover and focus survive scrolling and refreshes).
class LzRowList : public QAbstractScrollArea
{
    Q_OBJECT
public:
    using Factory = std::function<QWidget *()>;
    using Bind = std::function<void(QWidget *row, int index)>;

    LzRowList(int rowHeight, Factory make, Bind bind, QWidget *parent = nullptr);

    int count() const { return m_count; }
    int rowHeight() const { return m_rowHeight; }
    // A new number of items; the rows in view are bound again (bind keeps what did not change).
    void setCount(int count);
    // The items changed: binds the rows in view again.
    void rebind();
    // The row bound to item index while it is in view, else null.
    QWidget *rowFor(int index) const;
    // The rows in view, top to bottom.
    QList<QWidget *> visibleRows() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateRange();
    void layoutRows(bool force);

    int m_rowHeight;
    Factory m_make;
    Bind m_bind;
    int m_count = 0;
    struct Slot
    {
        QWidget *widget;
        int index = -1;
    };
    QList<Slot> m_slots;
};
