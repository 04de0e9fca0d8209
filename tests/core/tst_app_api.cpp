/*
 * Tests AppApi against a scripted fake service: each action's request on the wire, how a status
 * and body are decoded into success, an offline failure or a refusal, and how profile, notice,
 * device and order records cope with missing or mistyped fields. Network tests build a
 * ServiceHome, script a reply for one action of client_app.php, run the call to its end through
 * outcome(), then check either the recorded requests or the decoded values. AppApi::decode,
 * AppProfile::fromJson and AppNotices::fromJson are called directly, with no network at all.
 * cleanup runs settle() after every test so pending traffic cannot leak into the next.
 */
#include "core/app_api.h"
#include "core/http_call.h"

#include "fakes/await.h"
#include "fakes/fake_service.h"
#include "fakes/settle.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "fakes/test_text.h"

#include <QJsonArray>
#include <QtTest>

namespace tst_app_api {

namespace {

// A caught failure's kind and text; empty on success.
template<typename T>
QString failure(const Outcome<T> &o)
{
    // The offline check comes first, so a failure that matches both checks reads as offline. The
    // prefix lets one string comparison check the kind and the text together, e.g. "refused:余额不足".
    if (o.template failedWith<AppApiOffline>())
        return QStringLiteral("offline:") + o.error;
    if (o.template failedWith<AppApiException>())
        return QStringLiteral("refused:") + o.error;
    // Any other failure is "other:" plus its text; a success gives an empty string.
    return o.failed ? QStringLiteral("other:") + o.error : QString();
}

// Every AppApi action is scripted and recorded under this one endpoint, with the action name
// carried in the query.
const QString kEndpoint = QStringLiteral("client_app.php");

} // namespace

class TestAppApi : public QObject
{
    Q_OBJECT
private slots:
    // Fails the test when settle() returns false, so work left over from one test is caught before
    // the next one runs.
    void cleanup() { QVERIFY(settle()); }

    // Each action's method, query, headers and body.
    void requests()
    {
        // The world is built around token tok-1, the same token the calls below send.
        ServiceHome world(QStringLiteral("tok-1"));
        // The trailing slash on the origin must not change the recorded path, since all six
        // requests are looked up under the same endpoint below.
        const AppApi api(world.service.origin() + QStringLiteral("/"));
        QVERIFY(!outcome(api.profile(QStringLiteral("tok-1"))).failed);
        QVERIFY(!outcome(api.notices(QStringLiteral("tok-1"))).failed);
        QVERIFY(!outcome(api.devices(QStringLiteral("tok-1"))).failed);
        // orders is called with an empty token so that its request, at index 3, shows the
        // no-Authorization case.
        QVERIFY(!outcome(api.orders(QString())).failed);
        QVERIFY(!outcome(api.readNotice(QStringLiteral("tok-1"), 42)).failed);
        QVERIFY(!outcome(api.revokeDevice(QStringLiteral("tok-1"), QStringLiteral("dev &1"))).failed);

        // Requests are expected back in the order sent, so index i lines up with actions[i].
        const QList<RecordedRequest> got = world.service.requests(FakeService::api(kEndpoint));
        QCOMPARE(got.size(), 6);
        // The first four actions are reads sent as GET; the last two change state and go as POST
        // with a JSON body.
        const QStringList actions{"profile", "notices", "devices", "orders", "notice_read", "device_revoke"};
        for (int i = 0; i < got.size(); ++i) {
            const RecordedRequest &r = got[i];
            QCOMPARE(r.rawQuery, QStringLiteral("action=") + actions[i]);
            QCOMPARE(r.method, QByteArray(i < 4 ? "GET" : "POST"));
            QCOMPARE(r.header("Accept"), QByteArray("application/json"));
            // An empty token sends no Authorization header at all.
            QCOMPARE(r.hasHeader("Authorization"), i != 3);
            if (i != 3)
                QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok-1"));
            // GET requests carry no Content-Type, compared here as an empty header value; POST
            // requests declare JSON.
            QCOMPARE(r.header("Content-Type"), QByteArray(i < 4 ? "" : "application/json"));
        }
        // The id and the device id travel in the JSON body, and the space and ampersand in "dev
        // &1" stay literal there, while the query holds only the action.
        QCOMPARE(got[4].body, QByteArray(R"({"id":42})"));
        QCOMPARE(got[5].body, QByteArray(R"({"device_id":"dev &1"})"));
    }

    void decode_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // Each row pairs a status and body with the prefixed failure text decode should throw, or
        // an empty string when decode returns normally.
        QTest::newRow("ok") << 200 << QByteArray(R"({"ok":true})") << QString();
        // A 404 is reported as an undeployed endpoint whatever the body holds, even a valid
        // success object.
        QTest::newRow("404 json") << 404 << QByteArray(R"({"ok":true})")
                                  << QStringLiteral("offline:平台接口未部署（client_app.php 404）");
        QTest::newRow("404 html") << 404 << QByteArray("<html>")
                                  << QStringLiteral("offline:平台接口未部署（client_app.php 404）");
        // A body that is not JSON, or JSON that is not an object as in the [1] row, is an offline
        // failure naming the HTTP status, even at 200.
        QTest::newRow("not json") << 502 << QByteArray("<html>") << QStringLiteral("offline:平台接口返回异常（HTTP 502）");
        QTest::newRow("list") << 200 << QByteArray("[1]") << QStringLiteral("offline:平台接口返回异常（HTTP 200）");
        // need_login takes priority over the error text: this row's "x" is replaced by the fixed
        // re-login message.
        QTest::newRow("need_login wins") << 401 << QByteArray(R"({"ok":false,"need_login":true,"error":"x"})")
                                         << QStringLiteral("refused:登录已失效，请重新登录");
        QTest::newRow("error text") << 200 << QByteArray(R"({"ok":false,"error":"余额不足"})")
                                    << QStringLiteral("refused:余额不足");
        // A numeric error is shown as its digits; a null error, or an ok that is not JSON true
        // such as 1, gives the default text 操作失败.
        QTest::newRow("error number") << 200 << QByteArray(R"({"ok":false,"error":12})") << QStringLiteral("refused:12");
        QTest::newRow("error null") << 200 << QByteArray(R"({"ok":false,"error":null})")
                                    << QStringLiteral("refused:操作失败");
        QTest::newRow("ok not true") << 200 << QByteArray(R"({"ok":1})") << QStringLiteral("refused:操作失败");
    }

    void decode()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QString got;
        bool needLogin = false;
        try {
            // When decode returns instead of throwing, got stays empty and must match the empty
            // expectation of the ok row.
            AppApi::decode(status, body);
        } catch (const AppApiOffline &e) {
            got = QStringLiteral("offline:") + e.message();
        } catch (const AppApiException &e) {
            got = QStringLiteral("refused:") + e.message();
            needLogin = e.needLogin();
        }
        QCOMPARE(got, expected);
        // needLogin must be set on exactly the row whose text is the re-login message, and stay
        // false for every other row, offline ones included.
        QCOMPARE(needLogin, expected.contains(QStringLiteral("登录已失效")));
    }

    // Failures over the wire: the HTTP forms, and an unreachable service.
    void failures()
    {
        ServiceHome world(QStringLiteral("tok-1"));
        const AppApi api(world.service.origin());
        // A plain-text 404 over the wire takes the same offline path as in decode.
        world.service.scriptAction(kEndpoint, QStringLiteral("profile"), Reply::text("missing", 404));
        QCOMPARE(failure(outcome(api.profile({}))), QStringLiteral("offline:平台接口未部署（client_app.php 404）"));
        world.service.scriptAction(kEndpoint, QStringLiteral("device_revoke"), FakeService::refusal(QStringLiteral("不能下线本机")));
        QCOMPARE(failure(outcome(api.revokeDevice({}, QStringLiteral("d")))), QStringLiteral("refused:不能下线本机"));
        // A dropped connection surfaces as offline with a connection-failure prefix; the rest of
        // the text comes from the transport and is not compared.
        world.service.scriptAction(kEndpoint, QStringLiteral("orders"), Reply::hangup());
        QVERIFY(failure(outcome(api.orders({}))).startsWith(QStringLiteral("offline:连不上平台：")));

        // Port 1 on loopback is used as an address where the connection fails, giving the same
        // offline form with no fake service involved.
        const AppApi nowhere(QStringLiteral("http://127.0.0.1:1"));
        QVERIFY(failure(outcome(nowhere.notices({}))).startsWith(QStringLiteral("offline:连不上平台：")));
    }

    void profile_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("expected"); // id, username, email, phone, coin, levelText, expireAt, createdAt
        // An object with neither user nor member gives zero numbers, empty texts and the default
        // level text 普通会员.
        QTest::newRow("empty") << QByteArray(R"({"ok":true})")
                               << QStringList{"0", "", "", "", "0", "普通会员", "", ""};
        QTest::newRow("full") << QByteArray(R"({"ok":true,"user":{"id":7,"username":"小岚","email":"ab@x.cn",
            "phone":"13812345678","coin":12.5,"created_at":"2024-01-02","logo":"l.png","level":"vip"},
            "member":{"level":"svip","level_text":"SVIP 会员","expire_at":"2026-12-31"}})")
                              << QStringList{"7", "小岚", "ab@x.cn", "13812345678", "12.5", "SVIP 会员", "2026-12-31",
                                             "2024-01-02"};
        // Numbers sent as text are parsed ("19.90" becomes 19.9), numbers in text fields are
        // printed as text (13800000000, 20261231), and an empty level_text still falls back to the
        // default.
        QTest::newRow("numbers as texts") << QByteArray(R"({"ok":true,"user":{"id":"42","coin":"19.90","phone":13800000000},
            "member":{"level_text":"","expire_at":20261231}})")
                                          << QStringList{"42", "", "", "13800000000", "19.9", "普通会员", "20261231", ""};
        // A user that is an array and a member that is a string are ignored rather than failing,
        // leaving every default in place.
        QTest::newRow("odd types") << QByteArray(R"({"ok":true,"user":[1,2],"member":"vip"})")
                                   << QStringList{"0", "", "", "", "0", "普通会员", "", ""};
        // Texts that hold no number give 0, and a null username gives an empty string.
        QTest::newRow("text no number") << QByteArray(R"({"ok":true,"user":{"id":"abc","coin":"x","username":null}})")
                                        << QStringList{"0", "", "", "", "0", "普通会员", "", ""};
    }

    void profile()
    {
        QFETCH(QByteArray, reply);
        // fromJson is handed the whole reply object and reads the nested user and member objects
        // from inside it.
        const AppProfile p = AppProfile::fromJson(QJsonDocument::fromJson(reply).object());
        // coin goes through QString::number, so 12.5 prints as "12.5" and a parsed "19.90" prints
        // as "19.9".
        const QStringList got{QString::number(p.id), p.username, p.email, p.phone, QString::number(p.coin),
                              p.levelText, p.expireAt, p.createdAt};
        QTEST(got, "expected");
    }

    void notices_data()
    {
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<bool>("expected");
        // JSON true and the number 1, also written 1.0, count as read; the text "1", 0, 2, false
        // and null do not.
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("1.0") << QByteArray("1.0") << true;
        QTest::newRow("text 1") << QByteArray(R"("1")") << false;
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("2") << QByteArray("2") << false;
        QTest::newRow("false") << QByteArray("false") << false;
        QTest::newRow("null") << QByteArray("null") << false;
    }

    void notices()
    {
        QFETCH(QByteArray, read);
        // unread arrives as the text "3", and the list starts with a bare number that must be
        // skipped, leaving the one object at index 0.
        const QByteArray json = R"({"ok":true,"unread":"3","list":[5,{"id":"9","title":"审核通过","body":"b",
            "kind":"audit","created_at":"t","read":)" + read + "}]}";
        const AppNotices n = AppNotices::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(n.unread, 3);
        QCOMPARE(n.list.size(), 1); // the number in the list is skipped
        QCOMPARE(n.list[0].id, 9);
        QCOMPARE(n.list[0].title, QStringLiteral("审核通过"));
        QCOMPARE(n.list[0].kind, QStringLiteral("audit"));
        QTEST(n.list[0].read, "expected");
    }

    void devices_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QStringList>("expected"); // id, name, platform, lastSeen, online, current
        // A numeric device_id comes back as the text "12"; JSON true sets online and current,
        // while 1 and the text "true" leave them 0.
        QTest::newRow("full") << QByteArray(R"({"device_id":"d1","device_name":"办公室","platform":"windows",
            "last_seen":"2026-01-01 10:00","online":true,"current":true})")
                              << QStringList{"d1", "办公室", "windows", "2026-01-01 10:00", "1", "1"};
        QTest::newRow("flags only true") << QByteArray(R"({"device_id":12,"online":1,"current":"true"})")
                                         << QStringList{"12", "", "", "", "0", "0"};
        // An empty object gives empty texts and both flags false.
        QTest::newRow("empty") << QByteArray("{}") << QStringList{"", "", "", "", "0", "0"};
    }

    void devices()
    {
        QFETCH(QByteArray, item);
        ServiceHome world(QStringLiteral("t"));
        // The list is led by the text "x", which is not an object and must be dropped, so exactly
        // one device is expected.
        world.service.scriptAction(kEndpoint, QStringLiteral("devices"),
                                   Reply::text(R"({"ok":true,"list":["x",)" + item + "]}", 200, "application/json"));
        const Outcome<QList<AppDevice>> o = outcome(AppApi(world.service.origin()).devices(QStringLiteral("t")));
        // QVERIFY2 prints the caught failure text if the call fails unexpectedly; value is only
        // read after this check.
        QVERIFY2(!o.failed, qPrintable(o.error));
        QCOMPARE(o.value->size(), 1);
        const AppDevice &d = o.value->at(0);
        const QStringList got{d.deviceId, d.deviceName, d.platform, d.lastSeen, QString::number(d.online),
                              QString::number(d.current)};
        QTEST(got, "expected");
    }

    void orders_data()
    {
        QTest::addColumn<QByteArray>("amount");
        QTest::addColumn<double>("expected");
        // The amount is read from a number or a numeric text; text with no number and null both
        // give 0.0.
        QTest::newRow("number") << QByteArray("19.9") << 19.9;
        QTest::newRow("text") << QByteArray(R"("19.90")") << 19.9;
        QTest::newRow("text no number") << QByteArray(R"("免费")") << 0.0;
        QTest::newRow("whole") << QByteArray("30") << 30.0;
        QTest::newRow("null") << QByteArray("null") << 0.0;
    }

    void orders()
    {
        QFETCH(QByteArray, amount);
        ServiceHome world(QStringLiteral("t"));
        // order_no is sent as a number and must come back as the text "202601".
        world.service.scriptAction(kEndpoint, QStringLiteral("orders"),
                                   Reply::text(R"({"ok":true,"list":[{"id":3,"order_no":202601,"subject":"VIP 月卡",
                                       "status":"paid","status_text":"已支付","payway":"alipay","created_at":"t1",
                                       "amount":)" + amount + "}]}",
                                               200, "application/json"));
        const Outcome<QList<AppOrder>> o = outcome(AppApi(world.service.origin()).orders(QStringLiteral("t")));
        QVERIFY2(!o.failed, qPrintable(o.error));
        QCOMPARE(o.value->size(), 1);
        const AppOrder &r = o.value->at(0);
        QCOMPARE(r.orderNo, QStringLiteral("202601"));
        QCOMPARE(r.subject, QStringLiteral("VIP 月卡"));
        QCOMPARE(r.status, QStringLiteral("paid"));
        QCOMPARE(r.statusText, QStringLiteral("已支付"));
        QCOMPARE(r.payway, QStringLiteral("alipay"));
        QCOMPARE(r.createdAt, QStringLiteral("t1"));
        // QCOMPARE on doubles uses a fuzzy comparison, so the 19.9 parsed from "19.90" matches the
        // expected 19.9.
        QTEST(r.amount, "expected");
    }

    // A "list" that is not a list gives no records.
    void listNotList()
    {
        ServiceHome world(QStringLiteral("t"));
        // An object under list is not a list; the call still succeeds and yields no records
        // instead of failing.
        world.service.scriptAction(kEndpoint, QStringLiteral("orders"), Reply::json(obj(R"({"ok":true,"list":{"a":1}})")));
        const Outcome<QList<AppOrder>> o = outcome(AppApi(world.service.origin()).orders(QStringLiteral("t")));
        QVERIFY(!o.failed);
        QVERIFY(o.value->isEmpty());
    }
};

LZ_TEST_MAIN(TestAppApi)
} // namespace tst_app_api
#include "tst_app_api.moc"
