/*
 * Exercises the HTTP client calls against local fake servers, through QCoro::waitFor so each
 * coroutine runs to its end inside one test slot. One test limits the whole exchange, one keeps an
 * error reply's status and body, and one checks how a download ends. Others keep the request
 * address out of failure text, limit redirects to the request's origin and stop an endless reply
 * at the size limit. The last checks that the shared network manager is gone once the event loop
 * ends. The size limit is process-wide, so the test that lowers it restores it with a scope guard.
 */
#include "core/http_call.h"
#include "core/net.h"

#include "fakes/await.h"
#include "fakes/endless_server.h"
#include "fakes/fake_http_server.h"
#include "fakes/fake_service.h"
#include "fakes/suite.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>

#include <QtTest>

namespace tst_http_call {

using namespace std::chrono_literals;

class TestHttpCall : public QObject
{
    Q_OBJECT
private slots:
    void wholeExchangeLimitAborts()
    {
        FakeHttpServer server;
        // The reply is held back 3000 ms against a 200 ms limit, so getting a result in under 2500
        // ms proves the call was aborted rather than answered.
        server.script("GET", "/slow", Reply::text("late").after(3000));
        QElapsedTimer t;
        t.start();
        const HttpResult r = QCoro::waitFor(httpSend(QNetworkRequest(QUrl(server.origin() + "/slow")), "GET", {}, 200ms));
        QVERIFY(t.elapsed() < 2500);
        QVERIFY(r.timedOut);
        // A timeout counts as a transport failure as well as setting timedOut.
        QVERIFY(r.transportFailed());
        QCOMPARE(r.errorText, QStringLiteral("请求超时"));
    }

    void statusAndBodyOfErrorReplies()
    {
        FakeHttpServer server;
        server.script("POST", "/x", Reply::json({{"detail", "bad"}}, 422));
        // A 422 is still a reply: its status and body come back, and transportFailed() stays
        // false.
        const HttpResult r = QCoro::waitFor(httpSend(QNetworkRequest(QUrl(server.origin() + "/x")), "POST", "{}", 5s));
        QCOMPARE(r.status, 422);
        QVERIFY(!r.transportFailed());
        QCOMPARE(r.body, QByteArray(R"({"detail":"bad"})"));
        // The fake server records what it received, so this checks the request body went out
        // unchanged.
        QCOMPARE(server.last("/x")->body, QByteArray("{}"));
    }

    // A download is a 200 only when it ends where it should: a connection closed before the
    // announced length is a transport failure, one without a length ends with its connection.
    void downloadEnds_data()
    {
        QTest::addColumn<bool>("sendLength");
        QTest::addColumn<int>("cutAfter");
        QTest::addColumn<int>("status");
        // A cutAfter of -1 means the installer is served whole; an expected status of 0 marks a
        // transport failure.
        QTest::newRow("whole, with its length") << true << -1 << 200;
        QTest::newRow("whole, without a length") << false << -1 << 200;
        QTest::newRow("cut short of its length") << true << 1000 << 0;
        QTest::newRow("cut before the first byte") << true << 0 << 0;
    }
    void downloadEnds()
    {
        QFETCH(bool, sendLength);
        QFETCH(int, cutAfter);
        QFETCH(int, status);
        FakeService service;
        FakeInstaller installer;
        // 64 KiB of body, so a cut after 1000 bytes leaves most of it unsent.
        installer.body = QByteArray(64 * 1024, 'x');
        installer.sendLength = sendLength;
        installer.cutAfter = cutAfter;
        service.serveInstaller(QStringLiteral("/download/setup.exe"), installer);
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        qint64 announced = -1;
        const HttpResult r = QCoro::waitFor(httpDownload(QNetworkRequest(QUrl(service.origin() + "/download/setup.exe")),
                                                         &sink, [&](qint64, qint64 total) { announced = total; }, 5s));
        QCOMPARE(r.status, status);
        QCOMPARE(r.transportFailed(), status == 0);
        QCOMPARE(r.timedOut, false);
        if (status == 200) {
            QCOMPARE(sink.data(), installer.body);
        } else {
            QVERIFY(!r.errorText.isEmpty());
            QVERIFY(sink.data().size() < installer.body.size());
            // Only a cut after some bytes needs the progress callback to have seen the announced
            // total of 65536; with a cut at 0 no total is required.
            if (cutAfter > 0)
                QCOMPARE(announced, qint64(installer.body.size()));
        }
    }

    void failureTextNeverCarriesTheAddress()
    {
        FakeHttpServer server;
        // Hanging up makes the call fail at the transport level, which is the path whose text must
        // not echo the URL.
        server.script("GET", "/t", Reply::hangup());
        const QString secret = QStringLiteral("0123456789abcdef0123456789abcdef");
        const QUrl url(server.origin() + "/t?ticket=" + secret);
        // The query carries a long token, so the check below catches an error text that quotes the
        // full address.
        const auto out = outcome(httpSendOrThrow(QNetworkRequest(url), "GET", {}, 5s));
        QVERIFY(out.failedWith<HttpFailure>());
        QVERIFY(!out.error.isEmpty());
        QVERIFY2(!out.error.contains(secret), qPrintable(out.error));
        QVERIFY2(!out.error.contains("/t?"), qPrintable(out.error));
    }

    // A request follows redirects within its origin only: the second server (another port, another origin)
    // never hears of it. Only a request asked to follow them anywhere (one without anything of the user's) does.
    void redirects_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("elsewhere");
        QTest::addColumn<bool>("anywhere");
        QTest::newRow("GET, 302 elsewhere") << QByteArray("GET") << 302 << true << false;
        QTest::newRow("POST, 307 elsewhere") << QByteArray("POST") << 307 << true << false;
        QTest::newRow("POST, 308 elsewhere") << QByteArray("POST") << 308 << true << false;
        QTest::newRow("GET, 302 within") << QByteArray("GET") << 302 << false << false;
        QTest::newRow("POST, 307 within") << QByteArray("POST") << 307 << false << false;
        QTest::newRow("GET, 302 elsewhere, asked to follow") << QByteArray("GET") << 302 << true << true;
    }
    void redirects()
    {
        QFETCH(QByteArray, verb);
        QFETCH(int, status);
        QFETCH(bool, elsewhere);
        QFETCH(bool, anywhere);
        FakeService service;
        FakeHttpServer other;
        // The Location points either at the other server (a different port, so a different origin)
        // or back at the same service.
        const QString target = (elsewhere ? other.origin() : service.origin()) + QStringLiteral("/moved");
        Reply moved = Reply::text({}, status);
        moved.headers = {{"Location", target.toUtf8()}};
        service.script("*", QStringLiteral("/console/api/client_app.php"), moved);
        service.script("*", QStringLiteral("/moved"), Reply::json({{"ok", true}}));
        other.script("*", QStringLiteral("/moved"), Reply::json({{"ok", true}}));
        QNetworkRequest request(
            QUrl(service.origin() + QStringLiteral("/console/api/client_app.php?action=heartbeat")));
        // The Authorization header is set only when redirects stay within the origin, so the last
        // check can see it carried across.
        if (!anywhere)
            request.setRawHeader("Authorization", "Bearer s3cret");
        HttpOptions options;
        options.redirectsToOtherOrigins = anywhere;
        const HttpResult r = QCoro::waitFor(httpSend(request, verb, verb == "POST" ? "{}" : "", 5s, options));
        if (anywhere) {
            QCOMPARE(r.status, 200);
            QCOMPARE(other.count(QStringLiteral("/moved")), 1);
            return;
        }
        // Whatever the verb or status, a refused redirect must not reach the other server at all.
        QCOMPARE(other.requests().size(), 0);
        if (elsewhere) {
            QVERIFY(r.transportFailed());
            // The expected text depends on the redirect status, so 302, 307 and 308 each give
            // their own message.
            QCOMPARE(r.errorText, redirectRefusedText(status));
            return;
        }
        QCOMPARE(r.status, 200);
        // A redirect within the origin keeps the request's Authorization header.
        QCOMPARE(service.last(QStringLiteral("/moved"))->header("Authorization"), QByteArray("Bearer s3cret"));
    }

    // A reply without end stops at the limit with a clear failure; the connection is closed.
    void endlessReply_data()
    {
        QTest::addColumn<EndlessServer::Framing>("framing");
        QTest::newRow("up to the close") << EndlessServer::Framing::toTheClose;
        QTest::newRow("chunked") << EndlessServer::Framing::chunked;
        QTest::newRow("a length beyond the limit") << EndlessServer::Framing::hugeLength;
    }
    void endlessReply()
    {
        QFETCH(EndlessServer::Framing, framing);
        // The limit is 1 MiB; every framing, including an announced length beyond it, must fail
        // with the size text rather than time out.
        constexpr qint64 kLimit = 1024 * 1024;
        setReplyLimitForTest(kLimit);
        // The guard resets the limit to 0 even when a QVERIFY below returns early.
        const auto restore = qScopeGuard([] { setReplyLimitForTest(0); });
        EndlessServer server(framing);
        const HttpResult r = QCoro::waitFor(httpSend(QNetworkRequest(QUrl(server.origin() + "/x")), "GET", {}, 10s));
        QVERIFY(r.transportFailed());
        QVERIFY(!r.timedOut);
        QCOMPARE(r.errorText, replyTooLargeText(kLimit));
        QVERIFY(r.body.isEmpty());
        // The client must also close the connection, not just stop reading.
        QTRY_VERIFY(server.closed);
        // The server may have written more than was read before the close, but far less than 64
        // MiB.
        QVERIFY2(server.written < 64 * kLimit, qPrintable(QString::number(server.written)));
    }

    // The managers, and their network threads, are gone when the event loop ends, before the application
    // object is taken apart: a thread still running then can deliver an event to it half gone.
    void managersGoWhenTheEventLoopEnds()
    {
        FakeHttpServer server;
        server.script("GET", "/t", Reply::json(QJsonObject{}));
        QVERIFY(!outcome(httpSendOrThrow(QNetworkRequest(QUrl(server.origin() + "/t")), "GET", {}, 5s)).failed);
        // The QPointer becomes null when the manager is deleted, which is how the next checks see
        // it go.
        const QPointer<QNetworkAccessManager> manager = &networkManager();
        // The quit is queued, so exec() runs one pass of the loop and then returns 0.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!manager);
        // Asking for the manager again after it was deleted gives a working one.
        QVERIFY(&networkManager()); // the next request makes a new one
    }
};

LZ_TEST_GUILESS_MAIN(TestHttpCall)
} // namespace tst_http_call
#include "tst_http_call.moc"
