#pragma once

#include <QList>
#include <QWidget>

#include <functional>

// Widgets in rows of equal columns: the width decides how many columns there are, every cell is
// (width − gap × (columns − 1)) / columns wide, rows are as high as their tallest cell, gap apart.
class LzColumnGrid : public QWidget
{
    Q_OBJECT
public:
    using Columns = std::function<int(int width)>;

    LzColumnGrid(Columns columns, int gap, QWidget *parent = nullptr);

    int columns() const { return columnsAt(width()); }
    int columnsAt(int width) const;
    int gap() const { return m_gap; }
    // The cells in order; the grid takes them and deletes those it no longer holds.
    void setCells(const QList<QWidget *> &cells);
    const QList<QWidget *> &cells() const { return m_cells; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool event(QEvent *e) override;

private:
    int arrange(int width, bool apply) const;

    Columns m_columns;
    int m_gap;
    QList<QWidget *> m_cells;
};
