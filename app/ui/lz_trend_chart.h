#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QStringList>
#include <QWidget>

// One line of a trend chart.
struct LzSeries
{
    QList<int> values;
    QColor color;
};

// Where a trend chart draws its parts on an area of a given size.
struct LzTrendLayout
{
    struct Grid
    {
        qreal y;
        QString label; // its right edge at x = 28, its middle at y
    };
    struct Label
    {
        qreal x;
        Qt::Alignment align; // AlignLeft: starts at x; AlignRight: ends at x; AlignHCenter: centred on x
    };
    int top = 1;             // the value of the upper grid line
    QList<Grid> grid;        // upper line first
    QList<Label> labels;     // one per axis label
    QList<QList<QPointF>> points; // one polyline per series, empty for an empty series
};

// The chart's geometry: insets left 34, right 12, top 12, bottom 22; a five-line value grid; the
// horizontal step spans the longer of the labels and the longest series.
LzTrendLayout lzTrendLayout(QSizeF size, qsizetype labelCount, const QList<LzSeries> &series);
// The sparkline's points, lowest value on the bottom edge; none with fewer than two values.
QList<QPointF> lzSparkPoints(QSizeF size, const QList<int> &values);

// A multi-series line chart with a value grid and axis labels.
class LzTrendChart : public QWidget
{
    Q_OBJECT
public:
    LzTrendChart(QStringList labels, QList<LzSeries> series, QWidget *parent = nullptr);

    // Repaints unless both lists are the very ones already held.
    void setData(QStringList labels, QList<LzSeries> series);
    const QStringList &labels() const { return m_labels; }
    const QList<LzSeries> &series() const { return m_series; }
    int repaintRequests() const { return m_repaints; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QStringList m_labels;
    QList<LzSeries> m_series;
    int m_repaints = 0;
};

// A bare line of values: no grid, no dots, no labels.
class LzSparkline : public QWidget
{
    Q_OBJECT
public:
    LzSparkline(QList<int> values, QColor color, QWidget *parent = nullptr);

    // Repaints when the list is another one or the colour differs.
    void setData(QList<int> values, QColor color);
    const QList<int> &values() const { return m_values; }
    QColor color() const { return m_color; }
    int repaintRequests() const { return m_repaints; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QList<int> m_values;
    QColor m_color;
    int m_repaints = 0;
};
