/*
 * Tests how Session keeps a sign-in across runs: parsing QorUser from JSON, loading token, user
 * and origin from the prefs file, and what signIn, updateUser and signOut write and when they
 * notify. SealGuard swaps in an in-memory seal backend that can be marked unavailable, and
 * OriginOverride sets the run-time origin variable. FullDisk blocks file growth, and run() turns a
 * failed task into its error text. Each test works in a fresh TestHome. A restart is acted out as
 * Prefs::reset, then Session::resetForTest, then load, which shows what a new process would read
 * from the file.
 */
#include "start/core/json_read.h"
#include "start/core/prefs.h"
#include "start/core/session.h"

#include "fakes/suite.h"
#include "fakes/test_env.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace tst_session {

namespace {

const QString kUserJson = QString::fromUtf8(
    "{\"id\":7,\"username\":\"小岚\",\"logo\":\"https:\\/\\/x\\/a.png\",\"email\":\"a@b.c\","
    "\"coin\":5,\"level\":\"vip\",\"status\":\"active\"}");

struct SealGuard
{
    // With available false the memory backend cannot seal, which is what the without-keychain
    // tests rely on. The destructor puts the default backend back, so later tests do not inherit
    // this one.
    explicit SealGuard(bool available = true) { Seal::setBackend(std::make_unique<MemorySealBackend>(available)); }
    ~SealGuard() { Seal::setBackend(nullptr); }
};

// LANZO_SERVICE_ORIGIN set for one test.
struct OriginOverride
{
    // The destructor unsets the variable outright. Any value it held before the test is not put
    // back.
    explicit OriginOverride(const QByteArray &origin) { qputenv("LANZO_SERVICE_ORIGIN", origin); }
    ~OriginOverride() { qunsetenv("LANZO_SERVICE_ORIGIN"); }
};

// Files cannot grow while it lives (RLIMIT_FSIZE 0), as on a full disk.
struct FullDisk
{
    // Only the soft limit drops to zero, and the saved limits are restored on destruction. SIGXFSZ
    // is ignored because its default action ends the process. Ignored, a write past the limit
    // instead fails with an error that Prefs can report.
    FullDisk()
    {
        ::getrlimit(RLIMIT_FSIZE, &before);
        rlimit none = before;
        none.rlim_cur = 0;
        ::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ~FullDisk() { ::setrlimit(RLIMIT_FSIZE, &before); }
    rlimit before{};
};

// Only id and username are set; the other fields keep their defaults.
QorUser u8user(const QString &name)
{
    QorUser u;
    u.id = 7;
    u.username = name;
    return u;
}

// The failure's text, or the empty text when the task succeeded.
QString run(QCoro::Task<> task)
{
    // The wrapper coroutine catches std::exception and returns its text, so a success and a
    // failure whose what() is empty both give empty text. Exceptions of other types pass through
    // waitFor.
    return QCoro::waitFor([](QCoro::Task<> t) -> QCoro::Task<QString> {
        try {
            co_await std::move(t);
        } catch (const std::exception &e) {
            co_return QString::fromUtf8(e.what());
        }
        co_return QString();
    }(std::move(task)));
}

QString signIn(const QString &token, const QorUser &user)
{
    return run(Session::I().signIn(token, user));
}

// value() throws if the backend cannot seal, so this is only used under an available SealGuard.
QString sealed(const QString &token)
{
    return QCoro::waitFor(Seal::seal(token)).value();
}

} // namespace

class TestSession : public QObject
{
    Q_OBJECT
private slots:
    void userFromJson_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<double>("coin");
        QTest::addColumn<QString>("level");

        // The failing rows leave id, coin and level unused. On the passing rows these are the
        // values expected after parsing.
        QTest::newRow("all keys") << kUserJson << false << qint64(7) << 5.0 << "vip";
        QTest::newRow("empty object takes defaults") << "{}" << false << qint64(0) << 0.0 << "user";
        QTest::newRow("nulls take defaults") << R"({"id":null,"level":null})" << false << qint64(0) << 0.0 << "user";
        QTest::newRow("real id truncated") << R"({"id":7.9})" << false << qint64(7) << 0.0 << "user";
        QTest::newRow("text id fails") << R"({"id":"12"})" << true << qint64(0) << 0.0 << "";
        QTest::newRow("text coin fails") << R"({"coin":"5"})" << true << qint64(0) << 0.0 << "";
        QTest::newRow("number username fails") << R"({"username":3})" << true << qint64(0) << 0.0 << "";
    }

    void userFromJson()
    {
        QFETCH(QString, json);
        QFETCH(bool, fails);
        const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(RecordError, QorUser::fromJson(o));
            return;
        }
        const QorUser u = QorUser::fromJson(o);
        QTEST(u.id, "id");
        QTEST(u.coin, "coin");
        QTEST(u.level, "level");
        // Writing and reading back must give an equal user, so toJson keeps every field fromJson
        // reads.
        QCOMPARE(QorUser::fromJson(u.toJson()), u);
    }

    void userToJsonWritesAllKeys()
    {
        QorUser u;
        u.id = 3;
        u.coin = 5;
        const QJsonObject o = u.toJson();
        // QJsonObject keeps its keys sorted, so this list is alphabetical. Comparing all seven
        // shows that default-valued fields are written too, not skipped.
        QCOMPARE(o.keys(), (QStringList{"coin", "email", "id", "level", "logo", "status", "username"}));
        // coin is written as a JSON number (a double), not as text.
        QVERIFY(o.value("coin").isDouble());
        QCOMPARE(o.value("coin").toDouble(), 5.0);
        QCOMPARE(o.value("id").toInteger(), 3);
    }

    void load_data()
    {
        // "<sealed:x>" stores x sealed by the memory backend. For example, "<sealed:tok-1>" stores
        // the sealed "tok-1", and "<sealed:>" stores a sealed empty token.
        QTest::addColumn<QString>("token"); // "<absent>", "<sealed:x>" or a plain value
        QTest::addColumn<QString>("user");  // "<absent>" or stored text
        QTest::addColumn<bool>("hasToken");
        QTest::addColumn<bool>("loggedIn");

        QTest::newRow("nothing stored") << "<absent>" << "<absent>" << false << false;
        QTest::newRow("sealed token and user") << "<sealed:tok-1>" << kUserJson << true << true;
        QTest::newRow("plain token and user") << "tok-1" << kUserJson << true << true;
        // A token without a user is a half session: load keeps neither in memory.
        QTest::newRow("token without user") << "<sealed:tok-1>" << "<absent>" << false << false;
        QTest::newRow("token with empty user text") << "<sealed:tok-1>" << "" << false << false;
        QTest::newRow("user without token") << "<absent>" << kUserJson << false << false;
        QTest::newRow("user id as text") << "<sealed:tok-1>" << R"({"id":"12"})" << false << false;
        QTest::newRow("user not JSON") << "<sealed:tok-1>" << "{not json" << false << false;
        QTest::newRow("user a list") << "<sealed:tok-1>" << "[1,2]" << false << false;
        // The empty token is still loaded with its user, yet loggedIn is false, so loggedIn checks
        // more than the presence of a token.
        QTest::newRow("empty token keeps both") << "<sealed:>" << kUserJson << true << false;
        // A sealed-looking value that cannot be opened counts as no token, and the user is then
        // dropped with it.
        QTest::newRow("sealed value that does not open") << "lzsb1:AAAA" << kUserJson << false << false;
    }

    void load()
    {
        QFETCH(QString, token);
        QFETCH(QString, user);
        TestHome home;
        SealGuard seal;
        QList<QPair<QString, QString>> seed;
        // mid(8) drops the eight characters of "<sealed:" and chopped(1) drops the closing ">".
        if (token.startsWith("<sealed:"))
            seed << qMakePair(QString(Session::kTokenKey), sealed(token.mid(8).chopped(1)));
        else if (token != "<absent>")
            seed << qMakePair(QString(Session::kTokenKey), token);
        if (user != "<absent>")
            seed << qMakePair(QString(Session::kUserKey), user);
        home.seedPrefs(seed);

        QSignalSpy spy(&Session::I(), &Session::changed);
        QCoro::waitFor(Session::I().load());
        // load emits changed exactly once, whatever it found.
        QCOMPARE(spy.count(), 1);
        QVERIFY(Session::I().loaded());
        QTEST(Session::I().token().has_value(), "hasToken");
        // Token and user are present together or absent together in memory.
        QCOMPARE(Session::I().user().has_value(), Session::I().token().has_value());
        QTEST(Session::I().loggedIn(), "loggedIn");
        // A half session is dropped in memory only.
        if (user != "<absent>")
            QVERIFY(Prefs::contains(Session::kUserKey));
    }

    void plainTokenIsResealed()
    {
        TestHome home;
        SealGuard seal;
        home.seedPrefs({{Session::kTokenKey, "plain-secret-token"}, {Session::kUserKey, kUserJson}});
        QCoro::waitFor(Session::I().load());
        QCOMPARE(Session::I().token().value_or(""), QStringLiteral("plain-secret-token"));
        QVERIFY(!home.prefsText().contains("plain-secret-token"));
        QVERIFY(Seal::isSealed(Prefs::text(Session::kTokenKey)));

        // Restarting proves the resealed token opens again and keeps the session.
        Prefs::reset();
        Session::I().resetForTest();
        QCoro::waitFor(Session::I().load());
        QVERIFY(Session::I().loggedIn());
        QCOMPARE(Session::I().token().value_or(""), QStringLiteral("plain-secret-token"));
    }

    void storedOriginIsUsed()
    {
        TestHome home;
        SealGuard seal;
        home.seedPrefs({{Session::kBaseKey, "https://other.example"}});
        QCoro::waitFor(Session::I().load());
        QCOMPARE(Session::I().origin(), QStringLiteral("https://other.example"));
    }

    // The run-time override is used for this run only: a sign-in does not store it, and a start
    // without it is back at the built-in origin, still signed in. A stored origin is kept as it is.
    void runTimeOriginIsNotStored_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("nothing stored") << QString();
        QTest::newRow("an origin stored") << QStringLiteral("https://kept.example");
    }
    void runTimeOriginIsNotStored()
    {
        QFETCH(QString, stored);
        TestHome home;
        SealGuard seal;
        if (!stored.isEmpty())
            home.seedPrefs({{Session::kBaseKey, stored}});
        {
            // The local named run hides the run() helper inside this block. It also ends the
            // override before the restart below.
            const OriginOverride run("http://127.0.0.1:9/");
            Session::I().resetForTest();
            QCoro::waitFor(Session::I().load());
            QCOMPARE(Session::I().origin(), stored.isEmpty() ? QStringLiteral("http://127.0.0.1:9") : stored);
            QCoro::waitFor(Session::I().signIn("tok", QorUser{}));
            QCOMPARE(Prefs::contains(Session::kBaseKey), !stored.isEmpty());
            if (!stored.isEmpty())
                QCOMPARE(Prefs::text(Session::kBaseKey), stored);
            // The host and port must appear nowhere in the file, not only under the origin key.
            QVERIFY(!home.prefsText().contains("127.0.0.1:9"));
        }

        Prefs::reset();
        Session::I().resetForTest();
        QCoro::waitFor(Session::I().load());
        // With the override gone and nothing stored, the origin falls back to the compile-time
        // LANZO_BUILTIN_ORIGIN. The session stays signed in either way.
        QCOMPARE(Session::I().origin(), stored.isEmpty() ? QStringLiteral(LANZO_BUILTIN_ORIGIN) : stored);
        QVERIFY(Session::I().loggedIn());
    }

    void signInStoresSealedAndNotifiesAfterWrites()
    {
        TestHome home;
        SealGuard seal;
        QCoro::waitFor(Session::I().load());
        QorUser u = QorUser::fromJson(QJsonDocument::fromJson(kUserJson.toUtf8()).object());

        bool storedWhenNotified = false;
        auto c = connect(&Session::I(), &Session::changed, this, [&] {
            storedWhenNotified = Prefs::contains(Session::kTokenKey) && Prefs::contains(Session::kUserKey);
        });
        QCoro::waitFor(Session::I().signIn("tok-abc", u));
        disconnect(c);
        QVERIFY(storedWhenNotified);
        QVERIFY(Session::I().loggedIn());

        const QString text = home.prefsText();
        QVERIFY(!text.contains("tok-abc"));
        QVERIFY(Seal::isSealed(Prefs::text(Session::kTokenKey)));
        // Without an override, a sign-in stores the current origin.
        QCOMPARE(Prefs::text(Session::kBaseKey), Session::I().origin());
        const QJsonObject stored = QJsonDocument::fromJson(Prefs::text(Session::kUserKey).toUtf8()).object();
        QCOMPARE(QorUser::fromJson(stored), u);

        // A new process restores the same session.
        Prefs::reset();
        Session::I().resetForTest();
        QCoro::waitFor(Session::I().load());
        QVERIFY(Session::I().loggedIn());
        QCOMPARE(Session::I().token().value_or(""), QStringLiteral("tok-abc"));
        // The non-ASCII username must survive the write and the reread.
        QCOMPARE(Session::I().user().value().username, QStringLiteral("小岚"));
    }

    void updateUserKeepsToken()
    {
        TestHome home;
        SealGuard seal;
        QCoro::waitFor(Session::I().signIn("tok", QorUser{}));
        const QString sealedToken = Prefs::text(Session::kTokenKey);
        QorUser u;
        u.username = "new";
        QSignalSpy spy(&Session::I(), &Session::changed);
        QCoro::waitFor(Session::I().updateUser(u));
        QCOMPARE(spy.count(), 1);
        // The stored token text is compared exactly, so updating the user does not rewrite the
        // token entry.
        QCOMPARE(Prefs::text(Session::kTokenKey), sealedToken);
        // The quotes make the match the JSON string value "new", not just any text containing
        // those letters.
        QVERIFY(Prefs::text(Session::kUserKey).contains("\"new\""));
    }

    void signOutKeepsOrigin()
    {
        TestHome home;
        SealGuard seal;
        home.seedPrefs({{Session::kBaseKey, "https://kept.example"}});
        QCoro::waitFor(Session::I().load());
        QCoro::waitFor(Session::I().signIn("tok", QorUser{}));
        QSignalSpy spy(&Session::I(), &Session::changed);
        QCoro::waitFor(Session::I().signOut());
        QCOMPARE(spy.count(), 1);
        QVERIFY(!Session::I().loggedIn());
        QVERIFY(!Prefs::contains(Session::kTokenKey));
        QVERIFY(!Prefs::contains(Session::kUserKey));
        QCOMPARE(Prefs::text(Session::kBaseKey), QStringLiteral("https://kept.example"));

        Prefs::reset();
        Session::I().resetForTest();
        QCoro::waitFor(Session::I().load());
        QCOMPARE(Session::I().origin(), QStringLiteral("https://kept.example"));
        QVERIFY(!Session::I().loggedIn());
    }

    void withoutKeychainTheTokenStaysInMemory()
    {
        TestHome home;
        // The backend refuses to seal, so the token can live only in memory.
        SealGuard seal(false);
        QCoro::waitFor(Session::I().load());
        QCoro::waitFor(Session::I().signIn("memory-only-token", QorUser{}));
        QCoro::waitFor(Session::I().signIn("memory-only-token-2", QorUser{}));
        QVERIFY(Session::I().loggedIn());
        QVERIFY(!Prefs::contains(Session::kTokenKey));
        QVERIFY(!home.prefsText().contains("memory-only-token"));
        QCOMPARE(home.logText().count(QStringLiteral("不会被记住")), 1);
        // The token must not leak into the log either.
        QVERIFY(!home.logText().contains("memory-only-token"));

        Prefs::reset();
        Session::I().resetForTest();
        QCoro::waitFor(Session::I().load());
        // Nothing was stored, so a restart is signed out.
        QVERIFY(!Session::I().loggedIn());
    }

    void withoutKeychainAPlainTokenLeavesTheFile()
    {
        TestHome home;
        SealGuard seal(false);
        home.seedPrefs({{Session::kTokenKey, "plain-left-behind"}, {Session::kUserKey, kUserJson}});
        QCoro::waitFor(Session::I().load());
        QVERIFY(Session::I().loggedIn());
        // A plain token that cannot be sealed is still taken out of the file, while this run stays
        // signed in from memory.
        QVERIFY(!home.prefsText().contains("plain-left-behind"));
    }

    // A write that fails leaves memory as the file is (no half session), reaches the caller before any
    // listener hears, and the same run writes again once the cause is gone.
    void aFailedWriteLeavesTheStoredSession_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("error");
        QTest::newRow("folder is a file") << QStringLiteral("blocked folder") << QStringLiteral("无法创建数据目录");
        QTest::newRow("disk full") << QStringLiteral("full") << QStringLiteral("偏好设置写入失败");
    }
    void aFailedWriteLeavesTheStoredSession()
    {
        QFETCH(QString, cause);
        TestHome home;
        SealGuard seal;
        QCoro::waitFor(Session::I().load());
        std::unique_ptr<FullDisk> full;
        if (cause == QLatin1String("full")) {
            // Signing out writes the prefs file first, so the blocked sign-in fails while writing
            // and not while creating the file.
            QCoro::waitFor(Session::I().signOut()); // the file is there
            full = std::make_unique<FullDisk>();
        } else {
            // The data folder is replaced by a plain file of the same name, so creating the folder
            // fails. Prefs::reset makes the store open the path again.
            QFile::remove(Prefs::filePath());
            QDir(home.clientDir()).removeRecursively();
            QFile blocker(home.clientDir());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            Prefs::reset();
        }

        QSignalSpy spy(&Session::I(), &Session::changed);
        QFETCH(QString, error);
        // The error is matched by its start, and qPrintable(error) names the expected text if it
        // differs.
        QVERIFY2(signIn("tok", u8user("甲")).startsWith(error), qPrintable(error));
        // A failed write must reach the caller without any changed signal.
        QCOMPARE(spy.count(), 0);
        QVERIFY(!Session::I().loggedIn());
        QVERIFY(!Prefs::contains(Session::kTokenKey));
        QVERIFY(!Prefs::contains(Session::kUserKey));

        // The cause goes: the next sign-in of this run is written.
        full.reset();
        if (cause != QLatin1String("full"))
            QVERIFY(QFile::remove(home.clientDir()));
        // Empty text means the sign-in succeeded in the same run, so nothing from the failure
        // sticks.
        QCOMPARE(signIn("tok-2", u8user("乙")), QString());
        QCOMPARE(spy.count(), 1);
        QVERIFY(Session::I().loggedIn());
        Prefs::reset();
        Session::I().resetForTest();
        QCoro::waitFor(Session::I().load());
        QVERIFY(Session::I().loggedIn());
        QCOMPARE(Session::I().token().value_or(""), QStringLiteral("tok-2"));
        QCOMPARE(Session::I().user()->username, QStringLiteral("乙"));
    }

    // A sign-out or a new user that cannot be written keeps the session that the file still holds.
    void aFailedChangeKeepsTheSignedInUser_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("sign out") << true;
        QTest::newRow("update user") << false;
    }
    void aFailedChangeKeepsTheSignedInUser()
    {
        QFETCH(bool, signOut);
        TestHome home;
        SealGuard seal;
        QCoro::waitFor(Session::I().load());
        QCOMPARE(signIn("tok", u8user("甲")), QString());
        QSignalSpy spy(&Session::I(), &Session::changed);
        QString error;
        {
            FullDisk full;
            // The inner scope ends the full disk right after this one call. The error is kept
            // outside the scope for the checks below.
            error = run(signOut ? Session::I().signOut() : Session::I().updateUser(u8user("乙")));
        }
        QCOMPARE(error, QStringLiteral("偏好设置写入失败"));
        QCOMPARE(spy.count(), 0);
        QVERIFY(Session::I().loggedIn());
        QCOMPARE(Session::I().user()->username, QStringLiteral("甲"));
        QVERIFY(Prefs::contains(Session::kTokenKey));
        // The file still names the first user, matching what memory kept.
        QVERIFY(Prefs::text(Session::kUserKey).contains(QStringLiteral("甲")));

        // And once it can be written, it is.
        QCOMPARE(run(signOut ? Session::I().signOut() : Session::I().updateUser(u8user("乙"))), QString());
        Prefs::reset();
        Session::I().resetForTest();
        QCoro::waitFor(Session::I().load());
        // After a restart, a sign-out has left no session, while an updated user is still signed
        // in.
        QCOMPARE(Session::I().loggedIn(), !signOut);
    }

    // A settings file cut inside a section header (a crash while it was written) does not parse; a
    // sign-in still writes the file, says so, and lasts across a restart. The cut may be there when the
    // store is opened, or come while it is open.
    void aCutSettingsFileIsWrittenAgain_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("whileOpen");
        for (const bool whileOpen : {false, true}) {
            const char *when = whileOpen ? "while open" : "before";
            // Each cut is used twice, before the store opens and while it is open, giving four
            // rows.
            QTest::addRow("first header cut, %s", when) << QByteArray("[Gene") << whileOpen;
            QTest::addRow("header cut after a key, %s", when) << QByteArray("[General]\nqor.other=1\n[qor") << whileOpen;
        }
    }
    void aCutSettingsFileIsWrittenAgain()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, whileOpen);
        TestHome home;
        SealGuard seal;
        // cut makes the data folder and then truncates the prefs file to the cut content.
        const auto cut = [&] {
            QVERIFY(QDir().mkpath(home.clientDir()));
            QFile f(Prefs::filePath());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
        };
        if (!whileOpen)
            cut();
        QCoro::waitFor(Session::I().load());
        // A file that does not parse loads as signed out rather than failing.
        QVERIFY(!Session::I().loggedIn());
        if (whileOpen) {
            // Here a sign-in first opens and writes the store, and the file is then cut beneath
            // it.
            QCOMPARE(signIn("tok-0", u8user("丙")), QString());
            cut();
        }

        QCOMPARE(signIn("tok", u8user("甲")), QString());
        // A second sign-in checks that writes keep working after the first one rewrote the cut
        // file.
        QCOMPARE(signIn("tok-2", u8user("乙")), QString());
        Prefs::reset();
        Session::I().resetForTest();
        QCoro::waitFor(Session::I().load());
        QVERIFY(Session::I().loggedIn());
        // The restart must see the last sign-in's user.
        QCOMPARE(Session::I().user()->username, QStringLiteral("乙"));
    }
};

LZ_TEST_GUILESS_MAIN(TestSession)
} // namespace tst_session
#include "tst_session.moc"
