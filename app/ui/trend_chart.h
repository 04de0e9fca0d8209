#pragma once

#include "core/platform_records.h"

#include <QList>
#include <QSizeF>
#include <QWidget>

#include <memory>

class QPainter;

using DailyPoints = std::shared_ptr<const QList<DailyPoint>>;

// The daily publish trend: one column per day, successes at the bottom and failures stacked on
// them, the day's total above and the day of the month under it. Keeps nothing between paints;
// everything it draws stays inside the surface.
class TrendPainter
{
public:
    static constexpr QRgb kLine = 0xFFEEF0F6;
    static constexpr QRgb kSuccess = 0xFF12B76A;
    static constexpr QRgb kFailed = 0xFFF04438;
    static constexpr int kTop = 10;
    static constexpr int kBottom = 18;

    explicit TrendPainter(DailyPoints points = {}) : m_points(std::move(points)) {}

    const DailyPoints &points() const { return m_points; }
    void paint(QPainter &p, const QSizeF &size) const;
    // A new painter repaints only when it holds another list (not another list's equal).
    bool shouldRepaint(const TrendPainter &old) const { return m_points != old.m_points; }

    // Column width for n days across width.
    static qreal columnWidth(qreal width, int n);
    // The day text under a column: the day of the month of a year-month-day date, else all of it.
    static QString dayLabel(const QString &date);
    // Whether point i of n gets a date label.
    static bool labelled(int i, int n);

private:
    DailyPoints m_points;
};

// A widget that paints a TrendPainter over its whole size.
class TrendChart : public QWidget
{
    Q_OBJECT
public:
    explicit TrendChart(QWidget *parent = nullptr);
    // Repaints only when the painter's list is another one.
    void setPainter(TrendPainter painter);
    const TrendPainter &painter() const { return m_painter; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    TrendPainter m_painter;
};
