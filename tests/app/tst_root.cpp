/*
 * Tests the client's start: the splash, the sign-in screen or main frame chosen by the stored
 * session, the heartbeat that follows signing in and out, tickets from a launch link or a pending
 * link file, and the frame that shows the splash before the application module is attached. Most
 * tests build a Start, which sets up a test home, a fake service and an in-memory seal backend and
 * tears them down in order. Its boot waits for the booted signal before any check runs.
 */
#include "start/app_main.h"
#include "body_entry.h"
#include "core/http_call.h"
#include "core/deep_link.h"
#include "core/gateway_state.h"
#include "start/core/prefs.h"
#include "start/core/session.h"
#include "core/update_watcher.h"
#include "lanzo_app.h"
#include "start/root_frame.h"
#include "pages/shell/app_shell.h"
#include "pages/signin/login_page.h"
#include "start/boot_splash.h"
#include "ui/lz_btn.h"

#include "fakes/fake_engine.h"
#include "fakes/fake_service.h"
#include "fakes/heard.h"
#include "fakes/settle.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace tst_root {

namespace {

// 32 lowercase hex characters. The ticket table shows that this form is taken, while upper case or
// 31 characters are not.
const QString kTicket = QStringLiteral("0123456789abcdef0123456789abcdef");
// The stored user as JSON. seedSignedIn and the entry test store it beside the token.
const QString kUser = QStringLiteral("{\"id\":1,\"username\":\"u\"}");

// The body module is linked into the suite: the frame builds the application from it in place.
RootFrame::Attach inProcess()
{
    // Attaches in place and never fills the error string; the last test passes a failing attach
    // instead.
    return [](RootFrame &frame, QString *) { return attachApp(frame); };
}

LanzoApp *appOf(QWidget *frame)
{
    // Null while the frame is not a RootFrame or has no application yet, so
    // QTRY_VERIFY(appOf(...)) polls until the body is attached.
    auto *root = qobject_cast<RootFrame *>(frame);
    return root ? qobject_cast<LanzoApp *>(root->app()) : nullptr;
}

// A signed-in or signed-out start against a fake service, with short timings.
struct Start
{
    TestHome home;
    FakeService service;
    std::unique_ptr<LanzoApp> root;

    // Installs an in-memory seal backend before anything seals or unseals a token.
    Start() { Seal::setBackend(std::make_unique<MemorySealBackend>()); }
    // The root is reset first so its requests can finish. settle then waits for them and only
    // warns when some remain, and the seal backend is removed last.
    ~Start()
    {
        root.reset();
        if (!settle())
            qWarning("requests still in flight when the root goes");
        Seal::setBackend(nullptr);
    }

    void seedSignedIn(const QString &token = QStringLiteral("tok-1"))
    {
        // The token is stored sealed. waitFor runs the coroutine to its end, and value() takes the
        // sealed text.
        const QString sealed = QCoro::waitFor(Seal::seal(token)).value();
        home.seedPrefs({{Session::kBaseKey, service.origin()}, {Session::kTokenKey, sealed}, {Session::kUserKey, kUser}});
    }

    // The tests use the first timing as the splash's minimum in milliseconds (300 keeps the splash
    // up after booted) and the second as the heartbeat period (1000 gives about one beat a
    // second).
    void boot(const QStringList &args = {}, RootTimings t = {50, 180000})
    {
        // The session singleton is loaded once, before any root is made; later Starts reuse it as
        // loaded.
        if (!Session::I().loaded())
            QCoro::waitFor(Session::I().load());
        root = std::make_unique<LanzoApp>(LaunchArgs::parse(args), t);
        QSignalSpy booted(root.get(), &LanzoApp::booted);
        QVERIFY(booted.wait(5000));
    }

    // Leaves a deep link behind as a second instance would.
    void writePending(const QByteArray &text) const
    {
        // A fresh test home may lack the folder, so it is made before the file is opened.
        QCoro::waitFor(DeepLink::ensureDir());
        QFile f(DeepLink::pendingFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QWidget *screen() const { return root->gate()->screen(); }
    // Counts only the status action on publish_service.php, the request each heartbeat sends.
    int statusCalls() const { return int(service.actionRequests("publish_service.php", "status").size()); }
};

} // namespace

class TestRoot : public QObject
{
    Q_OBJECT
private slots:
    void splashThenSignInScreen()
    {
        Start s;
        s.boot({}, {300, 180000});
        // With a 300 ms minimum the splash is still the screen after booted, and the sign-in
        // screen comes only when the splash ends. Signed out, no heartbeat runs and no status call
        // is made.
        QVERIFY(qobject_cast<BootSplash *>(s.screen()));
        QVERIFY(!s.root->splashDone());
        QTRY_VERIFY(qobject_cast<LoginPage *>(s.screen()));
        QVERIFY(!s.root->pulseRunning());
        QCOMPARE(s.statusCalls(), 0);
    }

    void bootRunsBehindTheFirstFrame()
    {
        Start s;
        if (!Session::I().loaded())
            QCoro::waitFor(Session::I().load());
        // Built by hand instead of with boot, so the probe is installed before the window is shown
        // and painted.
        s.root = std::make_unique<LanzoApp>(LaunchArgs::parse({}), RootTimings{5000, 180000});
        // Records, at the root's first paint event only, whether the bridge existed yet. It never
        // consumes the event.
        struct FirstPaint : QObject
        {
            bool seen = false;
            bool bridgeAtPaint = true;
            LanzoApp *root = nullptr;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint && !seen) {
                    seen = true;
                    bridgeAtPaint = root->bridge() != nullptr;
                }
                return false;
            }
        } probe;
        probe.root = s.root.get();
        s.root->installEventFilter(&probe);
        QSignalSpy booted(s.root.get(), &LanzoApp::booted);
        s.root->resize(800, 600);
        s.root->show();
        QVERIFY(booted.wait(3000)); // well before the splash minimum
        QVERIFY(probe.seen);
        QVERIFY2(!probe.bridgeAtPaint, "the boot ran before the first frame");
        QVERIFY(s.root->bridge());
        s.root->removeEventFilter(&probe);
    }

    void signedInOpensMainFrameOnInitialPage()
    {
        Start s;
        s.seedSignedIn();
        // --page=tasks chooses the main frame's initial page, which initialKey reports.
        s.boot({"--page=tasks"});
        QTRY_VERIFY(qobject_cast<AppShell *>(s.screen()));
        QCOMPARE(qobject_cast<AppShell *>(s.screen())->initialKey(), QStringLiteral("tasks"));
    }

    // Signing in from the keys: the focus, on the sign-in button as it goes, lands on a control of
    // the main frame with a name, the entry of the page shown, and a reader is told of it.
    void signInFocusesANamedControl()
    {
        Start s;
        s.boot();
        s.root->resize(1400, 900);
        s.root->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.root.get()));
        // The window must be active for setFocus to give real focus, which the next wait checks.
        QApplication::setActiveWindow(s.root.get());
        QTRY_VERIFY(qobject_cast<LoginPage *>(s.screen()));
        LzBtn *signIn = nullptr;
        // Only visible buttons with this accessible name count; if several match, the last one
        // found is used.
        for (LzBtn *b : s.screen()->findChildren<LzBtn *>())
            if (b->accessibleName() == QStringLiteral("登 录") && b->isVisible())
                signIn = b;
        QVERIFY(signIn);
        signIn->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(signIn->hasFocus());
        // Heard exists before the sign-in, so it records the focus announcement that the screen
        // switch causes.
        Heard heard;
        QorUser user;
        user.id = 1;
        user.username = QStringLiteral("u");
        // The sign-in goes through the session alone, without clicking the button; the gate then
        // switches the screen.
        QCoro::waitFor(Session::I().signIn(QStringLiteral("tok-1"), user));
        QTRY_VERIFY(qobject_cast<AppShell *>(s.screen()));
        auto *shell = qobject_cast<AppShell *>(s.screen());
        QTRY_VERIFY(QApplication::focusWidget() && shell->isAncestorOf(QApplication::focusWidget()));
        QWidget *focus = QApplication::focusWidget();
        QCOMPARE(focus, shell->shownEntry());
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(focus);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("综合数据面板"));
        QCOMPARE(heard.lastFocus(), focus);
        // settle waits for the requests the main frame started.
        QVERIFY(settle());
    }

    // A start kept in the tray: the main frame, never shown, connects to the engine and checks for updates.
    void trayStartConnects()
    {
        Start s;
        FakeEngine engine;
        s.seedSignedIn();
        // Points the gateway at the fake engine. The environment variable gives the service
        // origin, from which the manifest is then fetched once.
        s.home.seedPrefs({{GatewayState::kUrlKey, engine.origin()}});
        qputenv("LANZO_SERVICE_ORIGIN", s.service.origin().toUtf8());
        // The singletons keep state between tests, so they start fresh here, and the gateway is
        // reset again at the end.
        GatewayState::I().resetForTest();
        UpdateWatcher::I().resetForTest();
        s.boot({"--minimized"});
        QTRY_VERIFY(qobject_cast<AppShell *>(s.screen()));
        QTRY_VERIFY(engine.count(QStringLiteral("/api/health")) > 0);
        QTRY_COMPARE(s.service.count(FakeService::manifestPath()), 1);
        QTRY_VERIFY(GatewayState::I().ready());
        QVERIFY(!s.root->isVisible());
        // The root goes before the gateway is waited idle and reset. The variable is removed last,
        // so later tests use their own origin.
        s.root.reset();
        QTRY_VERIFY(!GatewayState::I().busy());
        GatewayState::I().resetForTest();
        qunsetenv("LANZO_SERVICE_ORIGIN");
    }

    void heartbeatFollowsTheSession()
    {
        Start s;
        s.seedSignedIn("tok-heart");
        // A 10 ms splash minimum and a heartbeat every 1000 ms.
        s.boot({}, {10, 1000});
        QTRY_VERIFY(s.statusCalls() >= 1);
        const RecordedRequest r = s.service.actionRequests("publish_service.php", "status").first();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.query.toString(), QStringLiteral("action=status"));
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok-heart"));
        QCOMPARE(r.header("Accept"), QByteArray("application/json"));
        QVERIFY(s.root->pulseRunning());

        // The timer keeps beating.
        QTRY_VERIFY_WITH_TIMEOUT(s.statusCalls() >= 3, 5000);

        // A notification while signed in beats once more at once and starts no second timer: in the
        // next 1.5 s one timer beats at most twice more, a second one would add a beat.
        s.service.clearRequests();
        QCoro::waitFor(Session::I().updateUser(QorUser{}));
        // clearRequests set the count to 0, so the one immediate beat makes it 1.
        QTRY_COMPARE(s.statusCalls(), 1);
        QTest::qWait(1500); // counts the beats of this time
        // One immediate beat plus at most two from a 1000 ms timer in 1.5 s gives 3; a second
        // timer would add a beat and exceed it.
        QVERIFY2(s.statusCalls() <= 3, "a second heartbeat timer runs");

        // Signing out stops it.
        QCoro::waitFor(Session::I().signOut());
        QVERIFY(!s.root->pulseRunning());
        // Waits until no call is in flight, so a beat sent just before signing out is not counted
        // after it.
        QTRY_COMPARE(httpCallsInFlight(), 0);
        const int after = s.statusCalls();
        QTest::qWait(400); // no beat comes in this time
        QCOMPARE(s.statusCalls(), after);
        QTRY_VERIFY(qobject_cast<LoginPage *>(s.screen()));
    }

    void heartbeatFailuresAreSilent()
    {
        Start s;
        // Every status call answers 502 with HTML. With a 100 ms beat at least two failures come
        // in, the timer keeps running and no error line is logged.
        s.service.scriptAction("publish_service.php", "status", Reply::text("<html>bad gateway</html>", 502));
        s.seedSignedIn();
        s.boot({}, {10, 100});
        QTRY_VERIFY(s.statusCalls() >= 2);
        QVERIFY(s.root->pulseRunning());
        // [E] marks an error line, as in the log line the last test expects.
        QVERIFY(!s.home.logText().contains("[E]"));
    }

    void bootLinesMaskTheTicket()
    {
        Start s;
        const QString link = QStringLiteral("qor://login?t=") + kTicket;
        s.boot({link, "--page=tasks"});
        const QString log = s.home.logText();
        // The full ticket never reaches the log: only its first four characters appear, then
        // asterisks.
        QVERIFY(!log.contains(kTicket));
        QVERIFY(log.contains(QStringLiteral("] boot: 岚舟坊客户端 启动 v1.1.2  args=qor://login?t=")));
        QVERIFY(log.contains(QStringLiteral("] deeplink: url=qor://login?t=")));
        QVERIFY(log.contains(QStringLiteral(" ticket=0123****")));
        // The masking is for the log only; the root keeps the whole ticket.
        QCOMPARE(s.root->bootTicket().value_or(""), kTicket);
    }

    void ticketForms_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("ticket"); // empty: none
        QTest::newRow("t=") << "qor://login?t=" + kTicket << kTicket;
        QTest::newRow("ticket= after &") << "lanzo://x?a=1&ticket=" + kTicket << kTicket;
        QTest::newRow("longer: first 32") << "qor://login?t=" + kTicket + "ff" << kTicket;
        QTest::newRow("upper case") << "qor://login?t=" + kTicket.toUpper() << "";
        QTest::newRow("31 characters") << "qor://login?t=" + kTicket.left(31) << "";
        QTest::newRow("not after ? or &") << "qor://login/t=" + kTicket << "";
        QTest::newRow("no link") << "" << "";
    }

    void ticketForms()
    {
        QFETCH(QString, link);
        QFETCH(QString, ticket);
        // value_or("") turns no ticket into the empty string, which matches the empty column.
        QCOMPARE(BridgeServer::parseTicket(link).value_or(""), ticket);
    }

    void pendingLinkOnlyWithoutLaunchLink()
    {
        {
            // Each block has its own Start, so each gets a fresh home and pending file.
            Start s;
            // Leading spaces and a trailing newline around the link, as a second instance may
            // leave it.
            s.writePending(("  qor://login?ticket=" + kTicket + "\n").toUtf8());
            s.boot({QStringLiteral("lanzo://open")});
            QVERIFY(QFile::exists(DeepLink::pendingFile()));
            QVERIFY(!s.root->bootTicket());
        }
        {
            Start s;
            s.writePending(("  qor://login?ticket=" + kTicket + "\n").toUtf8());
            s.boot();
            // Without a launch link the pending link is taken. The file is removed and its ticket=
            // value becomes the boot ticket.
            QVERIFY(!QFile::exists(DeepLink::pendingFile()));
            QCOMPARE(s.root->bootTicket().value_or(""), kTicket);
        }
        {
            Start s;
            s.writePending("   \n");
            // A file of only blanks gives no link, and it is still removed.
            QCOMPARE(QCoro::waitFor(DeepLink::takePending()).value_or("<none>"), QStringLiteral("<none>"));
            QVERIFY(!QFile::exists(DeepLink::pendingFile()));
        }
    }

    void bootTicketReachesOneSignInScreenOnly()
    {
        Start s;
        s.boot({QStringLiteral("qor://login?t=") + kTicket});
        QTRY_VERIFY(qobject_cast<LoginPage *>(s.screen()));
        QCOMPARE(qobject_cast<LoginPage *>(s.screen())->ticket().value_or(""), kTicket);

        QCoro::waitFor(Session::I().signIn("tok", QorUser{}));
        QTRY_VERIFY(qobject_cast<AppShell *>(s.screen()));
        QCoro::waitFor(Session::I().signOut());
        QTRY_VERIFY(qobject_cast<LoginPage *>(s.screen()));
        // The ticket reaches the first sign-in screen only; the screen shown after signing in and
        // out has none.
        QVERIFY(!qobject_cast<LoginPage *>(s.screen())->ticket().has_value());
    }

    void userUpdateKeepsTheMainFrame()
    {
        Start s;
        s.seedSignedIn();
        s.boot();
        QTRY_VERIFY(qobject_cast<AppShell *>(s.screen()));
        QPointer<QWidget> shell = s.screen();
        QCoro::waitFor(Session::I().updateUser(QorUser{}));
        // Runs queued events, so a rebuild posted by the update would already have replaced the
        // screen before the comparison.
        QCoreApplication::processEvents();
        QCOMPARE(s.screen(), shell.data());
    }

    void entryRestoresSessionBeforeTheRoot()
    {
        // appMain restores the session itself here, so no Start is used and the backend is set and
        // removed by hand.
        TestHome home;
        Seal::setBackend(std::make_unique<MemorySealBackend>());
        // The token is stored in plain text, without a base key.
        home.seedPrefs({{Session::kTokenKey, "plain-entry-token"}, {Session::kUserKey, kUser}});
        {
            std::unique_ptr<QWidget> root(appMain({"--page=accounts"}, inProcess()));
            QVERIFY(Session::I().loaded());
            QVERIFY(Session::I().loggedIn());
            // After the entry the plain token is no longer in the prefs text, yet the second start
            // below still reads the same token.
            QVERIFY(!home.prefsText().contains("plain-entry-token"));
            QCOMPARE(root->windowTitle(), QStringLiteral("岚舟坊客户端"));
        }
        // Drops cached prefs and the session's state, so the second appMain loads both again from
        // the home.
        Prefs::reset();
        Session::I().resetForTest();
        std::unique_ptr<QWidget> again(appMain({}, inProcess()));
        QVERIFY(Session::I().loggedIn());
        QCOMPARE(Session::I().token().value_or(""), QStringLiteral("plain-entry-token"));
        again.reset();
        Seal::setBackend(nullptr);
    }

    // The window shows the splash before the rest of the client is loaded; the application comes in
    // behind the first frame and goes on with the same splash, whose entrance is not started again.
    void frameShowsTheSplashFirst()
    {
        Start s;
        std::unique_ptr<QWidget> frame(appMain({}, inProcess()));
        auto *root = qobject_cast<RootFrame *>(frame.get());
        QVERIFY(root);
        QCOMPARE(root->windowTitle(), QStringLiteral("岚舟坊客户端"));
        // Held by QPointer, so the last check can see the splash deleted.
        const QPointer<BootSplash> splash = root->findChild<BootSplash *>();
        QVERIFY(splash);
        struct FirstPaint : QObject
        {
            RootFrame *root = nullptr;
            bool seen = false;
            bool appAtPaint = true;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint && !seen) {
                    seen = true;
                    appAtPaint = root->app() != nullptr;
                }
                return false;
            }
        } probe;
        probe.root = root;
        root->installEventFilter(&probe);
        root->resize(800, 600);
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root));
        QTRY_VERIFY(appOf(root));
        QVERIFY(probe.seen);
        QVERIFY2(!probe.appAtPaint, "the application was built before the first frame");
        root->removeEventFilter(&probe);
        LanzoApp *app = appOf(root);
        // The application goes on with the frame's own splash rather than making another.
        QCOMPARE(app->gate()->screen(), splash.data());
        QVERIFY(splash->animating());
        QTRY_VERIFY(splash->entrance() > 0);
        QSignalSpy booted(app, &LanzoApp::booted);
        // booted may have fired before the spy existed, so a bridge that is already there counts
        // as booted.
        QVERIFY(app->bridge() || booted.wait(5000));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<LoginPage *>(app->gate()->screen()), 5000);
        // The splash is deleted once the sign-in screen has replaced it.
        QTRY_VERIFY(!splash);
    }

    // A start kept in the tray is never painted: the application is built, and boots, all the same.
    void hiddenFrameBuildsTheApplication()
    {
        Start s;
        std::unique_ptr<QWidget> frame(appMain({"--minimized"}, inProcess()));
        QTRY_VERIFY(appOf(frame.get()));
        QTRY_VERIFY(appOf(frame.get())->bridge());
        QVERIFY(!frame->isVisible());
    }

    void aBodyThatDoesNotLoadIsReported()
    {
        Start s;
        // A failing attach: it fills the error string and returns no widget.
        std::unique_ptr<QWidget> frame(appMain({}, [](RootFrame &, QString *error) -> QWidget * {
            *error = QStringLiteral("no such module");
            return nullptr;
        }));
        auto *root = qobject_cast<RootFrame *>(frame.get());
        QSignalSpy failed(root, &RootFrame::attachFailed);
        // The failure comes through attachFailed, carrying the error text as its first argument.
        QVERIFY(failed.wait(5000));
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("no such module"));
        QVERIFY(!root->app());
        QVERIFY(root->findChild<BootSplash *>()); // the splash stays on screen
        // The same error is also logged as an [E] boot line.
        QTRY_VERIFY(s.home.logText().contains(QStringLiteral("[E] boot: 无法载入应用模块：no such module")));
    }
};

LZ_TEST_MAIN(TestRoot)
} // namespace tst_root
#include "tst_root.moc"
