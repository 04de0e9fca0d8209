// The widget-free publish rules: topics as typed, the one "/api/publish" body in both its forms,
// and a submission's progress texts against the fake engine.
#include "core/api.h"
#include "start/core/json_read.h"
#include "core/publish/publish_batch.h"
#include "core/publish/publish_submission.h"
#include "core/publish/topic_tags.h"

#include "fakes/await.h"
#include "fakes/fake_engine.h"
#include "fakes/suite.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_publish_rules {

namespace {

// Converts a UTF-8 literal, so the Chinese texts below match exactly.
QString s(const char *utf8) { return QString::fromUtf8(utf8); }

// Every field gets a non-default value so each key of the editor's form shows its value in the
// body. originality is left unset, and the expected body shows its default "original". A target is
// platform, account and category.
PublishBatch editorBatch()
{
    PublishBatch b;
    b.file = s("/engine/uploads/trip.mp4");
    b.title = s("海边旅行");
    b.description = s("看海");
    b.tags = {s("旅行"), s("海边")};
    b.schedule = s("2026-12-20 18:30");
    b.cover = s("/engine/uploads/cover.png");
    b.collection = s("合集");
    b.shortTitle = s("短");
    b.draft = true;
    b.targets = {{s("douyin"), s("抖音一号"), s("旅行")}, {s("bilibili"), s("B站号"), s("21")}};
    return b;
}

} // namespace

class TestPublishRules : public QObject
{
    Q_OBJECT
private slots:
    // Every run of ",", "，" and white space separates, white space as Unicode counts it.
    void topics_data()
    {
        // splitTopics keeps "#" marks. topicTags removes them and drops any piece left empty, so
        // "# ##" splits into two pieces but gives no tags.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("split");
        QTest::addColumn<QStringList>("tags");
        QTest::newRow("ideographic space") << s("好物　日常") << QStringList{s("好物"), s("日常")}
                                           << QStringList{s("好物"), s("日常")};
        QTest::newRow("no-break space") << s("好物\u00a0日常") << QStringList{s("好物"), s("日常")}
                                        << QStringList{s("好物"), s("日常")};
        QTest::newRow("mixed run") << s("#好物 ，\u3000,\t#日常\n开箱") << QStringList{s("#好物"), s("#日常"), s("开箱")}
                                   << QStringList{s("好物"), s("日常"), s("开箱")};
        QTest::newRow("four words, both commas, two spaces")
            << s("a,b，c  d") << QStringList{s("a"), s("b"), s("c"), s("d")} << QStringList{s("a"), s("b"), s("c"), s("d")};
        // Separators alone give empty lists, not empty strings.
        QTest::newRow("separators only") << s(" ，,\u3000 ") << QStringList{} << QStringList{};
        QTest::newRow("hashes only") << s("# ##") << QStringList{s("#"), s("##")} << QStringList{};
        // A null QString gives empty lists too.
        QTest::newRow("empty") << QString() << QStringList{} << QStringList{};
    }
    void topics()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, split);
        QFETCH(QStringList, tags);
        QCOMPARE(splitTopics(typed), split);
        QCOMPARE(topicTags(typed), tags);
    }

    // The body byte for byte: every key of the editor's form; only the card's keys in its form.
    void body_data()
    {
        // which chooses how body() builds the batch. toJson() keeps the keys in the order shown,
        // with no white space, so key order is checked byte for byte as well. The editor's form
        // writes every key, even when empty ("images":[] or "category":""). The card's form writes
        // only file, title, description, tags, kind, schedule and targets.
        QTest::addColumn<int>("which");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("editor, video") << 0
            << QByteArray(R"({"file":"/engine/uploads/trip.mp4","images":[],"title":"海边旅行","description":"看海",)"
                          R"("tags":["旅行","海边"],"kind":"video","schedule":"2026-12-20 18:30",)"
                          R"("cover":"/engine/uploads/cover.png","collection":"合集","category":"",)"
                          R"("originality":"original","short_title":"短","draft":true,)"
                          R"("targets":[{"platform":"douyin","account":"抖音一号","category":"旅行"},)"
                          R"({"platform":"bilibili","account":"B站号","category":"21"}]})");
        // A default batch with only isNote, images and originality set: kind becomes "note", draft
        // stays false and every text key is empty.
        QTest::newRow("editor, note") << 1
            << QByteArray(R"({"file":"","images":["/e/a.png","/e/b.png"],"title":"","description":"","tags":[],)"
                          R"("kind":"note","schedule":"","cover":"","collection":"","category":"",)"
                          R"("originality":"reprint","short_title":"","draft":false,"targets":[]})");
        // The typed title "  春季上新 " is trimmed. A target "douyin|a|b" splits at its last "|",
        // giving platform "douyin|a" and account "b". The backslashes of the Windows path stay as
        // they are, escaped in JSON.
        QTest::newRow("card, typed title") << 2
            << QByteArray(R"({"file":"C:\\up\\a.mp4","title":"春季上新","description":"","tags":[],"kind":"video",)"
                          R"("schedule":"","targets":[{"platform":"xiaohongshu","account":"xhs1"},)"
                          R"({"platform":"douyin|a","account":"b"}]})");
        // A blank title falls back to the file name, cut after the last "/" or "\": "/u/d\春季.mp4"
        // gives "春季.mp4".
        QTest::newRow("card, blank title: the file name") << 3
            << QByteArray(R"({"file":"/u/d\\春季.mp4","title":"春季.mp4","description":"","tags":[],"kind":"video",)"
                          R"("schedule":"","targets":[{"platform":"weibo","account":"wb1"}]})");
    }
    void body()
    {
        QFETCH(int, which);
        QFETCH(QByteArray, bytes);
        PublishBatch b;
        switch (which) {
        case 0:
            b = editorBatch();
            break;
        case 1:
            b.isNote = true;
            b.images = {s("/e/a.png"), s("/e/b.png")};
            b.originality = s("reprint");
            break;
        case 2:
            b = PublishBatch::card(s("C:\\up\\a.mp4"), s("  春季上新 "), {s("xiaohongshu|xhs1"), s("douyin|a|b")});
            break;
        default:
            b = PublishBatch::card(s("/u/d\\春季.mp4"), s("  "), {s("weibo|wb1")});
            break;
        }
        // Compares the exact bytes, including key order and escaping.
        QCOMPARE(b.body().toJson(), bytes);
    }

    // A video upload reports how far it has come, in whole percent rising to 100, between
    // "正在上传素材…" and the submission; the cover has no percentage.
    void videoProgress()
    {
        // A 48 MiB file makes the upload last long enough for several progress reports.
        FakeEngine engine;
        QTemporaryDir dir;
        const QString video = dir.filePath(s("big.mp4"));
        {
            QFile f(video);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A 1 MiB chunk, written 48 times, gives a file of 48 << 20 bytes, which is checked
            // again at the end.
            const QByteArray chunk(1 << 20, 'v');
            for (int i = 0; i < 48; ++i)
                f.write(chunk);
        }
        const QString cover = dir.filePath(s("cover.png"));
        {
            QFile f(cover);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The cover's content is three bytes only; nothing here reads it as an image.
            f.write("PNG");
        }
        // The engine keeps the reply back a while: the upload keeps reporting until it arrives.
        engine.uploadDelayMs = 300;
        PublishPlan plan;
        plan.video = PublishFile{video, false};
        plan.cover = PublishFile{cover, false};
        plan.title = s("大视频");
        // One target with an empty category, so the final text counts 1 platform.
        plan.targets = {{s("douyin"), s("dy1"), QString()}};
        QStringList texts;
        // outcome() waits for the submission to finish. The callback collects each progress text
        // in the order it is given.
        const auto r = outcome(PublishSubmission::run(Api(engine.origin(), {}), plan, [&](const QString &t) { texts << t; }));
        QVERIFY2(!r.failed, qPrintable(r.error));

        // At least the opening text, one percentage, the cover text and the submit text.
        QVERIFY(texts.size() >= 4);
        QCOMPARE(texts.first(), s("正在上传素材…"));
        QCOMPARE(texts.mid(texts.size() - 2), (QStringList{s("正在上传封面…"), s("正在提交 1 个平台…")}));
        static const QRegularExpression step(s("^正在上传素材… (\\d+)%$"));
        int last = -1;
        // The texts between the first and the last two must all be percentages of the video
        // upload.
        for (const QString &t : texts.mid(1, texts.size() - 3)) {
            const QRegularExpressionMatch m = step.match(t);
            QVERIFY2(m.hasMatch(), qPrintable(t));
            const int percent = m.captured(1).toInt();
            // Strictly rising, so a repeated percentage fails as well.
            QVERIFY2(percent > last && percent <= 100, qPrintable(texts.join(u'|')));
            last = percent;
        }
        QCOMPARE(last, 100);
        // Two uploads reach the engine, video first, and the video arrives whole.
        QCOMPARE(engine.received.size(), 2);
        QCOMPARE(engine.received[0].content.size(), 48 << 20);
    }
};

LZ_TEST_MAIN(TestPublishRules)
} // namespace tst_publish_rules
#include "tst_publish_rules.moc"
