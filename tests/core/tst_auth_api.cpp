/*
 * Tests AuthApi against a fake service: the request each login, ticket and session action sends to
 * client_auth.php, how replies are decoded into results or failures, the typed login, ticket and
 * poll results, and the separate send_code.php request. Calls run to completion through run() or
 * runVoid(), which catch the thrown failure and turn it into a kind string (auth, http, timeout,
 * record or other) plus a message, so tests compare kinds instead of catching exceptions
 * themselves. The request tests keep each call as a Call in a data table; each row scripts one
 * reply for its action and checks the one request the service records.
 */
#include "core/auth_api.h"
#include "core/http_call.h"
#include "start/core/json_read.h"

#include "fakes/fake_service.h"
#include "fakes/suite.h"

#include <QtTest>
#include <qcoro/qcorotask.h>

#include <functional>

using Call = std::function<QCoro::Task<>(const AuthApi &)>;
// Registers Call with the meta-type system so a QTest data column can hold it.
Q_DECLARE_METATYPE(Call)

namespace tst_auth_api {

namespace {

// A 32-character ticket used in both requests and replies; the transport tests check that it never
// shows up in a failure message.
const QString kTicket = QStringLiteral("0123456789abcdef0123456789abcdef");

// The result of a call, or the kind and text of its failure ("auth", "http", "timeout", "record").
template <typename T>
struct Outcome
{
    // Set only when the task returned; on success kind stays empty.
    std::optional<T> value;
    QString kind;
    QString message;
};

// The catch clauses run in order, AuthException, HttpFailure, RecordError, then std::exception, so
// a failure matching more than one type takes the first matching kind.
template <typename T>
QCoro::Task<Outcome<T>> captureAuth(QCoro::Task<T> task)
{
    Outcome<T> out;
    try {
        out.value = co_await std::move(task);
    } catch (const AuthException &e) {
        out.kind = QStringLiteral("auth");
        out.message = e.message();
    } catch (const HttpFailure &e) {
        // The transport failure's timedOut() flag picks timeout over http.
        out.kind = e.timedOut() ? QStringLiteral("timeout") : QStringLiteral("http");
        out.message = e.message();
    } catch (const RecordError &e) {
        out.kind = QStringLiteral("record");
        out.message = e.message();
    } catch (const std::exception &e) {
        out.kind = QStringLiteral("other");
        out.message = QString::fromUtf8(e.what());
    }
    co_return out;
}

// The result of a task that has none.
struct Finished
{
};

// Gives a task with no result a Finished value so the value-taking captureAuth can wrap it; a
// failure thrown by the inner task propagates out through the co_await.
QCoro::Task<Finished> asValue(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return Finished{};
}

template <typename T>
Outcome<T> run(QCoro::Task<T> task)
{
    // waitFor drives a nested event loop until the wrapped task ends; because captureAuth catches
    // the listed failure types, the wait yields an Outcome instead of throwing.
    return QCoro::waitFor(captureAuth(std::move(task)));
}

Outcome<Finished> runVoid(QCoro::Task<> task)
{
    return run(asValue(std::move(task)));
}

// Sets ok to true on the given object, replacing any ok already there; with no argument the result
// is just {"ok":true}.
QJsonObject ok(QJsonObject o = {})
{
    o.insert(QStringLiteral("ok"), true);
    return o;
}

} // namespace

class TestAuthApi : public QObject
{
    Q_OBJECT
private slots:
    // Every action: its method, query, body and headers as the service receives them.
    void requests_data()
    {
        // Each row gives the call to make, then what the service should record: method, action,
        // JSON body for POST, at most one query key besides action, and the exact Authorization
        // header, where empty means absent.
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("queryKey");
        QTest::addColumn<QString>("queryValue");
        QTest::addColumn<QByteArray>("authorization");

        // The device name every login and create body is expected to carry.
        const QString device = QStringLiteral("Windows 客户端");
        // The plus, ampersand, equals sign and space in the password must reach the JSON body
        // unchanged; the unused target and code are sent as empty strings.
        QTest::newRow("password login")
            << Call([](const AuthApi &a) -> QCoro::Task<> {
                   co_await a.login(QStringLiteral("password"), QStringLiteral("小岚"), QStringLiteral("p+w&d= x"));
               })
            << QByteArray("POST") << QStringLiteral("login")
            << QJsonObject{{"mode", "password"}, {"username", "小岚"}, {"password", "p+w&d= x"},
                           {"target", ""}, {"code", ""}, {"device", device}}
            << QString() << QString() << QByteArray();
        QTest::newRow("code login")
            << Call([](const AuthApi &a) -> QCoro::Task<> {
                   co_await a.login(QStringLiteral("code"), QString(), QString(), QStringLiteral("13800000000"),
                                    QStringLiteral("123456"));
               })
            << QByteArray("POST") << QStringLiteral("login")
            << QJsonObject{{"mode", "code"}, {"username", ""}, {"password", ""},
                           {"target", "13800000000"}, {"code", "123456"}, {"device", device}}
            << QString() << QString() << QByteArray();
        // create sends a fixed scene of "app" along with the device.
        QTest::newRow("create")
            << Call([](const AuthApi &a) -> QCoro::Task<> { co_await a.create(); })
            << QByteArray("POST") << QStringLiteral("create")
            << QJsonObject{{"scene", "app"}, {"device", device}} << QString() << QString() << QByteArray();
        // poll is a GET, so the ticket travels in the query under the key ticket instead of a
        // body.
        QTest::newRow("poll")
            << Call([](const AuthApi &a) -> QCoro::Task<> { co_await a.poll(kTicket); })
            << QByteArray("GET") << QStringLiteral("poll") << QJsonObject() << QStringLiteral("ticket") << kTicket
            << QByteArray();
        QTest::newRow("grant")
            << Call([](const AuthApi &a) -> QCoro::Task<> { co_await a.grant(kTicket); })
            << QByteArray("POST") << QStringLiteral("grant") << QJsonObject{{"ticket", kTicket}} << QString()
            << QString() << QByteArray();
        // confirm uses the action scan_confirm and is authorized with the token it is given.
        QTest::newRow("confirm")
            << Call([](const AuthApi &a) -> QCoro::Task<> { co_await a.confirm(kTicket, QStringLiteral("tok-1")); })
            << QByteArray("POST") << QStringLiteral("scan_confirm") << QJsonObject{{"ticket", kTicket}} << QString()
            << QString() << QByteArray("Bearer tok-1");
        QTest::newRow("me")
            << Call([](const AuthApi &a) -> QCoro::Task<> { co_await a.me(QStringLiteral("tok-2")); })
            << QByteArray("GET") << QStringLiteral("me") << QJsonObject() << QString() << QString()
            << QByteArray("Bearer tok-2");
        QTest::newRow("logout")
            << Call([](const AuthApi &a) -> QCoro::Task<> { co_await a.logout(QStringLiteral("tok-3")); })
            << QByteArray("POST") << QStringLiteral("logout") << QJsonObject() << QString() << QString()
            << QByteArray("Bearer tok-3");
        // The next value holds ?, &, + and #; it must come back as one decoded query value, with
        // no extra keys split out of it.
        QTest::newRow("web_sso with a query in the path")
            << Call([](const AuthApi &a) -> QCoro::Task<> {
                   const QueryPairs next{{QStringLiteral("next"), QStringLiteral("/console/index.php?a=1&b=x+y#top")}};
                   co_await a.get(QStringLiteral("web_sso"), next, QStringLiteral("tok-4"));
               })
            << QByteArray("GET") << QStringLiteral("web_sso") << QJsonObject() << QStringLiteral("next")
            << QStringLiteral("/console/index.php?a=1&b=x+y#top") << QByteArray("Bearer tok-4");
        // An empty token leaves the Authorization header out altogether instead of sending an
        // empty Bearer value.
        QTest::newRow("empty token sends no Authorization")
            << Call([](const AuthApi &a) -> QCoro::Task<> { co_await a.me(QString()); })
            << QByteArray("GET") << QStringLiteral("me") << QJsonObject() << QString() << QString() << QByteArray();
    }

    void requests()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, action);
        QFETCH(QJsonObject, body);
        QFETCH(QString, queryKey);
        QFETCH(QString, queryValue);
        QFETCH(QByteArray, authorization);

        FakeService service;
        // One reply carries token, user and ticket so that every action's decoder finds its field;
        // results are not checked here.
        service.scriptAction(QStringLiteral("client_auth.php"), action,
                             Reply::json(ok({{"token", "t"}, {"user", FakeService::user("u")}, {"ticket", kTicket}})));
        // Failures are swallowed so that only the recorded request is judged.
        QCoro::waitFor([&]() -> QCoro::Task<> {
            try {
                // A trailing slash on the origin must still produce the path checked below.
                co_await call(AuthApi(service.origin() + QStringLiteral("/")));
            } catch (...) {
            }
        }());

        // Exactly one request must reach the service for each call.
        QCOMPARE(service.requests().size(), 1);
        const RecordedRequest r = service.requests().first();
        QCOMPARE(r.method, method);
        QCOMPARE(r.path, QStringLiteral("/console/api/client_auth.php"));
        QStringList keys;
        for (const auto &item : r.query.queryItems())
            keys << item.first;
        // The query keys must be exactly action and, when the row sets one, the extra key, in that
        // order.
        const QStringList expectedKeys = queryKey.isEmpty() ? QStringList{"action"} : QStringList{"action", queryKey};
        QCOMPARE(keys, expectedKeys);
        QCOMPARE(r.queryValue(QStringLiteral("action")), action);
        if (!queryKey.isEmpty())
            QCOMPARE(r.queryValue(queryKey), queryValue);
        QCOMPARE(r.header("Accept"), QByteArray("application/json"));
        QCOMPARE(r.hasHeader("Authorization"), !authorization.isEmpty());
        // With no Authorization header, header() must give an empty value, matching the row's
        // empty expectation.
        QCOMPARE(r.header("Authorization"), authorization);
        // POST bodies are compared as parsed JSON objects, so key order does not matter; GET
        // requests must arrive with no body.
        if (method == "POST") {
            QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
            QCOMPARE(QJsonDocument::fromJson(r.body).object(), body);
        } else {
            QVERIFY(r.body.isEmpty());
        }
    }

    // How a reply becomes a result or a failure.
    void decode_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");

        // A reply with ok true is accepted even at status 500, so a valid success body is not
        // rejected on status alone.
        QTest::newRow("ok without status check") << Reply::json(ok({{"user", FakeService::user("u")}}), 500)
                                                << QString() << QString();
        // ok false with no error or a null error gives the default 操作失败; a numeric error shows its
        // digits.
        QTest::newRow("ok false") << Reply::json(QJsonObject{{"ok", false}}) << "auth" << "操作失败";
        QTest::newRow("error null") << Reply::json(QJsonObject{{"ok", false}, {"error", QJsonValue::Null}})
                                    << "auth" << "操作失败";
        QTest::newRow("numeric error") << Reply::json(QJsonObject{{"ok", false}, {"error", 5}}) << "auth" << "5";
        QTest::newRow("refusal") << FakeService::refusal("登录已过期") << "auth" << "登录已过期";
        // The text "true" is not taken as ok and gives the default refusal text.
        QTest::newRow("ok as text") << Reply::json(QJsonObject{{"ok", "true"}, {"user", FakeService::user("u")}})
                                    << "auth" << "操作失败";
        // A body that is not a JSON object is an auth failure naming the HTTP status, even at 200
        // for the array row.
        QTest::newRow("html 502") << Reply::text("<html>Bad gateway</html>", 502, "text/html") << "auth"
                                  << "服务器返回异常（HTTP 502）";
        QTest::newRow("array") << Reply::json(QJsonDocument(QJsonArray{1, 2})) << "auth" << "服务器返回异常（HTTP 200）";
        // Once ok holds, a user that is missing or not an object, or an id sent as text, is a
        // record failure naming that field.
        QTest::newRow("user as text") << Reply::json(ok({{"user", "u"}})) << "record" << "字段“user”应为对象";
        QTest::newRow("user missing") << Reply::json(ok()) << "record" << "字段“user”应为对象";
        QTest::newRow("user id as text") << Reply::json(ok({{"user", QJsonObject{{"id", "7"}}}})) << "record"
                                         << "字段“id”应为数字";
    }

    void decode()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        FakeService service;
        service.scriptAction(QStringLiteral("client_auth.php"), QStringLiteral("me"), reply);
        // me is the action behind every decode row; on success the fake user's username "u" must
        // come through.
        const auto out = run(AuthApi(service.origin()).me(QStringLiteral("tok")));
        QCOMPARE(out.kind, kind);
        QCOMPARE(out.message, message);
        if (kind.isEmpty())
            QCOMPARE(out.value->username, QStringLiteral("u"));
    }

    void loginResult_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("kind");
        // The success branch expects FakeService::user to supply id 7 and level vip alongside the
        // given username.
        QTest::newRow("token and user") << ok({{"token", "abc"}, {"user", FakeService::user("小岚")}}) << QString();
        // The token must be present and a string, and user must be an object; breaking either
        // gives a record failure.
        QTest::newRow("numeric token") << ok({{"token", 5}, {"user", FakeService::user("u")}}) << "record";
        QTest::newRow("no token") << ok({{"user", FakeService::user("u")}}) << "record";
        QTest::newRow("user as text") << ok({{"token", "abc"}, {"user", "u"}}) << "record";
    }

    void loginResult()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, kind);
        FakeService service;
        service.scriptAction(QStringLiteral("client_auth.php"), QStringLiteral("grant"), Reply::json(reply));
        // grant answers a login result holding a token and a user.
        const auto out = run(AuthApi(service.origin()).grant(kTicket));
        QCOMPARE(out.kind, kind);
        if (kind.isEmpty()) {
            QCOMPARE(out.value->token, QStringLiteral("abc"));
            QCOMPARE(out.value->user.username, QStringLiteral("小岚"));
            QCOMPARE(out.value->user.id, 7);
            QCOMPARE(out.value->user.level, QStringLiteral("vip"));
        }
    }

    void ticket_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("qr");
        QTest::addColumn<int>("expireIn");
        // With only a ticket, qr stays empty and expireIn defaults to 600.
        QTest::newRow("ticket only") << ok({{"ticket", kTicket}}) << QString() << QString() << 600;
        // expire_in 120.9 is truncated to 120; deeplink is accepted as a string though not
        // compared.
        QTest::newRow("all values") << ok({{"ticket", kTicket}, {"qr", "https://x/q?t=1"}, {"expire_in", 120.9},
                                           {"deeplink", "lanzo://login"}})
                                    << QString() << "https://x/q?t=1" << 120;
        // qr and deeplink must be strings, expire_in a number and ticket present; breaking any
        // gives a record failure.
        QTest::newRow("numeric qr") << ok({{"ticket", kTicket}, {"qr", 1}}) << "record" << QString() << 0;
        QTest::newRow("numeric deeplink") << ok({{"ticket", kTicket}, {"deeplink", 1}}) << "record" << QString() << 0;
        QTest::newRow("expire_in as text") << ok({{"ticket", kTicket}, {"expire_in", "60"}}) << "record" << QString()
                                           << 0;
        QTest::newRow("no ticket") << ok() << "record" << QString() << 0;
    }

    void ticket()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, kind);
        QFETCH(QString, qr);
        QFETCH(int, expireIn);
        FakeService service;
        service.scriptAction(QStringLiteral("client_auth.php"), QStringLiteral("create"), Reply::json(reply));
        const auto out = run(AuthApi(service.origin()).create());
        QCOMPARE(out.kind, kind);
        if (kind.isEmpty()) {
            QCOMPARE(out.value->ticket, kTicket);
            QCOMPARE(out.value->qr, qr);
            QCOMPARE(out.value->expireIn, expireIn);
        }
    }

    void poll_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("username");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<bool>("expired");
        // A reply with no status reads as pending.
        QTest::newRow("no status") << ok() << QString() << "pending" << QString() << false << false;
        QTest::newRow("scanned") << ok({{"status", "scanned"}, {"device", "Chrome"}}) << QString() << "scanned"
                                 << QString() << false << false;
        // confirmed and consumed both count as confirmed(), expired and invalid both as expired();
        // the username is taken from user.username when present.
        QTest::newRow("confirmed") << ok({{"status", "confirmed"}, {"user", QJsonObject{{"username", "小岚"}}}})
                                   << QString() << "confirmed" << "小岚" << true << false;
        QTest::newRow("consumed") << ok({{"status", "consumed"}}) << QString() << "consumed" << QString() << true
                                  << false;
        QTest::newRow("expired") << ok({{"status", "expired"}}) << QString() << "expired" << QString() << false << true;
        QTest::newRow("invalid") << ok({{"status", "invalid"}}) << QString() << "invalid" << QString() << false << true;
        // An empty user object is accepted and gives an empty username.
        QTest::newRow("user without name") << ok({{"status", "pending"}, {"user", QJsonObject()}}) << QString()
                                           << "pending" << QString() << false << false;
        // A numeric status, a user that is not an object, or a numeric device each fail as record.
        QTest::newRow("numeric status") << ok({{"status", 1}}) << "record" << QString() << QString() << false << false;
        QTest::newRow("user as text") << ok({{"user", "x"}}) << "record" << QString() << QString() << false << false;
        QTest::newRow("numeric device") << ok({{"device", 3}}) << "record" << QString() << QString() << false << false;
    }

    void poll()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, kind);
        QFETCH(QString, status);
        QFETCH(QString, username);
        QFETCH(bool, confirmed);
        QFETCH(bool, expired);
        FakeService service;
        service.scriptAction(QStringLiteral("client_auth.php"), QStringLiteral("poll"), Reply::json(reply));
        const auto out = run(AuthApi(service.origin()).poll(kTicket));
        QCOMPARE(out.kind, kind);
        if (kind.isEmpty()) {
            QCOMPARE(out.value->status, status);
            QCOMPARE(out.value->username, username);
            QCOMPARE(out.value->confirmed(), confirmed);
            QCOMPARE(out.value->expired(), expired);
        }
    }

    void confirmAnswersTheUserName()
    {
        FakeService service;
        const QString endpoint = QStringLiteral("client_auth.php");
        // The action is scripted with two replies used in turn: the first names a user, the second
        // has none.
        service.scriptAction(endpoint, QStringLiteral("scan_confirm"),
                             QList<Reply>{Reply::json(ok({{"user", QJsonObject{{"username", "小岚"}}}})),
                                          Reply::json(ok())});
        const AuthApi api(service.origin());
        // confirm answers the user name from the reply, or an empty string when the reply has no
        // user.
        QCOMPARE(*run(api.confirm(kTicket, QStringLiteral("tok"))).value, QStringLiteral("小岚"));
        QCOMPARE(*run(api.confirm(kTicket, QStringLiteral("tok"))).value, QString());
    }

    void logoutSwallowsFailures()
    {
        FakeService service;
        service.scriptAction(QStringLiteral("client_auth.php"), QStringLiteral("logout"),
                             Reply::text("oops", 500));
        // logout reports success even on a 500 reply or an unreachable service.
        QVERIFY(runVoid(AuthApi(service.origin()).logout(QStringLiteral("tok"))).kind.isEmpty());
        // deadPort() gives the port used here as an address where the connection fails.
        const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(deadPort());
        QVERIFY(runVoid(AuthApi(dead).logout(QStringLiteral("tok"))).kind.isEmpty());
    }

    void transportFailures()
    {
        const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(deadPort());
        // An unreachable service is an http failure, and its message must not reveal the ticket
        // sent in the query.
        const auto unreachable = run(AuthApi(dead).poll(kTicket));
        QCOMPARE(unreachable.kind, QStringLiteral("http"));
        QVERIFY(!unreachable.message.contains(kTicket));

        FakeService service;
        // The reply is delayed 2000 ms while the GET limit is 100 ms, so the call must time out
        // first.
        service.scriptAction(QStringLiteral("client_auth.php"), QStringLiteral("poll"), Reply::json(ok()).after(2000));
        AuthApi::Limits limits;
        limits.get = std::chrono::milliseconds(100);
        const auto slow = run(AuthApi(service.origin(), limits).poll(kTicket));
        QCOMPARE(slow.kind, QStringLiteral("timeout"));
        // The timeout message must leave the ticket out as well.
        QVERIFY(!slow.message.contains(kTicket));
    }

    void sendCodeRequest()
    {
        FakeService service;
        // The plus sign in the target must reach the JSON body unchanged.
        const auto out = runVoid(AuthApi(service.origin()).sendCode(QStringLiteral("a+b@example.com"),
                                                                    QStringLiteral("register")));
        QVERIFY2(out.kind.isEmpty(), qPrintable(out.message));
        // last() gives the latest request to that path, or an empty result that the QVERIFY below
        // rejects.
        const auto r = service.last(FakeService::api(QStringLiteral("send_code.php")));
        QVERIFY(r);
        QCOMPARE(r->method, QByteArray("POST"));
        // Unlike client_auth.php, send_code.php gets no query and no Accept or Authorization
        // header.
        QVERIFY(r->query.isEmpty());
        QCOMPARE(r->header("Content-Type"), QByteArray("application/json"));
        QVERIFY(!r->hasHeader("Accept"));
        QVERIFY(!r->hasHeader("Authorization"));
        QCOMPARE(r->json(), (QJsonObject{{"target", "a+b@example.com"}, {"scene", "register"}}));
    }

    void sendCodeReplies_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // send_code has its own default refusal text 验证码发送失败, and a body that is not a JSON object
        // is a record failure here, unlike the auth failure client_auth.php replies give.
        QTest::newRow("ok") << Reply::json(ok()) << QString() << QString();
        QTest::newRow("refusal") << FakeService::refusal("发送太频繁") << "auth" << "发送太频繁";
        QTest::newRow("no error") << Reply::json(QJsonObject{{"ok", false}}) << "auth" << "验证码发送失败";
        QTest::newRow("numeric error") << Reply::json(QJsonObject{{"ok", false}, {"error", 429}}) << "auth" << "429";
        QTest::newRow("not json") << Reply::text("<html>502</html>", 502) << "record" << QString();
        QTest::newRow("array") << Reply::json(QJsonDocument(QJsonArray{})) << "record" << QString();
    }

    void sendCodeReplies()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        FakeService service;
        // Scripted by method and path, since send_code.php carries no action query.
        service.script("POST", FakeService::api(QStringLiteral("send_code.php")), reply);
        const auto out = runVoid(AuthApi(service.origin()).sendCode(QStringLiteral("13800000000"),
                                                                    QStringLiteral("login")));
        QCOMPARE(out.kind, kind);
        // Rows with no expected message check the kind only.
        if (!message.isEmpty())
            QCOMPARE(out.message, message);
    }
};

LZ_TEST_GUILESS_MAIN(TestAuthApi)
} // namespace tst_auth_api
#include "tst_auth_api.moc"
