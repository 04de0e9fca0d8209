// Many page visits in a random order against slow fakes: nothing crashes or leaks (the sanitizers
// watch), and no page keeps sending requests once it is gone.
#include "core/gateway_state.h"
#include "core/http_call.h"
#include "core/navigation.h"
#include "start/core/session.h"
#include "core/update_watcher.h"
#include "pages/shell/app_shell.h"
#include "pages/shell/lz_nav_item.h"
#include "ui/lz_dialog.h"
#include "ui/lz_toast.h"

#include "fakes/fake_engine.h"
#include "fakes/fake_service.h"
#include "fakes/settle.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

namespace tst_soak {

namespace {

QJsonObject platform(const char *key, const char *name)
{
    return {{"key", key}, {"name", name}, {"short", name}, {"color", "#6d5ce8"}, {"title_max", 30}};
}

// How many visits: LANZO_SOAK_VISITS, else 500.
int visits()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("LANZO_SOAK_VISITS", &ok);
    return ok && n > 0 ? n : 500;
}

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT
private slots:
    void randomVisits()
    {
        TestHome home;
        FakeService service;
        FakeEngine engine;
        Seal::setBackend(std::make_unique<MemorySealBackend>());
        qputenv("LANZO_SERVICE_ORIGIN", service.origin().toUtf8());
        home.seedPrefs({{GatewayState::kUrlKey, engine.origin()}, {Session::kBaseKey, service.origin()}});
        engine.platforms = {platform("douyin", "抖音"), platform("bilibili", "哔哩哔哩")};
        engine.addAccount(QStringLiteral("douyin"), QStringLiteral("主号"));
        engine.addAccount(QStringLiteral("bilibili"), QStringLiteral("b1"), false);
        engine.addTask(QStringLiteral("douyin"), QStringLiteral("主号"), QStringLiteral("running"));
        engine.addTask(QStringLiteral("bilibili"), QStringLiteral("b1"), QStringLiteral("failed"));
        engine.addTemplate(QStringLiteral("口播"));
        engine.addSchedule(QStringLiteral("早八"));
        engine.addUpload(QStringLiteral("a.mp4"));
        engine.setRandomDelays(800, 7);
        service.setRandomDelays(800, 11);
        QCoro::waitFor(Session::I().load());
        QorUser user;
        user.id = 7;
        user.username = QStringLiteral("小岚");
        QCoro::waitFor(Session::I().signIn(QStringLiteral("tok-7"), user));
        LzToast::setDurations(200, 200);

        QStringList keys;
        for (const LzNavItem &i : LzNavItem::topItems())
            keys << i.key;
        for (const LzNavItem &i : LzNavItem::sideItems())
            keys << i.key;
        const QList<int> widths{960, 999, 1000, 1119, 1120, 1179, 1180, 1440};

        auto shell = std::make_unique<AppShell>(QStringLiteral("overview"));
        shell->resize(1440, 900);
        shell->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.get()));

        QRandomGenerator random(20261215);
        const int n = visits();
        for (int i = 0; i < n; ++i) {
            shellNavigate().set(keys[int(random.bounded(qsizetype(keys.size())))]);
            if (random.bounded(4) == 0)
                shell->resize(widths[int(random.bounded(qsizetype(widths.size())))], 900);
            QTest::qWait(int(random.bounded(60))); // a random stay on the page, nothing awaited
            // A dialog a page opened by itself goes with a click beside it or its page.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<LzDialog *>(w); d && d->isVisible())
                    d->reject();
        }

        // With the frame gone, no loop of any page may still ask the engine or the service.
        shell.reset();
        QVERIFY(settle());
        const int engineBefore = int(engine.requests().size());
        const int serviceBefore = int(service.requests().size());
        QTest::qWait(6000); // longer than any page's poll
        QStringList late;
        for (const RecordedRequest &r : engine.requests().mid(engineBefore))
            late << QStringLiteral("engine ") + r.path;
        for (const RecordedRequest &r : service.requests().mid(serviceBefore))
            late << QStringLiteral("service ") + r.path + u'?' + r.rawQuery;
        QVERIFY2(late.isEmpty(), qPrintable(late.join(u'\n')));

        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GatewayState::I().resetForTest();
        Seal::setBackend(nullptr);
        qunsetenv("LANZO_SERVICE_ORIGIN");
    }
};

LZ_TEST_MAIN(TestSoak)
} // namespace tst_soak
#include "tst_soak.moc"
