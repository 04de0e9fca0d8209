/*
 * Drives the PlatformStore singleton against a fake engine and checks how it loads stats,
 * templates and schedules as one unit. GatewayState holds the engine address the store talks to.
 * Each test therefore saves the fake's origin there first, then calls load and inspects the store
 * and the fake's recorded requests. Both singletons are reset before and after every test so that
 * no state carries over.
 */
#include "core/gateway_state.h"
#include "core/platform_store.h"

#include "fakes/await.h"
#include "fakes/fake_engine.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"

#include <QSignalSpy>
#include <QtTest>

namespace tst_platform_store {

namespace {

PlatformStore &store() { return PlatformStore::I(); }

QJsonObject statsWithTotal(int total)
{
    // Builds only the part of a stats reply these tests read: summary.total.
    return QJsonObject{{"summary", QJsonObject{{"total", total}}}};
}

} // namespace

class TestPlatformStore : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // The gateway is reset before the store, because the store's connected state follows the
        // gateway.
        GatewayState::I().resetForTest();
        store().resetForTest();
    }
    void cleanup() { init(); }

    void loadsAllThree_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("shown") << false;
        QTest::newRow("silent") << true;
    }
    void loadsAllThree()
    {
        QFETCH(bool, silent);
        TestHome home;
        FakeEngine fake;
        fake.addTemplate(QStringLiteral("模板"));
        fake.addSchedule(QStringLiteral("计划"));
        outcome(GatewayState::I().save(fake.origin(), {}));
        QVERIFY(store().connected());

        QList<bool> loadingSeen;
        QObject listener;
        connect(&store(), &PlatformStore::changed, &listener, [&] { loadingSeen << store().loading(); });
        QVERIFY(!outcome(store().load(std::nullopt, silent)).failed);
        // A silent load never announces loading, so it emits changed once, with loading already
        // false. A shown load emits twice: true when it starts and false when it ends.
        QCOMPARE(loadingSeen, silent ? QList<bool>{false} : (QList<bool>{true, false}));
        // With no days given, the stats request asks for 7.
        QCOMPARE(fake.last(QStringLiteral("/api/stats"))->queryValue(QStringLiteral("days")), QStringLiteral("7"));
        QCOMPARE(fake.count(QStringLiteral("/api/templates")), 1);
        QCOMPARE(fake.count(QStringLiteral("/api/schedules")), 1);
        // A total of 12 comes from the fake's default stats, which this test never sets.
        QCOMPARE(store().stats().total, 12);
        QCOMPARE(store().templates().first().name, QStringLiteral("模板"));
        QCOMPARE(store().schedules().first().name, QStringLiteral("计划"));

        // Passing days both changes the request and is remembered by days().
        outcome(store().load(30));
        QCOMPARE(store().days(), 30);
        QCOMPARE(fake.last(QStringLiteral("/api/stats"))->queryValue(QStringLiteral("days")), QStringLiteral("30"));
    }

    void allOrNothing_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("stats") << "/api/stats";
        QTest::newRow("templates") << "/api/templates";
        QTest::newRow("schedules") << "/api/schedules";
    }
    void allOrNothing()
    {
        QFETCH(QString, failing);
        TestHome home;
        FakeEngine fake;
        fake.addTemplate(QStringLiteral("旧模板"));
        fake.addSchedule(QStringLiteral("旧计划"));
        outcome(GatewayState::I().save(fake.origin(), {}));
        outcome(store().load());

        fake.stats = statsWithTotal(99);
        fake.addTemplate(QStringLiteral("新模板"));
        fake.addSchedule(QStringLiteral("新计划"));
        // Only one of the three requests fails. The test checks that the whole load keeps the old
        // data rather than mixing the new total 99 or the second template into it.
        fake.failNext("GET", failing, 500, QStringLiteral("引擎忙"));
        QSignalSpy spy(&store(), &PlatformStore::changed);
        // A failed part does not fail the load task; it is logged as a warning instead.
        QVERIFY(!outcome(store().load()).failed);
        QCOMPARE(store().stats().total, 12);
        QCOMPARE(store().templates().size(), 1);
        QCOMPARE(store().schedules().size(), 1);
        QVERIFY(!store().loading());
        // Two signals: loading on, then loading off, and no signal for new data.
        QCOMPARE(spy.count(), 2);
        QVERIFY(home.logText().contains(QStringLiteral("[W] platform: 加载平台数据失败：引擎忙")));
    }

    void withoutEngine()
    {
        TestHome home;
        const quint16 port = deadPort();
        FakeEngine fake;
        fake.addTemplate(QStringLiteral("t"));
        outcome(GatewayState::I().save(fake.origin(), {}));
        outcome(store().load());
        QCOMPARE(store().templates().size(), 1);

        // Pointing the gateway at a port where nothing listens makes the store report not
        // connected.
        outcome(GatewayState::I().save(QStringLiteral("http://127.0.0.1:%1").arg(port), {}));
        QVERIFY(!store().connected());
        // api() throws at once when no engine is connected, carrying the not-connected message.
        QCOMPARE(outcome([]() -> QCoro::Task<> { store().api(); co_return; }()).error, QStringLiteral("本地引擎未连接"));
        QSignalSpy spy(&store(), &PlatformStore::changed);
        QVERIFY(!outcome(store().load()).failed);
        // A load without an engine emits a single changed and empties everything held before, down
        // to a stats total of 0.
        QCOMPARE(spy.count(), 1);
        QVERIFY(store().templates().isEmpty() && store().schedules().isEmpty());
        QCOMPARE(store().stats().total, 0);
        QVERIFY(GatewayState::I().failed());
    }

    void refreshesWhenNotConnected()
    {
        TestHome home;
        FakeEngine fake;
        fake.addSchedule(QStringLiteral("s"));
        home.seedPrefs({{GatewayState::kUrlKey, fake.origin()}});
        QVERIFY(!outcome(GatewayState::I().load()).failed);
        // After reset the store is not connected, even though a working address was loaded from
        // the prefs.
        GatewayState::I().reset();
        QVERIFY(!store().connected());
        // load reconnects by itself before fetching, so the schedule still arrives.
        outcome(store().load());
        QVERIFY(store().connected());
        QCOMPARE(store().schedules().size(), 1);
    }

    void newestLoadWins()
    {
        TestHome home;
        FakeEngine fake;
        // The stats total echoes the days asked for, and the 7-day reply is held back 400 ms. The
        // older load therefore finishes last.
        fake.handle("GET", QStringLiteral("/api/stats"), [](const RecordedRequest &r) {
            const int days = r.queryValue(QStringLiteral("days")).toInt();
            Reply reply = Reply::json(statsWithTotal(days));
            return days == 7 ? reply.after(400) : reply;
        });
        outcome(GatewayState::I().save(fake.origin(), {}));
        auto older = capture(store().load(7));
        auto newer = capture(store().load(30));
        // The newer load finishes first and sets the total to 30.
        QCoro::waitFor(std::move(newer));
        QCOMPARE(store().stats().total, 30);
        // When the slower 7-day reply lands afterwards it is dropped, so the total stays 30 and
        // loading is off.
        QCoro::waitFor(std::move(older));
        QCOMPARE(store().stats().total, 30);
        QCOMPARE(store().days(), 30);
        QVERIFY(!store().loading());
    }
};

LZ_TEST_MAIN(TestPlatformStore)
} // namespace tst_platform_store
#include "tst_platform_store.moc"
