#include "ui/lz_columns.h"

#include <algorithm>

QList<int> lzFitColumns(int width, const QList<LzColumn> &columns, int fill)
{
    const int n = int(columns.size());
    QList<int> asks(n);
    int asked = 0;
    for (int i = 0; i < n; ++i) {
        asks[i] = std::max(columns[i].ask, columns[i].least);
        asked += asks[i];
    }
    const bool fills = fill >= 0 && fill < n;
    if (asked <= width) {
        if (fills)
            asks[fill] += width - asked;
        return asks;
    }
    // Shrink in proportion to the asks; a column that would drop below its least keeps it and the
    // others share what is left, until none drops.
    QList<bool> atLeast(n, false);
    QList<int> out(n);
    for (bool again = true; again;) {
        again = false;
        qint64 free = width;
        qint64 shrinking = 0;
        for (int i = 0; i < n; ++i) {
            if (atLeast[i])
                free -= columns[i].least;
            else
                shrinking += asks[i];
        }
        if (shrinking == 0 || free <= 0) {
            for (int i = 0; i < n; ++i)
                out[i] = columns[i].least;
            return out;
        }
        for (int i = 0; i < n && !again; ++i) {
            if (atLeast[i])
                out[i] = columns[i].least;
            else if ((out[i] = int(asks[i] * free / shrinking)) < columns[i].least)
                again = atLeast[i] = true;
        }
    }
    int used = 0;
    for (int w : out)
        used += w;
    // Whole pixels lost to rounding go to the filling column.
    if (fills)
        out[fill] += width - used;
    return out;
}
