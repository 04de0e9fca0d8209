#pragma once

#include <QVBoxLayout>

// A column whose items keep their own heights, placed from the top. A plain box stretches its items
// into spare height and squeezes them when short; while a change works its way up to the scroll
// area, the column's widget still has its old height, so each change would lay out and repaint
// every card once at the wrong height and once more at the right one. Here items that do not fit
// lie below the edge until the widget has grown.
class LzTopColumn : public QVBoxLayout
{
public:
    using QVBoxLayout::QVBoxLayout;

    void setGeometry(const QRect &rect) override;
};
