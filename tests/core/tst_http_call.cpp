#include "core/http_call.h"

#include "fakes/await.h"
#include "fakes/fake_http_server.h"

#include <QtTest>

using namespace std::chrono_literals;

class TestHttpCall : public QObject
{
    Q_OBJECT
private slots:
    void wholeExchangeLimitAborts()
    {
        FakeHttpServer server;
        server.script("GET", "/slow", Reply::text("late").after(3000));
        QElapsedTimer t;
        t.start();
        const HttpResult r = QCoro::waitFor(httpSend(QNetworkRequest(QUrl(server.origin() + "/slow")), "GET", {}, 200ms));
        QVERIFY(t.elapsed() < 2500);
        QVERIFY(r.timedOut);
        QVERIFY(r.transportFailed());
        QCOMPARE(r.errorText, QStringLiteral("请求超时"));
    }

    void statusAndBodyOfErrorReplies()
    {
        FakeHttpServer server;
        server.script("POST", "/x", Reply::json({{"detail", "bad"}}, 422));
        const HttpResult r = QCoro::waitFor(httpSend(QNetworkRequest(QUrl(server.origin() + "/x")), "POST", "{}", 5s));
        QCOMPARE(r.status, 422);
        QVERIFY(!r.transportFailed());
        QCOMPARE(r.body, QByteArray(R"({"detail":"bad"})"));
        QCOMPARE(server.last("/x")->body, QByteArray("{}"));
    }

    void failureTextNeverCarriesTheAddress()
    {
        FakeHttpServer server;
        server.script("GET", "/t", Reply::hangup());
        const QString secret = QStringLiteral("0123456789abcdef0123456789abcdef");
        const QUrl url(server.origin() + "/t?ticket=" + secret);
        const auto out = outcome(httpSendOrThrow(QNetworkRequest(url), "GET", {}, 5s));
        QVERIFY(out.failedWith<HttpFailure>());
        QVERIFY(!out.error.isEmpty());
        QVERIFY2(!out.error.contains(secret), qPrintable(out.error));
        QVERIFY2(!out.error.contains("/t?"), qPrintable(out.error));
    }
};

QTEST_GUILESS_MAIN(TestHttpCall)
#include "tst_http_call.moc"
