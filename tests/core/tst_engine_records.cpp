/*
 * Checks how engine and platform records are read from JSON and how derived values are computed
 * from them. Strict fromJson readers throw RecordError when a key holds the wrong JSON type, while
 * the JsonLenient helpers coerce any value to text, numbers, flags or lists. TaskState classifies
 * the status text, builtinPlatforms() supplies a fixed table, and CapsUnion merges capabilities
 * and limits across a chosen set of platforms. Most JSON inputs are written inline and parsed with
 * obj().
 */
#include "core/caps_union.h"
#include "core/engine_records.h"
#include "start/core/json_read.h"
#include "core/platform_records.h"
#include "core/task_state.h"

#include "fakes/suite.h"
#include "fakes/test_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace tst_engine_records {

namespace {

// Looks up a builtin entry by key. An unknown key yields a default-constructed PlatformInfo, so a
// typo shows up as failed comparisons rather than a crash.
PlatformInfo builtin(const char *key)
{
    for (const PlatformInfo &p : builtinPlatforms())
        if (p.key == QLatin1String(key))
            return p;
    return {};
}

} // namespace

class TestEngineRecords : public QObject
{
    Q_OBJECT
private slots:
    // With only a key given, name and short name fall back to the key and the colour to opaque
    // grey. Every capability flag is false except tags, and all numeric limits are zero.
    void platformDefaults()
    {
        const PlatformInfo p = PlatformInfo::fromJson(obj("{\"key\":\"x\"}"));
        QCOMPARE(p.name, QStringLiteral("x"));
        QCOMPARE(p.shortName, QStringLiteral("x"));
        QCOMPARE(p.color, 0xFF666666u);
        QVERIFY(!p.video && !p.note && !p.schedule && !p.thumb && !p.thumbDual && !p.collection && !p.shortTitle
                && !p.draft && !p.categoryRequired && !p.originality);
        QVERIFY(p.tags);
        QCOMPARE(p.noteMax + p.titleMin + p.titleMax, 0);
        QVERIFY(p.category.isEmpty() && p.categoryValues.isEmpty());
        QCOMPARE(p.badge(), QStringLiteral("x"));
        // With no short name, shortName falls back to name before falling back to the key.
        QCOMPARE(PlatformInfo::fromJson(obj("{\"key\":\"x\",\"name\":\"名\"}")).shortName, QStringLiteral("名"));
        // An explicit null counts as missing for both name and short, so the key is used.
        QCOMPARE(PlatformInfo::fromJson(obj("{\"key\":\"x\",\"name\":null,\"short\":null}")).shortName, QStringLiteral("x"));
    }

    // Rows marked fails expect RecordError. Every other row names one field of the map built in
    // platformValues() together with its expected text.
    void platformValues_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        auto row = [](const char *name, const char *json, bool fails, const char *field = "", const char *value = "") {
            QTest::newRow(name) << QByteArray(json) << fails << QString::fromLatin1(field) << QString::fromUtf8(value);
        };
        // An empty short name gives the badge "?", while a missing one gives the key as in
        // platformDefaults.
        row("empty short", "{\"key\":\"x\",\"short\":\"\"}", false, "badge", "?");
        // A fractional note_max is truncated, 18.9 to 18, but text such as "18" is rejected.
        row("note_max truncated", "{\"key\":\"x\",\"note_max\":18.9}", false, "noteMax", "18");
        row("note_max text", "{\"key\":\"x\",\"note_max\":\"18\"}", true);
        // video is true only for JSON true: both 1 and the text "true" read as false without
        // throwing.
        row("video 1", "{\"key\":\"x\",\"video\":1}", false, "video", "false");
        row("video text true", "{\"key\":\"x\",\"video\":\"true\"}", false, "video", "false");
        // tags turns off only for JSON false. null and 0 both keep the default true.
        row("tags null", "{\"key\":\"x\",\"tags\":null}", false, "tags", "true");
        row("tags false", "{\"key\":\"x\",\"tags\":false}", false, "tags", "false");
        row("tags 0", "{\"key\":\"x\",\"tags\":0}", false, "tags", "true");
        // With a leading '#', six hex digits gain an opaque FF alpha. Without the '#', "07C160"
        // keeps its own value and prints as 7c160.
        row("colour", "{\"key\":\"x\",\"color\":\"#07C160\"}", false, "color", "ff07c160");
        row("colour without hash", "{\"key\":\"x\",\"color\":\"07C160\"}", false, "color", "7c160");
        row("colour lower-case", "{\"key\":\"x\",\"color\":\"#ff2442\"}", false, "color", "ffff2442");
        // "#AARRGGBB" reads as FFAARRGGBB: the low 32 bits are the colour.
        row("colour with alpha", "{\"key\":\"x\",\"color\":\"#80FF0000\"}", false, "color", "80ff0000");
        row("colour with alpha, no hash", "{\"key\":\"x\",\"color\":\"80FF0000\"}", false, "color", "80ff0000");
        // The rows show '#' read as FF in place and only the low 32 bits kept: "#123456789ABC"
        // ends as 56789abc and "12#34" as 12ff34.
        row("colour, twelve digits", "{\"key\":\"x\",\"color\":\"#123456789ABC\"}", false, "color", "56789abc");
        row("colour, hash alone", "{\"key\":\"x\",\"color\":\"#\"}", false, "color", "ff");
        row("colour, hash inside", "{\"key\":\"x\",\"color\":\"12#34\"}", false, "color", "12ff34");
        // An empty string, two hashes, a blank, a non-hex digit, a 0x prefix, a colour name or a
        // JSON number are all rejected.
        row("colour empty", "{\"key\":\"x\",\"color\":\"\"}", true);
        row("colour, two hashes", "{\"key\":\"x\",\"color\":\"##123456\"}", true);
        row("colour with a blank", "{\"key\":\"x\",\"color\":\"#07C160 \"}", true);
        row("colour, long and not hexadecimal", "{\"key\":\"x\",\"color\":\"#80FF00000g\"}", true);
        row("colour red", "{\"key\":\"x\",\"color\":\"red\"}", true);
        row("colour 0x", "{\"key\":\"x\",\"color\":\"0x07C160\"}", true);
        row("colour number", "{\"key\":\"x\",\"color\":255}", true);
        // Each list element becomes text, null as "null", and the elements are joined with '|' for
        // comparison. A plain string instead of a list is rejected.
        row("category values", "{\"key\":\"x\",\"category_values\":[1,\"a\",null,true,2.5]}", false, "categoryValues",
            "1|a|null|true|2.5");
        row("category values text", "{\"key\":\"x\",\"category_values\":\"a\"}", true);
        // key must be present and a string. name, short and category also throw when given as
        // numbers.
        row("key number", "{\"key\":5}", true);
        row("key missing", "{\"name\":\"n\"}", true);
        row("name number", "{\"key\":\"x\",\"name\":5}", true);
        row("short number", "{\"key\":\"x\",\"short\":5}", true);
        row("category number", "{\"key\":\"x\",\"category\":1}", true);
        // Unrecognised keys are ignored whatever their type.
        row("ignored keys", "{\"key\":\"x\",\"login_headed\":\"?\",\"desc_required\":[1]}", false, "key", "x");
    }
    void platformValues()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, fails);
        QFETCH(QString, field);
        QFETCH(QString, value);
        // Each row's text parses as one object. fails decides whether fromJson must throw or must
        // succeed.
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(RecordError, PlatformInfo::fromJson(o));
            return;
        }
        PlatformInfo p;
        // An unexpected RecordError fails the row with the error's own message instead of escaping
        // the test slot.
        try {
            p = PlatformInfo::fromJson(o);
        } catch (const RecordError &e) {
            QFAIL(e.what());
        }
        // Each field is printed to text. The colour is printed in lower-case hex without leading
        // zeros, which is why one row expects 7c160.
        const QMap<QString, QString> fields{{"badge", p.badge()},
                                            {"noteMax", QString::number(p.noteMax)},
                                            {"video", p.video ? "true" : "false"},
                                            {"tags", p.tags ? "true" : "false"},
                                            {"color", QString::number(p.color, 16)},
                                            {"categoryValues", p.categoryValues.join(u'|')},
                                            {"key", p.key}};
        QCOMPARE(fields.value(field), value);
    }

    // Account and task readers are strict about key types. Only exact JSON true sets valid, and a
    // non-string id, status or message throws.
    void accountsAndTasks()
    {
        const AccountInfo a = AccountInfo::fromJson(obj("{\"platform\":\"douyin\",\"account\":\"a\",\"valid\":true}"));
        QVERIFY(a.nickname.isEmpty());
        QVERIFY(a.valid);
        // A valid of 1 reads as false without throwing, the same as video in platformValues.
        QVERIFY(!AccountInfo::fromJson(obj("{\"platform\":\"douyin\",\"account\":\"a\",\"valid\":1}")).valid);
        // A number for last_check throws, and so does a missing account or a numeric group.
        QVERIFY_THROWS_EXCEPTION(RecordError, AccountInfo::fromJson(obj("{\"platform\":\"douyin\",\"account\":\"a\",\"last_check\":0}")));
        QVERIFY_THROWS_EXCEPTION(RecordError, AccountInfo::fromJson(obj("{\"platform\":\"douyin\"}")));
        QVERIFY_THROWS_EXCEPTION(RecordError, AccountInfo::fromJson(obj("{\"platform\":\"douyin\",\"account\":\"a\",\"group\":1}")));

        QVERIFY_THROWS_EXCEPTION(RecordError, TaskInfo::fromJson(obj("{\"id\":7}")));
        QVERIFY_THROWS_EXCEPTION(RecordError, TaskInfo::fromJson(obj("{\"status\":\"queued\"}")));
        QVERIFY_THROWS_EXCEPTION(RecordError, TaskInfo::fromJson(obj("{\"id\":\"1\",\"message\":3}")));
        QVERIFY_THROWS_EXCEPTION(RecordError, TaskInfo::fromJson(obj("{\"id\":\"1\",\"status\":3}")));
        // A null message is accepted, an unknown key such as extra is ignored, and "queued" counts
        // as running.
        const TaskInfo t = TaskInfo::fromJson(obj("{\"id\":\"1\",\"batch_id\":\"b\",\"status\":\"queued\",\"message\":null,\"extra\":5}"));
        QCOMPARE(t.batchId, QStringLiteral("b"));
        QVERIFY(t.running());
        QVERIFY(TaskInfo::fromJson(obj("{\"id\":\"1\",\"status\":\"running\"}")).running());
        QVERIFY(!TaskInfo::fromJson(obj("{\"id\":\"1\",\"status\":\"done\"}")).running());
    }

    // The engine's status text, read once: what is still under way, what has ended, the text kept;
    // a list entry's running() follows the same rule.
    void taskStates_data()
    {
        // kind is stored as int because the enum cannot be a test column directly. underWay and
        // ended are the two classifications TaskState derives.
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("underWay");
        QTest::addColumn<bool>("ended");
        using K = TaskState::Kind;
        QTest::newRow("queued") << "queued" << int(K::queued) << true << false;
        QTest::newRow("running") << "running" << int(K::running) << true << false;
        QTest::newRow("success") << "success" << int(K::success) << false << true;
        QTest::newRow("failed") << "failed" << int(K::failed) << false << true;
        QTest::newRow("unknown") << "unknown" << int(K::unknown) << false << true;
        QTest::newRow("interrupted") << "interrupted" << int(K::interrupted) << false << true;
        QTest::newRow("other text") << "done" << int(K::other) << false << true;
        // Matching is case-sensitive: "Running" is other text and counts as ended.
        QTest::newRow("case counts") << "Running" << int(K::other) << false << true;
        // Empty text is other, not missing. Missing is kept for a TaskState built with no status
        // at all.
        QTest::newRow("empty text") << "" << int(K::other) << false << true;
    }
    void taskStates()
    {
        QFETCH(QString, status);
        QFETCH(int, kind);
        QFETCH(bool, underWay);
        QFETCH(bool, ended);
        // TaskState keeps the original text unchanged, including the empty and unknown cases.
        const TaskState state(status);
        QCOMPARE(int(state.kind()), kind);
        QCOMPARE(state.underWay(), underWay);
        QCOMPARE(state.ended(), ended);
        QCOMPARE(state.text(), status);
        // TaskInfo::running() on a parsed entry must agree with underWay for the same text.
        QCOMPARE(TaskInfo::fromJson(QJsonObject{{"id", "1"}, {"status", status}}).running(), underWay);
        // No status at all is no end.
        QVERIFY(!TaskState().ended() && !TaskState().underWay());
        // A default TaskState is missing, which is neither under way nor ended.
        QCOMPARE(int(TaskState().kind()), int(TaskState::Kind::missing));
    }

    void builtins_data()
    {
        // The table lists the expected builtin entries in order. The colour column holds six hex
        // digits, which get 0xFF000000 ORed in to make them opaque.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint>("color");
        const char *rows[][4] = {{"douyin", "抖音", "抖音", "161823"},        {"tencent", "视频号", "微信视频号", "07C160"},
                                 {"xiaohongshu", "小红书", "小红书", "FF2442"}, {"kuaishou", "快手", "快手", "FF4906"},
                                 {"bilibili", "B站", "B 站", "FB7299"},        {"baijiahao", "百家号", "百家号", "2932E1"},
                                 {"weibo", "微博", "微博", "E6162D"},          {"zhihu", "知乎", "知乎", "0084FF"},
                                 {"alipay", "支付宝", "支付宝生活号", "1677FF"}, {"hupu", "虎扑", "虎扑", "C01E2F"},
                                 {"youtube", "YouTube", "YouTube", "FF0000"}};
        // The bound matches the number of table rows and the size that builtins() checks.
        for (int i = 0; i < 11; ++i)
            QTest::newRow(rows[i][0]) << i << QString::fromUtf8(rows[i][0]) << QString::fromUtf8(rows[i][1])
                                      << QString::fromUtf8(rows[i][2])
                                      << (0xFF000000u | QString::fromLatin1(rows[i][3]).toUInt(nullptr, 16));
    }
    // Each row also rechecks the list size. Every builtin supports video and has no fixed category
    // values.
    void builtins()
    {
        QFETCH(int, index);
        QFETCH(QString, key);
        QFETCH(QString, shortName);
        QFETCH(QString, name);
        QFETCH(uint, color);
        QCOMPARE(builtinPlatforms().size(), 11);
        const PlatformInfo &p = builtinPlatforms().at(index);
        QCOMPARE(p.key, key);
        QCOMPARE(p.shortName, shortName);
        QCOMPARE(p.name, name);
        QCOMPARE(p.color, color);
        QVERIFY(p.video);
        QVERIFY(p.categoryValues.isEmpty());
    }

    // Builtin capability flags, category key names and title and note limits, picked entry by
    // entry through builtin().
    void builtinFlags()
    {
        const PlatformInfo tencent = builtin("tencent");
        QVERIFY(tencent.thumbDual && tencent.collection && tencent.shortTitle && tencent.draft && tencent.schedule);
        QVERIFY(!tencent.note);
        QCOMPARE(tencent.category, QStringLiteral("category"));
        const PlatformInfo bili = builtin("bilibili");
        QVERIFY(bili.categoryRequired && bili.thumb && bili.schedule && !bili.collection);
        QCOMPARE(bili.category, QStringLiteral("tid"));
        const PlatformInfo zhihu = builtin("zhihu");
        QVERIFY(!zhihu.tags && zhihu.originality && !zhihu.thumb && zhihu.schedule);
        QCOMPARE(zhihu.titleMin, 5);
        QCOMPARE(zhihu.titleMax, 50);
        QCOMPARE(builtin("hupu").titleMin, 4);
        QCOMPARE(builtin("youtube").titleMax, 100);
        QCOMPARE(builtin("kuaishou").noteMax, 18);
        QVERIFY(!builtin("baijiahao").schedule && !builtin("weibo").schedule);
        // Every builtin except one has tags enabled.
        for (const PlatformInfo &p : builtinPlatforms())
            if (p.key != QLatin1String("zhihu"))
                QVERIFY(p.tags);
    }

    // A union of no platforms has every flag off and every limit zero.
    void capsUnion()
    {
        const CapsUnion none({});
        QVERIFY(!none.anyThumb && !none.anyCollection && !none.anyShortTitle && !none.anyDraft && !none.anyOriginality);
        QCOMPARE(none.noteMax + none.titleMin + none.titleMax, 0);

        // A note platform with noteMax 0 has no limit, so adding it leaves the union at 18. Only a
        // nonzero 9 lowers it to 9.
        PlatformInfo noLimit = PlatformInfo::fromJson(obj("{\"key\":\"n\",\"note\":true}"));
        QCOMPARE(CapsUnion({builtin("douyin"), builtin("xiaohongshu")}).noteMax, 18);
        QCOMPARE(CapsUnion({builtin("douyin"), builtin("xiaohongshu"), noLimit}).noteMax, 18);
        noLimit.noteMax = 9;
        QCOMPARE(CapsUnion({builtin("douyin"), noLimit}).noteMax, 9);

        // The union keeps the tightest title bounds: the largest titleMin, 5, and the smallest
        // nonzero titleMax, where a 50 gives way to 30.
        const CapsUnion titles({builtin("weibo"), builtin("zhihu"), builtin("douyin")});
        QCOMPARE(titles.titleMin, 5);
        QCOMPARE(titles.titleMax, 30);

        const QList<PlatformInfo> zw{builtin("zhihu"), builtin("weibo")};
        // missing() returns the display names of the listed platforms that lack the named
        // capability, in list order.
        QCOMPARE(CapsUnion::missing(zw, QStringLiteral("thumb")), QStringList{QStringLiteral("知乎")});
        QCOMPARE(CapsUnion::missing(zw, QStringLiteral("category")), QStringList{QStringLiteral("微博")});
        QCOMPARE(CapsUnion::missing(zw, QStringLiteral("tags")), QStringList());
        QCOMPARE(CapsUnion::missing(zw, QStringLiteral("draft")), (QStringList{"知乎", "微博"}));
        QCOMPARE(CapsUnion::missing(zw, QStringLiteral("collection")), QStringList{QStringLiteral("知乎")});
        QCOMPARE(CapsUnion::missing(zw, QStringLiteral("short_title")), (QStringList{"知乎", "微博"}));

        const CapsUnion tencent({builtin("tencent")});
        QVERIFY(tencent.anyShortTitle && tencent.anyDraft);
        const CapsUnion zhihu({builtin("zhihu")});
        QVERIFY(zhihu.anyOriginality && !zhihu.anyThumb);
    }

    void lenientReaders_data()
    {
        // The value is spliced into [ ] before parsing, so a bare scalar still forms a valid JSON
        // document.
        QTest::addColumn<QByteArray>("value"); // inside [ ]
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<double>("real");
        QTest::addColumn<bool>("trueOrOne");
        // The columns give what text, integer, real and trueOrOne return for each value.
        QTest::newRow("null") << QByteArray("null") << "" << 0ll << 0.0 << false;
        QTest::newRow("int") << QByteArray("12") << "12" << 12ll << 12.0 << false;
        QTest::newRow("fraction") << QByteArray("12.7") << "12.7" << 12ll << 12.7 << false;
        // integer truncates toward zero, -3.9 to -3. Numeric text is parsed, but "87.5" gives 0 as
        // an integer and 87.5 as a real.
        QTest::newRow("negative") << QByteArray("-3.9") << "-3.9" << -3ll << -3.9 << false;
        QTest::newRow("true") << QByteArray("true") << "true" << 0ll << 0.0 << true;
        QTest::newRow("numeric text") << QByteArray("\"12\"") << "12" << 12ll << 12.0 << false;
        QTest::newRow("real text") << QByteArray("\"87.5\"") << "87.5" << 0ll << 87.5 << false;
        QTest::newRow("abc") << QByteArray("\"abc\"") << "abc" << 0ll << 0.0 << false;
        // Lists and objects become their compact JSON text, and their numbers read as 0.
        QTest::newRow("list") << QByteArray("[1,\"a\"]") << "[1,\"a\"]" << 0ll << 0.0 << false;
        QTest::newRow("object") << QByteArray("{\"a\":1}") << "{\"a\":1}" << 0ll << 0.0 << false;
        // trueOrOne accepts only JSON true or the number 1, not the text "1".
        QTest::newRow("one") << QByteArray("1") << "1" << 1ll << 1.0 << true;
        QTest::newRow("one text") << QByteArray("\"1\"") << "1" << 1ll << 1.0 << false;
        QTest::newRow("false") << QByteArray("false") << "false" << 0ll << 0.0 << false;
        QTest::newRow("inf text") << QByteArray("\"inf\"") << "inf" << 0ll << 0.0 << false;
    }
    void lenientReaders()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        QFETCH(qint64, integer);
        QFETCH(double, real);
        QFETCH(bool, trueOrOne);
        // Unwrap the single element parsed from the bracketed text.
        const QJsonValue v = QJsonDocument::fromJson("[" + value + "]").array().first();
        QCOMPARE(JsonLenient::text(v), text);
        QCOMPARE(JsonLenient::integer(v), integer);
        QCOMPARE(JsonLenient::real(v), real);
        QCOMPARE(JsonLenient::trueOrOne(v), trueOrOne);
        // An undefined value, which JSON text cannot hold, reads as empty text.
        QCOMPARE(JsonLenient::text(QJsonValue(QJsonValue::Undefined)), QString());
    }

    void tagsAndLists()
    {
        // Text is split on ASCII commas, full-width commas and whitespace, with empty pieces
        // dropped.
        QCOMPARE(JsonLenient::tags(QStringLiteral("a，b, c")), (QStringList{"a", "b", "c"}));
        QCOMPARE(JsonLenient::tags(QStringLiteral("  a\t\nb,,，c ")), (QStringList{"a", "b", "c"}));
        // In a list, strings and numbers are kept as text, while empty strings and null are
        // dropped. Any other value gives no tags.
        QCOMPARE(JsonLenient::tags(QJsonArray{"a", "", 3, QJsonValue::Null}), (QStringList{"a", "3"}));
        QCOMPARE(JsonLenient::tags(5), QStringList());
        // asList keeps only objects, one of the three elements here, and asMap of a list is empty.
        QCOMPARE(JsonLenient::asList(QJsonArray{"x", QJsonObject{{"a", 1}}, 3}).size(), 1);
        QVERIFY(JsonLenient::asMap(QJsonArray{}).isEmpty());
    }

    void platformRecords()
    {
        // A schedule read tolerantly: the numeric id becomes "5", enabled 1 is true and an empty
        // repeat becomes "once".
        const ScheduleInfo s = ScheduleInfo::fromJson(obj(
            "{\"id\":5,\"enabled\":1,\"repeat\":\"\",\"last_result\":\"失败：登录过期\",\"targets\":[\"x\",{\"platform\":\"douyin\",\"account\":7}],\"file\":{}}"));
        QCOMPARE(s.id, QStringLiteral("5"));
        QVERIFY(s.enabled);
        QCOMPARE(s.repeat, QStringLiteral("once"));
        QVERIFY(s.failed());
        // The non-object target is dropped and the numeric account 7 is read as text.
        QCOMPARE(s.targets.size(), 1);
        QCOMPARE(s.targets.first(), (ScheduleTarget{"douyin", "7"}));
        // enabled accepts only true or 1, so "true" and 2 both read as false.
        QVERIFY(!ScheduleInfo::fromJson(obj("{\"enabled\":\"true\"}")).enabled);
        QVERIFY(!ScheduleInfo::fromJson(obj("{\"enabled\":2}")).enabled);
        // failed() depends on the text of last_result: the earlier value counts as failed and this
        // one does not.
        QVERIFY(!ScheduleInfo::fromJson(obj("{\"last_result\":\"成功\"}")).failed());

        // use_count given as text "12" reads as 12, and text tags are split as in tagsAndLists.
        // Non-numeric text gives 0.
        const TemplateInfo t = TemplateInfo::fromJson(obj("{\"use_count\":\"12\",\"tags\":\"a，b, c\"}"));
        QCOMPARE(t.useCount, 12);
        QCOMPARE(t.tags.size(), 3);
        QCOMPARE(TemplateInfo::fromJson(obj("{\"use_count\":\"abc\",\"tags\":[\"a\",\"\"]}")).tags, QStringList{"a"});
        QCOMPARE(TemplateInfo::fromJson(obj("{\"use_count\":\"abc\"}")).useCount, 0);

        // Stats values given as text are parsed, avg_seconds 3.9 is truncated to 3, and non-object
        // daily entries are dropped.
        const StatsData st = StatsData::fromJson(obj(
            "{\"summary\":{\"total\":\"4\",\"success_rate\":\"87.5\",\"avg_seconds\":3.9},\"daily\":[{\"date\":20261215,\"total\":2},1],"
            "\"by_platform\":{\"x\":1},\"accounts\":{\"valid\":2},\"schedules\":[1]}"));
        QCOMPARE(st.total, 4);
        QCOMPARE(st.successRate, 87.5);
        QCOMPARE(st.avgSeconds, 3);
        QCOMPARE(st.daily.size(), 1);
        // A numeric date is read as its digits in text form.
        QCOMPARE(st.daily.first().date, QStringLiteral("20261215"));
        // by_platform and schedules in these shapes give an empty map and a zero total, not an
        // error.
        QVERIFY(st.byPlatform.isEmpty());
        QCOMPARE(st.accountsValid, 2);
        QCOMPARE(st.schedulesTotal, 0);
        QCOMPARE(StatsData::empty().total + StatsData::empty().daily.size(), 0);

        // An asset with no kind becomes "file", which is neither video nor image, and displayName
        // falls back to name.
        const AssetInfo a = AssetInfo::fromJson(obj("{\"name\":\"a.mp4\",\"path\":\"/p/a.mp4\"}"));
        QCOMPARE(a.kind, QStringLiteral("file"));
        QCOMPARE(a.displayName(), QStringLiteral("a.mp4"));
        QVERIFY(!a.isVideo() && !a.isImage());
        const AssetInfo v = AssetInfo::fromJson(obj("{\"name\":\"a.mp4\",\"title\":\"标题\",\"kind\":\"video\"}"));
        // A title takes precedence over the name in displayName, and the kind "video" makes
        // isVideo() true.
        QCOMPARE(v.displayName(), QStringLiteral("标题"));
        QVERIFY(v.isVideo());
    }
};

LZ_TEST_MAIN(TestEngineRecords)
} // namespace tst_engine_records
#include "tst_engine_records.moc"
