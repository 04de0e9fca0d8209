// The tool flows screen against the fake service: the tool list, the run request bodies (input as
// typed, mode and length), the notices, and leaving the page while calls wait.
#include "core/http_call.h"
#include "pages/club/tools_page.h"
#include "ui/lz_btn.h"
#include "ui/lz_input.h"
#include "ui/lz_toast.h"

#include "fakes/club_screen.h"
#include "fakes/fake_service.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "fakes/test_text.h"

#include <QJsonArray>
#include <QPointer>
#include <QtTest>

namespace tst_tools_page {

namespace {
const QString kClub = u8("club.php");

QJsonObject tool(qint64 id, const char *endpoint, const char *name)
{
    return QJsonObject{{u8("id"), id},
                       {u8("name"), u8(name)},
                       {u8("description"), u8("一个小工具")},
                       {u8("category"), u8("开发")},
                       {u8("endpoint"), u8(endpoint)},
                       {u8("uses"), 321}};
}

Reply sample()
{
    QJsonArray a;
    const char *kinds[][2] = {{"json", "JSON 格式化"}, {"base64", "Base64"}, {"uuid", "UUID 生成"},
                              {"password", "密码生成"},  {"timestamp", "时间戳"}, {"md5", "MD5"},
                              {"wordcount", "字数统计"}, {"regex", "正则测试"}};
    qint64 id = 1;
    for (const auto &k : kinds)
        a << tool(id++, k[0], k[1]);
    return Reply::json(QJsonObject{{u8("ok"), true}, {u8("list"), a}});
}

using Shown = ShownPage<ToolsPage>;

bool loaded(ToolsPage *p) { return QTest::qWaitFor([&] { return !p->loading(); }, 20000); }

} // namespace

class TestToolsPage : public QObject
{
    Q_OBJECT
private slots:
    void init() { LzToast::setQueuedDuration(300); }
    void cleanup() { QVERIFY(callsSettled()); }

    void lengths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("len");
        QTest::newRow("5") << u8("5") << qint64(5);
        QTest::newRow("100") << u8("100") << qint64(100);
        QTest::newRow("-3") << u8("-3") << qint64(-3);
        QTest::newRow("+20 blanks") << u8(" +20 ") << qint64(20);
        QTest::newRow("12.5") << u8("12.5") << qint64(16);
        QTest::newRow("empty") << QString() << qint64(16);
        QTest::newRow("hex") << u8("0x20") << qint64(16);
    }
    void lengths()
    {
        QFETCH(QString, text);
        QFETCH(qint64, len);
        QCOMPARE(ToolsPage::lengthOf(text), len);
    }

    // What "运行" sends for each kind, or the notice instead.
    void runBodies_data()
    {
        QTest::addColumn<int>("tool"); // index in the list
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("len");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("body"); // empty: nothing sent, "先填内容"
        QTest::newRow("json as typed") << 0 << u8("\n  {\"a\":1}\u00a0\u00a0\n\n") << u8("16") << QString()
                                       << u8("{\"input\":\"\\n  {\\\"a\\\":1}\u00a0\u00a0\\n\\n\",\"len\":16,\"mode\":\"encode\",\"tool\":\"json\"}");
        QTest::newRow("json blanks") << 0 << u8(" \n\t ") << u8("16") << QString() << QString();
        QTest::newRow("base64 decode") << 1 << u8("5L2g5aW9") << u8("16") << u8("decode")
                                       << u8(R"({"input":"5L2g5aW9","len":16,"mode":"decode","tool":"base64"})");
        QTest::newRow("uuid hidden input") << 2 << u8("  ") << u8("16") << QString()
                                           << u8(R"({"input":"  ","len":16,"mode":"encode","tool":"uuid"})");
        QTest::newRow("password 100") << 3 << QString() << u8("100") << QString()
                                      << u8(R"({"input":"","len":100,"mode":"encode","tool":"password"})");
        QTest::newRow("password -3") << 3 << QString() << u8("-3") << QString()
                                     << u8(R"({"input":"","len":-3,"mode":"encode","tool":"password"})");
        QTest::newRow("password 12.5") << 3 << QString() << u8("12.5") << QString()
                                       << u8(R"({"input":"","len":16,"mode":"encode","tool":"password"})");
        QTest::newRow("timestamp") << 4 << QString() << QString() << QString()
                                   << u8(R"({"input":"","len":16,"mode":"encode","tool":"timestamp"})");
        QTest::newRow("md5 blanks") << 5 << u8("\u3000 ") << u8("16") << QString() << QString();
        QTest::newRow("wordcount") << 6 << u8("中文 words\n\n") << u8("5") << QString()
                                   << u8(R"({"input":"中文 words\n\n","len":5,"mode":"encode","tool":"wordcount"})");
        QTest::newRow("other kind") << 7 << u8("^a+$") << u8("16") << QString()
                                    << u8(R"({"input":"^a+$","len":16,"mode":"encode","tool":"regex"})");
    }
    void runBodies()
    {
        QFETCH(int, tool);
        QFETCH(QString, input);
        QFETCH(QString, len);
        QFETCH(QString, mode);
        QFETCH(QString, body);
        ServiceHome world(u8("tok-t"));
        world.service.scriptAction(kClub, u8("tools/list"), sample());
        world.service.scriptAction(kClub, u8("tools/run"),
                                   Reply::json(QJsonObject{{u8("ok"), true}, {u8("output"), u8("{\n  \"a\": 1\n}")}}));
        Shown page;
        QVERIFY(loaded(page.page));
        page->select(page->tools().at(tool));
        if (!mode.isEmpty())
            page->setMode(mode);
        page->input()->setText(input);
        page->lengthInput()->setText(len);
        page->run();
        if (body.isEmpty()) {
            QCOMPARE(noticeText(page.page), u8("先填内容"));
            QVERIFY(world.service.actionRequests(kClub, u8("tools/run")).isEmpty());
            return;
        }
        QVERIFY(page->running());
        QVERIFY(QTest::qWaitFor([&] { return !page->output().isEmpty(); }, 20000));
        QVERIFY(!page->running());
        const QList<RecordedRequest> got = world.service.actionRequests(kClub, u8("tools/run"));
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].method, QByteArray("POST"));
        QCOMPARE(QJsonDocument(got[0].json()).toJson(QJsonDocument::Compact), body.toUtf8());
        QCOMPARE(page->typedText(), input);
        if (tool == 0) {
            shoot(page.page, u8("tools-json-result-1440"));
            page->resize(900, 820);
            shoot(page.page, u8("tools-json-result-900"));
        }
    }

    void modeAndSelection()
    {
        ServiceHome world(u8("tok-t"));
        world.service.scriptAction(kClub, u8("tools/list"), sample());
        world.service.scriptAction(kClub, u8("tools/run"),
                                   QList<Reply>{Reply::json(QJsonObject{{u8("ok"), true}, {u8("output"), u8("b2s=")}}),
                                                FakeService::refusal(u8("服务忙")), Reply::json(QJsonObject{{u8("ok"), true}})});
        Shown page(1440);
        QVERIFY(loaded(page.page));
        QCOMPARE(page->selected()->endpoint, u8("json"));
        page->select(page->tools().at(1));
        page->setMode(u8("decode"));
        page->input()->setText(u8("ok"));
        shoot(page.page, u8("tools-base64-1440"));
        page->run();
        QVERIFY(QTest::qWaitFor([&] { return !page->output().isEmpty(); }, 20000));
        // A failed run keeps the output and toasts the message.
        page->run();
        QCOMPARE(noticeText(page.page), u8("服务忙"));
        QVERIFY(QTest::qWaitFor([&] { return !page->running(); }, 20000));
        QCOMPARE(page->output(), u8("b2s="));
        // Reload: first tool again, output and mode kept.
        page->load();
        QVERIFY(loaded(page.page));
        QCOMPARE(page->selected()->endpoint, u8("json"));
        QCOMPARE(page->mode(), u8("decode"));
        QCOMPARE(page->output(), u8("b2s="));
        QCOMPARE(page->input()->text(), u8("ok"));
        // Another tool: mode back to encode, output cleared, input kept.
        page->select(page->tools().at(5));
        QCOMPARE(page->mode(), u8("encode"));
        QVERIFY(page->output().isEmpty());
        QCOMPARE(page->input()->text(), u8("ok"));
        // A reply without output leaves it empty.
        page->run();
        QVERIFY(QTest::qWaitFor([&] { return !page->running(); }, 20000));
        QVERIFY(page->output().isEmpty());
        page->select(page->tools().at(3));
        shoot(page.page, u8("tools-password-1440"));
        page->resize(900, 820);
        shoot(page.page, u8("tools-password-900"));
    }

    void emptyAndError()
    {
        ServiceHome world(u8("tok-t"));
        world.service.scriptAction(kClub, u8("tools/list"),
                                   QList<Reply>{FakeService::refusal(u8("维护中")), Reply::json(QJsonObject{{u8("ok"), true}})});
        Shown page(900);
        QVERIFY(loaded(page.page));
        QCOMPARE(page->error(), u8("维护中"));
        shoot(page.page, u8("tools-error-900"));
        page->load();
        QVERIFY(loaded(page.page));
        QVERIFY(page->tools().isEmpty());
        QVERIFY(!page->selected());
        page->run(); // nothing selected: nothing sent
        QVERIFY(world.service.actionRequests(kClub, u8("tools/run")).isEmpty());
        shoot(page.page, u8("tools-empty-900"));
    }

    // The screen at a wide and a narrow width (pictures with LANZO_SHOTS_DIR set): long names, the
    // busy run button under the pointer, a reload over the shown list, a refusal without a text.
    void statesAtWidths_data() { addWidthRows({1280, 900}); }
    void statesAtWidths()
    {
        QFETCH(int, width);
        const QString tag = QString::number(width);
        QJsonArray a{tool(1, "json", "一个名字特别特别长的工具：JSON 格式化、校验和压缩三合一，顺便还能转成 YAML"),
                     tool(2, "md5", "Mixed 名称 MD5 校验 かな 한국어")};
        Reply list = Reply::json(QJsonObject{{u8("ok"), true}, {u8("list"), a}});
        Reply slowList = list;
        slowList.delayMs = 400;
        Reply slowRun = Reply::json(QJsonObject{{u8("ok"), true}, {u8("output"), u8("{}")}});
        slowRun.delayMs = 400;
        ServiceHome world(u8("tok-t"));
        world.service.scriptAction(kClub, u8("tools/list"), QList<Reply>{list, slowList, FakeService::refusal(QString())});
        world.service.scriptAction(kClub, u8("tools/run"), slowRun);
        Shown page(width, 820);
        QVERIFY(loaded(page.page));
        QCOMPARE(page->tools().size(), 2);
        shoot(page.page, u8("tools-states-data-") + tag);

        page->input()->setText(u8("{\"a\":1}"));
        page->run();
        QVERIFY(page->running());
        QVERIFY(page->runButton()->isLoading());
        QTest::mouseMove(page->runButton());
        shoot(page.page, u8("tools-states-busy-") + tag);
        QVERIFY(QTest::qWaitFor([&] { return !page->running(); }, 20000));

        reloadThenRefusedBlank(page, u8("没拉到工具"), u8("tools-states-"), tag);
    }

    // A refusal without a text is a failure all the same: the tool card shows its error block.
    void refusalWithoutText()
    {
        ServiceHome world(u8("tok-t"));
        world.service.scriptAction(kClub, u8("tools/list"), FakeService::refusal(QString()));
        Shown page(900);
        QVERIFY(loaded(page.page));
        QCOMPARE(page->board()->stateTitle(), u8("没拉到工具"));
        QCOMPARE(page->error(), u8("操作失败"));
        shoot(page.page, u8("tools-refused-blank-900"));
    }

    // The output of a tool the user has since left does not show under the new one, nor its failure.
    void answerForLeftTool_data()
    {
        QTest::addColumn<Reply>("answer");
        QTest::newRow("output") << Reply::json(QJsonObject{{u8("ok"), true}, {u8("output"), u8("{\n}")}});
        QTest::newRow("refused") << FakeService::refusal(u8("服务忙"));
    }
    void answerForLeftTool()
    {
        QFETCH(Reply, answer);
        ServiceHome world(u8("tok-t"));
        world.service.scriptAction(kClub, u8("tools/list"), sample());
        world.service.scriptAction(kClub, u8("tools/run"), answer.after(300));
        Shown page;
        QVERIFY(loaded(page.page));
        page->input()->setText(u8("{}"));
        page->run();
        page->select(page->tools().at(5));
        QVERIFY(callsSettled());
        QCOMPARE(page->selected()->endpoint, u8("md5"));
        QVERIFY(page->output().isEmpty());
        QVERIFY(!page->runButton()->isLoading());
        QTest::qWait(100); // asserts that no notice follows
        QVERIFY(!LzToast::current(page->window()));
    }

    // The busy state is the tool's whose run is in progress: another tool can run meanwhile, and
    // the first shows busy again when chosen again, until its own output comes.
    void busyBelongsToTool()
    {
        ServiceHome world(u8("tok-t"));
        world.service.scriptAction(kClub, u8("tools/list"), sample());
        world.service.scriptAction(
            kClub, u8("tools/run"),
            QList<Reply>{Reply::json(QJsonObject{{u8("ok"), true}, {u8("output"), u8("{\n}")}}).after(1500),
                         Reply::json(QJsonObject{{u8("ok"), true}, {u8("output"), u8("99914b93")}})});
        Shown page;
        QVERIFY(loaded(page.page));
        const ToolItem first = page->tools().at(0);
        page->input()->setText(u8("{}"));
        page->run();
        QVERIFY(page->running());
        QVERIFY(page->runButton()->isLoading());
        page->select(page->tools().at(5));
        QVERIFY(!page->running());
        QVERIFY(!page->runButton()->isLoading());
        QTest::mouseClick(page->runButton(), Qt::LeftButton);
        QTRY_COMPARE(page->output(), u8("99914b93"));
        const QList<RecordedRequest> sent = world.service.actionRequests(kClub, u8("tools/run"));
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).json().value(u8("tool")).toString(), u8("md5"));
        QVERIFY(!page->runButton()->isLoading());
        page->select(first);
        QVERIFY(page->running());
        QVERIFY(page->runButton()->isLoading());
        QVERIFY(page->output().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!page->running(), 20000);
        QVERIFY(!page->runButton()->isLoading());
        QCOMPARE(page->output(), u8("{\n}"));
    }

    // The answer of a tool left behind leaves the busy look of the tool shown, whose run still waits.
    void otherAnswerKeepsBusy()
    {
        ServiceHome world(u8("tok-t"));
        world.service.scriptAction(kClub, u8("tools/list"), sample());
        world.service.scriptAction(
            kClub, u8("tools/run"),
            QList<Reply>{Reply::json(QJsonObject{{u8("ok"), true}, {u8("output"), u8("{\n}")}}).after(100),
                         Reply::json(QJsonObject{{u8("ok"), true}, {u8("output"), u8("99914b93")}}).after(3000)});
        Shown page;
        QVERIFY(loaded(page.page));
        page->input()->setText(u8("{}"));
        page->run();
        page->select(page->tools().at(5));
        page->run();
        QVERIFY(page->runButton()->isLoading());
        QTRY_COMPARE_WITH_TIMEOUT(httpCallsInFlight(), 1, 20000); // the first tool's answer is in
        QVERIFY(page->running());
        QVERIFY(page->runButton()->isLoading());
        QVERIFY(page->output().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!page->running(), 20000);
        QVERIFY(!page->runButton()->isLoading());
        QCOMPARE(page->output(), u8("99914b93"));
    }

    void deleteMidCall_data()
    {
        QTest::addColumn<bool>("run");
        QTest::newRow("load") << false;
        QTest::newRow("run") << true;
    }
    void deleteMidCall()
    {
        QFETCH(bool, run);
        ServiceHome world(u8("tok-t"));
        Reply list = sample();
        if (!run)
            list.after(400);
        world.service.scriptAction(kClub, u8("tools/list"), list);
        world.service.scriptAction(kClub, u8("tools/run"),
                                   Reply::json(QJsonObject{{u8("ok"), true}, {u8("output"), u8("x")}}).after(400));
        auto *page = new ToolsPage;
        page->show();
        if (run) {
            QVERIFY(loaded(page));
            page->input()->setText(u8("{}"));
            page->run();
        }
        const QString action = run ? u8("tools/run") : u8("tools/list");
        QTRY_COMPARE(world.service.actionRequests(kClub, action).size(), 1); // deleted while it is answered
        delete page;
        QVERIFY(callsSettled());
        QTest::qWait(50); // the late answer touches nothing
    }
};

LZ_TEST_MAIN(TestToolsPage)
} // namespace tst_tools_page
#include "tst_tools_page.moc"
