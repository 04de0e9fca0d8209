#pragma once

#include <QList>

// The widths of a table's columns in a given width. Each column asks for a width and needs at
// least its least. With room to spare the filling column takes the rest; without, every column
// gives up space in proportion to what it asks, none below its least. When even the leasts do not
// fit, each column gets its least.
struct LzColumn
{
    int ask;
    int least;
};
QList<int> lzFitColumns(int width, const QList<LzColumn> &columns, int fill = 0);
