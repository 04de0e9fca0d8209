/*
 * Tests the GatewayState singleton against fake engines and fake installs. It covers saving and
 * loading the engine address and token, refreshing health, platforms and accounts, deciding
 * readiness, and falling back on failure. It also checks that the newest refresh settles the
 * state, and that a local engine interpreter is found and started. Every test reaches the same
 * instance through gs(), so init and cleanup reset it and swap the seal backend around each test.
 * FakeInstall builds a temporary install whose interpreter is a shell script that records how it
 * was run. The Plant cases change that install's owners, modes, ACLs and links before startEngine
 * is asked to run it.
 */
#include "core/gateway_state.h"

#include "fakes/await.h"
#include "fakes/ci_skip.h"
#include "fakes/other_user.h"
#include "start/core/platform/seal.h"
#include "core/platform_name.h"
#include "start/core/prefs.h"
#include "fakes/ci_skip.h"
#include "fakes/fake_engine.h"
#include "fakes/stranger_listener.h"
#include "fakes/test_env.h"
#include "fakes/suite.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstring>

namespace tst_gateway_state {

using namespace std::chrono_literals;

namespace {

// Every test shares this one instance, so state left by a test would leak into the next without
// the resets in init and cleanup.
GatewayState &gs() { return GatewayState::I(); }

// A folder X holding X/engine/.venv/bin/python (a shell script that records its working folder
// and arguments in X/started.txt) and, unless told otherwise, X/gateway.
struct FakeInstall
{
    // Owns the install's root folder; everything the script writes lands here and is removed with
    // it when the FakeInstall is destroyed.
    QTemporaryDir dir;
    explicit FakeInstall(bool withGateway = true)
    {
        // mkpath makes engine, .venv and bin in one call, and must run before the script file is
        // opened, since QFile::open creates no folders.
        QDir().mkpath(engine() + QStringLiteral("/.venv/bin"));
        // Passing false leaves out the gateway package, which startEngineFailures uses to get the
        // "no gateway package" refusal.
        if (withGateway)
            QDir().mkpath(dir.path() + QStringLiteral("/gateway"));
        // The path comes from GatewayState::interpreterIn, so the script sits exactly where the
        // code under test looks for the interpreter.
        QFile script(GatewayState::interpreterIn(engine()));
        script.open(QIODevice::WriteOnly);
        // The script writes to started.tmp and then renames it, so started() never reads a
        // half-written list; it also appends one line to starts.log per run. Both names are
        // relative, so they land in whatever working folder the process is started in, which
        // startEngine checks is the install's root.
        script.write("#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > started.tmp\n"
                     "mv started.tmp started.txt\necho x >> starts.log\n");
        script.close();
        // Owner-only read, write and run: the script can be executed, and no group or other bits
        // are set for the folder checks to refuse.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString engine() const { return dir.path() + QStringLiteral("/engine"); }
    // Returns the working folder on the first line and then one line per argument, or an empty
    // list while the script has not run or finished.
    QStringList started() const
    {
        QFile f(dir.path() + QStringLiteral("/started.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // SkipEmptyParts drops the empty piece after the final newline, so a run with 7 arguments
        // gives exactly 8 entries.
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    int starts() const
    {
        QFile f(dir.path() + QStringLiteral("/starts.log"));
        // One newline per run, so this is the number of times the script ran; a missing log counts
        // as 0.
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }
};

// What another user of the computer can have done to an install, or to the folders its links lead to.
enum class Plant {
    // Nothing changed: every folder is set to 0755 and owned by the current user, and the engine
    // must start.
    none,
    engineOwner,
    venvOwner,
    interpreterOwner,
    workOwner,
    gatewayOwner,
    engineOthersWrite,
    interpreterOthersWrite,
    // The bin folder gets group write for the other user's group while still owned by the current
    // user.
    binGroupWrite,
    // The bin folder keeps its owner and mode but gains an ACL entry that lets the other user
    // write.
    binAclForOther,
    // The working folder becomes 01777; the sticky bit does not stop others from adding modules
    // beside the gateway package.
    workSticky,
    // Group write on bin for group 0, which the checks accept.
    ownGroupWrite,
    venvLinkToOther,
    venvLinkIntoOthersFolder,
    interpreterLinkIntoSharedFolder,
    interpreterLinkIntoStickyFolder,
    // The interpreter becomes a link to /bin/sh, as a virtual environment's python links to the
    // system's.
    interpreterLinkToSystem,
    // Another user's child process builds the whole engine tree inside a sticky folder that all
    // may write, and the search points there.
    plantedInSharedParent,
};

// Changes owner and group with chown; handing files to another user needs root, which is why these
// rows are marked needsRoot.
bool own(const QString &path, uid_t uid, gid_t gid)
{
    return ::chown(QFile::encodeName(path).constData(), uid, gid) == 0;
}

// Sets the raw mode bits, so values such as 01777 set the sticky bit as well as rwx for all.
bool mode(const QString &path, mode_t bits)
{
    return ::chmod(QFile::encodeName(path).constData(), bits) == 0;
}

// An access ACL that lets uid 65534 write the folder, as setfacl -m u:65534:rwx writes it.
bool allowOtherInAcl(const QString &path)
{
    // Laid out as two 16-bit fields followed by a 32-bit id, eight bytes with no padding, so each
    // entry can be copied out byte for byte.
    struct Entry
    {
        quint16 tag, perm;
        quint32 id;
    };
    // Entries other than the named user carry this all-ones id in place of a uid.
    const quint32 none = 0xffffffff;
    // the owner, uid 65534, the owning group, the mask, the others
    const Entry entries[] = {
        {0x01, 7, none}, {0x02, 7, OtherUser::kUid}, {0x04, 5, none}, {0x10, 7, none}, {0x20, 5, none}};
    // A four-byte header, zero apart from the version byte set next, comes before the entries.
    QByteArray value(4, '\0');
    value[0] = 2; // version
    // Each entry is appended in host byte order.
    for (const Entry &e : entries)
        value.append(reinterpret_cast<const char *>(&e), sizeof e); // little-endian, as the system keeps it
    // Writing the extended attribute sets the ACL directly; it fails on file systems without ACL
    // support, and the caller then skips the row.
    return ::setxattr(QFile::encodeName(path).constData(), "system.posix_acl_access", value.constData(),
                      size_t(value.size()), 0)
           == 0;
}

// What the child of another user makes: the engine and the gateway package in a parent that all may write.
struct PlantedEngine
{
    // Plain fixed arrays filled in before the child starts, so plantEngine only reads memory and
    // makes raw system calls; qstrncpy cuts paths at 511 bytes.
    char folders[4][512]{};
    char interpreter[512]{};
    // Appends the running uid to starts.log in the working folder, which is the file the
    // no-refusal branch waits for.
    const char *script = "#!/bin/sh\nid -u >> starts.log\n";
};

// Runs as the other user. It returns 0 on success, 1 if a folder could not be made, 2 if the
// interpreter could not be created, and 3 on a short write; the test requires 0.
int plantEngine(PlantedEngine *p)
{
    // Folders are listed parents first, since mkdir makes one level and fails if the folder
    // already exists.
    for (const char *folder : p->folders)
        if (::mkdir(folder, 0755) != 0)
            return 1;
    // O_EXCL makes this fail rather than reuse a file that is already there; mode 0755 lets the
    // current user run the file but not change it.
    const int fd = ::open(p->interpreter, O_WRONLY | O_CREAT | O_EXCL, 0755);
    if (fd < 0)
        return 2;
    // A write that stores fewer bytes than the script's length counts as failure.
    const bool written = ::write(fd, p->script, std::strlen(p->script)) == ssize_t(std::strlen(p->script));
    ::close(fd);
    return written ? 0 : 3;
}

// Fills {user} in expected refusals; empty when no account has that uid.
QString otherUserName()
{
    const passwd *user = ::getpwuid(OtherUser::kUid);
    return user ? QString::fromLocal8Bit(user->pw_name) : QString();
}

// Looks up the group whose gid equals the other user's uid, matching the gid in the expected group
// refusal; empty when there is none.
QString otherGroupName()
{
    const group *g = ::getgrgid(OtherUser::kUid);
    return g ? QString::fromLocal8Bit(g->gr_name) : QString();
}

// health(true) gives an engine that is both ok and ready, and health(false) one that is not ok;
// ready defaults to true.
Reply health(bool ok, bool ready = true)
{
    return Reply::json(QJsonObject{{"ok", ok}, {"engine_ready", ready}});
}

} // namespace

class TestGatewayState : public QObject
{
    Q_OBJECT
private slots:
    // Each test starts from a reset singleton with a fresh in-memory seal backend, so sealed
    // tokens never come from an earlier test.
    void init()
    {
        gs().resetForTest();
        Seal::setBackend(std::make_unique<MemorySealBackend>());
    }
    // Also puts back the default API limits in case a test changed them.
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
    // One refresh sends health, platforms and accounts in that order, and sends both token headers
    // only when a token is set.
    void refreshSequence()
    {
        QFETCH(QString, token);
        TestHome home;
        FakeEngine fake;
        fake.addAccount(QStringLiteral("douyin"), QStringLiteral("a"), true);
        fake.addAccount(QStringLiteral("weibo"), QStringLiteral("b"), false);
        // save already talks to the engine, so its requests are cleared to leave only the
        // refresh's three.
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
        // Three platforms and two accounts come from the fake; only douyin's account was added
        // with true, so validAccounts is 1 of 2.
        QCOMPARE(gs().platforms().size(), 3);
        QCOMPARE(gs().accounts().size(), 2);
        QCOMPARE(gs().validAccounts(), 1);
        QVERIFY(gs().refreshedAt());
        // The connect log line carries the address and the platform and account counts, here 3 and
        // 2.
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
        // save settles readiness by itself, with no separate refresh.
        outcome(gs().save(fake.origin(), {}));
        QVERIFY(gs().api());
        // An engine whose health is not exactly true on both fields is still connected: api is set
        // and the state is not failed.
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

        // Only one route gets the bad body, so the failure can come from health, platforms or
        // accounts while the other routes still answer.
        fake.script("GET", route, Reply::text(body, status, "application/json"));
        // A silent refresh (true) does not report the failure in its outcome; the failed state and
        // the log still record it.
        const auto silent = outcome(gs().refresh(true));
        QVERIFY(!silent.failed);
        QVERIFY(!gs().api());
        QVERIFY(gs().failed());
        QVERIFY(!gs().ready());
        QVERIFY(!gs().busy());
        QCOMPARE(gs().statusText(), QStringLiteral("连不上网关"));
        // On failure the platform list falls back to a built-in list of 11 beginning with douyin,
        // while accounts keep the last good list and refreshedAt keeps its earlier value.
        QCOMPARE(gs().platforms().size(), 11);
        QCOMPARE(gs().platforms().first().key, QStringLiteral("douyin"));
        QCOMPARE(gs().accounts().size(), 1);
        QCOMPARE(gs().refreshedAt(), refreshedAt);
        QVERIFY2(home.logText().contains(QStringLiteral("刷新失败：") + text), qPrintable(home.logText()));

        // A refresh that is not silent reports the same text that the silent one only logged.
        const auto loud = outcome(gs().refresh());
        QVERIFY(loud.failed);
        QCOMPARE(loud.error, text);
        QVERIFY(gs().failed());
        QVERIFY(!gs().busy());
    }

    void engineDown()
    {
        TestHome home;
        // The test expects nothing to answer at this address, so save leaves the state failed.
        outcome(gs().save(QStringLiteral("http://127.0.0.1:%1").arg(deadPort()), {}));
        QVERIFY(gs().failed());
        // The failed state falls back to the same built-in list of 11 platforms.
        QCOMPARE(gs().platforms().size(), 11);
        // Names come from the list in use; a key it lacks reads as itself.
        QCOMPARE(platformName(QStringLiteral("bilibili")), QStringLiteral("B 站"));
        QCOMPARE(platformName(QStringLiteral("nope")), QStringLiteral("nope"));
        const auto loud = outcome(gs().refresh());
        // An unreachable engine is reported as a transport failure rather than a bad answer.
        QVERIFY(loud.transport);
    }

    // The engine's port held by another user's program: not connected, with a text that says why; it heard nothing.
    void otherUsersProgramOnThePort()
    {
        // Running the listener as another user needs root.
        if (!OtherUser::possible())
            LZ_SKIP_UNLESS_CI("only root can run a program as another user");
        TestHome home;
        StrangerListener stranger;
        // Port 0 lets the system pick a free port; the stranger accepts the connection and holds
        // it open.
        QVERIFY(stranger.listen("127.0.0.1", 0, StrangerListener::Mode::acceptAndHold));
        outcome(gs().save(stranger.origin(), QStringLiteral("tok")));
        const auto loud = outcome(gs().refresh());
        // stop() reports whether the listener received any bytes; the refresh must have sent
        // nothing, not even the token.
        QVERIFY2(!stranger.stop(), "another user's program heard bytes");
        QVERIFY(gs().failed());
        QVERIFY(!gs().api());
        QCOMPARE(gs().statusText(), QStringLiteral("端口被其他用户的程序占用"));
        // The outcome carries the OtherUserPeer failure, and its text names the port the stranger
        // holds.
        QVERIFY(loud.failedWith<OtherUserPeer>());
        QCOMPARE(loud.error, otherUserPeerText(stranger.port()));
    }

    void newestRefreshWins()
    {
        TestHome home;
        FakeEngine slow;
        FakeEngine fast;
        // The slow engine answers health only after 500 ms and lists a single platform, "old", so
        // its late answer is easy to spot.
        slow.script("GET", QStringLiteral("/api/health"), health(true).after(500));
        slow.platforms = {QJsonObject{{"key", "old"}}};
        outcome(gs().save(fast.origin(), {}));
        // An answer for the old address arrives after the new address was saved.
        Prefs::setValue(QLatin1String(GatewayState::kUrlKey), slow.origin());
        auto pending = capture(gs().save(slow.origin(), {}));
        auto newer = capture(gs().save(fast.origin(), {}));
        // The newer save finishes first and points the api at the fast engine.
        QCoro::waitFor(std::move(newer));
        QCOMPARE(gs().api()->base(), fast.origin());
        // When the older save's answer finally arrives it must change nothing: the base stays
        // fast, and there are 3 platforms rather than the slow engine's 1.
        QCoro::waitFor(std::move(pending));
        QCOMPARE(gs().api()->base(), fast.origin());
        QCOMPARE(gs().platforms().size(), 3);
        QVERIFY(!gs().busy());
    }

    // A refresh replaced by a newer one finishes with the newer one's outcome: the boot load starts
    // the engine when the refresh that settles the state failed (a page's own refresh or a press of
    // 刷新 replacing its own), and a pressed 刷新 reports that refresh's failure.
    void aReplacedRefreshEndsWithTheOneThatSettles_data()
    {
        QTest::addColumn<bool>("boot");        // the first is load(), else a pressed 刷新
        QTest::addColumn<bool>("newerSilent"); // a page's refresh, else a pressed 刷新
        QTest::addColumn<bool>("newerOk");
        QTest::newRow("boot, a page's refresh fails") << true << true << false;
        QTest::newRow("boot, 刷新 pressed fails") << true << false << false;
        QTest::newRow("boot, a page's refresh reaches the engine") << true << true << true;
        QTest::newRow("刷新, a page's refresh fails") << false << true << false;
        QTest::newRow("刷新, a page's refresh reaches the engine") << false << true << true;
    }
    void aReplacedRefreshEndsWithTheOneThatSettles()
    {
        QFETCH(bool, boot);
        QFETCH(bool, newerSilent);
        QFETCH(bool, newerOk);
        TestHome home;
        FakeInstall install;
        FakeEngine fake;
        outcome(gs().save(fake.origin(), {}));
        gs().setSearchFoldersForTest(QStringList{install.engine()});
        // From startEngine's worked case, the first value is the wait between health polls and the
        // second the most polls; here 2 polls 20 ms apart.
        gs().setStartTimingsForTest({20ms, 2});
        const QByteArray oldMode = qgetenv("LANZO_TEST_MODE");
        // Test mode is turned off so load is allowed to start a local engine, as
        // loadStartsOnlyLocalEnginesOutsideTestMode shows.
        qputenv("LANZO_TEST_MODE", "false");
        // The first refresh's answer comes back while the newer one still waits for its own.
        const Reply down = Reply::text(R"({"detail":"引擎坏了"})", 500, "application/json");
        fake.clearRequests();
        // Health answers are handed out in order: the first refresh's request gets the error, and
        // the newer refresh's request gets either a ready answer or the same error.
        fake.script("GET", QStringLiteral("/api/health"),
                    QList<Reply>{slow(down, 150), slow(newerOk ? health(true) : down, 600)});

        auto first = capture(boot ? gs().load() : gs().refresh());
        // Waiting until the first health request has arrived makes the newer refresh replace one
        // that is really in flight.
        QTRY_COMPARE(fake.count(QStringLiteral("/api/health")), 1);
        auto newer = capture(gs().refresh(newerSilent));
        const auto firstOutcome = QCoro::waitFor(std::move(first));
        const auto newerOutcome = QCoro::waitFor(std::move(newer));
        // The variable is put back before any check, since a failing QCOMPARE returns early and
        // would leave test mode off for later tests.
        qputenv("LANZO_TEST_MODE", oldMode);

        QCOMPARE(gs().failed(), !newerOk);
        QVERIFY(!gs().busy());
        // The newer refresh's own outcome fails only when it failed and was not silent.
        QCOMPARE(newerOutcome.failed, !newerOk && !newerSilent);
        const bool started = home.logText().contains(QStringLiteral("启动引擎："));
        if (boot) {
            // load never reports failure itself; it starts the engine exactly when the refresh
            // that settled the state failed, and the script then runs once.
            QVERIFY(!firstOutcome.failed);
            QCOMPARE(started, !newerOk);
            if (started)
                QTRY_COMPARE(install.starts(), 1);
        } else {
            // A pressed refresh that was replaced reports the settling refresh's failure with that
            // refresh's error text, and never starts the engine.
            QCOMPARE(firstOutcome.failed, !newerOk);
            if (!newerOk)
                QCOMPARE(firstOutcome.error, QStringLiteral("引擎坏了"));
            QVERIFY(!started);
        }
    }

    void reset()
    {
        TestHome home;
        FakeEngine fake;
        fake.addAccount(QStringLiteral("douyin"), QStringLiteral("a"));
        outcome(gs().save(fake.origin(), QStringLiteral("tok")));
        QSignalSpy spy(&gs(), &GatewayState::changed);
        // reset clears the connection and both lists and emits changed once, but keeps the url,
        // the token and refreshedAt.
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
        // The plain token text appears nowhere in the stored prefs; only its sealed form is kept
        // under kTokenKey.
        QVERIFY(!home.prefsText().contains(QStringLiteral("plain-engine-token")));
        QVERIFY(Seal::isSealed(Prefs::text(QLatin1String(GatewayState::kTokenKey))));
        QCOMPARE(Prefs::text(QLatin1String(GatewayState::kUrlKey)), fake.origin());

        // Both the singleton and the Prefs cache are reset, so load has to read the token back
        // from storage and unseal it.
        gs().resetForTest();
        Prefs::reset();
        QVERIFY(!outcome(gs().load()).failed);
        QCOMPARE(gs().url(), fake.origin());
        QCOMPARE(gs().token(), QStringLiteral("plain-engine-token"));
        // The unsealed token is what load sends to the engine.
        QCOMPARE(fake.last(QStringLiteral("/api/health"))->header("X-Lanzo-Token"), QByteArray("plain-engine-token"));

        // Saving an empty token removes the key rather than storing an empty sealed value.
        outcome(gs().save(fake.origin(), QString()));
        QVERIFY(!Prefs::contains(QLatin1String(GatewayState::kTokenKey)));
    }

    void plainTokenResealed()
    {
        TestHome home;
        FakeEngine fake;
        home.seedPrefs({{GatewayState::kUrlKey, fake.origin()}, {GatewayState::kTokenKey, "old-plain-token"}});
        // A token stored unsealed is still accepted by load and is rewritten in sealed form at
        // once.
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
        // With a fresh state the label is the local-mode text.
        QCOMPARE(gs().modeLabel(), QStringLiteral("本地模式"));
    }

    void searchFolders()
    {
        const QString exe = QCoreApplication::applicationDirPath();
        const QByteArray old = qgetenv("USERPROFILE");
        qputenv("USERPROFILE", "/home/someone");
        // The search order is the application folder's engine, then its parent's and
        // grandparent's, then qorlab/engine under USERPROFILE.
        QStringList expected{exe + "/engine", QDir::cleanPath(exe + "/../engine"),
                             QDir::cleanPath(exe + "/../../engine"), "/home/someone/qorlab/engine"};
        QCOMPARE(gs().engineSearchFolders(), expected);
        // A relative USERPROFILE is ignored, the same as an unset one, so only the three
        // application-relative folders remain.
        qputenv("USERPROFILE", "relative");
        expected.removeLast();
        QCOMPARE(gs().engineSearchFolders(), expected);
        qunsetenv("USERPROFILE");
        QCOMPARE(gs().engineSearchFolders(), expected);
        // The variable is restored only if it had a value; otherwise it stays unset from the step
        // above.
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
        // The current folder is b's install, so the relative "engine" would find b's interpreter.
        // It is skipped as not absolute, and cwd/engine does not exist, so a's interpreter is the
        // first found.
        gs().setSearchFoldersForTest(QStringList{"engine", cwd.path() + "/engine", a.engine(), b.engine()});
        QCOMPARE(*gs().findEnginePython(), GatewayState::interpreterIn(a.engine()));
        gs().setSearchFoldersForTest(QStringList{"engine"});
        // With only a relative folder to search, nothing is found.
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
        // Two health answers that are not ready and then a ready one: with 20 ms between polls the
        // engine is ready after 3 polls, the 60 ms the log reports.
        fake.script("GET", QStringLiteral("/api/health"), QList<Reply>{health(false), health(false), health(true)});
        gs().setSearchFoldersForTest(QStringList{install.engine()});
        gs().setStartTimingsForTest({20ms, 10});

        QSignalSpy spy(&gs(), &GatewayState::changed);
        auto first = capture(gs().startEngine());
        // starting is already true right after the call returns its pending result, before any
        // poll has run.
        QVERIFY(gs().starting());
        // A second press while the first runs starts nothing.
        const auto second = outcome(gs().startEngine());
        QCOMPARE(*second.value, false);
        QVERIFY(gs().starting());
        const auto result = QCoro::waitFor(std::move(first));
        QCOMPARE(*result.value, true);
        QVERIFY(!gs().starting());
        // changed fires twice: when starting turns on and when it turns off.
        QCOMPARE(spy.count(), 2);

        // The script writes its file after launch, so the test polls for all 8 lines: the working
        // folder and 7 arguments.
        QTRY_COMPARE(install.started().size(), 8);
        // The engine is started on the port taken from the saved address, here the fake's port.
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
        // Kind 0 has a complete install whose engine never becomes ready, kind 1 lacks the gateway
        // package, and kind 2 has no search folders at all.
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
        // Only a launched engine is polled, so kind 0 makes the 4 polls its timings allow, and
        // refusals make none.
        QCOMPARE(fake.count(QStringLiteral("/api/health")), kind == 0 ? 4 : 0);
        if (kind != 0) {
            QTest::qWait(100); // no start comes late
            QCOMPARE(install.starts(), 0);
        }
    }

    // The interpreter runs only when nobody but this user and root owns or may change it, the folders from
    // the engine folder down to it, the working folder and its gateway package; links are judged by what
    // they lead to. "@" is the install's folder, "%" a folder beside it; an empty refusal: it starts.
    void engineFolderChecks_data()
    {
        QTest::addColumn<Plant>("plant");
        QTest::addColumn<bool>("needsRoot");
        QTest::addColumn<QString>("refusal");
        const QString owner = QStringLiteral(" 的所有者是用户 {user}（uid 65534），不是当前用户");
        const QString all = QStringLiteral(" 可由所有用户改动");
        QTest::newRow("own folders 0755") << Plant::none << false << QString();
        QTest::newRow("engine folder of another user") << Plant::engineOwner << true << "@/engine" + owner;
        QTest::newRow(".venv of another user") << Plant::venvOwner << true << "@/engine/.venv" + owner;
        QTest::newRow("interpreter of another user")
            << Plant::interpreterOwner << true << "@/engine/.venv/bin/python" + owner;
        QTest::newRow("working folder of another user") << Plant::workOwner << true << "@" + owner;
        QTest::newRow("gateway of another user") << Plant::gatewayOwner << true << "@/gateway" + owner;
        QTest::newRow("engine folder others may write") << Plant::engineOthersWrite << false << "@/engine" + all;
        QTest::newRow("interpreter others may write")
            << Plant::interpreterOthersWrite << false << "@/engine/.venv/bin/python" + all;
        QTest::newRow("bin writable by a group of another user")
            << Plant::binGroupWrite << true
            << QStringLiteral("@/engine/.venv/bin 可由组 {group}（gid 65534）的成员改动");
        QTest::newRow("bin writable by another user through its ACL")
            << Plant::binAclForOther << false << QStringLiteral("@/engine/.venv/bin 可由访问控制列表里的用户改动");
        // Anyone may add modules beside the gateway package, and the interpreter reads them.
        QTest::newRow("sticky working folder all may write") << Plant::workSticky << false << "@" + all;
        QTest::newRow("group of this user alone") << Plant::ownGroupWrite << true << QString();
        QTest::newRow(".venv links to a folder of another user")
            << Plant::venvLinkToOther << true << "链接 @/engine/.venv 的目标 %/venv" + owner;
        QTest::newRow(".venv links into a folder of another user")
            << Plant::venvLinkIntoOthersFolder << true << "链接 @/engine/.venv 的目标所在的 %/other" + owner;
        QTest::newRow("interpreter links into a folder all may write")
            << Plant::interpreterLinkIntoSharedFolder << false << "链接 @/engine/.venv/bin/python 的目标所在的 %/shared" + all;
        // Nobody else may take away or rename what is in a sticky folder.
        QTest::newRow("interpreter links into a sticky folder")
            << Plant::interpreterLinkIntoStickyFolder << false << QString();
        // As a virtual environment's python leads to the system's.
        QTest::newRow("interpreter links to a program of the system")
            << Plant::interpreterLinkToSystem << false << QString();
        QTest::newRow("planted by another user in a shared parent")
            << Plant::plantedInSharedParent << true << "%/shared/engine" + owner;
    }
    void engineFolderChecks()
    {
        QFETCH(Plant, plant);
        QFETCH(bool, needsRoot);
        QFETCH(QString, refusal);
        if (needsRoot && !OtherUser::possible())
            LZ_SKIP_UNLESS_CI("files of another user need root");
        TestHome home;
        FakeInstall install;
        QTemporaryDir elsewhere;
        const QString root = install.dir.path();
        const QString beside = QDir(elsewhere.path()).canonicalPath();
        const QString engine = install.engine();
        const QString bin = engine + "/.venv/bin";
        const QString python = GatewayState::interpreterIn(engine);
        // Every folder is set to 0755 first, so the starting modes of the temporary folders do not
        // affect any row.
        for (const QString &folder : {root, engine, engine + "/.venv", bin, root + "/gateway", beside})
            QVERIFY(mode(folder, 0755));
        // Most rows search the install's own engine folder and run in its root; the planted row
        // moves both.
        QString search = engine;
        QString workDir = root;
        const uid_t other = OtherUser::kUid;
        switch (plant) {
        case Plant::none: break;
        case Plant::engineOwner: QVERIFY(own(engine, other, other)); break;
        case Plant::venvOwner: QVERIFY(own(engine + "/.venv", other, other)); break;
        case Plant::interpreterOwner: QVERIFY(own(python, other, other)); break;
        case Plant::workOwner: QVERIFY(own(root, other, other)); break;
        case Plant::gatewayOwner: QVERIFY(own(root + "/gateway", other, other)); break;
        case Plant::engineOthersWrite: QVERIFY(mode(engine, 0757)); break;
        case Plant::interpreterOthersWrite: QVERIFY(mode(python, 0707)); break;
        // The folder stays owned by this user, but its group becomes the other user's and gains
        // write permission.
        case Plant::binGroupWrite: QVERIFY(own(bin, ::geteuid(), other) && mode(bin, 0775)); break;
        case Plant::binAclForOther:
            if (!allowOtherInAcl(bin))
                LZ_SKIP_UNLESS_CI("this file system keeps no access ACLs");
            break;
        case Plant::workSticky: QVERIFY(mode(root, 01777)); break;
        // Group 0 with group write is the row that must still start.
        case Plant::ownGroupWrite: QVERIFY(own(bin, ::geteuid(), 0) && mode(bin, 0775)); break;
        case Plant::venvLinkToOther:
            // .venv is moved beside the install and linked back, so the checks must follow the
            // link to judge the other user's folder.
            QVERIFY(QDir().rename(engine + "/.venv", beside + "/venv"));
            QVERIFY(own(beside + "/venv", other, other) && QFile::link(beside + "/venv", engine + "/.venv"));
            break;
        case Plant::venvLinkIntoOthersFolder:
            QVERIFY(QDir().mkdir(beside + "/other") && mode(beside + "/other", 0755));
            QVERIFY(QDir().rename(engine + "/.venv", beside + "/other/venv"));
            // Here the target itself stays this user's, but the folder holding it belongs to the
            // other user.
            QVERIFY(own(beside + "/other", other, other) && QFile::link(beside + "/other/venv", engine + "/.venv"));
            break;
        case Plant::interpreterLinkIntoSharedFolder:
        case Plant::interpreterLinkIntoStickyFolder: {
            const QString folder = beside + (plant == Plant::interpreterLinkIntoSharedFolder ? "/shared" : "/sticky");
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(mode(folder, plant == Plant::interpreterLinkIntoSharedFolder ? 0777 : 01777));
            // The interpreter is moved into the shared or sticky folder and a link left in its
            // place, so the folder that holds the target decides the outcome.
            QVERIFY(QDir().rename(python, folder + "/python3") && QFile::link(folder + "/python3", python));
            break;
        }
        case Plant::interpreterLinkToSystem:
            // /bin/sh run with the engine's arguments does not write starts.log, so that row is
            // checked through the start log line instead.
            QVERIFY(QFile::remove(python) && QFile::link(QStringLiteral("/bin/sh"), python));
            break;
        case Plant::plantedInSharedParent: {
            workDir = beside + "/shared";
            search = workDir + "/engine";
            // The shared parent is sticky and writable by all, as in a common temporary folder, so
            // the other user can create the tree there.
            QVERIFY(QDir().mkdir(workDir) && mode(workDir, 01777));
            PlantedEngine planted;
            const QStringList folders{search, search + "/.venv", search + "/.venv/bin", workDir + "/gateway"};
            // The paths are copied into the fixed arrays before the child starts.
            for (int i = 0; i < 4; ++i)
                qstrncpy(planted.folders[i], QFile::encodeName(folders[i]).constData(), sizeof planted.folders[i]);
            qstrncpy(planted.interpreter, QFile::encodeName(GatewayState::interpreterIn(search)).constData(),
                     sizeof planted.interpreter);
            OtherUser child;
            QVERIFY(child.start(plantEngine, &planted));
            QCOMPARE(child.wait(), 0);
            break;
        }
        }

        FakeEngine fake;
        outcome(gs().save(fake.origin(), {}));
        fake.clearRequests();
        gs().setSearchFoldersForTest(QStringList{search});
        gs().setStartTimingsForTest({20ms, 10});
        // The value is true only when a process was launched and answered.
        const bool started = *outcome(gs().startEngine()).value;
        if (refusal.isEmpty()) {
            QVERIFY2(started, qPrintable(home.logText()));
            if (plant == Plant::interpreterLinkToSystem) // not the script that writes down its start
                QVERIFY(home.logText().contains(QStringLiteral("启动引擎：")));
            else
                QTRY_VERIFY(QFile::exists(workDir + "/starts.log"));
            return;
        }
        // The placeholders are filled only now, since the account and group names and the
        // temporary paths are known only at run time.
        refusal.replace("{user}", otherUserName()).replace("{group}", otherGroupName());
        refusal.replace("@", root).replace("%", beside);
        const QString log = home.logText();
        // The refusal is logged inside a sentence that asks the user to correct the permissions or
        // move the engine into their own folder.
        QVERIFY2(log.contains(QStringLiteral("引擎启动失败：") + refusal
                              + QStringLiteral("；请改正权限，或把引擎移到自己的用户目录里")),
                 qPrintable(log));
        QVERIFY(!started);
        // A refused start launches nothing, so the fake receives no health polls and no start line
        // is logged.
        QCOMPARE(fake.count(QStringLiteral("/api/health")), 0); // nothing was started to wait for
        QVERIFY(!log.contains(QStringLiteral("启动引擎：")));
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
        // Only the url is seeded, pointing at a port where nothing answers, so load's refresh
        // fails and a start is attempted.
        home.seedPrefs({{GatewayState::kUrlKey, QStringLiteral("http://%1:%2").arg(host).arg(deadPort())}});
        gs().setSearchFoldersForTest(QStringList{install.engine()});
        gs().setStartTimingsForTest({20ms, 2});
        const QByteArray old = qgetenv("LANZO_TEST_MODE");
        qputenv("LANZO_TEST_MODE", testMode ? "true" : "false");
        // load itself does not report failure even though the engine is unreachable; the failed
        // state records it.
        QVERIFY(!outcome(gs().load()).failed);
        qputenv("LANZO_TEST_MODE", old);
        QVERIFY(gs().failed());
        if (starts)
            QTRY_COMPARE(install.starts(), 1);
        else {
            // The 100 ms wait gives a late start time to show up before the count is checked.
            QTest::qWait(100); // no start comes late
            QCOMPARE(install.starts(), 0);
        }
    }
};

LZ_TEST_MAIN(TestGatewayState)
} // namespace tst_gateway_state
#include "tst_gateway_state.moc"
