// The publish service client beyond the status call: jobs, assets, binding, job creation, the mode
// switch, and this computer's identifier.
#include "core/device_id.h"
#include "core/http_call.h"
#include "start/core/json_read.h"
#include "start/core/prefs.h"
#include "core/publish_api.h"

#include "fakes/await.h"
#include "fakes/fake_service.h"
#include "fakes/settle.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"

#include <QRegularExpression>
#include <QtTest>

namespace tst_publish_api {

namespace {

// The single endpoint every call goes to; the action query parameter tells the calls apart.
const QString kEndpoint = QStringLiteral("publish_service.php");

// Runs one call by name against the fake with the token "tok"; answers how it went.
TaskFailure call(const QString &name, const QString &origin)
{
    // A fresh client per call, so no call shares state with another.
    const PublishApi api(origin);
    if (name == QLatin1String("status"))
        return outcome(api.status(QStringLiteral("tok")));
    if (name == QLatin1String("jobs"))
        return outcome(api.jobs(QStringLiteral("tok")));
    if (name == QLatin1String("assets"))
        return outcome(api.assets(QStringLiteral("tok")));
    // bind_claim passes a code, a device id and a device name, but no token.
    if (name == QLatin1String("bind_claim"))
        return outcome(api.bindClaim(QStringLiteral("AB12CD34"), QStringLiteral("pc-18c2f0a1b2c3d4e5f6"),
                                     QStringLiteral("工作室-PC")));
    if (name == QLatin1String("job_create"))
        return outcome(api.createJob(42, {QStringLiteral("douyin"), QStringLiteral("kuaishou")},
                                     QStringLiteral("春季上新"), QStringLiteral("tok")));
    if (name == QLatin1String("switch_mode"))
        return outcome(api.switchMode(QStringLiteral("cloud"), QStringLiteral("tok")));
    // An unknown name stops the test run, so a typo in the data rows cannot pass silently.
    qFatal("unknown call");
}

QStringList allCalls()
{
    // The same six names as call handles; the refusal and unreachable rows are built from this
    // list.
    return {QStringLiteral("status"), QStringLiteral("jobs"), QStringLiteral("assets"), QStringLiteral("bind_claim"),
            QStringLiteral("job_create"), QStringLiteral("switch_mode")};
}

} // namespace

class TestPublishApi : public QObject
{
    Q_OBJECT
private slots:
    // Each test must leave no pending network work behind, checked through settle.
    void cleanup() { QVERIFY(settle()); }

    // What each call sends: method, the query, the headers and the body's exact bytes.
    void requests_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("status") << "status" << QByteArray("GET") << QByteArray("Bearer tok") << QByteArray();
        QTest::newRow("jobs") << "jobs" << QByteArray("GET") << QByteArray("Bearer tok") << QByteArray();
        QTest::newRow("assets") << "assets" << QByteArray("GET") << QByteArray("Bearer tok") << QByteArray();
        // Binding is the only call that sends no Authorization header.
        QTest::newRow("bind_claim without token")
            << "bind_claim" << QByteArray("POST") << QByteArray()
            << QByteArray(R"({"code":"AB12CD34","device_id":"pc-18c2f0a1b2c3d4e5f6","device_name":"工作室-PC"})");
        // The body keys keep their order, mode is always cloud here, and the platform list is
        // joined by commas into one string.
        QTest::newRow("job_create") << "job_create" << QByteArray("POST") << QByteArray("Bearer tok")
                                    << QByteArray(R"({"mode":"cloud","asset_id":42,"title":"春季上新","platforms":"douyin,kuaishou"})");
        QTest::newRow("switch_mode") << "switch_mode" << QByteArray("POST") << QByteArray("Bearer tok")
                                     << QByteArray(R"({"mode":"cloud"})");
    }

    void requests()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, authorization);
        QFETCH(QByteArray, body);
        FakeService service;
        // The origin is given with two trailing slashes. The path check below passes only if the
        // request path does not pick them up.
        const TaskFailure out = call(name, service.origin() + QStringLiteral("//"));
        QVERIFY2(!out.failed, qPrintable(out.error));
        QCOMPARE(service.requests().size(), 1);
        const RecordedRequest r = service.requests().first();
        QCOMPARE(r.method, method);
        QCOMPARE(r.path, FakeService::api(kEndpoint));
        // The query holds just the action and nothing else.
        QCOMPARE(r.rawQuery, QStringLiteral("action=") + name);
        QCOMPARE(r.header("Accept"), QByteArray("application/json"));
        // hasHeader and header are checked separately, so an empty Authorization header still
        // fails the rows that must have none.
        QCOMPARE(r.hasHeader("Authorization"), !authorization.isEmpty());
        QCOMPARE(r.header("Authorization"), authorization);
        // Content-Type is set only when there is a body, meaning POST; GET requests carry none.
        QCOMPARE(r.header("Content-Type"), method == "POST" ? QByteArray("application/json") : QByteArray());
        QCOMPARE(r.body, body);
    }

    // Every call reads its reply the same way: refusals, sign-in expiry and replies that are not JSON.
    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("needLogin");
        for (const QString &name : allCalls()) {
            const QByteArray n = name.toUtf8();
            // need_login with status 401 gives the generic failure text, with needLogin set.
            QTest::newRow(n + " need_login")
                << name << Reply::json({{"ok", false}, {"need_login", true}}, 401) << "操作失败" << true;
            // A refusal with an error field passes that text through unchanged, and needLogin
            // stays false.
            QTest::newRow(n + " refusal") << name << Reply::json({{"ok", false}, {"error", "绑定码已过期"}})
                                          << "绑定码已过期" << false;
            // A body that is not JSON, whether an HTML page or nothing at all, becomes one message
            // that names the HTTP status: 502 here, 200 for the empty body.
            QTest::newRow(n + " html 502") << name << Reply::text("<html><body>Bad Gateway</body></html>", 502, "text/html")
                                           << "服务器返回异常（HTTP 502）" << false;
            QTest::newRow(n + " empty body") << name << Reply::text("", 200) << "服务器返回异常（HTTP 200）" << false;
        }
    }

    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(Reply, reply);
        QFETCH(QString, error);
        QFETCH(bool, needLogin);
        FakeService service;
        // Only this call's action is scripted, so the same reply serves the named call alone.
        service.scriptAction(kEndpoint, name, reply);
        const TaskFailure out = call(name, service.origin());
        // Every such reply must throw PublishException and not some other failure.
        const std::optional<PublishException> e = out.thrown<PublishException>();
        QVERIFY(e);
        QCOMPARE(e->error, error);
        QCOMPARE(e->needLogin, needLogin);
    }

    void unreachable_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : allCalls())
            QTest::newRow(name.toUtf8()) << name;
    }

    void unreachable()
    {
        QFETCH(QString, name);
        // deadPort gives a port with no listener, so the failure comes from the transport.
        const TaskFailure out = call(name, QStringLiteral("http://127.0.0.1:%1").arg(deadPort()));
        QVERIFY(out.transport);
        // The message shown for a transport failure must not include the address it tried to
        // reach.
        QVERIFY(!out.error.contains(QStringLiteral("127.0.0.1")));
    }

    void jobsAndAssets()
    {
        FakeService service;
        service.scriptAction(kEndpoint, "jobs", Reply::json(QJsonObject{
            {"ok", true},
            {"list", QJsonArray{QJsonObject{{"id", 9}, {"mode", "cloud"}, {"title", "春"}, {"status", "done"},
                                            {"created_at", "2026-03-01 09:30:12"}, {"message", "ok"}},
                                QJsonObject{{"id", 10}}}}}));
        service.scriptAction(kEndpoint, "assets", Reply::json(QJsonObject{
            {"ok", true},
            {"list", QJsonArray{QJsonObject{{"id", 3.9}, {"size", 1536}, {"name", "a.mp4"}, {"kind", "image"},
                                            {"url", "https://x/a.mp4"}, {"created_at", "t"}},
                                QJsonObject{{"id", 4}}}}}));
        const auto jobs = outcome(PublishApi(service.origin()).jobs("tok"));
        QVERIFY2(jobs.value, qPrintable(jobs.error));
        QCOMPARE(jobs.value->size(), 2);
        // The first item has every field set and each one is read as given.
        const PublishJob &j = jobs.value->at(0);
        QCOMPARE(j.mode, QStringLiteral("cloud"));
        QCOMPARE(j.title, QStringLiteral("春"));
        QCOMPARE(j.status, QStringLiteral("done"));
        QCOMPARE(j.createdAt, QStringLiteral("2026-03-01 09:30:12"));
        const PublishJob &bare = jobs.value->at(1);
        // Missing fields take defaults: mode local, status pending, an empty title.
        QCOMPARE(bare.mode, QStringLiteral("local"));
        QCOMPARE(bare.status, QStringLiteral("pending"));
        QCOMPARE(bare.title, QString());

        const auto assets = outcome(PublishApi(service.origin()).assets("tok"));
        QVERIFY2(assets.value, qPrintable(assets.error));
        QCOMPARE(assets.value->size(), 2);
        // An id of 3.9 is read as 3, with the fraction dropped.
        QCOMPARE(assets.value->at(0).id, 3);
        QCOMPARE(assets.value->at(0).size, 1536);
        QCOMPARE(assets.value->at(0).name, QStringLiteral("a.mp4"));
        QCOMPARE(assets.value->at(0).kind, QStringLiteral("image"));
        // A missing kind defaults to video, and a missing size to 0.
        QCOMPARE(assets.value->at(1).kind, QStringLiteral("video"));
        QCOMPARE(assets.value->at(1).size, 0);
    }

    void absentListIsEmpty_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonObject>("reply");
        QTest::newRow("jobs absent") << "jobs" << QJsonObject{{"ok", true}};
        // A null list is treated like an absent one and gives an empty result, not a failure.
        QTest::newRow("jobs null") << "jobs" << QJsonObject{{"ok", true}, {"list", QJsonValue::Null}};
        QTest::newRow("assets absent") << "assets" << QJsonObject{{"ok", true}};
    }

    void absentListIsEmpty()
    {
        QFETCH(QString, name);
        QFETCH(QJsonObject, reply);
        FakeService service;
        service.scriptAction(kEndpoint, name, Reply::json(reply));
        if (name == QLatin1String("jobs"))
            QCOMPARE(outcome(PublishApi(service.origin()).jobs("tok")).value->size(), 0);
        else
            QCOMPARE(outcome(PublishApi(service.origin()).assets("tok")).value->size(), 0);
    }

    // A value of the wrong type fails the whole call with a type failure.
    void wrongTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonObject>("reply");
        // Wraps one item into an otherwise valid reply, so each row breaks exactly one field.
        auto one = [](QJsonObject item) { return QJsonObject{{"ok", true}, {"list", QJsonArray{item}}}; };
        QTest::newRow("jobs list an object") << "jobs" << QJsonObject{{"ok", true}, {"list", QJsonObject{}}};
        QTest::newRow("jobs item a text") << "jobs" << QJsonObject{{"ok", true}, {"list", QJsonArray{"job"}}};
        QTest::newRow("job status a number") << "jobs" << one({{"status", 1}});
        QTest::newRow("job id a text") << "jobs" << one({{"id", "9"}});
        QTest::newRow("job message a number") << "jobs" << one({{"message", 3}});
        QTest::newRow("asset size a text") << "assets" << one({{"size", "1536"}});
        QTest::newRow("asset url a number") << "assets" << one({{"url", 1}});
        QTest::newRow("asset created_at a flag") << "assets" << one({{"created_at", true}});
        // Switching checks the types of the state fields it returns, mode and assets among them.
        QTest::newRow("switched state assets a list") << "switch_mode" << QJsonObject{{"ok", true}, {"assets", QJsonArray{}}};
        QTest::newRow("switched state mode a number") << "switch_mode" << QJsonObject{{"ok", true}, {"mode", 2}};
    }

    void wrongTypes()
    {
        QFETCH(QString, name);
        QFETCH(QJsonObject, reply);
        FakeService service;
        service.scriptAction(kEndpoint, name, Reply::json(reply));
        // Every wrongly typed reply fails the call with RecordError, not with a refusal.
        QVERIFY(call(name, service.origin()).failedWith<RecordError>());
    }

    void switchAnswersTheNewState()
    {
        FakeService service;
        service.scriptAction(kEndpoint, "switch_mode",
                             Reply::json(QJsonObject{{"ok", true}, {"mode", "cloud"},
                                                     {"cloud", QJsonObject{{"status", 1}, {"host", "h-2"}}}}));
        const auto out = outcome(PublishApi(service.origin()).switchMode("cloud", "tok"));
        QVERIFY2(out.value, qPrintable(out.error));
        // switchMode answers the state as it is after the switch, read from this reply.
        QVERIFY(out.value->isCloud());
        QCOMPARE(out.value->cloud.host, QStringLiteral("h-2"));
    }

    void bindAnswersTheReply()
    {
        FakeService service;
        service.scriptAction(kEndpoint, "bind_claim",
                             Reply::json(QJsonObject{{"ok", true}, {"user", QJsonObject{{"username", "阿岚"}}}}));
        const auto out = outcome(PublishApi(service.origin()).bindClaim("C", "pc-1", "n"));
        QVERIFY2(out.value, qPrintable(out.error));
        // bindClaim hands back the reply object as it came, so the caller reads the user fields
        // itself.
        QCOMPARE(out.value->value("user").toObject().value("username").toString(), QStringLiteral("阿岚"));
    }

    // "pc-", the time in hexadecimal, then six or more digits: the random part mixed with the
    // microseconds within the millisecond.
    void deviceIdForm_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<quint32>("random");
        QTest::addColumn<QString>("id");
        // The id is pc-, the microseconds in hex, then the random part XOR the microseconds within
        // the millisecond, padded to six hex digits. Here 123456 leaves 456, which is 0x1c8, and
        // XOR with 0 pads to 0001c8.
        QTest::newRow("small random padded") << qint64(1700000000123456) << quint32(0) << "pc-60a2418202240" "0001c8";
        // 0xabcdef XOR 0x1c8 gives abcc27.
        QTest::newRow("random mixed") << qint64(1700000000123456) << quint32(0xabcdef) << "pc-60a2418202240" "abcc27";
        // 1000 microseconds is 3e8 in hex and leaves 0 within the millisecond, so the random part
        // 12 stands alone, padded.
        QTest::newRow("no micro field") << qint64(1000) << quint32(0x12) << "pc-3e8" "000012";
        // 16 is 0x10 and is also the remainder, so 0x1234567 XOR 0x10 gives 1234577, kept at seven
        // digits with no cut.
        QTest::newRow("wide random kept whole") << qint64(16) << quint32(0x1234567) << "pc-10" "1234577";
    }

    void deviceIdForm()
    {
        QFETCH(qint64, micros);
        QFETCH(quint32, random);
        QFETCH(QString, id);
        QCOMPARE(DeviceId::make(std::chrono::microseconds(micros), random), id);
    }

    void deviceIdPersists_data()
    {
        QTest::addColumn<QString>("stored"); // empty: none stored
        QTest::addColumn<bool>("kept");
        QTest::newRow("none stored") << QString() << false;
        QTest::newRow("seven characters replaced") << "pc-1234" << false;
        // A stored id is reused only when it has eight or more characters; shorter ones are
        // replaced with a new id.
        QTest::newRow("eight characters kept") << "pc-12345" << true;
        QTest::newRow("long kept") << "pc-18c2f0a1b2c3d4abcdef" << true;
    }

    void deviceIdPersists()
    {
        QFETCH(QString, stored);
        QFETCH(bool, kept);
        TestHome home;
        DeviceId::resetForTest();
        // An empty row seeds nothing, so the first get must make an id.
        if (!stored.isEmpty())
            home.seedPrefs({{QString::fromLatin1(DeviceId::kKey), stored}});
        const QString id = QCoro::waitFor(DeviceId::get());
        if (kept) {
            QCOMPARE(id, stored);
        } else {
            // A new id has at least 13 hex digits of time, which current clock values reach, and
            // at least six more after them.
            QVERIFY2(QRegularExpression(QStringLiteral("^pc-[0-9a-f]{13,}[0-9a-f]{6,}$")).match(id).hasMatch(), qPrintable(id));
            QVERIFY(id != stored);
        }
        // Whatever get answers is written back to the prefs under kKey.
        QCOMPARE(Prefs::text(QString::fromLatin1(DeviceId::kKey)), id);

        // Held in the process: the store is not read again.
        Prefs::setValue(QString::fromLatin1(DeviceId::kKey), QStringLiteral("pc-changed-later"));
        QCOMPARE(QCoro::waitFor(DeviceId::get()), id);

        // A new process reads what was stored.
        DeviceId::resetForTest();
        Prefs::reset();
        // Only after the held id is reset and Prefs is re-read does the value changed in the store
        // show up.
        QCOMPARE(QCoro::waitFor(DeviceId::get()), QStringLiteral("pc-changed-later"));
        DeviceId::resetForTest();
    }

    void twoNewIdsDiffer()
    {
        TestHome home;
        DeviceId::resetForTest();
        const QString a = QCoro::waitFor(DeviceId::get());
        DeviceId::resetForTest();
        // Both the held id and the stored one are removed, so the second get must make a new id.
        // The ids must differ even though they are made so close together in time.
        Prefs::remove(QString::fromLatin1(DeviceId::kKey));
        const QString b = QCoro::waitFor(DeviceId::get());
        QVERIFY(a != b);
        DeviceId::resetForTest();
    }
};

LZ_TEST_GUILESS_MAIN(TestPublishApi)
} // namespace tst_publish_api
#include "tst_publish_api.moc"
