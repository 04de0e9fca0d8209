// The trend chart's geometry and what it paints on small fixtures.
#include "ui/trend_chart.h"

#include "start/lz.h"

#include "fakes/suite.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace tst_trend_chart {

namespace {

DailyPoint day(const char *date, qint64 total, qint64 success, qint64 failed)
{
    return {QString::fromUtf8(date), total, success, failed};
}

QImage render(const QList<DailyPoint> &points, int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    TrendPainter(std::make_shared<const QList<DailyPoint>>(points)).paint(p, QSizeF(w, h));
    return img;
}

bool isColour(const QImage &img, int x, int y, QRgb c)
{
    return (img.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF);
}

// Rows of column x that hold the colour.
QList<int> rowsOf(const QImage &img, int x, QRgb c)
{
    QList<int> rows;
    for (int y = 0; y < img.height(); ++y)
        if (isColour(img, x, y, c))
            rows << y;
    return rows;
}

int countColour(const QImage &img, QRgb c)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += isColour(img, x, y, c);
    return n;
}

} // namespace

class TestTrendChart : public QObject
{
    Q_OBJECT
private slots:
    void columnWidth_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("n");
        QTest::addColumn<qreal>("expected");
        QTest::newRow("wide, few days: 22") << 600.0 << 7 << 22.0;
        QTest::newRow("narrow slots: 0.52 of the slot") << 300.0 << 30 << 5.2;
        QTest::newRow("exactly 22") << 423.077 << 10 << 22.0;
    }
    void columnWidth()
    {
        QFETCH(qreal, width);
        QFETCH(int, n);
        QFETCH(qreal, expected);
        QVERIFY(qAbs(TrendPainter::columnWidth(width, n) - expected) < 0.01);
    }

    void dateLabels_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<int>>("labelled");
        QTest::newRow("10 points: all") << 10 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        QTest::newRow("11 points: every 2nd") << 11 << QList<int>{0, 2, 4, 6, 8, 10};
        QTest::newRow("24 points: every 3rd") << 24 << QList<int>{0, 3, 6, 9, 12, 15, 18, 21};
    }
    void dateLabels()
    {
        QFETCH(int, n);
        QFETCH(QList<int>, labelled);
        QList<int> got;
        for (int i = 0; i < n; ++i)
            if (TrendPainter::labelled(i, n))
                got << i;
        QCOMPARE(got, labelled);
    }

    void dayLabel_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("label");
        QTest::newRow("year-month-day") << "2026-12-05" << "05";
        QTest::newRow("short text whole") << "12-05" << "12-05";
        QTest::newRow("with a time") << "2026-12-05 08:00" << "05 08:00";
    }
    void dayLabel()
    {
        QFETCH(QString, date);
        QFETCH(QString, label);
        QCOMPARE(TrendPainter::dayLabel(date), label);
    }

    // Nothing at all, not even the grid, for an empty list or a chart without room for a plot.
    void drawsNothing_data()
    {
        QTest::addColumn<QList<DailyPoint>>("points");
        QTest::addColumn<int>("height");
        QTest::newRow("empty list") << QList<DailyPoint>{} << 200;
        QTest::newRow("28 high") << QList<DailyPoint>{day("2026-12-01", 3, 3, 0)} << 28;
    }
    void drawsNothing()
    {
        QFETCH(QList<DailyPoint>, points);
        QFETCH(int, height);
        const QImage img = render(points, 200, height);
        QCOMPARE(countColour(img, 0xFFFFFF), img.width() * img.height());
    }

    // All totals 0: grid lines and a 3 px grey stub per day, no bars.
    void allZero()
    {
        const QImage img = render({day("2026-12-01", 0, 0, 0), day("2026-12-02", 0, 0, 0)}, 200, 128);
        // a = 100, baseline at 110; the grid at 10, 60 and 110.
        for (int y : {10, 60, 110})
            QVERIFY(isColour(img, 5, y, TrendPainter::kLine));
        QVERIFY(isColour(img, 50, 108, TrendPainter::kLine)); // the stub
        QVERIFY(isColour(img, 50, 105, 0xFFFFFFFF));
        QCOMPARE(countColour(img, TrendPainter::kSuccess), 0);
        QCOMPARE(countColour(img, TrendPainter::kFailed), 0);
    }

    // A day whose success and failed add up to more than its total stays inside the plot, and
    // negative counts draw nothing.
    void barsStayInPlot()
    {
        // total 2, success 3, failed 2: scaled by 5, so the column reaches the plot's top exactly.
        const QImage img = render({day("2026-12-01", 2, 3, 2), day("2026-12-02", 3, 3, -4)}, 200, 128);
        const QList<int> green = rowsOf(img, 50, TrendPainter::kSuccess);
        const QList<int> red = rowsOf(img, 50, TrendPainter::kFailed);
        QVERIFY(!green.isEmpty() && !red.isEmpty());
        QVERIFY(red.first() >= 10);             // not above the plot
        QVERIFY(qAbs(red.first() - 10) <= 1);   // reaches its top
        QVERIFY(qAbs(green.first() - 50) <= 1); // 3 of 5 of 100 above the baseline at 110
        QVERIFY(green.last() <= 110);
        // The second day: success 3 of 5, no red for a negative failed count.
        QVERIFY(rowsOf(img, 150, TrendPainter::kFailed).isEmpty());
        QVERIFY(qAbs(rowsOf(img, 150, TrendPainter::kSuccess).first() - 50) <= 1);
    }

    // total 5, success 0, failed 2: a red bar from the baseline, 2 / 5 of the plot high.
    void failedOnlyFromBaseline()
    {
        const QImage img = render({day("2026-12-01", 5, 0, 2)}, 100, 128);
        const QList<int> red = rowsOf(img, 50, TrendPainter::kFailed);
        QVERIFY(!red.isEmpty());
        QVERIFY(qAbs(red.first() - 70) <= 1);
        QVERIFY(qAbs(red.last() - 109) <= 1);
        QCOMPARE(countColour(img, TrendPainter::kSuccess), 0);
    }

    // With two days on 600 px the columns are 22 wide, centred in their 300 px slots.
    void columnWidthPainted()
    {
        const QImage img = render({day("2026-12-01", 4, 4, 0), day("2026-12-02", 4, 4, 0)}, 600, 128);
        int left = -1;
        int right = -1;
        for (int x = 0; x < 300; ++x)
            if (isColour(img, x, 80, TrendPainter::kSuccess)) {
                if (left < 0)
                    left = x;
                right = x;
            }
        QCOMPARE(left, 139);
        QCOMPARE(right, 160);
    }

    // A new painter repaints only when its list is another object.
    // A day's total and date are centred on its column and drawn whole, also when wider than the slot.
    void labelsCentred_data()
    {
        QTest::addColumn<bool>("total");
        QTest::newRow("total") << true;
        QTest::newRow("date") << false;
    }
    void labelsCentred()
    {
        QFETCH(bool, total);
        const int w = 120, h = 120, n = 9, day = 4;
        QList<DailyPoint> points;
        for (int i = 0; i < n; ++i)
            points << (i == day ? DailyPoint{QStringLiteral("12-05"), 10000, 0, 0} : DailyPoint{QString(), 0, 0, 0});
        const QImage img = render(points, w, h);
        const qreal c = qreal(w) / n;
        const qreal x = c * day + c / 2;
        const int y0 = TrendPainter::kTop + (h - TrendPainter::kTop - TrendPainter::kBottom);
        // The total stands above the (empty) column, the date below the stubs.
        const int from = total ? 0 : y0 + 2, to = total ? y0 - 4 : h - 1;
        QRect box;
        for (int y = from; y <= to; ++y)
            for (int px = 0; px < w; ++px)
                if (!isColour(img, px, y, 0xFFFFFFFF) && !isColour(img, px, y, TrendPainter::kLine))
                    box |= QRect(px, y, 1, 1);
        QVERIFY(!box.isEmpty());
        const QString text = total ? QStringLiteral("10000") : QStringLiteral("12-05");
        const qreal textWidth = QFontMetricsF(Lz::font(10)).horizontalAdvance(text);
        QVERIFY2(textWidth > c, "the fixture's text must be wider than its slot");
        QVERIFY2(box.width() >= textWidth - 2, qPrintable(QStringLiteral("%1 of %2").arg(box.width()).arg(textWidth)));
        QVERIFY2(qAbs((box.left() + box.right() + 1) / 2.0 - x) <= 1.0,
                 qPrintable(QStringLiteral("%1..%2 around %3").arg(box.left()).arg(box.right()).arg(x)));
        QVERIFY(QRect(0, 0, w, h).contains(box));
        if (const QString dir = qEnvironmentVariable("LANZO_SHOTS_DIR"); !dir.isEmpty())
            img.scaled(w * 4, h * 4).save(QStringLiteral("%1/trend_label_%2.png").arg(dir, total ? "total" : "date"));
    }

    void repaintByIdentity()
    {
        const auto list = std::make_shared<const QList<DailyPoint>>(QList<DailyPoint>{day("2026-12-01", 1, 1, 0)});
        const auto equal = std::make_shared<const QList<DailyPoint>>(*list);
        QVERIFY(!TrendPainter(list).shouldRepaint(TrendPainter(list)));
        QVERIFY(TrendPainter(equal).shouldRepaint(TrendPainter(list)));
    }
};

LZ_TEST_MAIN(TestTrendChart)
} // namespace tst_trend_chart
#include "tst_trend_chart.moc"
