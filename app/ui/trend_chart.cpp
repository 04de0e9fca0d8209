/*
 * Paints a daily stacked bar chart. TrendPainter draws three guide lines and, for each day, a
 * success bar with a failed bar on top, the total above the bars and a thinned set of day labels
 * below. TrendChart only stores the painter and calls update when the new painter's shouldRepaint,
 * checked against the old one, is true.
 */
#include "ui/trend_chart.h"

#include "start/lz.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Negative counts are drawn as zero.
qint64 atLeastZero(qint64 v)
{
    return std::max<qint64>(v, 0);
}

// How high a day's column stands: its total, or its bars when they add up to more.
qint64 dayHeight(const DailyPoint &d)
{
    // A total smaller than success plus failed would let the bars overrun the scale, so the larger
    // value is used: total 5, success 4 and failed 3 give 7.
    return std::max(atLeastZero(d.total), atLeastZero(d.success) + atLeastZero(d.failed));
}

// Text centred on x with its top at top, as wide as it needs: a narrow column does not cut it.
void centredText(QPainter &p, qreal x, qreal top, qreal height, const QString &text)
{
    // The 2 px slack and TextDontClip let a label wider than its column spill over rather than be
    // cut.
    const qreal w = QFontMetricsF(p.font()).horizontalAdvance(text) + 2;
    p.drawText(QRectF(x - w / 2, top, w, height), Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, text);
}

void bar(QPainter &p, const QRectF &r, qreal radius, QRgb colour)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, QColor::fromRgba(colour));
}

} // namespace

qreal TrendPainter::columnWidth(qreal width, int n)
{
    if (n <= 0)
        return 0;
    // Each column takes 52% of its slot, capped at 22 px: 10 days in 300 px give 15.6, and 5 days
    // give 22.
    return std::min(0.52 * (width / n), 22.0);
}

QString TrendPainter::dayLabel(const QString &date)
{
    // Text of ten or more characters keeps everything from the ninth character on; shorter text is
    // shown whole.
    return date.size() >= 10 ? date.mid(8) : date;
}

bool TrendPainter::labelled(int i, int n)
{
    if (n <= 10)
        return true;
    // Above ten days about eight labels are kept: 30 days give k = 4, which labels days 0, 4, …
    // 28.
    const int k = (n + 7) / 8;
    return i % k == 0;
}

void TrendPainter::paint(QPainter &p, const QSizeF &size) const
{
    if (!m_points || m_points->isEmpty())
        return;
    const QList<DailyPoint> &points = *m_points;
    const qreal w = size.width();
    // This is the bar area between the top and bottom bands; a widget too short for it draws
    // nothing.
    const qreal a = size.height() - kTop - kBottom;
    if (a <= 0)
        return;
    // Starting at 1 keeps an all-zero chart from dividing by zero.
    qint64 m = 1;
    for (const DailyPoint &d : points)
        m = std::max(m, dayHeight(d));
    const int n = int(points.size());
    const qreal c = w / n;
    const qreal d = columnWidth(w, n);
    const qreal y0 = kTop + a;

    p.save();
    p.setClipRect(QRectF(QPointF(0, 0), size));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor::fromRgba(kLine), 1));
    // Flooring puts each 1 px line on a whole pixel, so with antialiasing off it stays sharp.
    for (const qreal y : {qreal(kTop), kTop + a / 2, y0})
        p.drawLine(QLineF(0, std::floor(y), w, std::floor(y)));
    p.setRenderHint(QPainter::Antialiasing, true);

    QFont font = Lz::font(10);
    p.setFont(font);
    const QColor totalColour = QColor::fromRgba(qRgba(0x9A, 0xA1, 0xB2, 230));
    const QColor dateColour = QColor::fromRgba(Lz::kMutedText);
    const qreal textHeight = 13;
    for (int i = 0; i < n; ++i) {
        const DailyPoint &pt = points[i];
        const qreal x = c * i + c / 2;
        const qreal x0 = x - d / 2;
        const qint64 total = atLeastZero(pt.total);
        // A day whose total is zero gets a 3 px stub in the line colour and no number, whatever
        // its success and failed counts.
        if (total == 0) {
            bar(p, QRectF(x0, y0 - 3, d, 3), 2, kLine);
        } else {
            const qint64 success = atLeastZero(pt.success);
            const qint64 failed = atLeastZero(pt.failed);
            qreal base = y0;
            if (success >= 1) {
                const qreal h = a * success / m;
                bar(p, QRectF(x0, y0 - h, d, h), 3, kSuccess);
                base = y0 - h;
            }
            if (failed > 0) {
                const qreal h = a * failed / m;
                bar(p, QRectF(x0, base - h, d, h), 3, kFailed);
            }
            // The number sits one text height above the column's top, clamped at 0 so the tallest
            // column's total stays inside the widget.
            const qreal top = std::max<qreal>(0, y0 - a * dayHeight(pt) / m - textHeight);
            p.setPen(totalColour);
            centredText(p, x, top, textHeight, QString::number(pt.total));
        }
        if (labelled(i, n)) {
            p.setPen(dateColour);
            centredText(p, x, y0 + 5, textHeight, dayLabel(pt.date));
        }
    }
    p.restore();
}

TrendChart::TrendChart(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TrendChart::setPainter(TrendPainter painter)
{
    // Asked before the move, while m_painter still holds the old painter to compare against.
    const bool repaint = painter.shouldRepaint(m_painter);
    m_painter = std::move(painter);
    if (repaint)
        update();
}

void TrendChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    m_painter.paint(p, QSizeF(size()));
}
