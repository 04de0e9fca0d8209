/*
 * Tests the update watcher singleton's automatic daily check against a fake service whose manifest
 * reply each test scripts. Each Fixture points the service origin at the fake, resets the watcher
 * and fixes its clock at kNow. A test then calls maybeAutoCheck() and waits for the coroutine with
 * QCoro::waitFor. It checks how many manifest requests reached the service, the last-check time
 * stored in preferences, the adopted desktop release, the dismissed flag and the count of changed
 * signals.
 */
#include "start/core/prefs.h"
#include "core/update_watcher.h"

#include "fakes/fake_service.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"

#include <QSignalSpy>
#include <QtTest>
#include <qcoro/qcorotask.h>

namespace tst_update_watcher {

namespace {

// A fixed time in milliseconds, so every stored timestamp in the rows is an exact offset from it.
constexpr qint64 kNow = 1'800'000'000'000;
// Taken from the watcher itself, so the boundary rows follow its interval.
constexpr qint64 kDay = UpdateWatcher::kCheckEveryMs;

struct Fixture
{
    TestHome home;
    FakeService service;
    Fixture()
    {
        qputenv("LANZO_SERVICE_ORIGIN", service.origin().toUtf8());
        UpdateWatcher::I().resetForTest();
        UpdateWatcher::I().setClock([] { return kNow; });
    }
    ~Fixture()
    {
        UpdateWatcher::I().resetForTest();
        qunsetenv("LANZO_SERVICE_ORIGIN");
    }
    // Counts manifest requests at the fake service, so each completed check adds at least one.
    int checks() const { return service.count(FakeService::manifestPath()); }
};

QJsonObject release(const QString &version)
{
    return QJsonObject{{"version", version}, {"installer_url", "/download/setup.exe"}};
}

} // namespace

class TestUpdateWatcher : public QObject
{
    Q_OBJECT
private slots:
    // A check is due when nothing is stored, when the stored text cannot be read as a number, or
    // when at least kDay has passed. At exactly kDay it runs, at kDay - 1 ms it does not. A time
    // in the future never makes it due.
    void gate_data()
    {
        QTest::addColumn<QString>("stored"); // "" for none
        QTest::addColumn<bool>("checks");
        QTest::newRow("never checked") << "" << true;
        QTest::newRow("a day ago") << QString::number(kNow - kDay) << true;
        QTest::newRow("one ms short of a day") << QString::number(kNow - kDay + 1) << false;
        QTest::newRow("an hour ago") << QString::number(kNow - 3'600'000) << false;
        QTest::newRow("in the future") << QString::number(kNow + 5 * kDay) << false;
        QTest::newRow("unreadable") << "yesterday" << true;
    }

    void gate()
    {
        QFETCH(QString, stored);
        QFETCH(bool, checks);
        Fixture f;
        if (!stored.isEmpty())
            f.home.seedPrefs({{UpdateWatcher::kLastCheckKey, stored}});
        f.service.scriptManifest(release("1.0.0"));
        QCoro::waitFor(UpdateWatcher::I().maybeAutoCheck());
        QCOMPARE(f.checks(), checks ? 1 : 0);
        // A check stores the clock's time; a skipped check leaves the stored text exactly as
        // seeded.
        const qint64 after = Prefs::value(UpdateWatcher::kLastCheckKey).toLongLong();
        if (checks)
            QCOMPARE(after, kNow);
        else
            QCOMPARE(Prefs::text(UpdateWatcher::kLastCheckKey), stored);
    }

    // A failed check is recorded too, so the next automatic check waits a day.
    void failedCheckWaitsADay_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::newRow("server error") << Reply::text("", 500);
        QTest::newRow("hang-up") << Reply::hangup();
    }

    void failedCheckWaitsADay()
    {
        QFETCH(Reply, reply);
        Fixture f;
        // Captured by reference, so the test can move the clock between calls.
        qint64 now = kNow;
        UpdateWatcher::I().setClock([&now] { return now; });
        f.service.scriptManifest(reply);
        QCoro::waitFor(UpdateWatcher::I().maybeAutoCheck());
        // A failed check still records the time, so the failure counts as a check for the daily
        // gate.
        QCOMPARE(Prefs::value(UpdateWatcher::kLastCheckKey).toLongLong(), kNow);
        QVERIFY(!UpdateWatcher::I().desktop());
        // Qt resends a GET once when the connection drops; count checks, not attempts.
        const int first = f.checks();
        QVERIFY(first >= 1);

        // One millisecond short of a day, so no new request may follow; at exactly kDay one must.
        now = kNow + kDay - 1;
        QCoro::waitFor(UpdateWatcher::I().maybeAutoCheck());
        QCOMPARE(f.checks(), first);
        now = kNow + kDay;
        QCoro::waitFor(UpdateWatcher::I().maybeAutoCheck());
        QVERIFY(f.checks() > first);
    }

    void newerReleaseAdopted()
    {
        Fixture f;
        QSignalSpy spy(&UpdateWatcher::I(), &UpdateWatcher::changed);
        // Dismissed before the check, so the test can see that adopting a newer release clears it.
        UpdateWatcher::I().dismiss();
        f.service.scriptManifest(release("1.1.3"));
        QCoro::waitFor(UpdateWatcher::I().maybeAutoCheck());
        QVERIFY(UpdateWatcher::I().desktop());
        QCOMPARE(UpdateWatcher::I().desktop()->version, QStringLiteral("1.1.3"));
        QVERIFY(!UpdateWatcher::I().dismissed());
        // The spy counts two signals, one from dismiss() and one from adopting 1.1.3.
        QCOMPARE(spy.count(), 2);

        // A later check that finds nothing newer leaves the known release.
        UpdateWatcher::I().setClock([] { return kNow + kDay; });
        // An older version than the adopted 1.1.3 neither replaces it nor emits changed.
        f.service.scriptManifest(release("1.1.2"));
        QCoro::waitFor(UpdateWatcher::I().maybeAutoCheck());
        QCOMPARE(f.checks(), 2);
        QCOMPARE(UpdateWatcher::I().desktop()->version, QStringLiteral("1.1.3"));
        QCOMPARE(spy.count(), 2);
    }

    // dismiss() and each adopt() all emit changed, making three; adopting the same version again
    // clears the dismissal.
    void adoptAndDismiss()
    {
        Fixture f;
        QSignalSpy spy(&UpdateWatcher::I(), &UpdateWatcher::changed);
        UpdateInfo info;
        info.version = QStringLiteral("2.0.0");
        UpdateWatcher::I().adopt(info);
        UpdateWatcher::I().dismiss();
        QVERIFY(UpdateWatcher::I().dismissed());
        UpdateWatcher::I().adopt(info);
        QVERIFY(!UpdateWatcher::I().dismissed());
        QCOMPARE(UpdateWatcher::I().desktop()->version, QStringLiteral("2.0.0"));
        QCOMPARE(spy.count(), 3);
    }
};

LZ_TEST_GUILESS_MAIN(TestUpdateWatcher)
} // namespace tst_update_watcher
#include "tst_update_watcher.moc"
