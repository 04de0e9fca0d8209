/*
 * Checks what EngineApi and PlatformApi send over the wire and how they read the replies, using a
 * FakeEngine that records every request it receives. Each slot builds a fresh fake, points an Api
 * at fake.origin() with or without a token, makes one or more calls and reads each result through
 * outcome(), which exposes value, failed, error, status and typeFailure. The table-driven rows
 * slot seeds fixed data, runs one call per row, checks the returned value and then compares the
 * single recorded request against the expected method, encoded path, query and JSON body. The
 * other slots cover file upload, tolerant reply reading, bare null replies, a PlatformApi with no
 * client, and scripted server failures passing through.
 */
#include "core/engine_api.h"
#include "core/platform_api.h"

#include "fakes/await.h"
#include "fakes/fake_engine.h"
#include "fakes/suite.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_engine_catalogue {

// Every endpoint: what reaches the engine (method, encoded path, query, body) and what comes back.
class TestEngineCatalogue : public QObject
{
    Q_OBJECT
private slots:
    // Each row's number is the key the switch in rows() dispatches on. A second variant of the
    // same endpoint takes the number times ten plus one (71, 81, 121). Query and body default to
    // empty, and an empty body means rows() expects no body at all.
    void rows_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");  // as sent
        QTest::addColumn<QString>("query"); // as sent
        QTest::addColumn<QByteArray>("body");
        // Every row pushes the same five columns in the order addColumn declared them, so the
        // lambda keeps each row to one line.
        auto row = [](const char *name, int n, const char *m, const char *p, const char *q = "", const char *b = "") {
            QTest::newRow(name) << n << QByteArray(m) << QString::fromUtf8(p) << QString::fromUtf8(q) << QByteArray(b);
        };
        row("1 health", 1, "GET", "/api/health");
        row("2 platforms", 2, "GET", "/api/platforms");
        row("3 accounts", 3, "GET", "/api/accounts");
        // Inside a JSON body the account name travels unescaped as "a b". Only path and query
        // segments are percent-encoded.
        row("4 login", 4, "POST", "/api/accounts/login", "", R"({"platform":"douyin","account":"a b"})");
        row("5 check", 5, "POST", "/api/accounts/check", "", R"({"platform":"douyin","account":"a b"})");
        row("6 check all", 6, "POST", "/api/accounts/check-all", "", "{}");
        // An unencoded '?' would end the path and start a query, so the account "a?b" must arrive
        // as a%3Fb.
        row("7 patch account ?", 7, "PATCH", "/api/accounts/douyin/a%3Fb", "", R"({"group":"组","note":"n"})");
        // A non-ASCII name is percent-encoded byte by byte from UTF-8, and its space becomes %20
        // rather than '+'. The empty note still appears in the body as "".
        row("7 patch account non-ASCII", 71, "PATCH", "/api/accounts/douyin/%E5%BC%A0%20%E4%B8%89", "",
            R"({"group":"g","note":""})");
        // An unencoded '#' would start a fragment and never reach the server, so it must arrive as
        // %23.
        row("8 delete account #", 8, "DELETE", "/api/accounts/douyin/a%23b");
        // '/' is encoded as %2F so the name stays a single path segment instead of adding a level.
        row("8 delete account /", 81, "DELETE", "/api/accounts/douyin/a%2Fb");
        // In a query '+' commonly reads as a space, so the account "a+b" must be sent as a%2Bb.
        row("9 qr", 9, "GET", "/api/qr", "platform=douyin&account=a%2Bb");
        // e.tasks() takes no argument in rows(), yet the request carries limit=60, so the call
        // supplies that default itself.
        row("10 tasks", 10, "GET", "/api/tasks", "limit=60");
        row("11 task", 11, "GET", "/api/tasks/{task}");
        row("12 log with offset", 12, "GET", "/api/tasks/{task}/log", "offset=2");
        // When no offset is passed, no query is sent at all, rather than offset=0.
        row("12 log without offset", 121, "GET", "/api/tasks/{task}/log");
        row("13 retry", 13, "POST", "/api/tasks/{task}/retry", "", "{}");
        row("15 uploads", 15, "GET", "/api/uploads");
        // The upload path goes in the query, not the path: '/' becomes %2F, '+' becomes %2B and
        // the space becomes %20.
        row("16 patch upload", 16, "PATCH", "/api/uploads", "path=%2Fengine%2Fuploads%2Fa%2Bb%20c.mp4",
            R"({"title":"T","tags":["x","y"],"note":"N"})");
        row("17 delete upload", 17, "DELETE", "/api/uploads", "path=%2Fengine%2Fuploads%2Fa%2Bb%20c.mp4");
        row("18 publish", 18, "POST", "/api/publish", "",
            R"({"file":"/f.mp4","title":"t","targets":[{"platform":"douyin","account":"a b"}]})");
        row("19 schedules", 19, "GET", "/api/schedules");
        // The createSchedule call in rows() passes neither tags nor an enabled flag, so "tags":[]
        // and "enabled":true are what the call adds itself.
        row("20 create schedule", 20, "POST", "/api/schedules", "",
            R"({"name":"n","file":"/f.mp4","title":"t","description":"d","tags":[],"kind":"note",
                "targets":[{"platform":"douyin","account":"a b"},{"platform":"weibo","account":"w"}],
                "run_at":"2026-12-20 09:00","repeat":"daily","enabled":true})");
        row("21 patch schedule", 21, "PATCH", "/api/schedules/{schedule}", "", R"({"enabled":false})");
        row("22 delete schedule", 22, "DELETE", "/api/schedules/{schedule}");
        row("23 run schedule", 23, "POST", "/api/schedules/{schedule}/run", "", "{}");
        row("24 templates", 24, "GET", "/api/templates");
        row("25 create template", 25, "POST", "/api/templates", "",
            R"({"name":"n","title":"t","description":"d","tags":["a","b"],"kind":"video"})");
        row("26 delete template", 26, "DELETE", "/api/templates/{template}");
        row("27 use template", 27, "POST", "/api/templates/{template}/use", "", "{}");
        row("28 stats", 28, "GET", "/api/stats", "days=30");
    }

    // Rows run against identical seed data, so an id or count expected in one case does not depend
    // on any other row.
    void rows()
    {
        QFETCH(int, row);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QByteArray, body);

        // The seeding below issues no HTTP request, which is why exactly one request is expected
        // after the switch.
        FakeEngine fake;
        // Both clients below are built with the same token, so every call must send it for the
        // fake to accept the request.
        fake.requiredToken = QStringLiteral("tok");
        // Five accounts on one platform, each with a character that needs encoding in a URL. Case
        // 6 expects a count of 5 and case 8 expects 4 left after one delete.
        fake.addAccount(QStringLiteral("douyin"), QStringLiteral("a b"));
        fake.addAccount(QStringLiteral("douyin"), QStringLiteral("a?b"));
        fake.addAccount(QStringLiteral("douyin"), QStringLiteral("a#b"));
        fake.addAccount(QStringLiteral("douyin"), QStringLiteral("a/b"));
        fake.addAccount(QStringLiteral("douyin"), QStringLiteral("张 三"));
        fake.addTask(QStringLiteral("douyin"), QStringLiteral("a b"), QStringLiteral("failed"));
        // Ids are assigned by the fake, so they are read back here and substituted into the
        // {task}, {schedule} and {template} placeholders below.
        const QString task = fake.tasks.first().value("id").toString();
        // Three log lines let case 12 read from offset 2 and get one line back.
        fake.taskLogs[task] = {QStringLiteral("l1"), QStringLiteral("l2"), QStringLiteral("l3")};
        const QString upload = QStringLiteral("/engine/uploads/a+b c.mp4");
        fake.uploads.append(QJsonObject{{"name", "a+b c.mp4"}, {"path", upload}, {"kind", "video"}});
        fake.addSchedule(QStringLiteral("s"));
        const QString schedule = fake.schedules.first().value("id").toString();
        // The template starts with a use count of 2: case 24 reads it and case 27 expects 3 after
        // one use.
        fake.addTemplate(QStringLiteral("tp"), {QStringLiteral("x")}, 2);
        const QString tpl = fake.templates.first().value("id").toString();
        path.replace(QStringLiteral("{task}"), task)
            .replace(QStringLiteral("{schedule}"), schedule)
            .replace(QStringLiteral("{template}"), tpl);

        const EngineApi e(Api(fake.origin(), QStringLiteral("tok")));
        const PlatformApi p(Api(fake.origin(), QStringLiteral("tok")));
        const QString ab = QStringLiteral("a b");
        // QVERIFY2 inside this lambda returns only from the lambda, not from rows(), which is why
        // the failure check after the switch is needed.
        auto done = [](const auto &o) { QVERIFY2(!o.failed, qPrintable(o.error)); };
        switch (row) {
        case 1: QVERIFY(outcome(e.health()).value->engineReady); break;
        case 2: QCOMPARE(outcome(e.platforms()).value->size(), 3); break;
        // Index 1 is the second account added, so the list keeps the order the fake was seeded in.
        case 3: QCOMPARE(outcome(e.accounts()).value->at(1).account, QStringLiteral("a?b")); break;
        // The new login task is first in fake.tasks even though the seeded task was added earlier,
        // so the fake puts new tasks at the front.
        case 4: { const QString id = *outcome(e.loginAccount(QStringLiteral("douyin"), ab)).value;
            QCOMPARE(id, fake.tasks.first()["id"].toString()); QCOMPARE(fake.tasks.first()["kind"].toString(), QStringLiteral("login")); break; }
        // The size is checked before the call, so the "check" task found first afterwards must be
        // the one this call created.
        case 5: QCOMPARE(fake.tasks.size(), 1); done(outcome(e.checkAccount(QStringLiteral("douyin"), ab)));
            QCOMPARE(fake.tasks.first()["kind"].toString(), QStringLiteral("check")); break;
        // The count comes back as 5 because that is how many accounts were seeded.
        case 6: QCOMPARE(*outcome(p.checkAll()).value, 5); break;
        case 7: done(outcome(p.patchAccount(QStringLiteral("douyin"), QStringLiteral("a?b"), QStringLiteral("组"), QStringLiteral("n"))));
            QCOMPARE(fake.findAccount(QStringLiteral("douyin"), QStringLiteral("a?b"))->value("group").toString(), QStringLiteral("组")); break;
        // Only success is checked here. What this row really tests is the encoded path in the
        // request check below.
        case 71: done(outcome(p.patchAccount(QStringLiteral("douyin"), QStringLiteral("张 三"), QStringLiteral("g"), QString()))); break;
        case 8: done(outcome(e.deleteAccount(QStringLiteral("douyin"), QStringLiteral("a#b"))));
            QVERIFY(!fake.findAccount(QStringLiteral("douyin"), QStringLiteral("a#b"))); QCOMPARE(fake.accounts.size(), 4); break;
        case 81: done(outcome(e.deleteAccount(QStringLiteral("douyin"), QStringLiteral("a/b"))));
            QVERIFY(!fake.findAccount(QStringLiteral("douyin"), QStringLiteral("a/b"))); break;
        case 9: QCOMPARE(*outcome(e.qrImage(QStringLiteral("douyin"), QStringLiteral("a+b"))).value, fake.qrImage); break;
        case 10: QCOMPARE(outcome(e.tasks()).value->first().status, QStringLiteral("failed")); break;
        case 11: QCOMPARE(outcome(e.task(task)).value->status.text(), QStringLiteral("failed")); break;
        // Worked example: with lines l1, l2, l3 and offset 2, only "l3" comes back, and the
        // returned offset 3 is where the next read should start.
        case 12: { const TaskLog log = *outcome(e.taskLog(task, 2)).value;
            QCOMPARE(log.lines, QStringList{QStringLiteral("l3")}); QCOMPARE(log.offset, 3); break; }
        case 121: QCOMPARE(outcome(e.taskLog(task)).value->lines.size(), 3); break;
        // A retry moves the seeded task from "failed" back to "queued".
        case 13: done(outcome(e.retryTask(task))); QCOMPARE(fake.tasks.first()["status"].toString(), QStringLiteral("queued")); break;
        case 15: QCOMPARE(outcome(p.assets()).value->first().path, upload); break;
        case 16: done(outcome(p.patchAsset(upload, QStringLiteral("T"), {QStringLiteral("x"), QStringLiteral("y")}, QStringLiteral("N"))));
            QCOMPARE(fake.uploads.first()["title"].toString(), QStringLiteral("T")); break;
        case 17: done(outcome(e.deleteUpload(upload))); QVERIFY(fake.uploads.isEmpty()); break;
        case 18: { const auto r = outcome(e.publish(QJsonDocument::fromJson(body).object()));
            // The body lists one target, so one task is reported and the fake records one publish.
            QCOMPARE(r.value->taskCount, 1); QCOMPARE(fake.publishes.size(), 1); break; }
        case 19: QCOMPARE(outcome(p.schedules()).value->first().id, schedule); break;
        case 20: { const ScheduleInfo s = *outcome(p.createSchedule(QStringLiteral("n"), QStringLiteral("/f.mp4"), QStringLiteral("t"),
                       QStringLiteral("d"), QStringLiteral("note"), {{QStringLiteral("douyin"), ab}, {QStringLiteral("weibo"), QStringLiteral("w")}},
                       QStringLiteral("2026-12-20 09:00"), QStringLiteral("daily"))).value;
            QVERIFY(!s.id.isEmpty()); QCOMPARE(s.targets.size(), 2); QCOMPARE(s.repeat, QStringLiteral("daily")); break; }
        case 21: done(outcome(p.patchSchedule(schedule, false))); QCOMPARE(fake.schedules.first()["enabled"], QJsonValue(false)); break;
        case 22: done(outcome(p.deleteSchedule(schedule))); QVERIFY(fake.schedules.isEmpty()); break;
        // One schedule run yields the reply text that names a count of one task.
        case 23: QCOMPARE(*outcome(p.runSchedule(schedule)).value, QStringLiteral("已提交 1 个任务")); break;
        case 24: QCOMPARE(outcome(p.templates()).value->first().useCount, 2); break;
        case 25: QCOMPARE(outcome(p.createTemplate(QStringLiteral("n"), QStringLiteral("t"), QStringLiteral("d"),
                                                   {QStringLiteral("a"), QStringLiteral("b")})).value->tags.size(), 2); break;
        case 26: done(outcome(p.deleteTemplate(tpl))); QVERIFY(fake.templates.isEmpty()); break;
        case 27: done(outcome(p.useTemplate(tpl))); QCOMPARE(fake.templates.first()["use_count"].toInt(), 3); break;
        case 28: QCOMPARE(outcome(p.stats(30)).value->total, 12); break;
        }
        // A failed check in the switch may have left no request or a partial one, so stop before
        // the request checks pile on unrelated failures.
        if (QTest::currentTestFailed())
            return;

        const QList<RecordedRequest> all = fake.requests();
        // Exactly one request per call means no retries and no follow-up fetch.
        QCOMPARE(all.size(), 1);
        const RecordedRequest &r = all.first();
        QCOMPARE(r.method, method);
        // rawPath and rawQuery are compared as sent, so any change in percent-encoding fails the
        // row.
        QCOMPARE(r.rawPath, path);
        QCOMPARE(r.rawQuery, query);
        if (body.isEmpty()) {
            QVERIFY(r.body.isEmpty());
        } else {
            // Bodies are compared as parsed JSON, so key order and whitespace do not matter.
            QCOMPARE(QJsonDocument::fromJson(r.body), QJsonDocument::fromJson(body));
            QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        }
    }

    // A five-byte file in a temporary directory is uploaded with an empty token. The reply names
    // where the fake stored it, and fake.received holds the exact bytes.
    void upload()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("v.mp4")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("video");
        f.close();
        FakeEngine fake;
        QCOMPARE(*outcome(EngineApi(Api(fake.origin(), {})).upload(f.fileName())).value,
                 QStringLiteral("/engine/uploads/v.mp4"));
        QCOMPARE(fake.received.first().content, QByteArray("video"));
    }

    // Tolerant and strict reading of replies. Missing values fall back to defaults, while a
    // present value of the wrong type gives typeFailure.
    void replyReading()
    {
        FakeEngine fake;
        const PlatformApi p(Api(fake.origin(), {}));
        // A null run result still succeeds and yields the plain reply text with no count.
        fake.runResult = QJsonValue::Null;
        fake.addSchedule(QStringLiteral("s"));
        QCOMPARE(*outcome(p.runSchedule(fake.schedules.first()["id"].toString())).value, QStringLiteral("已提交"));

        // Each script call below sets the reply for the next check-all request, so one endpoint
        // can be tried with several bodies in a row.
        fake.script("POST", QStringLiteral("/api/accounts/check-all"), Reply::json(QJsonObject{}));
        // A missing count reads as 0, a count given as text is a type failure, and 3.7 is
        // truncated to 3.
        QCOMPARE(*outcome(p.checkAll()).value, 0);
        fake.script("POST", QStringLiteral("/api/accounts/check-all"), Reply::json(QJsonObject{{"count", "3"}}));
        QVERIFY(outcome(p.checkAll()).typeFailure);
        fake.script("POST", QStringLiteral("/api/accounts/check-all"), Reply::json(QJsonObject{{"count", 3.7}}));
        QCOMPARE(*outcome(p.checkAll()).value, 3);

        // A created object that is not an object reads as one of defaults.
        fake.script("POST", QStringLiteral("/api/templates"), Reply::json(QJsonDocument(QJsonArray{1})));
        const TemplateInfo t = *outcome(p.createTemplate(QStringLiteral("n"), {}, {}, {})).value;
        QVERIFY(t.id.isEmpty());

        const EngineApi e(Api(fake.origin(), {}));
        // Warnings from publish pass through to the receipt unchanged and in order.
        fake.publishWarnings = {QStringLiteral("微博不支持定时")};
        // An empty target list is enough here, since only the warnings are checked.
        const PublishReceipt receipt = *outcome(e.publish(QJsonObject{{"targets", QJsonArray{}}})).value;
        QCOMPARE(receipt.warnings, fake.publishWarnings);

        // A task id given as a number, or a list given as a string, makes the whole tasks() call a
        // type failure.
        fake.script("GET", QStringLiteral("/api/tasks"), Reply::json(QJsonObject{{"list", QJsonArray{QJsonObject{{"id", 7}}}}}));
        QVERIFY(outcome(e.tasks()).typeFailure);
        fake.script("GET", QStringLiteral("/api/tasks"), Reply::json(QJsonObject{{"list", "none"}}));
        QVERIFY(outcome(e.tasks()).typeFailure);
    }

    // A handler that returns nothing answers null: every call that reads nothing, or only optional
    // keys, succeeds on it.
    void nullReplies_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        // The id each call needs is the fourth '/'-separated section of the path, s1, t1 or k1,
        // which nullReplies cuts out with section().
        QTest::newRow("delete schedule") << 1 << QByteArray("DELETE") << "/api/schedules/s1";
        QTest::newRow("patch schedule") << 2 << QByteArray("PATCH") << "/api/schedules/s1";
        QTest::newRow("run schedule") << 3 << QByteArray("POST") << "/api/schedules/s1/run";
        QTest::newRow("delete template") << 4 << QByteArray("DELETE") << "/api/templates/t1";
        QTest::newRow("use template") << 5 << QByteArray("POST") << "/api/templates/t1/use";
        QTest::newRow("retry task") << 6 << QByteArray("POST") << "/api/tasks/k1/retry";
        QTest::newRow("check all") << 7 << QByteArray("POST") << "/api/accounts/check-all";
        QTest::newRow("patch account") << 8 << QByteArray("PATCH") << "/api/accounts/douyin/a";
        QTest::newRow("delete account") << 9 << QByteArray("DELETE") << "/api/accounts/douyin/a";
        QTest::newRow("patch upload") << 10 << QByteArray("PATCH") << "/api/uploads";
        QTest::newRow("delete upload") << 11 << QByteArray("DELETE") << "/api/uploads";
    }
    // The reply for the row's method and path is scripted as the literal JSON null with a JSON
    // content type.
    void nullReplies()
    {
        QFETCH(int, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        FakeEngine fake;
        fake.script(method, path, Reply::text("null", 200, "application/json"));
        const EngineApi e(Api(fake.origin(), {}));
        const PlatformApi p(Api(fake.origin(), {}));
        // "/api/schedules/s1".section('/', 3, 3) gives "s1": the leading empty section is index 0.
        // Rows 7 to 11 do not use it.
        const QString id = path.section(u'/', 3, 3);
        // Every outcome is assigned to this TaskFailure, so one check after the switch covers all
        // calls whatever their value type.
        TaskFailure r;
        switch (call) {
        case 1: r = outcome(p.deleteSchedule(id)); break;
        case 2: r = outcome(p.patchSchedule(id, true)); break;
        case 3: {
            const auto o = outcome(p.runSchedule(id));
            r = o;
            // value is set only on success, so it is compared only then. A null run reply gives
            // the same plain text as in replyReading.
            if (o.value)
                QCOMPARE(*o.value, QStringLiteral("已提交"));
            break;
        }
        case 4: r = outcome(p.deleteTemplate(id)); break;
        case 5: r = outcome(p.useTemplate(id)); break;
        case 6: r = outcome(e.retryTask(id)); break;
        case 7: {
            const auto o = outcome(p.checkAll());
            r = o;
            // A null reply to check-all reads as a count of 0.
            if (o.value)
                QCOMPARE(*o.value, 0);
            break;
        }
        case 8: r = outcome(p.patchAccount(QStringLiteral("douyin"), QStringLiteral("a"), {}, {})); break;
        case 9: r = outcome(e.deleteAccount(QStringLiteral("douyin"), QStringLiteral("a"))); break;
        case 10: r = outcome(p.patchAsset(QStringLiteral("/f"), {}, {}, {})); break;
        case 11: r = outcome(e.deleteUpload(QStringLiteral("/f"))); break;
        }
        QVERIFY2(!r.failed, qPrintable(r.error));
        QCOMPARE(fake.requests().size(), 1);
        QCOMPARE(fake.requests().first().method, method);
        // Here the decoded path is compared, unlike rawPath in rows(), since these paths contain
        // nothing that needs encoding.
        QCOMPARE(fake.requests().first().path, path);
    }

    // With no client every PlatformApi call fails with the same fixed message and sends nothing,
    // since there is no fake to reach.
    void withoutClient()
    {
        const PlatformApi p(std::nullopt);
        const QString text = QStringLiteral("本地引擎未连接");
        QCOMPARE(outcome(p.schedules()).error, text);
        QCOMPARE(outcome(p.createSchedule({}, {}, {}, {}, {}, {}, {}, {})).error, text);
        QCOMPARE(outcome(p.patchSchedule({}, true)).error, text);
        QCOMPARE(outcome(p.deleteSchedule({})).error, text);
        QCOMPARE(outcome(p.runSchedule({})).error, text);
        QCOMPARE(outcome(p.templates()).error, text);
        QCOMPARE(outcome(p.createTemplate({}, {}, {}, {})).error, text);
        QCOMPARE(outcome(p.deleteTemplate({})).error, text);
        QCOMPARE(outcome(p.useTemplate({})).error, text);
        QCOMPARE(outcome(p.stats(7)).error, text);
        QCOMPARE(outcome(p.assets()).error, text);
        QCOMPARE(outcome(p.patchAsset({}, {}, {}, {})).error, text);
        QCOMPARE(outcome(p.patchAccount({}, {}, {}, {})).error, text);
        QCOMPARE(outcome(p.checkAll()).error, text);
    }

    // A scripted 500 with a message gives exactly that message as the error. Setting a required
    // token the client lacks then gives status 401.
    void scriptedFailuresPassThrough()
    {
        FakeEngine fake;
        fake.failNext("GET", QStringLiteral("/api/schedules"), 500, QStringLiteral("数据库忙"));
        const PlatformApi p(Api(fake.origin(), {}));
        QCOMPARE(outcome(p.schedules()).error, QStringLiteral("数据库忙"));
        // failNext applies to one request only, so the second identical call succeeds.
        QVERIFY(!outcome(p.schedules()).failed);
        fake.requiredToken = QStringLiteral("right");
        QCOMPARE(outcome(p.schedules()).status, 401);
    }
};

LZ_TEST_MAIN(TestEngineCatalogue)
} // namespace tst_engine_catalogue
#include "tst_engine_catalogue.moc"
