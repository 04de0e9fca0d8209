/*
 * Tests how the app handles sign-in tickets that arrive by launch URL, by the pending deep-link
 * file, and through the local bridge HTTP server. Fixture pairs a fake service and a fresh
 * per-user folder with a booted LanzoApp, and each test scripts the service's poll and grant
 * replies on one endpoint before or after boot. The tests then check the session, the requests the
 * fake service recorded, the confirmation dialogs and the log text. getInto and bridgeInto start
 * coroutines that fill fields of the fixture, and the tests poll those fields with QTRY macros.
 * The fixture's destructor closes any leftover dialogs and drains deferred deletes, so one test's
 * objects are gone before the next test starts.
 */
#include "lanzo_app.h"

#include "core/bridge_server.h"
#include "core/deep_link.h"
#include "core/http_call.h"
#include "start/core/config.h"
#include "start/core/session.h"
#include "pages/signin/login_page.h"
#include "ui/lz_text.h"

#include "fakes/ci_skip.h"
#include "fakes/fake_service.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "fakes/ui_find.h"

#include <QApplication>
#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

namespace tst_ticket_flows {

namespace {

// Two different 32-character hex tickets, so a test can tell which one a request or dialog
// carried.
const QString kTicket = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kOther = QStringLiteral("fedcba9876543210fedcba9876543210");
// The single endpoint behind the poll, grant and scan_confirm actions; the fake service records
// requests per action name on it.
const QString kEndpoint = QStringLiteral("client_auth.php");

// One dialog with the confirm-login caption is shown for each ticket that is waiting for the user.
QList<QDialog *> openDialogs()
{
    return visibleDialogs(QStringLiteral("确认登录"));
}

// Clicks the visible button with this text, or fails the test when the dialog has none.
void press(QDialog *dialog, const QString &text)
{
    if (QAbstractButton *b = visibleButton(dialog, text))
        b->click();
    else
        QFAIL(qPrintable(QStringLiteral("no button ") + text));
}

// done is written last in getInto, so a QTRY on done also sees status and json filled in; status
// stays 0 when the connection drops without an HTTP reply.
struct Answer
{
    bool done = false;
    int status = 0;
    QJsonObject json;
};

// The path is taken by value so the coroutine frame keeps its own copy across the suspension; out
// must outlive the call, which holds for the fixture's answers array. A body that is not a JSON
// object leaves json empty.
QCoro::Task<> getInto(Answer *out, int port, QString pathAndQuery)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(pathAndQuery)));
    // One of the service's web pages.
    request.setRawHeader("Origin", ("https://www." + Config::serviceDomain()).toUtf8());
    const HttpResult r = co_await httpSend(request, "GET", {}, std::chrono::seconds(30));
    out->status = r.status;
    out->json = QJsonDocument::fromJson(r.body).object();
    out->done = true;
}

// Calls the root's ticket handler directly, skipping HTTP; tests wait until the optional is set.
QCoro::Task<> bridgeInto(std::optional<BridgeReply> *out, LanzoApp *app, QString ticket)
{
    *out = co_await app->onBridgeTicket(ticket, QStringLiteral("https://www.example"));
}

// A fake service, a fresh per-user folder and a booted root.
struct Fixture : ServiceHome
{
    // Two slots, so two overlapping bridge requests can be awaited separately.
    Answer answers[2];
    std::optional<BridgeReply> reply;
    std::unique_ptr<LanzoApp> app;

    // The session is loaded with the "tok-old" token before any boot; scan_confirm later carries
    // it as the Bearer header.
    Fixture() : ServiceHome(QStringLiteral("tok-old")) { QCoro::waitFor(Session::I().load()); }
    // Dialogs are rejected first so flows waiting on them can end, then the app is destroyed, then
    // posted events and deferred deletes are run so objects queued with deleteLater do not outlive
    // the test.
    ~Fixture()
    {
        for (QDialog *d : openDialogs())
            d->reject();
        app.reset();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A 1 ms splash keeps boot short; the result is false if the deep-link log line does not
    // appear within 5 s.
    bool boot(std::optional<QString> launchUrl = std::nullopt)
    {
        LaunchArgs args;
        args.launchUrl = launchUrl;
        RootTimings timings;
        timings.splashMs = 1;
        app = std::make_unique<LanzoApp>(args, timings);
        app->resize(980, 640);
        app->show();
        // The boot may finish inside the constructor; its last log line tells.
        return QTest::qWaitFor([&] { return home->logText().contains(QStringLiteral("[I] deeplink: ")); }, 5000);
    }
    // Signed in as 小岚 and booted; every poll answers "pending", so a bridge ticket asks the user.
    bool bootAsking()
    {
        // Signed in before boot, so the app starts with a user and a ticket leads to a
        // confirmation dialog instead of the sign-in screen.
        signIn(QStringLiteral("小岚"));
        if (!boot())
            return false;
        service.scriptAction(kEndpoint, QStringLiteral("poll"), FakeService::pollStatus(QStringLiteral("pending")));
        return true;
    }
    // Creates the deep-link folder if needed; returns true only when every byte of the text was
    // written.
    static bool writePending(const QByteArray &text)
    {
        QDir().mkpath(DeepLink::dir());
        QFile pending(DeepLink::pendingFile());
        return pending.open(QIODevice::WriteOnly) && pending.write(text) == text.size();
    }
    // 0 means either no app or no bridge; REQUIRE_BRIDGE reads 0 as "the bridge could not bind a
    // port".
    int bridgePort() const { return app && app->bridge() ? app->bridge()->port() : 0; }
    QList<RecordedRequest> action(const QString &name) const { return service.actionRequests(kEndpoint, name); }
};

// Used right after boot: when no bridge port was bound, the test is handed to LZ_SKIP_UNLESS_CI
// with the reason.
#define REQUIRE_BRIDGE(f)                                                                                             \
    if ((f).bridgePort() == 0)                                                                                        \
        LZ_SKIP_UNLESS_CI("every bridge port is taken on this machine");

} // namespace

class TestTicketFlows : public QObject
{
    Q_OBJECT
private slots:
    // Boot logs one of two bridge lines, depending on whether a port was bound, and creates no
    // deep-link folder.
    void bootStartsTheBridge()
    {
        Fixture f;
        QVERIFY(f.boot());
        const int port = f.bridgePort();
        const QString log = f.home->logText();
        if (port)
            QVERIFY2(log.contains(QStringLiteral("[I] bridge: 本地桥已启动 :%1\n").arg(port)), qPrintable(log));
        else
            QVERIFY(log.contains(QStringLiteral("[I] bridge: 本地桥启动失败（端口占用）\n")));
        // The folder of a link left behind is made only by what writes one.
        QVERIFY(!QFileInfo::exists(DeepLink::dir()));
    }

    // The previous user is replaced with no dialog: a poll status of "consumed" leads straight to
    // grant, whose token and user become the session.
    void bootTicketConfirmedSignsIn()
    {
        Fixture f;
        f.signIn(QStringLiteral("旧用户"));
        f.service.scriptAction(kEndpoint, QStringLiteral("poll"), FakeService::pollStatus(QStringLiteral("consumed")));
        f.service.scriptAction(kEndpoint, QStringLiteral("grant"), FakeService::signedIn(QStringLiteral("tok-new-secret"), QStringLiteral("小岚")));
        // A launch link: the pending file is left alone.
        QVERIFY(Fixture::writePending("lanzo://login?t=" + kOther.toLatin1()));

        QVERIFY(f.boot(QStringLiteral("qor://login?t=") + kTicket + QStringLiteral("&from=web")));
        QTRY_COMPARE(Session::I().user().value_or(QorUser()).username, QStringLiteral("小岚"));
        QCOMPARE(Session::I().token(), std::optional<QString>(QStringLiteral("tok-new-secret")));
        // Poll sends the ticket as a query parameter, while grant sends it in the JSON body.
        QCOMPARE(f.action(QStringLiteral("poll")).first().queryValue(QStringLiteral("ticket")), kTicket);
        QCOMPARE(f.action(QStringLiteral("grant")).first().json().value("ticket"), QJsonValue(kTicket));
        QVERIFY(QFile::exists(DeepLink::pendingFile()));
        QVERIFY(openDialogs().isEmpty());

        const QString log = f.home->logText();
        QVERIFY2(log.contains(QStringLiteral("[I] boot-ticket: poll=consumed\n")), qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("[I] boot-ticket: 免密登录成功 user=小岚\n")));
        // Neither the ticket nor the new token may appear anywhere in the log.
        QVERIFY(!log.contains(kTicket));
        QVERIFY(!log.contains(QStringLiteral("tok-new-secret")));
    }

    // While signed out, a pending ticket is polled once, no grant is made and no dialog opens; the
    // ticket is handed to the sign-in page instead. The ticket= parameter name works as well as
    // t=.
    void bootTicketSignedOutWaitsForTheSignInScreen()
    {
        Fixture f;
        f.service.scriptAction(kEndpoint, QStringLiteral("poll"), FakeService::pollStatus(QStringLiteral("pending")));
        QVERIFY(f.boot(QStringLiteral("lanzo://login?ticket=") + kTicket));
        QTRY_COMPARE(f.action(QStringLiteral("poll")).size(), 1);
        QTest::qWait(50); // no grant follows
        QVERIFY(f.action(QStringLiteral("grant")).isEmpty());
        QVERIFY(openDialogs().isEmpty());
        QVERIFY(!Session::I().loggedIn());
        QTRY_VERIFY(qobject_cast<LoginPage *>(f.app->gate()->screen()));
        QCOMPARE(qobject_cast<LoginPage *>(f.app->gate()->screen())->ticket(), std::optional<QString>(kTicket));
    }

    // The pending file's link is read even with leading blanks and a trailing newline, and the
    // file is deleted during boot. A "scanned" poll opens a dialog, and confirming it sends
    // scan_confirm with the old session token.
    void bootTicketFromThePendingFileAsksTheSignedInUser()
    {
        Fixture f;
        f.signIn(QStringLiteral("小岚"));
        f.service.scriptAction(kEndpoint, QStringLiteral("poll"), FakeService::pollStatus(QStringLiteral("scanned")));
        QVERIFY(Fixture::writePending("  lanzo://login?t=" + kTicket.toLatin1() + "\n"));

        QVERIFY(f.boot());
        QVERIFY(!QFile::exists(DeepLink::pendingFile()));
        QTRY_COMPARE(openDialogs().size(), 1);
        QDialog *d = openDialogs().first();
        bool asked = false;
        for (LzText *t : d->findChildren<LzText *>())
            asked |= t->text() == QStringLiteral("网页端请求使用你的账号登录（网页端）：");
        QVERIFY(asked);
        press(d, QStringLiteral("确认登录"));
        QTRY_COMPARE(f.action(QStringLiteral("scan_confirm")).size(), 1);
        const RecordedRequest r = f.action(QStringLiteral("scan_confirm")).first();
        QCOMPARE(r.json().value("ticket"), QJsonValue(kTicket));
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok-old"));
    }

    // A 500 reply with an HTML body is logged as a warning that carries the HTTP status, and no
    // dialog opens.
    void bootTicketFailureIsLogged()
    {
        Fixture f;
        f.service.scriptAction(kEndpoint, QStringLiteral("poll"), Reply::text("<html>", 500));
        QVERIFY(f.boot(QStringLiteral("lanzo://x?t=") + kTicket));
        QTRY_VERIFY(f.home->logText().contains(QStringLiteral("[W] boot-ticket: 处理失败：服务器返回异常（HTTP 500）\n")));
        QVERIFY(openDialogs().isEmpty());
    }

    // The root's answer to a ticket from the bridge.
    void bridgeTicket_data()
    {
        // Together the rows show the following. A confirmed poll signs in through grant with no
        // dialog, whether or not someone is signed in. A pending or failed poll while signed out
        // answers with the same sign-in-first error, though the log lines differ. When a user is
        // signed in and grant is refused, a dialog asks that user and approving it answers ok.
        // Cancelling answers the cancelled error.
        QTest::addColumn<QString>("signedInAs");
        QTest::addColumn<Reply>("poll");
        QTest::addColumn<Reply>("grant");
        QTest::addColumn<QString>("press"); // the dialog's button, empty when no dialog is expected
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("user"); // signed in afterwards
        QTest::addColumn<QString>("logLine");

        const Reply granted = FakeService::signedIn(QStringLiteral("tok-new"), QStringLiteral("新用户"));
        const Reply confirmed = FakeService::pollStatus(QStringLiteral("confirmed"));
        const Reply pending = FakeService::pollStatus(QStringLiteral("pending"));
        QTest::newRow("confirmed, signed out") << QString() << confirmed << granted << QString() << true << QString()
                                               << "新用户" << "[I] bridge: 交接登录成功 user=新用户";
        QTest::newRow("confirmed replaces the user") << "小岚" << confirmed << granted << QString() << true
                                                     << QString() << "新用户" << "[I] bridge: 交接登录成功 user=新用户";
        QTest::newRow("pending, signed out") << QString() << pending << granted << QString() << false
                                             << "客户端尚未登录，请先在客户端登录后重试" << QString()
                                             << "[I] bridge: poll=pending origin=https://www.example";
        QTest::newRow("poll fails, signed out") << QString() << Reply::text("x", 502) << granted << QString() << false
                                                << "客户端尚未登录，请先在客户端登录后重试" << QString()
                                                << "[W] bridge: 取票失败：服务器返回异常（HTTP 502）";
        QTest::newRow("grant refused, signed in") << "小岚" << confirmed << FakeService::refusal("票据已被使用")
                                                  << "确认登录" << true << QString() << "小岚"
                                                  << "[W] bridge: 取票失败：票据已被使用";
        QTest::newRow("pending, approved") << "小岚" << pending << granted << "确认登录" << true << QString() << "小岚"
                                           << "[I] bridge: poll=pending origin=https://www.example";
        QTest::newRow("pending, cancelled") << "小岚" << pending << granted << "取消" << false << "已在客户端取消"
                                            << "小岚" << QString();
    }

    void bridgeTicket()
    {
        QFETCH(QString, signedInAs);
        QFETCH(Reply, poll);
        QFETCH(Reply, grant);
        QFETCH(QString, press);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QFETCH(QString, user);
        QFETCH(QString, logLine);

        Fixture f;
        if (!signedInAs.isEmpty())
            f.signIn(signedInAs);
        QVERIFY(f.boot());
        f.service.scriptAction(kEndpoint, QStringLiteral("poll"), poll);
        f.service.scriptAction(kEndpoint, QStringLiteral("grant"), grant);
        // Started without waiting; it runs to its first suspension, and f.reply is filled in
        // later.
        bridgeInto(&f.reply, f.app.get(), kTicket);
        if (!press.isEmpty()) {
            QTRY_COMPARE(openDialogs().size(), 1);
            // Qualified, because the local QString named press hides the helper.
            tst_ticket_flows::press(openDialogs().first(), press);
        }
        QTRY_VERIFY(f.reply);
        QCOMPARE(f.reply->ok, ok);
        // A missing error compares as an empty string, which matches the rows whose error column
        // is empty.
        QCOMPARE(f.reply->error.value_or(QString()), error);
        QCOMPARE(Session::I().user() ? Session::I().user()->username : QString(), user);
        if (!logLine.isEmpty())
            QVERIFY2(f.home->logText().contains(logLine + u'\n'), qPrintable(f.home->logText()));
        // Whatever the outcome, the ticket is never written to the log.
        QVERIFY(!f.home->logText().contains(kTicket));
    }

    // Inside the url parameter the link's = and & are percent-encoded; the bridge decodes the
    // inner link, takes t and ignores x=1. The JSON answer is ok with a null error, and the log
    // names deeplink as the origin.
    void deepLinkWithAConfirmedTicketSignsIn()
    {
        Fixture f;
        QVERIFY(f.boot());
        REQUIRE_BRIDGE(f);
        f.service.scriptAction(kEndpoint, QStringLiteral("poll"), FakeService::pollStatus(QStringLiteral("confirmed")));
        f.service.scriptAction(kEndpoint, QStringLiteral("grant"),
                               FakeService::signedIn(QStringLiteral("tok-new"), QStringLiteral("小岚")));
        // Encoded as the host program encodes it.
        getInto(&f.answers[0], f.bridgePort(),
                QStringLiteral("/deeplink?url=lanzo://login?t%3D") + kTicket + QStringLiteral("%26x%3D1"));
        QTRY_VERIFY(f.answers[0].done);
        QCOMPARE(f.answers[0].status, 200);
        QCOMPARE(f.answers[0].json, (QJsonObject{{"ok", true}, {"error", QJsonValue()}}));
        QVERIFY(Session::I().loggedIn());
        QCOMPARE(Session::I().user()->username, QStringLiteral("小岚"));
        QVERIFY(f.home->logText().contains(QStringLiteral("[I] bridge: poll=confirmed origin=deeplink\n")));
    }

    // Two tickets open two dialogs, and each HTTP answer is tied to its own dialog. Cancelling the
    // second answers only the second request; confirming the first answers "confirming" and sends
    // a single scan_confirm for the first ticket.
    void overlappingLoginsAreEachAnsweredByTheirOwnDialog()
    {
        Fixture f;
        QVERIFY(f.bootAsking());
        REQUIRE_BRIDGE(f);

        getInto(&f.answers[0], f.bridgePort(), QStringLiteral("/login?ticket=") + kTicket);
        QTRY_COMPARE(openDialogs().size(), 1);
        QDialog *first = openDialogs().first();
        getInto(&f.answers[1], f.bridgePort(), QStringLiteral("/login?ticket=") + kOther);
        QTRY_COMPARE(openDialogs().size(), 2);
        // The order of openDialogs is not relied on; the second dialog is the one that is not
        // first.
        QDialog *second = openDialogs().first() == first ? openDialogs().last() : openDialogs().first();

        press(second, QStringLiteral("取消"));
        QTRY_VERIFY(f.answers[1].done);
        QCOMPARE(f.answers[1].json, (QJsonObject{{"ok", false}, {"error", "已在客户端取消"}}));
        QTest::qWait(50); // the first stays unanswered
        QVERIFY(!f.answers[0].done);

        press(first, QStringLiteral("确认登录"));
        QTRY_VERIFY(f.answers[0].done);
        QCOMPARE(f.answers[0].json, (QJsonObject{{"ok", true}, {"action", "confirming"}}));
        QCOMPARE(f.action(QStringLiteral("scan_confirm")).size(), 1);
        QCOMPARE(f.action(QStringLiteral("scan_confirm")).first().json().value("ticket"), QJsonValue(kTicket));
    }

    // The host gives up after 900 ms; the user's later answer still counts and nothing is written to the gone client.
    void clientHangsUpWhileTheUserDecides()
    {
        // A raw socket is used so the test can drop the connection at a chosen moment, after the
        // dialog is already open.
        Fixture f;
        QVERIFY(f.bootAsking());
        REQUIRE_BRIDGE(f);
        {
            QTcpSocket client;
            client.connectToHost(QHostAddress::LocalHost, quint16(f.bridgePort()));
            QVERIFY(client.waitForConnected(5000));
            client.write("GET /deeplink?url=lanzo://login?t%3D" + kTicket.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1:"
                         + QByteArray::number(f.bridgePort()) + "\r\n\r\n");
            QTRY_COMPARE(openDialogs().size(), 1);
            client.abort();
        }
        // The test waits until the bridge has registered the hang-up, so the answer is produced
        // only after the connection is gone.
        QTRY_COMPARE(f.app->bridge()->connectionCount(), 0); // the bridge has seen the hang-up
        press(openDialogs().first(), QStringLiteral("确认登录"));
        QTRY_COMPARE(f.action(QStringLiteral("scan_confirm")).size(), 1);
        // Waiting for no HTTP calls in flight makes sure the confirm flow has finished before the
        // bridge is probed again.
        QTRY_COMPARE(httpCallsInFlight(), 0); // the answer went to the closed connection
        // A ping still gets 200, so the bridge keeps serving after writing nothing to the closed
        // client.
        getInto(&f.answers[0], f.bridgePort(), QStringLiteral("/ping"));
        QTRY_VERIFY(f.answers[0].done);
        QCOMPARE(f.answers[0].status, 200);
    }

    // Destroying the root while a dialog is open drops the bridge connection (status 0), removes
    // the dialog and sends no scan_confirm.
    void rootGoesAwayWhileTheUserDecides()
    {
        Fixture f;
        QVERIFY(f.bootAsking());
        REQUIRE_BRIDGE(f);
        getInto(&f.answers[0], f.bridgePort(), QStringLiteral("/login?ticket=") + kTicket);
        QTRY_COMPARE(openDialogs().size(), 1);
        f.app.reset();
        // The bridge dropped the connection; no dialog is left and nothing was confirmed.
        QTRY_VERIFY(f.answers[0].done);
        QCOMPARE(f.answers[0].status, 0);
        QVERIFY(openDialogs().isEmpty());
        QVERIFY(f.action(QStringLiteral("scan_confirm")).isEmpty());
    }
};

LZ_TEST_MAIN(TestTicketFlows)
} // namespace tst_ticket_flows
#include "tst_ticket_flows.moc"
