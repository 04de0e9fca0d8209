// The tool flows screen against the fake service: the tool list, the run request bodies (input as
// typed, mode and length), the notices, and leaving the page while calls wait.
#include "core/http_call.h"
#include "pages/club/tools_page.h"
#include "ui/lz_btn.h"
#include "ui/lz_hover_tile.h"
#include "ui/lz_input.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include "fakes/club_screen.h"
#include "fakes/fake_service.h"
#include "fakes/settle.h"
#include "fakes/shots.h"
#include "fakes/shown_page.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "fakes/test_text.h"
#include "fakes/toasts.h"

#include <QAccessible>
#include <QJsonArray>
#include <QPointer>
#include <QtTest>

namespace tst_tools_page {

namespace {
// Every action here is scripted and looked up under this one service script name, so requests
// recorded for tools/list and tools/run are found under the same key.
const QString kClub = QStringLiteral("club.php");

// Builds one list entry with a fixed description, category and use count, so entries differ only
// in id, endpoint and shown name.
QJsonObject tool(qint64 id, const char *endpoint, const char *name)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), QString::fromUtf8(name)},
                       {QStringLiteral("description"), QStringLiteral("一个小工具")},
                       {QStringLiteral("category"), QStringLiteral("开发")},
                       {QStringLiteral("endpoint"), QString::fromUtf8(endpoint)},
                       {QStringLiteral("uses"), 321}};
}

Reply sample()
{
    QJsonArray a;
    // Eight kinds in a fixed order. The tool indexes used by the tests below point into this
    // order: 0 is json, 1 base64, 2 uuid, 3 password, 4 timestamp, 5 md5, 6 wordcount and 7 regex.
    const char *kinds[][2] = {{"json", "JSON 格式化"}, {"base64", "Base64"}, {"uuid", "UUID 生成"},
                              {"password", "密码生成"},  {"timestamp", "时间戳"}, {"md5", "MD5"},
                              {"wordcount", "字数统计"}, {"regex", "正则测试"}};
    // Ids start at 1 and follow the array order, so the tool at index i has id i + 1.
    qint64 id = 1;
    for (const auto &k : kinds)
        a << tool(id++, k[0], k[1]);
    // The list reply carries ok true beside the array, the shape the page takes as a successful
    // load.
    return Reply::json(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("list"), a}});
}

using Shown = ShownPage<ToolsPage>;

// Waits up to 20 seconds for the page to leave its loading state. A timeout returns false, so
// QVERIFY fails the test instead of hanging.
bool loaded(ToolsPage *p) { return QTest::qWaitFor([&] { return !p->loading(); }, 20000); }

} // namespace

class TestToolsPage : public QObject
{
    Q_OBJECT
private slots:
    // Shortens the queued notice time to 300 ms so notices from one step do not linger into later
    // checks.
    void init() { LzToast::setQueuedDuration(300); }
    // Each test must leave nothing pending; a failed settle() marks the test failed.
    void cleanup() { QVERIFY(settle()); }

    // lengthOf keeps plain signed integers, with blanks around them allowed, and falls back to 16
    // for anything else. For example, " +20 " gives 20 and "-3" gives -3, while "12.5", an empty
    // text and "0x20" each give 16.
    void lengths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("len");
        QTest::newRow("5") << QStringLiteral("5") << qint64(5);
        QTest::newRow("100") << QStringLiteral("100") << qint64(100);
        QTest::newRow("-3") << QStringLiteral("-3") << qint64(-3);
        QTest::newRow("+20 blanks") << QStringLiteral(" +20 ") << qint64(20);
        QTest::newRow("12.5") << QStringLiteral("12.5") << qint64(16);
        QTest::newRow("empty") << QString() << qint64(16);
        QTest::newRow("hex") << QStringLiteral("0x20") << qint64(16);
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
        // The input goes out exactly as typed, with the leading newline, the spaces, the two
        // no-break spaces and the trailing newlines all kept. The mode is encode when none is set,
        // and the expected text lists keys alphabetically.
        QTest::newRow("json as typed")
            << 0 << QStringLiteral("\n  {\"a\":1}\u00a0\u00a0\n\n") << QStringLiteral("16") << QString()
            << QStringLiteral(
                   "{\"input\":\"\\n  {\\\"a\\\":1}\u00a0\u00a0\\n\\n\",\"len\":16,\"mode\":\"encode\",\"tool\":\"json\"}");
        // Input made only of blanks sends nothing for json and shows the 先填内容 notice instead.
        QTest::newRow("json blanks") << 0 << QStringLiteral(" \n\t ") << QStringLiteral("16") << QString() << QString();
        QTest::newRow("base64 decode") << 1 << QStringLiteral("5L2g5aW9") << QStringLiteral("16")
                                       << QStringLiteral("decode")
                                       << QStringLiteral(
                                              R"({"input":"5L2g5aW9","len":16,"mode":"decode","tool":"base64"})");
        // For uuid a blank input is still sent, so the blank check does not stop this kind.
        QTest::newRow("uuid hidden input")
            << 2 << QStringLiteral("  ") << QStringLiteral("16") << QString()
            << QStringLiteral(R"({"input":"  ","len":16,"mode":"encode","tool":"uuid"})");
        // Password runs with an empty input and sends the typed length. 100 and -3 pass through as
        // numbers, while 12.5 falls back to 16 as lengthOf does.
        QTest::newRow("password 100") << 3 << QString() << QStringLiteral("100") << QString()
                                      << QStringLiteral(R"({"input":"","len":100,"mode":"encode","tool":"password"})");
        QTest::newRow("password -3") << 3 << QString() << QStringLiteral("-3") << QString()
                                     << QStringLiteral(R"({"input":"","len":-3,"mode":"encode","tool":"password"})");
        QTest::newRow("password 12.5") << 3 << QString() << QStringLiteral("12.5") << QString()
                                       << QStringLiteral(R"({"input":"","len":16,"mode":"encode","tool":"password"})");
        // With no length typed at all, the 16 default is sent.
        QTest::newRow("timestamp") << 4 << QString() << QString() << QString()
                                   << QStringLiteral(R"({"input":"","len":16,"mode":"encode","tool":"timestamp"})");
        // An ideographic space followed by a normal one counts as blank for md5, so nothing is
        // sent.
        QTest::newRow("md5 blanks") << 5 << QStringLiteral("\u3000 ") << QStringLiteral("16") << QString() << QString();
        QTest::newRow("wordcount") << 6 << QStringLiteral("中文 words\n\n") << QStringLiteral("5") << QString()
                                   << QStringLiteral(
                                          R"({"input":"中文 words\n\n","len":5,"mode":"encode","tool":"wordcount"})");
        QTest::newRow("other kind") << 7 << QStringLiteral("^a+$") << QStringLiteral("16") << QString()
                                    << QStringLiteral(R"({"input":"^a+$","len":16,"mode":"encode","tool":"regex"})");
    }
    // Selects a tool, then sets mode, input and length, and runs. It then checks either the notice
    // with no request, or exactly one POST whose compact JSON body equals the expected text.
    void runBodies()
    {
        QFETCH(int, tool);
        QFETCH(QString, input);
        QFETCH(QString, len);
        QFETCH(QString, mode);
        QFETCH(QString, body);
        ServiceHome world(QStringLiteral("tok-t"));
        world.service.scriptAction(kClub, QStringLiteral("tools/list"), sample());
        world.service.scriptAction(
            kClub, QStringLiteral("tools/run"),
            Reply::json(QJsonObject{{QStringLiteral("ok"), true},
                                    {QStringLiteral("output"), QStringLiteral("{\n  \"a\": 1\n}")}}));
        Shown page;
        QVERIFY(loaded(page.page));
        // Selection comes before the mode is set, because choosing a tool resets the mode to
        // encode, as modeAndSelection shows.
        page->select(page->tools().at(tool));
        if (!mode.isEmpty())
            page->setMode(mode);
        page->input()->setText(input);
        page->lengthInput()->setText(len);
        page->run();
        // An empty expected body marks the rows where nothing may be sent.
        if (body.isEmpty()) {
            QCOMPARE(noticeText(page.page), QStringLiteral("先填内容"));
            QVERIFY(world.service.actionRequests(kClub, QStringLiteral("tools/run")).isEmpty());
            return;
        }
        // running() must be true right after run(), before the scripted answer arrives.
        QVERIFY(page->running());
        // The scripted output is nonempty, so its arrival ends the wait, and the run must no
        // longer be busy by then.
        QVERIFY(QTest::qWaitFor([&] { return !page->output().isEmpty(); }, 20000));
        QVERIFY(!page->running());
        const QList<RecordedRequest> got = world.service.actionRequests(kClub, QStringLiteral("tools/run"));
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].method, QByteArray("POST"));
        // Both sides are compact JSON of a QJsonObject, which keeps keys sorted, so the field
        // order in the sent request does not matter.
        QCOMPARE(QJsonDocument(got[0].json()).toJson(QJsonDocument::Compact), body.toUtf8());
        // The typed text stays unchanged after the run rather than being replaced by a trimmed
        // copy.
        QCOMPARE(page->typedText(), input);
        // Pictures are taken only for the json row, at the default size and at 900 by 820.
        if (tool == 0) {
            shoot(page.page, QStringLiteral("tools-json-result-1440"));
            page->resize(900, 820);
            shoot(page.page, QStringLiteral("tools-json-result-900"));
        }
    }

    void modeAndSelection()
    {
        ServiceHome world(QStringLiteral("tok-t"));
        world.service.scriptAction(kClub, QStringLiteral("tools/list"), sample());
        // The three tools/run replies are taken one per run, in order: an output, a refusal with a
        // text, and an ok reply with no output.
        world.service.scriptAction(
            kClub, QStringLiteral("tools/run"),
            QList<Reply>{Reply::json(QJsonObject{{QStringLiteral("ok"), true},
                                                 {QStringLiteral("output"), QStringLiteral("b2s=")}}),
                         FakeService::refusal(QStringLiteral("服务忙")),
                         Reply::json(QJsonObject{{QStringLiteral("ok"), true}})});
        Shown page(1440);
        QVERIFY(loaded(page.page));
        // After loading, the first tool in the list is the chosen one.
        QCOMPARE(page->selected()->endpoint, QStringLiteral("json"));
        page->select(page->tools().at(1));
        // The input is named by the chosen tool's hint, which it shows.
        QCOMPARE(page->input()->hint(), ToolsPage::hintOf(QStringLiteral("base64")));
        QCOMPARE(QAccessible::queryAccessibleInterface(page->input()->editor())->text(QAccessible::Name),
                 ToolsPage::hintOf(QStringLiteral("base64")));
        // decode is set only after base64 is chosen, since choosing a tool resets the mode.
        page->setMode(QStringLiteral("decode"));
        page->input()->setText(QStringLiteral("ok"));
        shoot(page.page, QStringLiteral("tools-base64-1440"));
        page->run();
        QVERIFY(QTest::qWaitFor([&] { return !page->output().isEmpty(); }, 20000));
        // A failed run keeps the output and toasts the message.
        page->run();
        // The refusal's text becomes the notice, checked right after run() while the call may
        // still be busy.
        QCOMPARE(noticeText(page.page), QStringLiteral("服务忙"));
        QVERIFY(QTest::qWaitFor([&] { return !page->running(); }, 20000));
        QCOMPARE(page->output(), QStringLiteral("b2s="));
        // Reload: first tool again, output and mode kept.
        page->load();
        QVERIFY(loaded(page.page));
        QCOMPARE(page->selected()->endpoint, QStringLiteral("json"));
        // The list marks the first tool, and only it.
        QStringList marked;
        // Every hover tile is checked and the names of the marked ones are collected, so a second
        // marked tile would make the list longer than one entry.
        for (LzHoverTile *t : page->findChildren<LzHoverTile *>())
            if (t->selected())
                marked << t->findChild<LzText *>(QStringLiteral("toolName"))->text();
        QCOMPARE(marked, QStringList{page->tools().at(0).name});
        QCOMPARE(page->mode(), QStringLiteral("decode"));
        QCOMPARE(page->output(), QStringLiteral("b2s="));
        QCOMPARE(page->input()->text(), QStringLiteral("ok"));
        // Another tool: mode back to encode, output cleared, input kept.
        page->select(page->tools().at(5));
        QCOMPARE(page->mode(), QStringLiteral("encode"));
        QVERIFY(page->output().isEmpty());
        QCOMPARE(page->input()->text(), QStringLiteral("ok"));
        // A reply without output leaves it empty.
        page->run();
        QVERIFY(QTest::qWaitFor([&] { return !page->running(); }, 20000));
        QVERIFY(page->output().isEmpty());
        // The password tool is pictured at 1440 and then at 900 by 820.
        page->select(page->tools().at(3));
        shoot(page.page, QStringLiteral("tools-password-1440"));
        page->resize(900, 820);
        shoot(page.page, QStringLiteral("tools-password-900"));
    }

    void emptyAndError()
    {
        ServiceHome world(QStringLiteral("tok-t"));
        // The first load is refused with a text, which becomes error(). The second load answers ok
        // with no list at all, which leaves the page with no tools and nothing selected.
        world.service.scriptAction(kClub, QStringLiteral("tools/list"),
                                   QList<Reply>{FakeService::refusal(QStringLiteral("维护中")),
                                                Reply::json(QJsonObject{{QStringLiteral("ok"), true}})});
        Shown page(900);
        QVERIFY(loaded(page.page));
        QCOMPARE(page->error(), QStringLiteral("维护中"));
        shoot(page.page, QStringLiteral("tools-error-900"));
        page->load();
        QVERIFY(loaded(page.page));
        QVERIFY(page->tools().isEmpty());
        QVERIFY(!page->selected());
        page->run(); // nothing selected: nothing sent
        QVERIFY(world.service.actionRequests(kClub, QStringLiteral("tools/run")).isEmpty());
        shoot(page.page, QStringLiteral("tools-empty-900"));
    }

    // The screen at a wide and a narrow width (pictures with LANZO_SHOTS_DIR set): long names, the
    // busy run button under the pointer, a reload over the shown list, a refusal without a text.
    void statesAtWidths_data() { addWidthRows({1280, 900}); }
    void statesAtWidths()
    {
        QFETCH(int, width);
        const QString tag = QString::number(width);
        // One very long mixed name and one name mixing Latin, CJK, kana and Hangul, to picture how
        // the list lays out long and mixed text.
        QJsonArray a{tool(1, "json", "一个名字特别特别长的工具：JSON 格式化、校验和压缩三合一，顺便还能转成 YAML"),
                     tool(2, "md5", "Mixed 名称 MD5 校验 かな 한국어")};
        Reply list = Reply::json(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("list"), a}});
        // A copy delayed by 400 ms, so a reload keeps the old list on screen while it waits.
        Reply slowList = list;
        slowList.delayMs = 400;
        Reply slowRun =
            Reply::json(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("output"), QStringLiteral("{}")}});
        // The 400 ms delay keeps the run busy long enough to check the loading button and take the
        // busy picture.
        slowRun.delayMs = 400;
        ServiceHome world(QStringLiteral("tok-t"));
        // The first load takes the fast list. The slow list and the blank refusal are left for
        // reloadThenRefusedBlank at the end.
        world.service.scriptAction(kClub, QStringLiteral("tools/list"),
                                   QList<Reply>{list, slowList, FakeService::refusal(QString())});
        world.service.scriptAction(kClub, QStringLiteral("tools/run"), slowRun);
        Shown page(width, 820);
        QVERIFY(loaded(page.page));
        QCOMPARE(page->tools().size(), 2);
        shoot(page.page, QStringLiteral("tools-states-data-") + tag);

        page->input()->setText(QStringLiteral("{\"a\":1}"));
        page->run();
        QVERIFY(page->running());
        QVERIFY(page->runButton()->isLoading());
        // The pointer is moved over the busy button so the picture shows its hover look while
        // loading.
        QTest::mouseMove(page->runButton());
        shoot(page.page, QStringLiteral("tools-states-busy-") + tag);
        QVERIFY(QTest::qWaitFor([&] { return !page->running(); }, 20000));

        reloadThenRefusedBlank(page, QStringLiteral("没拉到工具"), QStringLiteral("tools-states-"), tag);
    }

    // A refusal without a text is a failure all the same: the tool card shows its error block.
    void refusalWithoutText()
    {
        ServiceHome world(QStringLiteral("tok-t"));
        // A refusal with an empty text still counts as a failure: error() falls back to 操作失败, and
        // the board title reads 没拉到工具.
        world.service.scriptAction(kClub, QStringLiteral("tools/list"), FakeService::refusal(QString()));
        Shown page(900);
        QVERIFY(loaded(page.page));
        QCOMPARE(page->board()->stateTitle(), QStringLiteral("没拉到工具"));
        QCOMPARE(page->error(), QStringLiteral("操作失败"));
        shoot(page.page, QStringLiteral("tools-refused-blank-900"));
    }

    // The output of a tool the user has since left does not show under the new one, nor its failure.
    void answerForLeftTool_data()
    {
        QTest::addColumn<Reply>("answer");
        QTest::newRow("output") << Reply::json(
            QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("output"), QStringLiteral("{\n}")}});
        QTest::newRow("refused") << FakeService::refusal(QStringLiteral("服务忙"));
    }
    void answerForLeftTool()
    {
        QFETCH(Reply, answer);
        ServiceHome world(QStringLiteral("tok-t"));
        world.service.scriptAction(kClub, QStringLiteral("tools/list"), sample());
        // The answer comes 300 ms late, after the test has switched to md5, so it belongs to a
        // tool that is no longer shown.
        world.service.scriptAction(kClub, QStringLiteral("tools/run"), answer.after(300));
        Shown page;
        QVERIFY(loaded(page.page));
        page->input()->setText(QStringLiteral("{}"));
        page->run();
        page->select(page->tools().at(5));
        // settle() waits until the late answer has been handled, so the checks below see what it
        // did or left undone.
        QVERIFY(settle());
        QCOMPARE(page->selected()->endpoint, QStringLiteral("md5"));
        QVERIFY(page->output().isEmpty());
        QVERIFY(!page->runButton()->isLoading());
        QTest::qWait(100); // asserts that no notice follows
        QVERIFY(!LzToast::current(page->window()));
    }

    // The busy state is the tool's whose run is in progress: another tool can run meanwhile, and
    // the first shows busy again when chosen again, until its own output comes.
    void busyBelongsToTool()
    {
        ServiceHome world(QStringLiteral("tok-t"));
        world.service.scriptAction(kClub, QStringLiteral("tools/list"), sample());
        // The json run answers after 1500 ms and the md5 run at once, so the second request gets
        // its output first.
        world.service.scriptAction(
            kClub, QStringLiteral("tools/run"),
            QList<Reply>{Reply::json(QJsonObject{{QStringLiteral("ok"), true},
                                                 {QStringLiteral("output"), QStringLiteral("{\n}")}})
                             .after(1500),
                         Reply::json(QJsonObject{{QStringLiteral("ok"), true},
                                                 {QStringLiteral("output"), QStringLiteral("99914b93")}})});
        Shown page;
        QVERIFY(loaded(page.page));
        const ToolItem first = page->tools().at(0);
        page->input()->setText(QStringLiteral("{}"));
        page->run();
        QVERIFY(page->running());
        QVERIFY(page->runButton()->isLoading());
        page->select(page->tools().at(5));
        // Leaving the busy tool drops the busy look at once, while the json call keeps waiting.
        QVERIFY(!page->running());
        QVERIFY(!page->runButton()->isLoading());
        QTest::mouseClick(page->runButton(), Qt::LeftButton);
        // The md5 output shows even though the json run, sent earlier, has not answered yet.
        QTRY_COMPARE(page->output(), QStringLiteral("99914b93"));
        const QList<RecordedRequest> sent = world.service.actionRequests(kClub, QStringLiteral("tools/run"));
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).json().value(QStringLiteral("tool")).toString(), QStringLiteral("md5"));
        QVERIFY(!page->runButton()->isLoading());
        // Going back to json shows its run still busy, with an empty output, until its delayed
        // answer lands.
        page->select(first);
        QVERIFY(page->running());
        QVERIFY(page->runButton()->isLoading());
        QVERIFY(page->output().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!page->running(), 20000);
        QVERIFY(!page->runButton()->isLoading());
        QCOMPARE(page->output(), QStringLiteral("{\n}"));
    }

    // The answer of a tool left behind leaves the busy look of the tool shown, whose run still waits.
    void otherAnswerKeepsBusy()
    {
        ServiceHome world(QStringLiteral("tok-t"));
        world.service.scriptAction(kClub, QStringLiteral("tools/list"), sample());
        // The json answer comes after 100 ms and the md5 one after 3000 ms, so the first answer
        // lands while md5 still waits.
        world.service.scriptAction(
            kClub, QStringLiteral("tools/run"),
            QList<Reply>{Reply::json(QJsonObject{{QStringLiteral("ok"), true},
                                                 {QStringLiteral("output"), QStringLiteral("{\n}")}})
                             .after(100),
                         Reply::json(QJsonObject{{QStringLiteral("ok"), true},
                                                 {QStringLiteral("output"), QStringLiteral("99914b93")}})
                             .after(3000)});
        Shown page;
        QVERIFY(loaded(page.page));
        page->input()->setText(QStringLiteral("{}"));
        page->run();
        page->select(page->tools().at(5));
        page->run();
        QVERIFY(page->runButton()->isLoading());
        QTRY_COMPARE_WITH_TIMEOUT(httpCallsInFlight(), 1, 20000); // the first tool's answer is in
        // md5's run stays busy after json's answer lands, and json's output does not fill md5's
        // empty output.
        QVERIFY(page->running());
        QVERIFY(page->runButton()->isLoading());
        QVERIFY(page->output().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!page->running(), 20000);
        QVERIFY(!page->runButton()->isLoading());
        QCOMPARE(page->output(), QStringLiteral("99914b93"));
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
        ServiceHome world(QStringLiteral("tok-t"));
        Reply list = sample();
        if (!run)
            list.after(400);
        world.service.scriptAction(kClub, QStringLiteral("tools/list"), list);
        world.service.scriptAction(
            kClub, QStringLiteral("tools/run"),
            Reply::json(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("output"), QStringLiteral("x")}})
                .after(400));
        // A bare page rather than ShownPage, so the test alone owns it and can delete it while a
        // call waits.
        auto *page = new ToolsPage;
        page->show();
        // In the run row the list loads first; the run reply's 400 ms delay leaves time to delete
        // the page before it lands.
        if (run) {
            QVERIFY(loaded(page));
            page->input()->setText(QStringLiteral("{}"));
            page->run();
        }
        // The action that must have been sent before the page is deleted.
        const QString action = run ? QStringLiteral("tools/run") : QStringLiteral("tools/list");
        QTRY_COMPARE(world.service.actionRequests(kClub, action).size(), 1); // deleted while it is answered
        delete page;
        // settle() and the short wait let the late answer arrive after the delete; the test passes
        // if nothing crashes.
        QVERIFY(settle());
        QTest::qWait(50); // the late answer touches nothing
    }
};

LZ_TEST_MAIN(TestToolsPage)
} // namespace tst_tools_page
#include "tst_tools_page.moc"
