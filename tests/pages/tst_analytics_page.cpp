// The analytics screen over the platform store, against the fake engine.
#include "pages/workspace/analytics_page.h"
#include "ui/lz_body_state.h"
#include "ui/lz_btn.h"
#include "ui/lz_column_grid.h"
#include "ui/lz_offline.h"
#include "ui/lz_stat_card.h"
#include "ui/lz_text.h"
#include "ui/trend_chart.h"

#include "fakes/engine_screen.h"
#include "fakes/settle.h"
#include "fakes/shots.h"
#include "fakes/shown_page.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "fakes/ui_find.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QtTest>

namespace tst_analytics_page {

namespace {

// Builds stats with one failure whenever the total is non-zero and a fixed today count of 2. For
// example, total 8 gives success 7 and failed 1, which is the hint the 87.25 row expects; total 0
// gives 0 and 0.
StatsData stats(qint64 total, double rate, qint64 avg)
{
    StatsData s;
    s.total = total;
    s.success = total ? total - 1 : 0;
    s.failed = total ? 1 : 0;
    s.successRate = rate;
    s.avgSeconds = avg;
    s.today = 2;
    return s;
}

// Collects the raw query of each recorded /api/stats request, so a test can compare the exact
// sequence of periods the page asked for.
QStringList statsQueries(const FakeEngine &fake)
{
    QStringList out;
    for (const RecordedRequest &r : fake.requests(QStringLiteral("/api/stats")))
        out << r.rawQuery;
    return out;
}

} // namespace

class TestAnalyticsPage : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetEngineState(); }
    // Waits for outstanding work to finish before resetting, so a late reply cannot land in the
    // next test's engine state.
    void cleanup()
    {
        QVERIFY(settle());
        resetEngineState();
    }

    // The four figures: one decimal for the rate, "—" for an empty figure, hints only with a total.
    void figures_data()
    {
        // The "values" column holds the four card texts in card order; its first entry is always
        // "2" because the stats helper fixes today at 2.
        QTest::addColumn<qint64>("total");
        QTest::addColumn<double>("rate");
        QTest::addColumn<qint64>("avg");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("hints");
        // With a zero total, rate and average both show "—" and no card has a hint.
        QTest::newRow("no tasks") << qint64(0) << 0.0 << qint64(0) << QStringList{"2", "—", "0", "—"}
                                  << QStringList{"", "", "", ""};
        // 87.25 must show as 87.3%, and total 8 yields the hints "累计 8" and "成功 7 / 失败 1"; only
        // the first two cards ever carry hints.
        QTest::newRow("87.25 rounds to 87.3") << qint64(8) << 87.25 << qint64(42) << QStringList{"2", "87.3%", "0", "42s"}
                                              << QStringList{"累计 8", "成功 7 / 失败 1", "", ""};
        QTest::newRow("100 and 0.04") << qint64(1) << 100.0 << qint64(1) << QStringList{"2", "100.0%", "0", "1s"}
                                      << QStringList{"累计 1", "成功 0 / 失败 1", "", ""};
        // A zero average shows "—" even when the total is non-zero, while a tiny non-zero rate
        // still prints with one decimal.
        QTest::newRow("0.05 rounds up") << qint64(3) << 0.05 << qint64(0) << QStringList{"2", "0.1%", "0", "—"}
                                        << QStringList{"累计 3", "成功 2 / 失败 1", "", ""};
    }
    void figures()
    {
        QFETCH(qint64, total);
        QFETCH(double, rate);
        QFETCH(qint64, avg);
        QFETCH(QStringList, values);
        QFETCH(QStringList, hints);
        QStringList v;
        QStringList h;
        // figures is static and takes plain StatsData, so the formatting is checked here without
        // building a page.
        for (const AnalyticsPage::Figure &f : AnalyticsPage::figures(stats(total, rate, avg))) {
            v << f.value;
            h << f.hint;
        }
        QCOMPARE(v, values);
        QCOMPARE(h, hints);
    }

    void health_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QRgb>("colour");
        // These rows pin the thresholds: 0.8 and 0.4 each map to their own colour, while 0.3 and
        // an empty 0.0 share the lowest colour.
        QTest::newRow("8 of 10") << 0.8 << QRgb(0xFF12B76A);
        QTest::newRow("4 of 10") << 0.4 << QRgb(0xFFF79009);
        QTest::newRow("3 of 10") << 0.3 << QRgb(0xFFF04438);
        QTest::newRow("no accounts") << 0.0 << QRgb(0xFFF04438);
    }
    void health()
    {
        QFETCH(double, ratio);
        QFETCH(QRgb, colour);
        QCOMPARE(AnalyticsPage::healthColour(ratio), colour);
    }

    // Four tiles in a row above 760, two rows of two at 760.
    void statTiles_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("rows");
        QTest::newRow("761") << 761 << 1;
        QTest::newRow("760") << 760 << 2;
    }
    void statTiles()
    {
        QFETCH(int, width);
        QFETCH(int, rows);
        // Uses the page's own column rule and a 12-pixel gap, so the test follows any change to
        // AnalyticsPage::statColumns.
        LzColumnGrid grid(AnalyticsPage::statColumns, 12);
        QList<QWidget *> cells;
        for (int i = 0; i < 4; ++i)
            cells << new QWidget;
        grid.setCells(cells);
        grid.resize(width, 300);
        grid.show();
        // The fourth cell drops below the first row only in the two-row layout.
        QCOMPARE(cells[3]->y() > 0, rows == 2);
        // Each cell width is the width left after the gaps, split by the column count. At 761 that
        // is (761 − 3·12)/4 = 181; at 760 it is (760 − 12)/2 = 374.
        QCOMPARE(cells[0]->width(), rows == 1 ? (width - 36) / 4 : (width - 12) / 2);
    }

    void shown()
    {
        TestHome home;
        FakeEngine fake;
        // "mystery" is not a known platform key, so the platform card must fall back to showing
        // the raw key.
        fake.stats["by_platform"] = QJsonArray{QJsonObject{{"platform", "douyin"}, {"total", 8}, {"success", 6}},
                                               QJsonObject{{"platform", "mystery"}, {"total", 2}, {"success", 0}}};
        QVERIFY(connectEngine(fake));
        auto page = openPage<AnalyticsPage>();
        // Cards appear only after the first load returns, so this waits rather than checks once.
        QTRY_COMPARE(page->statCards().size(), 4);
        QCOMPARE(page->body()->mode(), LzBodyMode::content);
        QCOMPARE(page->statCards()[1]->valueLabel()->text(), QStringLiteral("75.0%"));
        QCOMPARE(page->statCards()[3]->valueLabel()->text(), QStringLiteral("42s"));
        QVERIFY(page->chart());
        QCOMPARE(page->chart()->painter().points()->size(), 2);
        const QStringList platforms = textsIn(page->platformCard());
        QVERIFY(platforms.contains(QStringLiteral("mystery"))); // an unknown key shows as itself
        QVERIFY(platforms.contains(QStringLiteral(" / 成功 6")));
        QVERIFY(textsIn(page->accountCard()).contains(QStringLiteral("/ 2 个可用")));
        QVERIFY(textsIn(page->accountCard()).contains(QStringLiteral("1/1")));
        // The page starts in the wide layout; shrinking to 900 wide must switch it to the narrow
        // layout, where the chart is 190 high.
        QVERIFY(page->wideBody());
        page->resize(900, 860);
        QTRY_VERIFY(!page->wideBody());
        QCOMPARE(page->chart()->height(), 190);

        // Days that all have total 0 show the line instead of the chart.
        fake.stats["daily"] = QJsonArray{QJsonObject{{"date", "2026-12-15"}, {"total", 0}}};
        // Reloads the store directly, without going through the page. The page must still redraw
        // from the store's new data, dropping the chart for an all-zero period.
        outcome(PlatformStore::I().load(std::nullopt, true));
        QVERIFY(!page->chart());
        QVERIFY(textsIn(page->trendCard()).contains(QStringLiteral("这段时间还没有发布记录")));
    }

    // The period switch loads that period; a new visit keeps it; the chosen chip reloads the same period.
    void daySwitch()
    {
        TestHome home;
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        {
            auto page = openPage<AnalyticsPage>();
            // A first visit loads the default seven-day period exactly once.
            QCOMPARE(statsQueries(fake), QStringList{"days=7"});
            QVERIFY(page->rangeButtons()[0]->isChecked());
            page->rangeButtons()[1]->click();
            QVERIFY(page->refreshButton()->isLoading()); // a range change shows the busy state
            QTRY_VERIFY(!PlatformStore::I().loading());
            QCOMPARE(statsQueries(fake), (QStringList{"days=7", "days=30"}));
            QVERIFY(page->rangeButtons()[1]->isChecked());
            QVERIFY(!page->rangeButtons()[0]->isChecked());
            QVERIFY(textsIn(page.get()).contains(QStringLiteral("近 30 天的执行结果，按平台和账号拆开看")));
        }
        // A fresh page reads the period kept in the store, so its own first load asks for 30 days
        // again, not the default.
        auto page = openPage<AnalyticsPage>();
        QTRY_COMPARE(statsQueries(fake).size(), 3);
        QCOMPARE(statsQueries(fake).last(), QStringLiteral("days=30"));
        QVERIFY(page->rangeButtons()[1]->isChecked());
        // Clicking the chip that is already checked still issues a load, for the same period.
        page->rangeButtons()[1]->click();
        QTRY_COMPARE(statsQueries(fake).size(), 4);
        QCOMPARE(statsQueries(fake).last(), QStringLiteral("days=30"));
        QVERIFY(settle());

        // The refresh is silent.
        page->refreshButton()->click();
        // Unlike a range change, the refresh button does not enter its busy state, yet the request
        // is still sent.
        QVERIFY(!page->refreshButton()->isLoading());
        QTRY_COMPARE(statsQueries(fake).size(), 5);
    }

    void offline()
    {
        TestHome home;
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        // Drops the API client but keeps the address, so the page sees the engine as offline while
        // a reconnect remains possible.
        GatewayState::I().reset(); // the address stays, the client goes
        AnalyticsPage unshown; // not shown: no first load
        auto *page = &unshown;
        // Without a client the body shows the offline panel, and no stats request is sent.
        QCOMPARE(page->body()->mode(), LzBodyMode::offline);
        QCOMPARE(fake.count(QStringLiteral("/api/stats")), 0);
        auto *panel = page->body()->current()->findChild<LzOffline *>();
        QVERIFY(panel);
        panel->retryButton()->click(); // the reconnect refreshes the engine state, then loads silently
        QTRY_VERIFY(GatewayState::I().api().has_value());
        QTRY_COMPARE(fake.count(QStringLiteral("/api/stats")), 1);
        // The silent load ends against this fake: once it is gone its port may be another suite's.
        QVERIFY(settle());
    }

    // The page holds no call of its own: deleting it while the store loads changes nothing there.
    void deletedWhileStoreLoads()
    {
        TestHome home;
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        // Delays the stats reply by 200 ms so the page can be deleted while the store is still
        // loading.
        fake.script("GET", QStringLiteral("/api/stats"), Reply::json(fake.stats).after(200));
        auto *page = openPage<AnalyticsPage>().release();
        page->rangeButtons()[1]->click();
        QTRY_VERIFY(PlatformStore::I().loading());
        delete page;
        QVERIFY(settle());
        // After the page is gone, the store still finishes the 30-day load and takes the fake's
        // data, because the request belongs to the store, not the page.
        QCOMPARE(PlatformStore::I().days(), 30);
        QCOMPARE(PlatformStore::I().stats().total, 12);
    }

    void shots()
    {
        // Screenshots are written only when an output directory is given; otherwise the test is
        // skipped.
        if (qEnvironmentVariable("LANZO_SHOTS_DIR").isEmpty())
            QSKIP("LANZO_SHOTS_DIR not set");
        TestHome home;
        for (int width : {1440, 760}) {
            // These shots are taken before any engine is connected, so they capture the offline
            // state at both widths.
            auto page = openPage<AnalyticsPage>(width);
            shoot(page.get(), QStringLiteral("analytics_offline_%1").arg(width));
        }
        FakeEngine fake;
        const QJsonObject full = fake.stats;
        // An empty stats object gives the empty-state shots; the full default object is kept so it
        // can be restored afterwards.
        fake.stats = QJsonObject{};
        QVERIFY(connectEngine(fake));
        for (int width : {1440, 760}) {
            auto page = openPage<AnalyticsPage>(width);
            shoot(page.get(), QStringLiteral("analytics_empty_%1").arg(width));
        }
        fake.stats = full;
        QJsonArray daily;
        // Builds thirty days with varied totals so the chart has a visible shape. For example, day
        // 1 has total 7, success 6 and failed 1.
        for (int d = 1; d <= 30; ++d)
            daily.append(QJsonObject{{"date", QStringLiteral("2026-11-%1").arg(d, 2, 10, QLatin1Char('0'))},
                                     {"total", (d * 7) % 11}, {"success", (d * 7) % 11 - d % 3}, {"failed", d % 3}});
        fake.stats["daily"] = daily;
        fake.stats["by_platform"] = QJsonArray{QJsonObject{{"platform", "douyin"}, {"total", 80}, {"success", 70}},
                                               QJsonObject{{"platform", "xiaohongshu"}, {"total", 40}, {"success", 38}},
                                               QJsonObject{{"platform", "mystery"}, {"total", 5}, {"success", 1}}};
        fake.stats["summary"] = QJsonObject{{"total", 125}, {"success", 109}, {"failed", 16}, {"running", 2},
                                            {"today", 9}, {"avg_seconds", 37}, {"success_rate", 87.25}};
        fake.stats["accounts"] = QJsonObject{{"total", 10}, {"valid", 8}, {"platforms", 4}};
        for (int width : {1440, 760}) {
            auto page = openPage<AnalyticsPage>(width);
            // Switches to the 30-day period so the 30-day series is drawn, and settles before the
            // shot so the reload has finished.
            page->rangeButtons()[1]->click();
            QVERIFY(settle());
            shoot(page.get(), QStringLiteral("analytics_data_%1").arg(width));
        }
    }
};

LZ_TEST_MAIN(TestAnalyticsPage)
} // namespace tst_analytics_page
#include "tst_analytics_page.moc"
