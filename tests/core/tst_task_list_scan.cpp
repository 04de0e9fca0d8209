/*
 * Checks that EngineApi::readTaskBody gives exactly what the JSON path gives, which is Api::decode
 * followed by EngineApi::readTasks, down to the error text. outcomeOf turns each read into an
 * Outcome holding either the records or a prefixed message, so one comparison covers results and
 * failures alike. The hand-written rows also state whether scanTaskList handles the body itself
 * (it returns a value) or declines it. Declined bodies are left to the JSON path. A seeded
 * generator adds 200 random lists built with QJsonDocument.
 */
#include "core/api.h"
#include "core/engine_api.h"
#include "core/json_read.h"
#include "core/task_list_scan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// What reading a body gives: the records, or the message it fails with.
struct Outcome
{
    QList<TaskInfo> tasks;
    QString error;
    // The defaulted == compares both the records and the message, so differing errors fail just as
    // differing records do.
    bool operator==(const Outcome &) const = default;
};

// Only RecordError and EngineError are caught. Their different prefixes make a record error on one
// path and an engine error on the other compare unequal.
template<typename F>
Outcome outcomeOf(F read)
{
    try {
        return {read(), {}};
    } catch (const RecordError &e) {
        return {{}, QStringLiteral("record: ") + e.message()};
    } catch (const EngineError &e) {
        return {{}, QStringLiteral("engine: ") + e.message()};
    }
}

Outcome reference(const QByteArray &body)
{
    return outcomeOf([&] { return EngineApi::readTasks(Api::decode(body)); });
}

// The sample task sets all nine known fields to strings.
const char *const kTask = R"({"id":"t1","batch_id":"b","platform":"douyin","account":"a","kind":"publish",)"
                          R"("title":"春日","status":"running","message":"","created_at":"2026-12-15 08:30:00"})";

// Wraps one task text in a body with a single-element "list".
QByteArray listOf(const QByteArray &task) { return "{\"list\":[" + task + "]}"; }

} // namespace

class TestTaskListScan : public QObject
{
    Q_OBJECT
private slots:
    // The direct reader gives exactly what the JSON path gives, and takes the usual replies itself.
    void sameAsJsonPath_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("direct");
        auto row = [](const char *name, const QByteArray &body, bool direct) {
            QTest::newRow(name) << body << direct;
        };
        const QByteArray task(kTask);
        row("one task", listOf(task), true);
        row("empty list", "{\"list\":[]}", true);
        // Blanks including tab and CR/LF sit between every token, and there is a null title and an
        // extra "total" member.
        row("blanks everywhere", " \r\n{ \"list\" :\t[ {\"id\" : \"x\" , \"title\" : null } ] , \"total\" : 3 }\n", true);
        // Numbers, booleans, null, nested objects and empty arrays under unknown keys must all be
        // skipped by the scanner.
        row("unknown values of every kind",
            listOf(R"({"id":"x","progress":42,"ratio":-0.5,"ok":true,"no":false,"n":null,"extra":{"a":[1,{"b":"c"}]},"tags":[]})"),
            true);
        row("other members before the list", R"({"total":2,"page":{"n":1},"list":[{"id":"a"},{"id":"b"}]})", true);
        row("escapes", listOf(R"({"id":"x","title":"a\"b\\c\/d\b\f\n\r\t\u4e2d\u00e9"})"), true);
        row("utf-8 text", listOf(R"({"id":"任务一","account":"账号😀","message":"登录状态已失效"})"), true);
        row("unknown non-ascii key", listOf(R"({"id":"x","备注":"y"})"), true);
        row("null fields", listOf(R"({"id":"x","status":null,"message":null,"created_at":null})"), true);
        row("many tasks", R"({"list":[{"id":"1","status":"queued"},{"id":"2","status":"failed","message":"m"}]})", true);

        // Left to the JSON path, which gives the answer or the error.
        row("not json", "<html>502</html>", false);
        row("empty body", "", false);
        row("top-level list", "[" + task + "]", false);
        row("no list", "{\"tasks\":[]}", false);
        row("list not a list", "{\"list\":{}}", false);
        row("task not an object", "{\"list\":[1]}", false);
        row("no id", listOf(R"({"title":"x"})"), false);
        row("id null", listOf(R"({"id":null})"), false);
        row("id number", listOf(R"({"id":7,"title":"x"})"), false);
        row("field number", listOf(R"({"id":"x","status":3})"), false);
        row("field object", listOf(R"({"id":"x","title":{}})"), false);
        row("repeated field", listOf(R"({"id":"x","status":"a","status":"b"})"), false);
        row("repeated id", listOf(R"({"id":"x","id":"y"})"), false);
        row("repeated list", R"({"list":[{"id":"a"}],"list":[]})", false);
        row("escaped key", listOf(R"({"\u0069d":"x"})"), false);
        row("escaped known key", listOf(R"({"id":"x","st\u0061tus":"a"})"), false);
        row("trailing garbage", listOf(task) + "x", false);
        row("trailing comma", "{\"list\":[" + task + ",]}", false);
        row("missing comma", listOf(R"({"id":"x" "title":"y"})"), false);
        row("unterminated", "{\"list\":[" + task, false);
        row("control character", listOf("{\"id\":\"a\tb\"}"), false);
        row("bad escape", listOf(R"({"id":"x","title":"\q"})"), false);
        row("short unicode escape", listOf(R"({"id":"x","title":"\u12"})"), false);
        // Even a valid escaped surrogate pair is declined, so only the JSON path decodes it.
        row("surrogate pair", listOf(R"({"id":"x","title":"\ud83d\ude00"})"), false);
        row("lone surrogate", listOf(R"({"id":"x","title":"\ud83d"})"), false);
        row("escaped nul", listOf(R"({"id":"x","title":"a\u0000b"})"), false);
        row("invalid utf-8", listOf("{\"id\":\"x\",\"title\":\"\xC3\x28\"}"), false);
        row("overlong utf-8", listOf("{\"id\":\"x\",\"title\":\"\xC0\xAF\"}"), false);
        row("utf-8 surrogate", listOf("{\"id\":\"x\",\"title\":\"\xED\xA0\x80\"}"), false);
        row("truncated utf-8", listOf("{\"id\":\"x\",\"title\":\"\xE4\xB8\"}"), false);
        row("exponent", listOf(R"({"id":"x","n":1e400})"), false);
        row("long number", listOf(R"({"id":"x","n":12345678901234567890})"), false);
        row("leading zero", listOf(R"({"id":"x","n":01})"), false);
        row("bare dot", listOf(R"({"id":"x","n":1.})"), false);
        row("bad literal", listOf(R"({"id":"x","n":nul})"), false);
        // Forty opening brackets followed by forty closing ones nest arrays forty deep.
        row("deep nesting", listOf("{\"id\":\"x\",\"n\":" + QByteArray(40, '[') + QByteArray(40, ']') + "}"), false);
        row("byte order mark", "\xEF\xBB\xBF" + listOf(task), false);
    }

    void sameAsJsonPath()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, direct);
        // The scanner must take exactly the rows marked direct, and decline all the others.
        QCOMPARE(scanTaskList(body).has_value(), direct);
        // For every row, direct or not, readTaskBody must match the reference, including the error
        // text.
        QCOMPARE(outcomeOf([&] { return EngineApi::readTaskBody(body); }), reference(body));
    }

    // Generated lists with random field choices read alike both ways.
    void generatedLists()
    {
        // The fixed seed makes the 200 rounds the same on every run.
        QRandomGenerator rng(20261215);
        // Mixing null, empty text, a number and an array with strings means some generated records
        // carry wrong field types, so errors are compared too.
        const QList<QJsonValue> values{QJsonValue(QStringLiteral("文本")), QJsonValue(QStringLiteral("a\"\\\n")),
                                       QJsonValue(), QJsonValue(QString()), QJsonValue(3),
                                       QJsonValue(QJsonArray{1, "x"})};
        const QStringList keys{"id", "batch_id", "platform", "account", "kind", "title", "status", "message",
                               "created_at", "progress", "log_path"};
        for (int round = 0; round < 200; ++round) {
            QJsonArray list;
            // bounded(4) gives 0 to 3 tasks, so empty lists are generated as well.
            for (int i = 0, n = rng.bounded(4); i < n; ++i) {
                QJsonObject task;
                for (const QString &key : keys)
                    if (rng.bounded(3))
                        task.insert(key, values[rng.bounded(values.size())]);
                list.append(task);
            }
            // Odd rounds are compact and even rounds indented, so both spacing styles are read
            // both ways.
            const QByteArray body = QJsonDocument(QJsonObject{{"list", list}}).toJson(
                round % 2 ? QJsonDocument::Compact : QJsonDocument::Indented);
            QCOMPARE(outcomeOf([&] { return EngineApi::readTaskBody(body); }), reference(body));
        }
    }
};

QTEST_GUILESS_MAIN(TestTaskListScan)
#include "tst_task_list_scan.moc"
