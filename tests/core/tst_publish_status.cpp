/*
 * Tests how PublishApi::status turns the publish service's status reply into either a PublishState
 * or an error. Each test scripts the "status" action of publish_service.php on its own FakeService
 * and awaits the result through outcome(). Refusals become a PublishException carrying error text
 * and a need-login flag, and fields of the wrong JSON type fail as RecordError. Missing fields
 * fall back to defaults, the token decides the Authorization header, and an unreachable service
 * fails as HttpFailure.
 */
#include "core/http_call.h"
#include "start/core/json_read.h"
#include "core/publish_api.h"

#include "fakes/await.h"
#include "fakes/fake_service.h"
#include "fakes/suite.h"

#include <QtTest>

namespace tst_publish_status {

class TestPublishStatus : public QObject
{
    Q_OBJECT
private slots:
    void decoding_data()
    {
        QTest::addColumn<Reply>("reply");
        // An empty error marks a success row; otherwise it is the PublishException text expected.
        QTest::addColumn<QString>("error");  // empty: success
        QTest::addColumn<bool>("needLogin");

        // A text error is used as it is, and a number is turned into text ("42"). With no error
        // given, the text is "操作失败". need_login counts only when it is JSON true; 1 does not
        // count, and neither does "ok": 1. A body that is not a JSON object reports the HTTP
        // status instead. "ok": true wins over a 500 status.
        QTest::newRow("refusal with text") << Reply::json({{"ok", false}, {"error", "未授权"}}) << "未授权" << false;
        QTest::newRow("refusal without text") << Reply::json({{"ok", false}, {"need_login", true}}) << "操作失败" << true;
        QTest::newRow("need_login must be true") << Reply::json({{"ok", false}, {"need_login", 1}}) << "操作失败" << false;
        QTest::newRow("error as number") << Reply::json({{"ok", false}, {"error", 42}}) << "42" << false;
        QTest::newRow("ok must be true") << Reply::json({{"ok", 1}}) << "操作失败" << false;
        QTest::newRow("html 502") << Reply::text("<html>502</html>", 502, "text/html") << "服务器返回异常（HTTP 502）" << false;
        QTest::newRow("json list") << Reply::json(QJsonDocument(QJsonArray{1})) << "服务器返回异常（HTTP 200）" << false;
        QTest::newRow("ok despite 500 status") << Reply::json({{"ok", true}}, 500) << "" << false;
    }

    void decoding()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, error);
        QFETCH(bool, needLogin);
        FakeService service;
        service.scriptAction("publish_service.php", "status", reply);
        // outcome() waits for the call and records its value or the exception thrown.
        const auto out = outcome(PublishApi(service.origin()).status("tok"));
        if (error.isEmpty()) {
            QVERIFY2(!out.failed, qPrintable(out.error));
            return;
        }
        // The failure must be a PublishException, not some other error type.
        const std::optional<PublishException> e = out.thrown<PublishException>();
        QVERIFY(e);
        QCOMPARE(e->error, error);
        QCOMPARE(e->needLogin, needLogin);
    }

    void defaults()
    {
        FakeService service;
        // With nothing scripted, the reply leaves every field at its default: mode empty, cloud
        // text "未开通", maxMb 120, neither cloud nor local.
        const auto out = outcome(PublishApi(service.origin()).status("tok"));
        QVERIFY(out.value);
        const PublishState &s = *out.value;
        QVERIFY(!s.opened);
        QCOMPARE(s.mode, QString());
        QCOMPARE(s.cloud.statusText, QStringLiteral("未开通"));
        QCOMPARE(s.maxMb, 120);
        QVERIFY(!s.isCloud() && !s.isLocal());
    }

    void fullState()
    {
        FakeService service;
        // The cloud status 1.7 is read as 1, as checked below.
        service.scriptAction("publish_service.php", "status", Reply::json(QJsonObject{
            {"ok", true}, {"opened", true}, {"mode", "cloud"},
            {"local", QJsonObject{{"opened", true}, {"online", true}, {"device_name", "工作室"}, {"last_seen", "t"}}},
            {"cloud", QJsonObject{{"status", 1.7}, {"status_text", "运行中"}, {"host", "h1"}}},
            {"assets", QJsonObject{{"count", 3}, {"bytes", 1048576}}},
            {"limits", QJsonObject{{"max_mb", 500}}}}));
        // A trailing "/" on the origin still gives the single-slash path checked at the end.
        const auto out = outcome(PublishApi(service.origin() + "/").status("tok"));
        QVERIFY2(out.value, qPrintable(out.error));
        const PublishState &s = *out.value;
        QVERIFY(s.opened && s.isCloud());
        QVERIFY(s.local.opened && s.local.online);
        QCOMPARE(s.local.deviceName, QStringLiteral("工作室"));
        QCOMPARE(s.cloud.status, 1);
        QCOMPARE(s.cloud.host, QStringLiteral("h1"));
        QCOMPARE(s.assetCount, 3);
        QCOMPARE(s.assetBytes, 1048576);
        QCOMPARE(s.maxMb, 500);
        QCOMPARE(service.requests().first().path, QStringLiteral("/console/api/publish_service.php"));
    }

    void wrongTypesFail_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        // A field of the wrong JSON type fails the whole call instead of falling back to a
        // default. A text "1" is refused for cloud status, although the number 1.7 is accepted.
        QTest::newRow("assets a list") << QJsonObject{{"ok", true}, {"assets", QJsonArray{}}};
        QTest::newRow("mode a number") << QJsonObject{{"ok", true}, {"mode", 1}};
        QTest::newRow("cloud status a text") << QJsonObject{{"ok", true}, {"cloud", QJsonObject{{"status", "1"}}}};
    }

    void wrongTypesFail()
    {
        QFETCH(QJsonObject, reply);
        FakeService service;
        service.scriptAction("publish_service.php", "status", Reply::json(reply));
        QVERIFY(outcome(PublishApi(service.origin()).status("tok")).failedWith<RecordError>());
    }

    void tokenHeader_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QByteArray>("authorization");
        QTest::newRow("token") << "abc" << QByteArray("Bearer abc");
        // With no token, no Authorization header is sent at all, not an empty one.
        QTest::newRow("no token") << "" << QByteArray();
    }

    void tokenHeader()
    {
        QFETCH(QString, token);
        QFETCH(QByteArray, authorization);
        FakeService service;
        outcome(PublishApi(service.origin()).status(token));
        const RecordedRequest r = service.requests().first();
        QCOMPARE(r.header("Authorization"), authorization);
        QCOMPARE(r.hasHeader("Authorization"), !authorization.isEmpty());
        // Accept is always application/json, with or without a token.
        QCOMPARE(r.header("Accept"), QByteArray("application/json"));
    }

    void unreachableServiceFailsWithTransportError()
    {
        // Nothing listens on deadPort(), so the failure is HttpFailure, not a PublishException.
        const auto out = outcome(PublishApi(QStringLiteral("http://127.0.0.1:%1").arg(deadPort())).status("t"));
        QVERIFY(out.failedWith<HttpFailure>());
    }
};

LZ_TEST_GUILESS_MAIN(TestPublishStatus)
} // namespace tst_publish_status
#include "tst_publish_status.moc"
