/*
 * Computes chart geometry in free functions and paints it in two widgets. lzTrendLayout turns a
 * size, a label count and the series into grid lines, label anchors and one polyline per series,
 * which LzTrendChart::paintEvent draws with a dot at every point. lzSparkPoints scales values into
 * the box for LzSparkline. Both widgets skip setData when handed the lists they already share, and
 * count repaint requests so callers can check that unchanged data caused none.
 */
#include "ui/lz_trend_chart.h"

#include "start/lz.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// The value labels end at x = 28, inside this left inset.
constexpr qreal kLeft = 34;
constexpr qreal kRight = 12;
constexpr qreal kChartTop = 12;
constexpr qreal kChartBottom = 22;

QFont chartFont()
{
    return Lz::font(10.5);
}

void strokeLine(QPainter &p, const QList<QPointF> &pts, const QColor &color, qreal width)
{
    // A polyline needs two points, so a one-value series shows only its dot in the chart.
    if (pts.size() < 2)
        return;
    QPen pen(color, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(pts.constData(), int(pts.size()));
}

} // namespace

LzTrendLayout lzTrendLayout(QSizeF size, qsizetype labelCount, const QList<LzSeries> &series)
{
    const qreal w = size.width();
    const qreal h = size.height();
    // Clamped to 1 so that a widget smaller than its insets still gets a positive plot area
    // instead of a flipped one.
    const qreal pw = std::max(w - (kLeft + kRight), 1.0);
    const qreal ph = std::max(h - (kChartTop + kChartBottom), 1.0);
    // Starting at 1 keeps top above zero when every value is zero, negative or absent.
    int peak = 1;
    for (const LzSeries &s : series)
        for (int v : s.values)
            peak = std::max(peak, v);
    LzTrendLayout out;
    // Adds 25% headroom, rounded up: a peak of 8 gives 10, and a peak of 9 gives ceil(11.25) = 12.
    out.top = std::max(int(std::ceil(peak * 1.25)), 1);
    // Five lines run from top down to zero in quarter steps. With top 10 the labels are 10, 8 (7.5
    // rounded away from zero), 5, 3 and 0.
    for (int i = 0; i <= 4; ++i) {
        const qreal y = kChartTop + ph / 4 * i;
        const qreal value = out.top - out.top / 4.0 * i;
        out.grid.append({y, QString::number(qint64(std::round(value)))});
    }
    const qsizetype n = labelCount;
    for (qsizetype i = 0; i < n; ++i) {
        // The first and last labels are pinned to the plot edges and aligned inward so they do not
        // overhang; a single label takes the first branch.
        if (i == 0)
            out.labels.append({kLeft, Qt::AlignLeft});
        else if (i == n - 1)
            out.labels.append({w - kRight, Qt::AlignRight});
        else
            out.labels.append({kLeft + pw / std::max<qsizetype>(n - 1, 1) * i, Qt::AlignHCenter});
    }
    // The step spans the longer of the labels and the series, so every point stays inside the plot
    // (a reply without labels still draws all its days).
    qsizetype columns = n;
    for (const LzSeries &s : series)
        columns = std::max(columns, s.values.size());
    // With 5 columns and a plot width of 200 the step is 50. With one column or none only index 0
    // is used, so the lone point sits at the left edge.
    const qreal step = columns >= 2 ? pw / qreal(columns - 1) : pw;
    for (const LzSeries &s : series) {
        QList<QPointF> pts;
        for (qsizetype j = 0; j < s.values.size(); ++j)
            pts.append({kLeft + step * j, kChartTop + ph - s.values[j] / qreal(out.top) * ph});
        out.points.append(pts);
    }
    return out;
}

QList<QPointF> lzSparkPoints(QSizeF size, const QList<int> &values)
{
    const qsizetype n = values.size();
    if (n < 2)
        return {};
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    // A range of at least 1 avoids dividing by zero, and a flat series then lies on the bottom
    // edge. Values 3, 5, 7 in a 100×40 box give x = 0, 50, 100 and y = 40, 20, 0.
    const qreal range = std::max(*hi - *lo, 1);
    QList<QPointF> pts;
    for (qsizetype j = 0; j < n; ++j)
        pts.append({size.width() / (n - 1) * j, size.height() - (values[j] - *lo) / range * size.height()});
    return pts;
}

LzTrendChart::LzTrendChart(QStringList labels, QList<LzSeries> series, QWidget *parent)
    : QWidget(parent), m_labels(std::move(labels)), m_series(std::move(series))
{
}

void LzTrendChart::setData(QStringList labels, QList<LzSeries> series)
{
    // isSharedWith compares the shared data, not the contents: passing back labels() and series()
    // skips the repaint, while an equal fresh copy still repaints.
    if (labels.isSharedWith(m_labels) && series.isSharedWith(m_series))
        return;
    m_labels = std::move(labels);
    m_series = std::move(series);
    ++m_repaints;
    update();
}

void LzTrendChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF size = this->size();
    // The layout is rebuilt from the current size on each paint, so a resize needs no separate
    // bookkeeping.
    const LzTrendLayout lay = lzTrendLayout(size, m_labels.size(), m_series);
    const QFont font = chartFont();
    p.setFont(font);
    const QFontMetricsF fm(font);
    for (const LzTrendLayout::Grid &g : lay.grid) {
        p.setPen(QPen(QColor(0xFFF1F3F9), 1));
        p.drawLine(QPointF(kLeft, g.y), QPointF(size.width() - kRight, g.y));
        p.setPen(QColor(0xFF8D94A8));
        const qreal tw = fm.horizontalAdvance(g.label);
        // A rect ending at x = 28 right-aligns each value just left of the plot, which starts at
        // 34.
        p.drawText(QRectF(28 - tw, g.y - fm.height() / 2, tw, fm.height()), Qt::AlignRight | Qt::AlignVCenter, g.label);
    }
    p.setPen(QColor(0xFF7D8496));
    for (qsizetype i = 0; i < lay.labels.size(); ++i) {
        // lay.labels has one entry per m_labels entry, so both use the same index.
        const QString &text = m_labels[i];
        const qreal tw = fm.horizontalAdvance(text);
        const LzTrendLayout::Label &l = lay.labels[i];
        // Turns each anchor into the text's left edge: unchanged for left, minus the width for
        // right, minus half the width for centred.
        const qreal x = l.align == Qt::AlignLeft ? l.x : l.align == Qt::AlignRight ? l.x - tw : l.x - tw / 2;
        p.drawText(QRectF(x, size.height() - fm.height() - 4, tw, fm.height()), Qt::AlignLeft | Qt::AlignTop, text);
    }
    for (qsizetype s = 0; s < lay.points.size(); ++s) {
        const QList<QPointF> &pts = lay.points[s];
        // lay.points holds one list per series in order, so index s picks that series' colour.
        const QColor color = m_series[s].color;
        strokeLine(p, pts, color, 1.8);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (const QPointF &pt : pts)
            p.drawEllipse(pt, 2.2, 2.2);
    }
}

LzSparkline::LzSparkline(QList<int> values, QColor color, QWidget *parent)
    : QWidget(parent), m_values(std::move(values)), m_color(color)
{
    // Mouse events pass through to whatever lies beneath the sparkline.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LzSparkline::setData(QList<int> values, QColor color)
{
    // The colour is compared by value, but the list only by shared data.
    if (values.isSharedWith(m_values) && color == m_color)
        return;
    m_values = std::move(values);
    m_color = color;
    ++m_repaints;
    update();
}

void LzSparkline::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    strokeLine(p, lzSparkPoints(size(), m_values), m_color, 1.4);
}
