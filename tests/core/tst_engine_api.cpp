/*
 * Exercises Api, the HTTP client used to reach the engine, and EngineApi's reading of a task,
 * against servers on loopback. FakeEngine records each request and replays scripted replies.
 * TrickleServer, EndlessServer, StrangerListener and hand-built QTcpServer or raw-socket peers
 * supply slow, endless, foreign-owned, late-accepting or connection-closing counterparts. Each
 * case issues a call and turns its awaitable into an Outcome with outcome(). It then checks the
 * failed, timedOut, transport, status and error fields next to what the server recorded. Cases
 * shorten time limits through Api::setLimitsForTest, and cleanup restores the defaults after every
 * case, so limits never carry over into the next one.
 */
#include "core/api.h"
#include "core/engine_api.h"

#include "core/loopback_http.h"

#include "fakes/await.h"
#include "fakes/ci_skip.h"
#include "fakes/endless_server.h"
#include "fakes/fake_engine.h"
#include "fakes/stranger_listener.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"

#include <QFile>
#include <QJsonArray>
#include <QSocketNotifier>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tst_engine_api {

using namespace std::chrono_literals;

namespace {

// Answers every request with headers at once and then one body byte every 50 ms, so that the
// connection is never idle for long.
class TrickleServer : public QTcpServer
{
public:
    // Listens on a free loopback port. The first request on each connection gets a 200 at once
    // that claims 100 body bytes, followed by one space every 50 ms, so the body would need about
    // 5 s to complete while never going quiet for longer than 50 ms.
    TrickleServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *s = nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [s] {
                // Input is drained on every readyRead; the answered property keeps later reads
                // from starting a second reply or a second timer.
                s->readAll();
                if (s->property("answered").toBool())
                    return;
                s->setProperty("answered", true);
                s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n");
                // The timer is a child of the socket, so it stops and is deleted along with the
                // connection.
                auto *t = new QTimer(s);
                connect(t, &QTimer::timeout, s, [s] { s->write(" "); });
                t->start(50);
            });
        });
    }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
};

// Returns the path when the file could be opened for writing, else an empty string, which callers
// test with isEmpty.
QString writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(content);
    return path;
}

} // namespace

class TestEngineApi : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function, so a case that shortened a limit cannot slow down or break
    // the next.
    void cleanup() { Api::setLimitsForTest(ApiLimits()); }

    void tokenHeaders_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("none") << QString();
        QTest::newRow("set") << QStringLiteral("s3cret-Tok");
    }
    void tokenHeaders()
    {
        QFETCH(QString, token);
        FakeEngine fake;
        const Api api(fake.origin(), token);
        QVERIFY(!outcome(api.get(QStringLiteral("/api/health"))).failed);
        QVERIFY(!outcome(api.post(QStringLiteral("/api/accounts/check-all"), {})).failed);
        // On every recorded request, both token headers must be present together with the same
        // UTF-8 token, or both absent when the token is empty.
        for (const RecordedRequest &r : fake.requests()) {
            QCOMPARE(r.hasHeader("X-Lanzo-Token"), !token.isEmpty());
            QCOMPARE(r.hasHeader("X-QOR-Token"), !token.isEmpty());
            if (!token.isEmpty()) {
                QCOMPARE(r.header("X-Lanzo-Token"), token.toUtf8());
                QCOMPARE(r.header("X-QOR-Token"), token.toUtf8());
            }
        }
        // A POST with an empty body still declares a JSON content type.
        QCOMPARE(fake.last(QStringLiteral("/api/accounts/check-all"))->header("Content-Type"),
                 QByteArray("application/json"));
    }

    void urls_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<ApiQuery>("query");
        QTest::addColumn<bool>("withQuery");
        QTest::addColumn<QString>("expected");
        using Q = QList<QPair<QString, QString>>;
        QTest::newRow("query map") << "/api/stats" << Q{{"days", "7"}} << true << "/api/stats?days=7";
        QTest::newRow("query in the path kept") << "/api/uploads?path=%2Fa%2Bb" << Q{} << false
                                                << "/api/uploads?path=%2Fa%2Bb";
        QTest::newRow("map replaces the path's query") << "/x?a=1" << Q{{"b", "2"}} << true << "/x?b=2";
        // + must become %2B, because a form-style decoder reads a bare + as a space; the blank
        // becomes %20, and & and = are encoded so they cannot split the value into another pair.
        QTest::newRow("plus and blanks encoded") << "/api/qr" << Q{{"account", "a+b c&d=e"}} << true
                                                 << "/api/qr?account=a%2Bb%20c%26d%3De";
        // Non-ASCII text is sent as its UTF-8 bytes, percent-encoded: two characters become six
        // escapes.
        QTest::newRow("non-ASCII encoded") << "/api/qr" << Q{{"account", "张三"}} << true
                                           << "/api/qr?account=%E5%BC%A0%E4%B8%89";
    }
    void urls()
    {
        QFETCH(QString, path);
        QFETCH(ApiQuery, query);
        QFETCH(bool, withQuery);
        QFETCH(QString, expected);
        // The origin ends in a slash, yet the expected URLs show a single slash before the path,
        // so url() must join the two without doubling it.
        const Api api(QStringLiteral("http://127.0.0.1:8765/"), {});
        // withQuery false passes nullopt, so the path's own query is used as written.
        const QUrl u = api.url(path, withQuery ? std::optional<ApiQuery>(query) : std::nullopt);
        QCOMPARE(QString::fromLatin1(u.toEncoded()), QStringLiteral("http://127.0.0.1:8765") + expected);
    }

    void plusReachesTheEngineEncoded()
    {
        FakeEngine fake;
        const Api api(fake.origin(), {});
        // bytes() is expected to go to /api/qr with its pairs as the query, as the recorded
        // request shows.
        QVERIFY(!outcome(api.bytes({{QStringLiteral("platform"), QStringLiteral("douyin")},
                                    {QStringLiteral("account"), QStringLiteral("a+b")}}))
                     .failed);
        const RecordedRequest r = *fake.last(QStringLiteral("/api/qr"));
        // The raw query keeps %2B on the wire, while the decoded value is a+b again, so the plus
        // survived as a plus.
        QCOMPARE(r.rawQuery, QStringLiteral("platform=douyin&account=a%2Bb"));
        QCOMPARE(r.queryValue(QStringLiteral("account")), QStringLiteral("a+b"));
    }

    void errorTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // A string detail is shown as it is; a detail of another JSON type is shown as its compact
        // JSON text; a body with no usable detail gives a fixed text carrying the status number.
        QTest::newRow("detail text") << 404 << QByteArray(R"({"detail":"任务不存在"})") << "任务不存在";
        QTest::newRow("null detail") << 400 << QByteArray(R"({"detail":null})") << "请求失败（HTTP 400）";
        QTest::newRow("no detail") << 503 << QByteArray(R"({"error":"x"})") << "请求失败（HTTP 503）";
        QTest::newRow("HTML body") << 500 << QByteArray("<html><body>Internal Server Error</body></html>")
                                   << "请求失败（HTTP 500）";
        QTest::newRow("empty body") << 502 << QByteArray() << "请求失败（HTTP 502）";
        QTest::newRow("list body") << 400 << QByteArray(R"(["detail"])") << "请求失败（HTTP 400）";
        QTest::newRow("detail list") << 422 << QByteArray(R"({"detail":[{"msg":"field required"}]})")
                                     << R"([{"msg":"field required"}])";
        QTest::newRow("detail number") << 409 << QByteArray(R"({"detail":12})") << "12";
    }
    void errorTexts()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        FakeEngine fake;
        // Every row is served as text/html, so the detail is expected to be read from the body
        // whatever type the reply declares.
        fake.script("*", QStringLiteral("/api/x"), Reply::text(body, status, "text/html"));
        const Api api(fake.origin(), QStringLiteral("tok"));
        // All four JSON verbs must fail the same way, with the same text and status.
        for (const auto &result : {outcome(api.get(QStringLiteral("/api/x"))),
                                   outcome(api.post(QStringLiteral("/api/x"), {})),
                                   outcome(api.patch(QStringLiteral("/api/x"), {})),
                                   outcome(api.del(QStringLiteral("/api/x")))}) {
            QVERIFY(result.failed);
            QCOMPARE(result.error, expected);
            QCOMPARE(result.status, status);
        }
        // bytes() is checked separately because its result is raw bytes rather than JSON, yet its
        // error text must match the others.
        fake.script("GET", QStringLiteral("/api/qr"), Reply::text(body, status, "text/html"));
        const auto raw = outcome(api.bytes({}));
        QVERIFY(raw.failed);
        QCOMPARE(raw.error, expected);
    }

    void transportFailuresCarryNoAddress()
    {
        TestHome home;
        // A connection to deadPort() is expected to be refused: a transport failure, not a
        // timeout.
        const quint16 port = deadPort();
        const Api refused(QStringLiteral("http://127.0.0.1:%1").arg(port), QStringLiteral("tok"));
        const auto r = outcome(refused.get(QStringLiteral("/api/tasks?secret=abc")));
        QVERIFY(r.transport);
        QVERIFY(!r.timedOut);
        QVERIFY(!r.error.isEmpty());
        // The error text must not carry the path or its query, where a value such as a secret
        // could sit.
        QVERIFY2(!r.error.contains(QStringLiteral("/api/tasks")) && !r.error.contains(QStringLiteral("secret")),
                 qPrintable(r.error));

        FakeEngine fake;
        // The fake closes the connection without replying; this too must fail as a transport error
        // free of the path.
        fake.script("GET", QStringLiteral("/api/health"), Reply::hangup());
        const auto hung = outcome(Api(fake.origin(), {}).get(QStringLiteral("/api/health")));
        QVERIFY(hung.transport);
        QVERIFY(!hung.error.contains(QStringLiteral("/api/health")));
    }

    void timeLimits_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::newRow("GET") << QByteArray("GET");
        QTest::newRow("POST") << QByteArray("POST");
        QTest::newRow("PATCH") << QByteArray("PATCH");
        QTest::newRow("DELETE") << QByteArray("DELETE");
        QTest::newRow("bytes") << QByteArray("BYTES");
    }
    void timeLimits()
    {
        QFETCH(QByteArray, verb);
        ApiLimits limits;
        // Every limit is 300 ms against a 2000 ms delay on the server; finishing under 1500 ms
        // shows the limit ended the call, not the reply.
        limits.get = limits.post = limits.patch = limits.del = limits.bytes = 300ms;
        Api::setLimitsForTest(limits);
        FakeEngine fake;
        fake.script("*", QStringLiteral("/api/slow"), Reply::json(QJsonObject{{"ok", true}}).after(2000));
        fake.script("*", QStringLiteral("/api/qr"), Reply::text("png").after(2000));
        const Api api(fake.origin(), {});
        const QString path = QStringLiteral("/api/slow");
        QElapsedTimer clock;
        clock.start();
        Outcome<QJsonValue> r;
        if (verb == "GET")
            r = outcome(api.get(path));
        else if (verb == "POST")
            r = outcome(api.post(path, {}));
        else if (verb == "PATCH")
            r = outcome(api.patch(path, {}));
        else if (verb == "DELETE")
            r = outcome(api.del(path));
        else {
            // bytes() yields a different Outcome type, so only the fields under test are copied
            // across.
            const auto b = outcome(api.bytes({}));
            r.failed = b.failed;
            r.timedOut = b.timedOut;
            r.error = b.error;
        }
        QVERIFY(r.failed);
        QVERIFY(r.timedOut);
        QCOMPARE(r.error, QStringLiteral("请求超时"));
        QVERIFY(clock.elapsed() < 1500);
    }

    void limitCoversTheWholeExchange()
    {
        // The server is never idle for more than 50 ms; only a limit on the whole exchange ends it.
        ApiLimits limits;
        // With 400 ms against a trickle that would last about 5 s, a limit that only watched for
        // idle gaps would never fire; finishing under 3000 ms shows the limit covers the whole
        // exchange.
        limits.get = 400ms;
        Api::setLimitsForTest(limits);
        TrickleServer server;
        QElapsedTimer clock;
        clock.start();
        const auto r = outcome(Api(server.origin(), {}).get(QStringLiteral("/api/tasks")));
        QVERIFY(r.timedOut);
        QVERIFY(clock.elapsed() < 3000);
    }

    void bodies_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        // DELETE and PATCH accept an empty body with 200 or 204. GET and POST need one JSON value,
        // so an empty body fails even with 204. Any non-empty body must be exactly one JSON value.
        QTest::newRow("DELETE 204 empty") << QByteArray("DELETE") << 204 << QByteArray() << true;
        QTest::newRow("DELETE 200 empty") << QByteArray("DELETE") << 200 << QByteArray() << true;
        QTest::newRow("PATCH 200 empty") << QByteArray("PATCH") << 200 << QByteArray() << true;
        QTest::newRow("PATCH 204 empty") << QByteArray("PATCH") << 204 << QByteArray() << true;
        QTest::newRow("GET 200 empty") << QByteArray("GET") << 200 << QByteArray() << false;
        QTest::newRow("POST 204 empty") << QByteArray("POST") << 204 << QByteArray() << false;
        QTest::newRow("GET not JSON") << QByteArray("GET") << 200 << QByteArray("hello") << false;
        // Invalid UTF-8 inside a JSON string must fail rather than be silently replaced.
        QTest::newRow("GET bad UTF-8") << QByteArray("GET") << 200 << QByteArray("{\"a\":\"\xff\xfe\"}") << false;
        QTest::newRow("DELETE 200 not JSON") << QByteArray("DELETE") << 200 << QByteArray("done") << false;
        QTest::newRow("POST 200 null") << QByteArray("POST") << 200 << QByteArray("null") << true;
        QTest::newRow("DELETE 200 null") << QByteArray("DELETE") << 200 << QByteArray("null") << true;
        QTest::newRow("PATCH 200 true") << QByteArray("PATCH") << 200 << QByteArray("true") << true;
        QTest::newRow("GET 200 text") << QByteArray("GET") << 200 << QByteArray("\"ok\"") << true;
    }
    void bodies()
    {
        QFETCH(QByteArray, verb);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        FakeEngine fake;
        fake.script("*", QStringLiteral("/api/x"), Reply::text(body, status, "application/json"));
        const Api api(fake.origin(), {});
        const QString path = QStringLiteral("/api/x");
        // Every verb other than GET, POST and PATCH falls through to del().
        Outcome<QJsonValue> r = verb == "GET"     ? outcome(api.get(path))
                                : verb == "POST"  ? outcome(api.post(path, {}))
                                : verb == "PATCH" ? outcome(api.patch(path, {}))
                                                  : outcome(api.del(path));
        QCOMPARE(r.failed, !ok);
        if (!ok)
            QVERIFY2(r.error.startsWith(QStringLiteral("引擎返回的内容无法解析：")), qPrintable(r.error));
    }

    // A bare value at the top is that value; what is not one JSON value fails with the reader's text.
    void decode_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QJsonValue>("value");
        // good rows must decode to exactly the given value; bad rows must throw EngineError, so
        // their value column stays empty.
        auto good = [](const char *name, const QByteArray &body, const QJsonValue &v) {
            QTest::newRow(name) << body << true << v;
        };
        auto bad = [](const char *name, const QByteArray &body) { QTest::newRow(name) << body << false << QJsonValue(); };
        good("null", "null", QJsonValue(QJsonValue::Null));
        good("true", "true", QJsonValue(true));
        good("false", "false", QJsonValue(false));
        good("text", "\"ok\"", QJsonValue(QStringLiteral("ok")));
        good("number", "5", QJsonValue(5));
        good("negative real", "-2.5", QJsonValue(-2.5));
        good("blanks around", " \r\n null \n", QJsonValue(QJsonValue::Null));
        good("object", R"({"a":1})", QJsonValue(QJsonObject{{"a", 1}}));
        good("list", "[1,\"x\"]", QJsonValue(QJsonArray{1, "x"}));
        good("empty list", "[]", QJsonValue(QJsonArray{}));
        bad("empty", "");
        bad("blank", "  ");
        bad("two values", "1,2");
        bad("two values apart", "1 2");
        bad("bare word", "ok");
        bad("closing bracket", "]");
        // Spliced into list brackets, this text would read as two items; it must still fail as a
        // single body.
        bad("breaking out of the wrapper", "1],[2");
        bad("unterminated text", "\"ok");
        bad("unterminated object", R"({"a":1)");
        // Text left over after a complete object fails just like two bare values.
        bad("value after an object", R"({"a":1} 2)");
    }
    void decode()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QJsonValue, value);
        try {
            const QJsonValue got = Api::decode(body);
            QVERIFY2(ok, qPrintable(QStringLiteral("decoded as ") + jsonTextForm(got)));
            QCOMPARE(got, value);
        } catch (const EngineError &e) {
            QVERIFY2(!ok, qPrintable(e.message()));
            QVERIFY2(e.message().startsWith(QStringLiteral("引擎返回的内容无法解析：")), qPrintable(e.message()));
            // The failure lies in the body, not in an HTTP status, so the status is 0.
            QCOMPARE(e.status(), 0);
        }
    }

    // One task: a status that is not there leaves the task under way as far as anyone can tell
    // (not ended); a status of another type is an unreadable reply.
    void taskReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<QString>("message");
        // running leaves the task not ended, failed ends it, and a missing message gives an empty
        // string.
        QTest::newRow("running") << QByteArray(R"({"status":"running","message":"扫码中"})") << false << false << "扫码中";
        QTest::newRow("failed") << QByteArray(R"({"status":"failed"})") << false << true << "";
        QTest::newRow("no status") << QByteArray(R"({"message":"稍等"})") << false << false << "稍等";
        // A null status is treated like a missing one: still under way.
        QTest::newRow("null status") << QByteArray(R"({"status":null})") << false << false << "";
        // A status of the wrong JSON type, or a top level that is not an object, makes the whole
        // reply fail.
        QTest::newRow("number status") << QByteArray(R"({"status":1})") << true << false << "";
        QTest::newRow("list") << QByteArray(R"([])") << true << false << "";
    }
    void taskReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, fails);
        QFETCH(bool, ended);
        QFETCH(QString, message);
        FakeEngine fake;
        fake.script("GET", QStringLiteral("/api/tasks/t1"), Reply::text(body, 200, "application/json"));
        const auto r = outcome(EngineApi(Api(fake.origin(), {})).task(QStringLiteral("t1")));
        QCOMPARE(r.failed, fails);
        if (fails)
            return;
        // Reached only for rows that succeed, where r.value holds the parsed task.
        QCOMPARE(r.value->status.ended(), ended);
        QCOMPARE(r.value->message, message);
    }

    void bytesAreRaw()
    {
        FakeEngine fake;
        const QByteArray png = fake.qrImage;
        const auto r = outcome(Api(fake.origin(), {}).bytes({{QStringLiteral("platform"), QStringLiteral("douyin")}}));
        QVERIFY(!r.failed);
        // The body must arrive byte for byte, with no JSON decoding; the PNG signature at its
        // start shows it is the fake's image.
        QCOMPARE(*r.value, png);
        QVERIFY(png.startsWith("\x89PNG"));
    }

    void pooledPerHost()
    {
        const Api a(QStringLiteral("http://127.0.0.1:8765"), {});
        const Api b(QStringLiteral("http://127.0.0.1:9000"), QStringLiteral("t"));
        const Api c(QStringLiteral("http://localhost:8765"), {});
        QCOMPARE(&a.client(), &b.client());
        QVERIFY(&a.client() != &c.client());
        const int count = Api::pooledClientCount();
        // A host already in the pool adds no client, whatever its port or path.
        Api(QStringLiteral("http://127.0.0.1:1/x"), {}).client();
        QCOMPARE(Api::pooledClientCount(), count);
        // A pooled client goes with the application, so its network thread is stopped before the application
        // is; one that went is made again.
        QCOMPARE(a.client().parent(), QCoreApplication::instance());
        // Deleting the pooled client leads the next client() call to build one again under the
        // application, and the count stays the same, so the new client takes the old one's place.
        delete &a.client();
        QCOMPARE(a.client().parent(), QCoreApplication::instance());
        QCOMPARE(Api::pooledClientCount(), count);
    }

    void localHosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("local");
        // Loopback names and the 10, 192.168 and 172.16 to 172.31 ranges count as local.
        for (const char *h : {"localhost", "127.0.0.1", "::1", "10.0.0.2", "192.168.1.20", "172.16.0.1", "172.25.3.4",
                              "172.31.255.254"})
            QTest::newRow(h) << QString::fromLatin1(h) << true;
        for (const char *h : {"172.15.0.1", "172.32.0.1", "198.51.100.7", "engine.example.com", "172.1.0.1",
                              "172.160.0.1", "127.0.0.2", "10x.example.com"})
            QTest::newRow(h) << QString::fromLatin1(h) << false;
    }
    void localHosts()
    {
        QFETCH(QString, host);
        QFETCH(bool, local);
        QCOMPARE(Api::isLocalHost(host), local);
    }

    void proxyRule()
    {
        const QByteArray old = qgetenv("http_proxy");
        // A proxy set in http_proxy must be skipped for a local host and used, with its port, for
        // any other.
        qputenv("http_proxy", "http://127.0.0.1:3128");
        const auto direct = Api::proxyFor(QUrl(QStringLiteral("http://192.168.1.20:8765/api/health")));
        QCOMPARE(direct.size(), 1);
        QCOMPARE(direct.first().type(), QNetworkProxy::NoProxy);
        const auto viaProxy = Api::proxyFor(QUrl(QStringLiteral("http://198.51.100.7:8765/api/health")));
        QVERIFY(!viaProxy.isEmpty());
        QCOMPARE(viaProxy.first().type(), QNetworkProxy::HttpProxy);
        QCOMPARE(viaProxy.first().port(), quint16(3128));
        // The earlier http_proxy value is put back so later cases see the environment they started
        // with.
        if (old.isEmpty())
            qunsetenv("http_proxy");
        else
            qputenv("http_proxy", old);
    }

    void upload_data()
    {
        QTest::addColumn<QString>("localName");
        QTest::addColumn<QString>("sentName");
        QTest::newRow("blank") << "a b.mp4"
                               << "a b.mp4";
        QTest::newRow("Windows separators") << "D:\\视频\\a b.mp4"
                                            << "a b.mp4";
        QTest::newRow("UTF-8") << "视频 2026.mp4"
                               << "视频 2026.mp4";
        // A quote, CR or LF in the name is percent-encoded so it cannot close the filename
        // parameter or add a header line; a path with backslashes keeps only its last part.
        QTest::newRow("quote and line breaks") << "x\"y\r\nContent-Type: text-html\r\n.mp4"
                                               << "x%22y%0D%0AContent-Type: text-html%0D%0A.mp4";
    }
    void upload()
    {
        QFETCH(QString, localName);
        QFETCH(QString, sentName);
        QTemporaryDir dir;
        // NUL bytes, CRLF and a boundary-like line check that the content is sent byte for byte.
        // sizeof - 1 drops only the trailing terminator: 27 bytes per chunk, 27,000 in all.
        static const char chunk[] = "\x00\x01video\r\n--not-a-boundary\r\n";
        const QByteArray content = QByteArray(chunk, sizeof chunk - 1).repeated(1000);
        const QString path = writeFile(dir.filePath(localName), content);
        QVERIFY(!path.isEmpty());
        FakeEngine fake;
        const auto r = outcome(Api(fake.origin(), QStringLiteral("tok")).uploadFile(path));
        QVERIFY2(!r.failed, qPrintable(r.error));
        // The fake's reply names the stored file by the name that was sent.
        QCOMPARE(r.value->value("path").toString(), QStringLiteral("/engine/uploads/") + sentName);
        QCOMPARE(fake.received.size(), 1);
        const FakeEngine::Upload &u = fake.received.first();
        QCOMPARE(u.fileName, sentName);
        QCOMPARE(u.disposition, "form-data; name=\"file\"; filename=\"" + sentName.toUtf8() + '"');
        QCOMPARE(u.contentType, QByteArray("application/octet-stream"));
        QCOMPARE(u.content, content);
        const RecordedRequest req = *fake.last(QStringLiteral("/api/upload"));
        QCOMPARE(req.method, QByteArray("POST"));
        QCOMPARE(req.header("X-Lanzo-Token"), QByteArray("tok"));
        QCOMPARE(req.header("X-QOR-Token"), QByteArray("tok"));
        QVERIFY(req.header("Content-Type").startsWith("multipart/form-data; boundary="));
        // Exactly two header lines in the part, whatever the name held.
        const qsizetype partStart = req.body.indexOf("\r\n") + 2;
        const QByteArray partHeaders = req.body.mid(partStart, req.body.indexOf("\r\n\r\n") - partStart);
        QCOMPARE(partHeaders.count("\r\n"), 1);
    }

    void uploadFailures()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir.filePath(QStringLiteral("a.mp4")), "abc");
        FakeEngine fake;
        const Api api(fake.origin(), {});

        // A missing file and a folder both fail before anything is sent, so the fake sees no
        // upload.
        const auto missing = outcome(api.uploadFile(dir.filePath(QStringLiteral("gone.mp4"))));
        QVERIFY(missing.failed);
        QVERIFY2(missing.error.startsWith(QStringLiteral("无法读取文件：")), qPrintable(missing.error));
        const auto folder = outcome(api.uploadFile(dir.path()));
        QVERIFY(folder.failed);
        QCOMPARE(fake.count(QStringLiteral("/api/upload")), 0);

        // failNext scripts only the next matching request; a string detail in the reply becomes
        // the error text.
        fake.failNext("POST", QStringLiteral("/api/upload"), 413, QStringLiteral("文件太大"));
        QCOMPARE(outcome(api.uploadFile(path)).error, QStringLiteral("文件太大"));

        // A JSON list where an object is expected is reported as a type failure rather than a
        // parse failure.
        fake.failNext("POST", QStringLiteral("/api/upload"), Reply::json(QJsonDocument(QJsonArray{1, 2})));
        const auto array = outcome(api.uploadFile(path));
        QVERIFY(array.typeFailure);

        ApiLimits limits;
        limits.upload = 300ms;
        Api::setLimitsForTest(limits);
        // 300 ms against a reply delayed by 2000 ms must time out with the same timeout text as
        // the other verbs.
        fake.failNext("POST", QStringLiteral("/api/upload"), Reply::json(QJsonObject{{"path", "/p"}}).after(2000));
        const auto slow = outcome(api.uploadFile(path));
        QVERIFY(slow.timedOut);
        QCOMPARE(slow.error, QStringLiteral("请求超时"));
    }

    // The upload's limit holds until the reply has ended: a body that trickles past it fails, one
    // that ends within it does not.
    void uploadLimitCoversTheReply_data()
    {
        QTest::addColumn<int>("restAfterMs");
        QTest::addColumn<bool>("timedOut");
        // The limit is 400 ms: the rest of the body at 50 ms lands inside it, while at 900 ms it
        // lands after.
        QTest::newRow("rest within the limit") << 50 << false;
        QTest::newRow("rest after the limit") << 900 << true;
    }
    void uploadLimitCoversTheReply()
    {
        QFETCH(int, restAfterMs);
        QFETCH(bool, timedOut);
        ApiLimits limits;
        limits.upload = 400ms;
        Api::setLimitsForTest(limits);
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [&server, restAfterMs] {
            QTcpSocket *s = server.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [s, restAfterMs] {
                s->readAll();
                if (s->property("answered").toBool())
                    return;
                s->setProperty("answered", true);
                // Content-Length 13 covers the first 7 body bytes sent now, {"path", and the 6
                // sent later, :"/p"}; the reply stays incomplete until the timer fires.
                s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 13\r\n\r\n{\"path\"");
                QTimer::singleShot(restAfterMs, s, [s] { s->write(":\"/p\"}"); });
            });
        });
        QTemporaryDir dir;
        const QString path = writeFile(dir.filePath(QStringLiteral("a.mp4")), "abc");
        const auto r = outcome(Api(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()), {}).uploadFile(path));
        if (timedOut) {
            QVERIFY(r.timedOut);
            QCOMPARE(r.error, QStringLiteral("请求超时"));
        } else {
            QVERIFY2(!r.failed, qPrintable(r.error));
            QCOMPARE(r.value->value("path").toString(), QStringLiteral("/p"));
        }
    }

    // A program of another user on the engine's loopback port gets nothing: no token, no request, no file.
    void otherUsersProgramGetsNothing_data()
    {
        QTest::addColumn<QByteArray>("call");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("token");
        QTest::newRow("GET") << QByteArray("GET") << "127.0.0.1" << "tok";
        QTest::newRow("GET by the name localhost") << QByteArray("GET") << "localhost" << "tok";
        QTest::newRow("GET without a token") << QByteArray("GET") << "127.0.0.1" << "";
        QTest::newRow("POST") << QByteArray("POST") << "127.0.0.1" << "tok";
        QTest::newRow("DELETE") << QByteArray("DELETE") << "127.0.0.1" << "tok";
        QTest::newRow("QR image") << QByteArray("BYTES") << "127.0.0.1" << "tok";
        QTest::newRow("upload") << QByteArray("UPLOAD") << "127.0.0.1" << "tok";
    }
    void otherUsersProgramGetsNothing()
    {
        QFETCH(QByteArray, call);
        QFETCH(QString, host);
        QFETCH(QString, token);
        if (!OtherUser::possible())
            LZ_SKIP_UNLESS_CI("only root can run a program as another user");
        StrangerListener stranger;
        // acceptAndHold accepts connections and keeps them open; the Api must still refuse to send
        // anything once it sees the peer belongs to another user.
        QVERIFY(stranger.listen("127.0.0.1", 0, StrangerListener::Mode::acceptAndHold));
        const Api api(stranger.origin(host), token);
        QTemporaryDir dir;
        const QString file = writeFile(dir.filePath(QStringLiteral("a.mp4")), "video");
        TaskFailure r;
        if (call == "GET")
            r = outcome(api.get(QStringLiteral("/api/health")));
        else if (call == "POST")
            r = outcome(api.post(QStringLiteral("/api/publish"), {{"title", "x"}}));
        else if (call == "DELETE")
            r = outcome(api.del(QStringLiteral("/api/accounts/douyin/a")));
        else if (call == "BYTES")
            r = outcome(api.bytes({}));
        else
            r = outcome(api.uploadFile(file));
        // stop() reports whether any bytes arrived; none may, not even the request line or token.
        QVERIFY2(!stranger.stop(), "another user's program heard bytes");
        QVERIFY(r.failed);
        // The failure must be of type OtherUserPeer, and its text must match otherUserPeerText for
        // the port.
        QVERIFY2(r.failedWith<OtherUserPeer>(), qPrintable(r.error));
        QCOMPARE(r.error, otherUserPeerText(stranger.port()));
    }

    // A redirect to another origin (another loopback port) is not followed: the token stays with the engine.
    // One within the engine's origin is.
    void redirects_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("elsewhere");
        QTest::newRow("GET, 302 elsewhere") << QByteArray("GET") << 302 << true;
        QTest::newRow("GET, 307 elsewhere") << QByteArray("GET") << 307 << true;
        QTest::newRow("POST, 307 elsewhere") << QByteArray("POST") << 307 << true;
        QTest::newRow("PATCH, 308 elsewhere") << QByteArray("PATCH") << 308 << true;
        QTest::newRow("GET, 302 within") << QByteArray("GET") << 302 << false;
        QTest::newRow("POST, 307 within") << QByteArray("POST") << 307 << false;
    }
    void redirects()
    {
        QFETCH(QByteArray, verb);
        QFETCH(int, status);
        QFETCH(bool, elsewhere);
        FakeEngine engine;
        FakeEngine other;
        // Elsewhere means a second fake on another port, which is another origin even though the
        // host is the same.
        const QString target = (elsewhere ? other.origin() : engine.origin()) + QStringLiteral("/api/moved");
        Reply moved = Reply::text({}, status);
        moved.headers = {{"Location", target.toUtf8()}};
        engine.script("*", QStringLiteral("/api/x"), moved);
        engine.script("*", QStringLiteral("/api/moved"), Reply::json({{"ok", true}}));
        other.script("*", QStringLiteral("/api/moved"), Reply::json({{"ok", true}}));
        const Api api(engine.origin(), QStringLiteral("tok"));
        const auto r = verb == "GET"    ? outcome(api.get(QStringLiteral("/api/x")))
                       : verb == "POST" ? outcome(api.post(QStringLiteral("/api/x"), {{"a", 1}}))
                                        : outcome(api.patch(QStringLiteral("/api/x"), {{"a", 1}}));
        // The engine sees the first request only once, and the other origin sees nothing, so the
        // token never leaves the engine's origin.
        QCOMPARE(engine.count(QStringLiteral("/api/x")), 1);
        QCOMPARE(other.requests().size(), 0);
        if (elsewhere) {
            QVERIFY(r.failed);
            QVERIFY(r.transport);
            // A refused redirect is a transport failure with its own text for each status code.
            QCOMPARE(r.error, redirectRefusedText(status));
            return;
        }
        QVERIFY2(!r.failed, qPrintable(r.error));
        const RecordedRequest followed = *engine.last(QStringLiteral("/api/moved"));
        // 307 and 308 keep the method and body; a 302 after POST would be expected to follow as
        // GET.
        QCOMPARE(followed.method, verb == "POST" && status == 302 ? QByteArray("GET") : verb);
        QCOMPARE(followed.header("X-Lanzo-Token"), QByteArray("tok"));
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
        constexpr qint64 kLimit = 1024 * 1024;
        // The reply limit is 1 MiB; the scope guard resets it to 0 on leaving, even when a check
        // fails partway.
        setReplyLimitForTest(kLimit);
        const auto restore = qScopeGuard([] { setReplyLimitForTest(0); });
        EndlessServer server(framing);
        const auto r = outcome(Api(server.origin(), {}).get(QStringLiteral("/api/tasks")));
        QVERIFY(r.failed);
        QVERIFY(!r.timedOut);
        // The failure must come from the size limit, not from a timeout, for each of the three
        // framings.
        QCOMPARE(r.error, replyTooLargeText(kLimit));
        // QTRY_VERIFY waits for the event loop to deliver the close from the client side.
        QTRY_VERIFY(server.closed);
        // What was sent before the close: the limit and what the system's buffers held.
        QVERIFY2(server.written < 64 * kLimit, qPrintable(QString::number(server.written)));
    }

    // An engine of this user that takes the connection from its queue late is still this user's: the request
    // waits for it instead of failing as another user's.
    void lateAcceptIsWaitedFor()
    {
        // A raw listening socket lets the test choose when accept happens, whereas QTcpServer
        // takes the connection as soon as it arrives.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        // Binding to port 0 gets a free port, which getsockname then reads back into a.
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&a), size) == 0 && ::listen(fd, 4) == 0
                && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size) == 0);
        const auto closeListener = qScopeGuard([fd] { ::close(fd); });
        QTcpSocket served;
        QTimer later;
        later.setSingleShot(true);
        connect(&later, &QTimer::timeout, this, [&] {
            // The connection is accepted only now, 300 ms after it was queued, and answered once
            // the request headers are complete.
            served.setSocketDescriptor(::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC));
            connect(&served, &QTcpSocket::readyRead, &served, [&] {
                if (served.readAll().contains("\r\n\r\n"))
                    served.write("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n{\"ok\":true}");
            });
        });
        QSocketNotifier queued(fd, QSocketNotifier::Read);
        connect(&queued, &QSocketNotifier::activated, this, [&] {
            // Disabled after the first signal so the queued connection does not keep firing it;
            // the timer then sets the delay.
            queued.setEnabled(false);
            later.start(300); // the connection waits in the queue meanwhile
        });
        const auto r = outcome(Api(QStringLiteral("http://127.0.0.1:%1").arg(ntohs(a.sin_port)), QStringLiteral("tok"))
                                   .get(QStringLiteral("/api/health")));
        // The request must wait for the late accept and succeed instead of being judged another
        // user's.
        QVERIFY2(!r.failed, qPrintable(r.error));
        QCOMPARE(r.value->toObject().value("ok"), QJsonValue(true));
    }

    // Requests one after another share one kept connection (judged once); one the engine closed is made again.
    void connectionsAreKept()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        int connections = 0;
        QPointer<QTcpSocket> last;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            // Every pending connection is counted and its socket kept in last, so the test can
            // later close the one in use.
            while (QTcpSocket *s = server.nextPendingConnection()) {
                ++connections;
                last = s;
                connect(s, &QTcpSocket::readyRead, s, [s] {
                    if (!s->readAll().contains("\r\n\r\n"))
                        return;
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 11\r\n\r\n"
                             "{\"ok\":true}");
                });
            }
        });
        const Api api(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()), QStringLiteral("tok"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(!outcome(api.get(QStringLiteral("/api/health"))).failed);
        // Three requests in a row reuse one connection.
        QCOMPARE(connections, 1);
        // The server closes the kept connection; the idle count must fall to 0 before the next
        // request, which then needs a second connection.
        last->disconnectFromHost();
        QTRY_COMPARE(loopbackIdleConnections(), 0);
        QVERIFY(!outcome(api.get(QStringLiteral("/api/health"))).failed);
        QCOMPARE(connections, 2);
    }
};

LZ_TEST_MAIN(TestEngineApi)
} // namespace tst_engine_api
#include "tst_engine_api.moc"
