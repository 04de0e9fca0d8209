/*
 * Tests ClubApi against a FakeService: how each action becomes an HTTP request on club.php, and
 * how each kind of reply becomes an Outcome. Every action is run through outcome(), and its result
 * is checked in one of two ways: the requests the service recorded are compared, or the failure is
 * reduced to a short string by failure() so that data rows can state both the kind and the text.
 * cleanup() requires settle() to succeed after every test function.
 */
#include "core/club_api.h"
#include "core/http_call.h"
#include "start/core/session.h"

#include "fakes/await.h"
#include "fakes/fake_service.h"
#include "fakes/settle.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "fakes/test_text.h"

#include <QJsonArray>
#include <QtTest>

namespace tst_club_api {

using namespace std::chrono_literals;

namespace {

// A caught failure's kind and text.
template<typename T>
QString failure(const Outcome<T> &o)
{
    // The order matters: offline and refused failures carry their error text, a type failure
    // carries none, and a success yields an empty string, so a data row that expects QString()
    // means the call must succeed.
    if (o.template failedWith<ClubOffline>())
        return QStringLiteral("offline:") + o.error;
    if (o.template failedWith<ClubException>())
        return QStringLiteral("refused:") + o.error;
    if (o.typeFailure)
        return QStringLiteral("type");
    return o.failed ? QStringLiteral("other:") + o.error : QString();
}

} // namespace

class TestClubApi : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test function, so a false result from settle() fails the test that just
    // finished.
    void cleanup() { QVERIFY(settle()); }

    // Each action's method, query and body, with the bearer token.
    void requests()
    {
        ServiceHome world(QStringLiteral("tok-1"));
        world.signIn(QStringLiteral("alice"));
        // The api object is const, so every action tested here must be callable on a const
        // ClubApi.
        const ClubApi api(world.service.origin());
        outcome(api.posts(QStringLiteral("C++ &a=x"), QStringLiteral("标 题+"), 2, QStringLiteral("hot")));
        outcome(api.chatMessages(5));
        outcome(api.chatMessages(5, 42));
        outcome(api.likePost(9));
        outcome(api.createPost(QStringLiteral("分享"), QStringLiteral("正文"), QStringLiteral("标题")));
        outcome(api.chatSend(3, QStringLiteral("你好")));
        outcome(api.runTool(QStringLiteral("json"), QStringLiteral("a\u00a0b\r\n"), 16, QStringLiteral("fmt")));
        outcome(api.resourceDownload(11));

        // Only the club.php requests are kept, in call order, so got[0] to got[7] match the eight
        // calls above one by one.
        const QList<RecordedRequest> got = world.service.requests(FakeService::api(QStringLiteral("club.php")));
        QCOMPARE(got.size(), 8);
        for (const RecordedRequest &r : got) {
            QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok-1"));
            QCOMPARE(r.header("Accept"), QByteArray("application/json"));
            // Only a POST carries a JSON Content-Type, and a GET sends none at all, which the
            // empty QByteArray checks.
            QCOMPARE(r.header("Content-Type"), r.method == "POST" ? QByteArray("application/json") : QByteArray());
        }
        QCOMPARE(got[0].method, QByteArray("GET"));
        // Fixed m and a come first, then the arguments in order. Reserved characters are
        // percent-encoded, so "C++ &a=x" becomes C%2B%2B%20%26a%3Dx and cannot split into extra
        // parameters. The Chinese keyword is sent as UTF-8 bytes.
        QCOMPARE(got[0].rawQuery,
                 QStringLiteral("m=posts&a=list&category=C%2B%2B%20%26a%3Dx&kw=%E6%A0%87%20%E9%A2%98%2B&page=2&sort=hot"));
        QCOMPARE(got[0].queryValue(QStringLiteral("category")), QStringLiteral("C++ &a=x"));
        QCOMPARE(got[1].rawQuery, QStringLiteral("m=chat&a=messages&room=5"));
        // The one-argument call sends no after parameter, and passing 42 appends after=42.
        QCOMPARE(got[2].rawQuery, QStringLiteral("m=chat&a=messages&room=5&after=42"));
        QCOMPARE(got[3].json(), obj(R"({"id":9})"));
        // createPost's arguments map to category, content and title in that order, and tags is
        // always sent, here as an empty string.
        QCOMPARE(got[4].json(), obj(R"({"title":"标题","content":"正文","category":"分享","tags":""})"));
        QCOMPARE(got[5].json(), obj(R"({"room":3,"content":"你好","kind":"text"})"));
        QCOMPARE(got[6].json().value(QStringLiteral("input")).toString(), QStringLiteral("a\u00a0b\r\n"));
        // The no-break space and CRLF in the input reach the body unchanged, and the length
        // argument goes out as len.
        QCOMPARE(got[6].json(), obj("{\"tool\":\"json\",\"input\":\"a\\u00a0b\\r\\n\",\"mode\":\"fmt\",\"len\":16}"));
        QCOMPARE(got[7].json(), obj(R"({"id":11})"));
    }

    // ServiceHome holds a token, but without signIn() the request must carry no Authorization
    // header.
    void noTokenNoAuthorization()
    {
        ServiceHome world(QStringLiteral("tok-1"));
        outcome(ClubApi(world.service.origin()).tools());
        QVERIFY(!world.service.last(FakeService::api(QStringLiteral("club.php")))->hasHeader("Authorization"));
    }

    void failures_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("want");
        // need_login takes priority over the service's own error text: the fixed message replaces
        // "x".
        QTest::newRow("need_login wins") << Reply::json(obj(R"({"ok":false,"need_login":true,"error":"x"})"))
                                         << QStringLiteral("refused:登录已失效，请重新登录");
        QTest::newRow("service error") << Reply::json(obj(R"({"ok":false,"error":"积分不足"})")) << QStringLiteral("refused:积分不足");
        // A numeric error value is turned into its text, "12".
        QTest::newRow("error number") << Reply::json(obj(R"({"ok":false,"error":12})")) << QStringLiteral("refused:12");
        // An ok given as the string "true" is not success, and with no error field a default
        // message is used.
        QTest::newRow("no error") << Reply::json(obj(R"({"ok":"true"})")) << QStringLiteral("refused:操作失败");
        // A body that is not a JSON object is reported as offline, with the HTTP status in the
        // text. This holds even for a JSON array with status 200.
        QTest::newRow("html 404") << Reply::text("<html>nope</html>", 404, "text/html")
                                  << QStringLiteral("offline:平台返回异常（HTTP 404）");
        QTest::newRow("html 502") << Reply::text("<html>bad gateway</html>", 502, "text/html")
                                  << QStringLiteral("offline:平台返回异常（HTTP 502）");
        QTest::newRow("array") << Reply::text("[1]", 200, "application/json") << QStringLiteral("offline:平台返回异常（HTTP 200）");
        // The body decides the result, not the status, so ok:true succeeds even on a 500.
        QTest::newRow("ok on 500") << Reply::json(obj(R"({"ok":true,"list":[]})"), 500) << QString();
        // The list must be an array of objects: an object, or an array holding text, is a type
        // failure. A null list is accepted.
        QTest::newRow("list object") << Reply::json(obj(R"({"ok":true,"list":{}})")) << QStringLiteral("type");
        QTest::newRow("list with text") << Reply::json(obj(R"({"ok":true,"list":["a"]})")) << QStringLiteral("type");
        QTest::newRow("list null") << Reply::json(obj(R"({"ok":true,"list":null})")) << QString();
    }
    void failures()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, want);
        FakeService service;
        service.scriptAction(QStringLiteral("club.php"), QStringLiteral("needs/list"), reply);
        const auto got = outcome(ClubApi(service.origin()).needs({}, {}));
        QCOMPARE(failure(got), want);
    }

    void unreachableAndTimeOut()
    {
        // Connecting to a dead port and timing out, below, both give the same offline prefix.
        const auto dead = outcome(ClubApi(QStringLiteral("http://127.0.0.1:%1").arg(deadPort())).chatRooms());
        QVERIFY2(failure(dead).startsWith(QStringLiteral("offline:连不上平台：")), qPrintable(failure(dead)));

        FakeService service;
        service.scriptAction(QStringLiteral("club.php"), QStringLiteral("chat/rooms"),
                             Reply::json(obj(R"({"ok":true})")).after(1500));
        // The 300 ms timeout expires before the 1500 ms scripted delay, so the call must fail as
        // unreachable instead of waiting.
        const auto slow = outcome(ClubApi(service.origin(), 300ms).chatRooms());
        QVERIFY2(failure(slow).startsWith(QStringLiteral("offline:连不上平台：")), qPrintable(failure(slow)));
    }

    void typedResults()
    {
        FakeService service;
        service.scriptAction(QStringLiteral("club.php"), QStringLiteral("posts/like"), Reply::json(obj(R"({"ok":true,"liked":1})")));
        service.scriptAction(QStringLiteral("club.php"), QStringLiteral("posts/create"), Reply::json(obj(R"({"ok":true})")));
        service.scriptAction(QStringLiteral("club.php"), QStringLiteral("resources/download"),
                             Reply::json(obj(R"({"ok":true,"name":"包","url":"/d/x.zip","cost":5,"balance":12.5})")));
        service.scriptAction(QStringLiteral("club.php"), QStringLiteral("tools/run"), Reply::json(obj(R"({"ok":true,"output":42})")));
        const ClubApi api(service.origin());
        const auto like = outcome(api.likePost(1));
        QCOMPARE(like.value->liked, false); // only the literal true
        // An absent likes field reads as 0.
        QCOMPARE(like.value->likes, 0);
        // A reply with no id still succeeds, and its value is 0.
        QCOMPARE(*outcome(api.createPost({}, {}, {})).value, 0);
        const auto dl = outcome(api.resourceDownload(1));
        QCOMPARE(dl.value->name, QStringLiteral("包"));
        QCOMPARE(dl.value->url, QStringLiteral("/d/x.zip"));
        QCOMPARE(dl.value->cost, 5);
        QCOMPARE(dl.value->balance, 12.5);
        // A numeric output is returned as text: 42 becomes "42".
        QCOMPARE(*outcome(api.runTool({}, {}, 0, {})).value, QStringLiteral("42"));

        // Scripting the same action again replaces the earlier reply. A likes value given as the
        // string "3" now makes the whole read a type failure.
        service.scriptAction(QStringLiteral("club.php"), QStringLiteral("posts/like"),
                             Reply::json(obj(R"({"ok":true,"liked":true,"likes":"3"})")));
        QCOMPARE(failure(outcome(api.likePost(1))), QStringLiteral("type"));
    }
};

LZ_TEST_MAIN(TestClubApi)
} // namespace tst_club_api
#include "tst_club_api.moc"
