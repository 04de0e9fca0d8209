// The shared per-test fixture: whatever one test leaves in the process-wide objects, the next test's
// TestHome starts from a new process's state.
#include "core/api.h"
#include "core/gateway_state.h"
#include "core/navigation.h"
#include "core/platform_store.h"
#include "start/core/prefs.h"
#include "start/core/session.h"
#include "core/tray_prefs.h"
#include "core/update_watcher.h"

#include "fakes/suite.h"
#include "fakes/test_env.h"

#include <QtTest>

namespace tst_test_home {

using namespace std::chrono_literals;

// TestHome must undo every piece of process-wide state a test can touch, so that tests run in one
// process stay independent of each other.
class TestTestHome : public QObject
{
    Q_OBJECT
private slots:
    void leftoversAreGone()
    {
        // The in-memory backend is installed before either TestHome exists and is cleared at the
        // very end, so neither home's setup or teardown depends on a real backend.
        Seal::setBackend(std::make_unique<MemorySealBackend>());
        // A gateway address on a port from deadPort(), so saving it stores a value without
        // anything answering there.
        const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(deadPort());
        {
            // Scoped so that this home's destructor runs at the closing brace, before the second
            // home is built.
            TestHome first;
            Prefs::setValue(QStringLiteral("left.over"), 1);
            QCoro::waitFor(Session::I().signIn(QStringLiteral("tok"), QorUser{}));
            QCoro::waitFor(GatewayState::I().save(dead, QStringLiteral("engine-tok")));
            GatewayState::I().setStartTimingsForTest({1ms, 1});
            QCoro::waitFor(PlatformStore::I().load(30));
            UpdateInfo release;
            release.version = QStringLiteral("9.9.9");
            UpdateWatcher::I().adopt(release);
            UpdateWatcher::I().dismiss();
            shellNavigate().set(QStringLiteral("tasks"));
            pendingPublishFile().set(QStringLiteral("/a.mp4"));
            TrayPrefs::closeToTray = false;
            TrayPrefs::startMinimized = true;
            ApiLimits limits;
            limits.get = 1ms;
            Api::setLimitsForTest(limits);
            // These checks show that the state really was changed, so the checks after the second
            // home cannot pass just because nothing was set.
            QVERIFY(Session::I().loggedIn());
            QCOMPARE(PlatformStore::I().days(), 30);
        }
        // Every check below compares against a fresh process's default: for example, days goes
        // back to 7 after being loaded as 30, and closeToTray goes back to true after being set to
        // false.
        TestHome second;
        QVERIFY(!Prefs::contains(QStringLiteral("left.over")));
        QVERIFY(!Session::I().loggedIn());
        QVERIFY(!Session::I().loaded());
        QCOMPARE(GatewayState::I().url(), QString::fromLatin1(GatewayState::kDefaultUrl));
        QVERIFY(GatewayState::I().token().isEmpty());
        QVERIFY(!GatewayState::I().failed());
        QCOMPARE(GatewayState::I().statusText(), QStringLiteral("未连接"));
        QCOMPARE(PlatformStore::I().days(), 7);
        QVERIFY(!UpdateWatcher::I().desktop());
        QVERIFY(!UpdateWatcher::I().dismissed());
        QVERIFY(shellNavigate().isNull());
        QVERIFY(pendingPublishFile().isNull());
        QVERIFY(TrayPrefs::closeToTray);
        QVERIFY(!TrayPrefs::startMinimized);
        QCOMPARE(Api::limits().get, ApiLimits().get);
        Seal::setBackend(nullptr);
    }
};

LZ_TEST_GUILESS_MAIN(TestTestHome)
} // namespace tst_test_home
#include "tst_test_home.moc"
