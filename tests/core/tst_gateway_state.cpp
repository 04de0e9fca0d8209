#include "core/gateway_state.h"

#include "fakes/await.h"
#include "start/core/platform/seal.h"
#include "core/platform_name.h"
#include "start/core/prefs.h"
#include "fakes/ci_skip.h"
#include "fakes/fake_engine.h"
#include "fakes/other_user_engine.h"
#include "fakes/test_env.h"
#include "fakes/suite.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_gateway_state {

using namespace std::chrono_literals;

namespace {

GatewayState &gs() { return GatewayState::I(); }

// A folder X holding X/engine/.venv/bin/python (a shell script that records its working folder
// and arguments in X/started.txt) and, unless told otherwise, X/gateway.
struct FakeInstall
{
    QTemporaryDir dir;
    explicit FakeInstall(bool withGateway = true)
    {
        QDir().mkpath(engine() + QStringLiteral("/.venv/bin"));
        if (withGateway)
            QDir().mkpath(dir.path() + QStringLiteral("/gateway"));
        QFile script(GatewayState::interpreterIn(engine()));
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > started.tmp\n"
                     "mv started.tmp started.txt\necho x >> starts.log\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString engine() const { return dir.path() + QStringLiteral("/engine"); }
    QStringList started() const
    {
        QFile f(dir.path() + QStringLiteral("/started.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    int starts() const
    {
        QFile f(dir.path() + QStringLiteral("/starts.log"));
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }
};

Reply health(bool ok, bool ready = true)
{
    return Reply::json(QJsonObject{{"ok", ok}, {"engine_ready", ready}});
}

} // namespace

class TestGatewayState : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        gs().resetForTest();
        Seal::setBackend(std::make_unique<MemorySealBackend>());
    }
    void cleanup()
    {
        gs().resetForTest();
        Seal::setBackend(nullptr);
        Api::setLimitsForTest(ApiLimits());
    }

    void refreshSequence_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("no token") << QString();
        QTest::newRow("token") << QStringLiteral("engine-tok");
    }
    void refreshSequence()
    {
        QFETCH(QString, token);
        TestHome home;
        FakeEngine fake;
        fake.addAccount(QStringLiteral("douyin"), QStringLiteral("a"), true);
        fake.addAccount(QStringLiteral("weibo"), QStringLiteral("b"), false);
        outcome(gs().save(fake.origin(), token));
        fake.clearRequests();
        QSignalSpy spy(&gs(), &GatewayState::changed);
        QVERIFY(!outcome(gs().refresh()).failed);

        QStringList paths;
        for (const RecordedRequest &r : fake.requests()) {
            paths << r.path;
            QCOMPARE(r.hasHeader("X-Lanzo-Token"), !token.isEmpty());
            QCOMPARE(r.hasHeader("X-QOR-Token"), !token.isEmpty());
            if (!token.isEmpty())
                QCOMPARE(r.header("X-QOR-Token"), token.toUtf8());
        }
        QCOMPARE(paths, (QStringList{"/api/health", "/api/platforms", "/api/accounts"}));
        QCOMPARE(spy.count(), 2); // busy, then done
        QVERIFY(gs().api());
        QCOMPARE(gs().api()->base(), fake.origin());
        QVERIFY(gs().ready());
        QVERIFY(!gs().busy());
        QVERIFY(!gs().failed());
        QCOMPARE(gs().statusText(), QStringLiteral("引擎就绪"));
        QCOMPARE(gs().platforms().size(), 3);
        QCOMPARE(gs().accounts().size(), 2);
        QCOMPARE(gs().validAccounts(), 1);
        QVERIFY(gs().refreshedAt());
        QVERIFY(home.logText().contains(QStringLiteral("已连接 %1 平台=3 账号=2").arg(fake.origin())));
    }

    // Only "ok" and "engine_ready" both exactly true make the engine ready; an engine that answers
    // otherwise is connected but not ready.
    void readiness_data()
    {
        QTest::addColumn<QJsonObject>("health");
        QTest::addColumn<bool>("ready");
        QTest::newRow("both true") << QJsonObject{{"ok", true}, {"engine_ready", true}} << true;
        QTest::newRow("not ready") << QJsonObject{{"ok", true}, {"engine_ready", false}} << false;
        QTest::newRow("no engine_ready") << QJsonObject{{"ok", true}} << false;
        QTest::newRow("engine_ready null") << QJsonObject{{"ok", true}, {"engine_ready", QJsonValue::Null}} << false;
        QTest::newRow("engine_ready 1") << QJsonObject{{"ok", true}, {"engine_ready", 1}} << false;
        QTest::newRow("engine_ready text") << QJsonObject{{"ok", true}, {"engine_ready", "true"}} << false;
        QTest::newRow("ok 1") << QJsonObject{{"ok", 1}, {"engine_ready", true}} << false;
        QTest::newRow("no ok") << QJsonObject{{"engine_ready", true}} << false;
    }
    void readiness()
    {
        QFETCH(QJsonObject, health);
        QFETCH(bool, ready);
        TestHome home;
        FakeEngine fake;
        fake.health = health;
        outcome(gs().save(fake.origin(), {}));
        QVERIFY(gs().api());
        QVERIFY(!gs().failed());
        QCOMPARE(gs().ready(), ready);
        QCOMPARE(gs().statusText(), ready ? QStringLiteral("引擎就绪") : QStringLiteral("引擎未就绪"));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("platform key a number") << "/api/platforms" << QByteArray(R"({"list":[{"key":5}]})") << 200
                                               << "字段“key”应为文本";
        QTest::newRow("accounts not a list") << "/api/accounts" << QByteArray(R"({"list":{}})") << 200
                                             << "字段“list”应为列表";
        QTest::newRow("platform item not an object") << "/api/platforms" << QByteArray(R"({"list":["douyin"]})")
                                                     << 200 << "字段“list”应为对象列表";
        QTest::newRow("health not an object") << "/api/health" << QByteArray("[]") << 200 << "引擎的回答应为对象";
        QTest::newRow("health error") << "/api/health" << QByteArray(R"({"detail":"引擎坏了"})") << 500 << "引擎坏了";
        QTest::newRow("bad colour") << "/api/platforms" << QByteArray(R"({"list":[{"key":"x","color":"red"}]})")
                                    << 200 << "颜色“red”无法识别";
    }
    void failures()
    {
        QFETCH(QString, route);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, text);
        TestHome home;
        FakeEngine fake;
        fake.addAccount(QStringLiteral("douyin"), QStringLiteral("kept"));
        outcome(gs().save(fake.origin(), {}));
        QCOMPARE(gs().accounts().size(), 1);
        const auto refreshedAt = gs().refreshedAt();

        fake.script("GET", route, Reply::text(body, status, "application/json"));
        const auto silent = outcome(gs().refresh(true));
        QVERIFY(!silent.failed);
        QVERIFY(!gs().api());
        QVERIFY(gs().failed());
        QVERIFY(!gs().ready());
        QVERIFY(!gs().busy());
        QCOMPARE(gs().statusText(), QStringLiteral("连不上网关"));
        QCOMPARE(gs().platforms().size(), 11);
        QCOMPARE(gs().platforms().first().key, QStringLiteral("douyin"));
        QCOMPARE(gs().accounts().size(), 1);
        QCOMPARE(gs().refreshedAt(), refreshedAt);
        QVERIFY2(home.logText().contains(QStringLiteral("刷新失败：") + text), qPrintable(home.logText()));

        const auto loud = outcome(gs().refresh());
        QVERIFY(loud.failed);
        QCOMPARE(loud.error, text);
        QVERIFY(gs().failed());
        QVERIFY(!gs().busy());
    }

    void engineDown()
    {
        TestHome home;
        outcome(gs().save(QStringLiteral("http://127.0.0.1:%1").arg(deadPort()), {}));
        QVERIFY(gs().failed());
        QCOMPARE(gs().platforms().size(), 11);
        // Names come from the list in use; a key it lacks reads as itself.
        QCOMPARE(platformName(QStringLiteral("bilibili")), QStringLiteral("B 站"));
        QCOMPARE(platformName(QStringLiteral("nope")), QStringLiteral("nope"));
        const auto loud = outcome(gs().refresh());
        QVERIFY(loud.transport);
    }

    // The engine's port held by another user's program: not connected, with a text that says why; it heard nothing.
    void otherUsersProgramOnThePort()
    {
        if (!OtherUser::possible())
            LZ_SKIP_UNLESS_CI("only root can run a program as another user");
        TestHome home;
        OtherUserEngine stranger;
        QVERIFY(stranger.start());
        outcome(gs().save(stranger.origin(), QStringLiteral("tok")));
        const auto loud = outcome(gs().refresh());
        QCOMPARE(stranger.stop(), int(OtherUserEngine::nothing));
        QVERIFY(gs().failed());
        QVERIFY(!gs().api());
        QCOMPARE(gs().statusText(), QStringLiteral("端口被其他用户的程序占用"));
        QVERIFY(loud.failedWith<OtherUserPeer>());
        QCOMPARE(loud.error, otherUserPeerText(stranger.port()));
    }

    void newestRefreshWins()
    {
        TestHome home;
        FakeEngine slow;
        FakeEngine fast;
        slow.script("GET", QStringLiteral("/api/health"), health(true).after(500));
        slow.platforms = {QJsonObject{{"key", "old"}}};
        outcome(gs().save(fast.origin(), {}));
        // An answer for the old address arrives after the new address was saved.
        Prefs::setValue(QLatin1String(GatewayState::kUrlKey), slow.origin());
        auto pending = capture(gs().save(slow.origin(), {}));
        auto newer = capture(gs().save(fast.origin(), {}));
        QCoro::waitFor(std::move(newer));
        QCOMPARE(gs().api()->base(), fast.origin());
        QCoro::waitFor(std::move(pending));
        QCOMPARE(gs().api()->base(), fast.origin());
        QCOMPARE(gs().platforms().size(), 3);
        QVERIFY(!gs().busy());
    }

    void reset()
    {
        TestHome home;
        FakeEngine fake;
        fake.addAccount(QStringLiteral("douyin"), QStringLiteral("a"));
        outcome(gs().save(fake.origin(), QStringLiteral("tok")));
        QSignalSpy spy(&gs(), &GatewayState::changed);
        gs().reset();
        QCOMPARE(spy.count(), 1);
        QVERIFY(!gs().api());
        QVERIFY(!gs().ready() && !gs().failed());
        QCOMPARE(gs().statusText(), QStringLiteral("未连接"));
        QVERIFY(gs().platforms().isEmpty() && gs().accounts().isEmpty());
        QCOMPARE(gs().url(), fake.origin());
        QCOMPARE(gs().token(), QStringLiteral("tok"));
        QVERIFY(gs().refreshedAt());
    }

    void tokenStoredSealed()
    {
        TestHome home;
        FakeEngine fake;
        outcome(gs().save(fake.origin(), QStringLiteral("plain-engine-token")));
        QVERIFY(!home.prefsText().contains(QStringLiteral("plain-engine-token")));
        QVERIFY(Seal::isSealed(Prefs::text(QLatin1String(GatewayState::kTokenKey))));
        QCOMPARE(Prefs::text(QLatin1String(GatewayState::kUrlKey)), fake.origin());

        gs().resetForTest();
        Prefs::reset();
        QVERIFY(!outcome(gs().load()).failed);
        QCOMPARE(gs().url(), fake.origin());
        QCOMPARE(gs().token(), QStringLiteral("plain-engine-token"));
        QCOMPARE(fake.last(QStringLiteral("/api/health"))->header("X-Lanzo-Token"), QByteArray("plain-engine-token"));

        outcome(gs().save(fake.origin(), QString()));
        QVERIFY(!Prefs::contains(QLatin1String(GatewayState::kTokenKey)));
    }

    void plainTokenResealed()
    {
        TestHome home;
        FakeEngine fake;
        home.seedPrefs({{GatewayState::kUrlKey, fake.origin()}, {GatewayState::kTokenKey, "old-plain-token"}});
        QVERIFY(!outcome(gs().load()).failed);
        QCOMPARE(gs().token(), QStringLiteral("old-plain-token"));
        QVERIFY(!home.prefsText().contains(QStringLiteral("old-plain-token")));
        QVERIFY(Seal::isSealed(Prefs::text(QLatin1String(GatewayState::kTokenKey))));
        QVERIFY(gs().api());
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("cloud");
        QTest::addColumn<bool>("loopback");
        QTest::addColumn<int>("port");
        QTest::newRow("default") << "http://127.0.0.1:8765" << false << true << 8765;
        QTest::newRow("no port") << "http://127.0.0.1" << false << true << 80;
        QTest::newRow("https localhost") << "https://localhost" << false << true << 443;
        QTest::newRow("LAN 192.168") << "http://192.168.1.5:8765" << false << false << 8765;
        QTest::newRow("LAN 10") << "http://10.1.2.3:9000" << false << false << 9000;
        QTest::newRow("172 private") << "http://172.16.0.1:8765" << true << false << 8765;
        QTest::newRow("::1") << "http://[::1]:8765" << true << false << 8765;
        QTest::newRow("public") << "https://engine.example.com" << true << false << 443;
        QTest::newRow("does not parse") << "http://[::1" << true << false << 8765;
        QTest::newRow("empty") << "" << true << false << 8765;
    }
    void addresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, cloud);
        QFETCH(bool, loopback);
        QFETCH(int, port);
        QCOMPARE(GatewayState::isCloudAddress(url), cloud);
        QCOMPARE(GatewayState::isLoopbackAddress(url), loopback);
        QCOMPARE(GatewayState::enginePort(url), port);
    }

    void modeLabel()
    {
        QCOMPARE(gs().modeLabel(), QStringLiteral("本地模式"));
    }

    void searchFolders()
    {
        const QString exe = QCoreApplication::applicationDirPath();
        const QByteArray old = qgetenv("USERPROFILE");
        qputenv("USERPROFILE", "/home/someone");
        QStringList expected{exe + "/engine", QDir::cleanPath(exe + "/../engine"),
                             QDir::cleanPath(exe + "/../../engine"), "/home/someone/qorlab/engine"};
        QCOMPARE(gs().engineSearchFolders(), expected);
        qputenv("USERPROFILE", "relative");
        expected.removeLast();
        QCOMPARE(gs().engineSearchFolders(), expected);
        qunsetenv("USERPROFILE");
        QCOMPARE(gs().engineSearchFolders(), expected);
        if (!old.isEmpty())
            qputenv("USERPROFILE", old);
    }

    void findsFirstAbsoluteInterpreter()
    {
        FakeInstall a;
        FakeInstall b;
        QTemporaryDir cwd;
        const QString oldCwd = QDir::currentPath();
        QDir::setCurrent(b.dir.path());
        gs().setSearchFoldersForTest(QStringList{"engine", cwd.path() + "/engine", a.engine(), b.engine()});
        QCOMPARE(*gs().findEnginePython(), GatewayState::interpreterIn(a.engine()));
        gs().setSearchFoldersForTest(QStringList{"engine"});
        QVERIFY(!gs().findEnginePython());
        QDir::setCurrent(oldCwd);
    }

    void startEngine()
    {
        TestHome home;
        FakeInstall install;
        FakeEngine fake;
        outcome(gs().save(fake.origin(), {}));
        fake.clearRequests();
        fake.script("GET", QStringLiteral("/api/health"), QList<Reply>{health(false), health(false), health(true)});
        gs().setSearchFoldersForTest(QStringList{install.engine()});
        gs().setStartTimingsForTest({20ms, 10});

        QSignalSpy spy(&gs(), &GatewayState::changed);
        auto first = capture(gs().startEngine());
        QVERIFY(gs().starting());
        // A second press while the first runs starts nothing.
        const auto second = outcome(gs().startEngine());
        QCOMPARE(*second.value, false);
        QVERIFY(gs().starting());
        const auto result = QCoro::waitFor(std::move(first));
        QCOMPARE(*result.value, true);
        QVERIFY(!gs().starting());
        QCOMPARE(spy.count(), 2);

        QTRY_COMPARE(install.started().size(), 8);
        const QString port = QString::number(fake.port());
        QCOMPARE(install.started(), (QStringList{QDir(install.dir.path()).canonicalPath(), "-m", "uvicorn",
                                                 "gateway.main:app", "--host", "127.0.0.1", "--port", port}));
        QCOMPARE(install.starts(), 1);
        QCOMPARE(fake.count(QStringLiteral("/api/health")), 3);
        const QString log = home.logText();
        QVERIFY2(log.contains(QStringLiteral("启动引擎：%1 cwd=%2 port=%3")
                                  .arg(GatewayState::interpreterIn(install.engine()), install.dir.path(), port)),
                 qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("引擎已就绪（等了 60ms）")));
        QVERIFY(!gs().api() || gs().api()->base() == fake.origin()); // startEngine never refreshes
    }

    void startEngineFailures_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("log");
        QTest::newRow("never ready") << 0 << "引擎启动超时";
        QTest::newRow("no gateway package") << 1 << "引擎工作目录里没有 gateway 包：";
        QTest::newRow("no engine") << 2 << "没找到引擎，跳过自动启动";
    }
    void startEngineFailures()
    {
        QFETCH(int, kind);
        QFETCH(QString, log);
        TestHome home;
        FakeInstall install(kind != 1);
        FakeEngine fake;
        fake.health = QJsonObject{{"ok", false}};
        outcome(gs().save(fake.origin(), {}));
        gs().setSearchFoldersForTest(kind == 2 ? QStringList{} : QStringList{install.engine()});
        gs().setStartTimingsForTest({20ms, 4});
        fake.clearRequests();
        QCOMPARE(*outcome(gs().startEngine()).value, false);
        QVERIFY(!gs().starting());
        QVERIFY2(home.logText().contains(log), qPrintable(home.logText()));
        QCOMPARE(fake.count(QStringLiteral("/api/health")), kind == 0 ? 4 : 0);
        if (kind != 0) {
            QTest::qWait(100); // no start comes late
            QCOMPARE(install.starts(), 0);
        }
    }

    void loadStartsOnlyLocalEnginesOutsideTestMode_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("testMode");
        QTest::addColumn<bool>("starts");
        QTest::newRow("127.0.0.1") << "127.0.0.1" << false << true;
        QTest::newRow("localhost") << "localhost" << false << true;
        QTest::newRow("test mode") << "127.0.0.1" << true << false;
    }
    void loadStartsOnlyLocalEnginesOutsideTestMode()
    {
        QFETCH(QString, host);
        QFETCH(bool, testMode);
        QFETCH(bool, starts);
        TestHome home;
        FakeInstall install;
        home.seedPrefs({{GatewayState::kUrlKey, QStringLiteral("http://%1:%2").arg(host).arg(deadPort())}});
        gs().setSearchFoldersForTest(QStringList{install.engine()});
        gs().setStartTimingsForTest({20ms, 2});
        const QByteArray old = qgetenv("LANZO_TEST_MODE");
        qputenv("LANZO_TEST_MODE", testMode ? "true" : "false");
        QVERIFY(!outcome(gs().load()).failed);
        qputenv("LANZO_TEST_MODE", old);
        QVERIFY(gs().failed());
        if (starts)
            QTRY_COMPARE(install.starts(), 1);
        else {
            QTest::qWait(100); // no start comes late
            QCOMPARE(install.starts(), 0);
        }
    }
};

LZ_TEST_MAIN(TestGatewayState)
} // namespace tst_gateway_state
#include "tst_gateway_state.moc"
