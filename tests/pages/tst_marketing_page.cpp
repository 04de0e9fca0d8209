// The marketing toolbox against the fake service: the tool list and filter, strict colours, the
// generate request bodies, the notices, and leaving the page while calls wait.
#include "core/http_call.h"
#include "pages/club/marketing_page.h"
#include "ui/lz_btn.h"
#include "ui/lz_hover_tile.h"
#include "ui/lz_input.h"
#include "ui/lz_search.h"
#include "ui/lz_tag.h"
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
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QPointer>
#include <QApplication>
#include <QtTest>

namespace tst_marketing_page {

namespace {
// Every scripted action in this file is answered through this one endpoint.
const QString kClub = QStringLiteral("club.php");

// Builds one tool entry. It defaults to an orange colour pair and no examples.
QJsonObject tool(const char *k, const char *name, const char *cat, const char *desc, QStringList examples = {},
                 const char *color = "#e8590c", const char *bg = "#fff0e6")
{
    return QJsonObject{{QStringLiteral("k"), QString::fromUtf8(k)},
                       {QStringLiteral("name"), QString::fromUtf8(name)},
                       {QStringLiteral("cat"), QString::fromUtf8(cat)},
                       {QStringLiteral("desc"), QString::fromUtf8(desc)},
                       {QStringLiteral("color"), QString::fromUtf8(color)},
                       {QStringLiteral("bg"), QString::fromUtf8(bg)},
                       {QStringLiteral("examples"), QJsonArray::fromStringList(examples)}};
}

// Wraps the tools as {"ok":true,"list":[...]}, the shape the tools action answers with.
Reply toolList(const QList<QJsonObject> &tools)
{
    QJsonArray a;
    for (const QJsonObject &o : tools)
        a << o;
    return Reply::json(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("list"), a}});
}

// Three tools. The first has five examples, of which the page shows three. The third has colour
// strings that do not parse, so it gets the fallback colour.
Reply sample()
{
    return toolList({tool("xhs", "小红书种草文案", "社媒", "一段能直接发的种草笔记",
                          {QStringLiteral("手冲咖啡壶"), QStringLiteral("露营灯"), QStringLiteral("降噪耳机"),
                           QStringLiteral("键盘"), QStringLiteral("台灯")}),
                     tool("slogan", "品牌 Slogan", "品牌", "十条短口号", {}, "#1c7ed6", "#e7f5ff"),
                     tool("email", "Email Outreach", "外联", "冷启动邮件", {}, "nothex", "#zzzzzz")});
}

using Shown = ShownPage<MarketingPage>;

// Waits up to five seconds for loading to end. It returns false on a timeout, so callers wrap it
// in QVERIFY.
bool loaded(MarketingPage *p) { return QTest::qWaitFor([&] { return !p->loading(); }, 5000); }

} // namespace

class TestMarketingPage : public QObject
{
    Q_OBJECT
private slots:
    // A short queued toast duration keeps notices from piling up between tests. cleanup() then
    // waits for events to settle.
    void init() { LzToast::setQueuedDuration(300); }
    void cleanup() { QVERIFY(settle()); }

    // Only "#" followed by exactly six or eight hex digits parses. Eight digits keep the low six
    // and make the colour opaque, so "#00123456" gives 0xFF123456. Every other input, including
    // three or seven digits, a missing or doubled hash, a sign, a blank or an empty string, gives
    // the same fallback value.
    void colours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("rgba");
        QTest::newRow("six") << QStringLiteral("#f1edff") << 0xFFF1EDFFu;
        QTest::newRow("upper") << QStringLiteral("#1C7ED6") << 0xFF1C7ED6u;
        QTest::newRow("eight keeps low six") << QStringLiteral("#00123456") << 0xFF123456u;
        QTest::newRow("no hash") << QStringLiteral("f1edff") << 0xFF6D5CE8u;
        QTest::newRow("two hashes") << QStringLiteral("##f1edff") << 0xFF6D5CE8u;
        QTest::newRow("three digits") << QStringLiteral("#fff") << 0xFF6D5CE8u;
        QTest::newRow("seven digits") << QStringLiteral("#1234567") << 0xFF6D5CE8u;
        QTest::newRow("not hex") << QStringLiteral("#zzzzzz") << 0xFF6D5CE8u;
        QTest::newRow("name") << QStringLiteral("red") << 0xFF6D5CE8u;
        QTest::newRow("blank inside") << QStringLiteral("# f1edf") << 0xFF6D5CE8u;
        QTest::newRow("sign") << QStringLiteral("#-12345") << 0xFF6D5CE8u;
        QTest::newRow("empty") << QString() << 0xFF6D5CE8u;
    }
    void colours()
    {
        QFETCH(QString, text);
        QFETCH(uint, rgba);
        QCOMPARE(MarketingPage::colour(text).rgba(), QRgb(rgba));
    }

    void listFilterAndExamples()
    {
        ServiceHome world(QStringLiteral("tok-m"));
        world.service.scriptAction(kClub, QStringLiteral("marketing/tools"), sample());
        Shown page(1440);
        QVERIFY(loaded(page.page));
        QCOMPARE(page->tools().size(), 3);
        // After loading, the first tool is selected and the header shows its name.
        QCOMPARE(page->selected()->k, QStringLiteral("xhs"));
        QCOMPARE(page->headerName()->text(), QStringLiteral("小红书种草文案"));
        // Three of five examples; a click fills the topic.
        const QList<LzTag *> tags = page->exampleRow()->findChildren<LzTag *>();
        QCOMPARE(tags.size(), 3);
        // Each example tag shows a prefix before the topic, while a click fills the topic alone.
        QCOMPARE(tags[0]->text(), QStringLiteral("试试：手冲咖啡壶"));
        QTest::mouseClick(tags[1], Qt::LeftButton);
        QCOMPARE(page->topicInput()->text(), QStringLiteral("露营灯"));
        // By keys too: each example is a Tab stop, Return and Space take it, and it keeps the focus; a
        // reader hears a button.
        for (LzTag *t : tags) {
            QVERIFY(t->focusPolicy() & Qt::TabFocus);
            QCOMPARE(QAccessible::queryAccessibleInterface(t)->role(), QAccessible::Button);
        }
        // The window must be active before focus can land on a tag.
        page->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page->window()));
        tags[2]->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), tags[2]);
        QTest::keyClick(tags[2], Qt::Key_Return);
        QCOMPARE(page->topicInput()->text(), QStringLiteral("降噪耳机"));
        // Keys sent straight to tags[0] fill the topic from that tag without moving the focus,
        // which stays on tags[2].
        QTest::keyClick(tags[0], Qt::Key_Space);
        QCOMPARE(page->topicInput()->text(), QStringLiteral("手冲咖啡壶"));
        QCOMPARE(QApplication::focusWidget(), tags[2]);
        shoot(page.page, QStringLiteral("marketing-list-1440"));

        // The filter trims spaces and matches the category, case-sensitively. It also matches the
        // description, but not the key. An empty filter shows every tool again.
        page->filterBox()->setText(QStringLiteral(" 品牌 "));
        QCOMPARE(page->shown().size(), 1);
        page->filterBox()->setText(QStringLiteral("email"));
        QCOMPARE(page->shown().size(), 0); // with case
        page->filterBox()->setText(QStringLiteral("冷启动"));
        QCOMPARE(page->shown().size(), 1);
        page->filterBox()->setText(QStringLiteral("xhs"));
        QCOMPARE(page->shown().size(), 0); // the key is not matched
        page->filterBox()->setText(QString());
        QCOMPARE(page->shown().size(), 3);
    }

    // What "生成" sends, or the notice instead.
    void generateBodies_data()
    {
        QTest::addColumn<bool>("withTools");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("body"); // empty: nothing sent, the notice shows
        QTest::newRow("selected tool") << true << QStringLiteral("  露营灯 ") << QStringLiteral(" 口语化\n ")
                                       << QStringLiteral(R"({"extra":"口语化","tool":"xhs","topic":"露营灯"})");
        QTest::newRow("two characters") << true << QStringLiteral("咖啡") << QString()
                                        << QStringLiteral(R"({"extra":"","tool":"xhs","topic":"咖啡"})");
        QTest::newRow("one character") << true << QStringLiteral(" 咖 ") << QStringLiteral("x") << QString();
        QTest::newRow("blank") << true << QStringLiteral("   ") << QString() << QString();
        QTest::newRow("no tools: advice") << false << QStringLiteral("独立开发") << QString()
                                          << QStringLiteral(R"({"extra":"","tool":"advice","topic":"独立开发"})");
    }
    void generateBodies()
    {
        QFETCH(bool, withTools);
        QFETCH(QString, topic);
        QFETCH(QString, extra);
        QFETCH(QString, body);
        ServiceHome world(QStringLiteral("tok-m"));
        world.service.scriptAction(kClub, QStringLiteral("marketing/tools"),
                                   withTools ? sample() : Reply::json(QJsonObject{{QStringLiteral("ok"), true}}));
        world.service.scriptAction(kClub, QStringLiteral("marketing/generate"),
                                   Reply::json(QJsonObject{{QStringLiteral("ok"), true},
                                                           {QStringLiteral("output"), QStringLiteral("第一行\n第二行")},
                                                           {QStringLiteral("fallback"), true}}));
        Shown page;
        QVERIFY(loaded(page.page));
        if (!withTools)
            QCOMPARE(page->headerName()->text(), QStringLiteral("选一个工具"));
        page->topicInput()->setText(topic);
        page->extraInput()->setText(extra);
        page->generate();
        // When nothing should be sent, the notice must show and no generate request may be
        // recorded.
        if (body.isEmpty()) {
            QCOMPARE(noticeText(page.page), QStringLiteral("先填主题或产品名"));
            QVERIFY(world.service.actionRequests(kClub, QStringLiteral("marketing/generate")).isEmpty());
            return;
        }
        // generate() sets the busy flag and the button's loading state before the answer arrives.
        QVERIFY(page->generating());
        QVERIFY(page->generateButton()->isLoading());
        QVERIFY(QTest::qWaitFor([&] { return page->result().has_value(); }, 5000));
        QVERIFY(!page->generating());
        QVERIFY(!page->generateButton()->isLoading());
        const QList<RecordedRequest> got = world.service.actionRequests(kClub, QStringLiteral("marketing/generate"));
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].method, QByteArray("POST"));
        // Bodies are compared as compact JSON bytes. QJsonObject orders keys alphabetically, which
        // the expected strings follow.
        QCOMPARE(QJsonDocument(got[0].json()).toJson(QJsonDocument::Compact), body.toUtf8());
        QCOMPARE(page->result()->output, QStringLiteral("第一行\n第二行"));
        QVERIFY(page->result()->fallback);
        // Only the first row is photographed, at the default size and again at 880 by 820.
        if (withTools && QTest::currentDataTag() == QByteArray("selected tool")) {
            shoot(page.page, QStringLiteral("marketing-result-1440"));
            page->resize(880, 820);
            shoot(page.page, QStringLiteral("marketing-result-880"));
        }
    }

    // Replies in a list answer successive calls in order. The tools action is refused once and
    // then answered. The generate action first answers, then is refused.
    void failuresKeepResult()
    {
        ServiceHome world(QStringLiteral("tok-m"));
        world.service.scriptAction(kClub, QStringLiteral("marketing/tools"),
                                   QList<Reply>{FakeService::refusal(QStringLiteral("工具下线")), sample()});
        world.service.scriptAction(
            kClub, QStringLiteral("marketing/generate"),
            QList<Reply>{Reply::json(QJsonObject{{QStringLiteral("ok"), true},
                                                 {QStringLiteral("output"), QStringLiteral("旧文案")}}),
                         FakeService::refusal(QStringLiteral("额度用完了"))});
        Shown page(900);
        QVERIFY(loaded(page.page));
        // The refusal's text becomes the page error.
        QCOMPARE(page->error(), QStringLiteral("工具下线"));
        shoot(page.page, QStringLiteral("marketing-error-900"));
        // The second load gets the sample and clears the error.
        page->load();
        QVERIFY(loaded(page.page));
        QVERIFY(page->error().isEmpty());
        page->topicInput()->setText(QStringLiteral("露营灯"));
        page->generate();
        QVERIFY(QTest::qWaitFor([&] { return page->result().has_value(); }, 5000));
        // The second generate is refused. Its text shows as a notice while the earlier output
        // stays.
        page->generate();
        QCOMPARE(noticeText(page.page), QStringLiteral("额度用完了"));
        QVERIFY(QTest::qWaitFor([&] { return !page->generating(); }, 3000));
        QCOMPARE(page->result()->output, QStringLiteral("旧文案"));
        // A reload selects the first tool again and keeps the result; choosing a tool clears it.
        page->select(page->tools().at(1));
        QVERIFY(!page->result());
        // A reload marks the first tool again, and only it.
        page->load();
        QVERIFY(loaded(page.page));
        QCOMPARE(page->selected()->k, page->tools().at(0).k);
        QStringList marked;
        // Gathers the names of the tiles marked selected. Exactly one name, the first tool's, must
        // remain after the reload.
        for (LzHoverTile *t : page->findChildren<LzHoverTile *>())
            if (t->selected())
                marked << t->findChild<LzText *>(QStringLiteral("toolName"))->text();
        QCOMPARE(marked, QStringList{page->tools().at(0).name});
    }

    // The screen at a wide and a narrow width in the states a user reaches (pictures with
    // LANZO_SHOTS_DIR set): long and mixed-script names, a filter that matches nothing, the busy
    // button under the pointer, a reload over the shown list and a refusal without a text.
    void statesAtWidths_data() { addWidthRows({1280, 900}); }
    void statesAtWidths()
    {
        QFETCH(int, width);
        const QString tag = QString::number(width);
        // One tool has very long names, description and example. The other mixes scripts. Both are
        // shown at each width.
        Reply list = toolList(
            {tool("long", "一个名字特别特别长的工具：小红书、抖音、视频号三端通用的种草文案生成器", "社媒",
                  "描述也很长很长，一行放不下的时候应该在末尾用省略号截断，而不是溢出卡片",
                  {QStringLiteral("一个很长很长很长很长的示例主题，看看标签会不会挤出卡片"), QStringLiteral("露营灯")}),
             tool("mixed", "Mixed 名称 with English 和中文 かな", "外联", "冷启动 email 模板 with 中文")});
        // The copy delayed by 400 ms answers the reload, and a refusal without text follows it.
        // reloadThenRefusedBlank consumes both.
        Reply slowList = list;
        slowList.delayMs = 400;
        Reply slowGen =
            Reply::json(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("output"), QStringLiteral("文案")}});
        slowGen.delayMs = 400;
        ServiceHome world(QStringLiteral("tok-m"));
        world.service.scriptAction(kClub, QStringLiteral("marketing/tools"),
                                   QList<Reply>{list, slowList, FakeService::refusal(QString())});
        world.service.scriptAction(kClub, QStringLiteral("marketing/generate"), slowGen);
        Shown page(width, 820);
        QVERIFY(loaded(page.page));
        QCOMPARE(page->tools().size(), 2);
        // The generate button's box, mapped into page coordinates, must lie wholly inside the page
        // at each width.
        const QRect gen(page->generateButton()->mapTo(page.page, QPoint(0, 0)), page->generateButton()->size());
        QVERIFY(QRect(QPoint(0, 0), page->size()).contains(gen));
        shoot(page.page, QStringLiteral("marketing-states-data-") + tag);

        page->filterBox()->setText(QStringLiteral("没有这个工具"));
        // QTRY waits in case the filter applies after an event turn.
        QTRY_VERIFY(page->shown().isEmpty());
        shoot(page.page, QStringLiteral("marketing-states-filtered-") + tag);
        page->filterBox()->setText(QString());
        QTRY_COMPARE(page->shown().size(), 2);

        page->topicInput()->setText(QStringLiteral("露营灯"));
        page->generate();
        QVERIFY(page->generating());
        QVERIFY(page->generateButton()->isLoading());
        // The pointer rests on the busy button, so the screenshot shows its hover state while
        // loading.
        QTest::mouseMove(page->generateButton());
        shoot(page.page, QStringLiteral("marketing-states-busy-") + tag);
        QVERIFY(QTest::qWaitFor([&] { return !page->generating(); }, 5000));

        reloadThenRefusedBlank(page, QStringLiteral("没拉到工具"), QStringLiteral("marketing-states-"), tag);
    }

    // A refusal without a text is a failure all the same: the tool card shows its error block.
    void refusalWithoutText()
    {
        ServiceHome world(QStringLiteral("tok-m"));
        world.service.scriptAction(kClub, QStringLiteral("marketing/tools"), FakeService::refusal(QString()));
        Shown page(900);
        QVERIFY(loaded(page.page));
        // A refusal without text still gives the board's failure title and falls back to a generic
        // error text.
        QCOMPARE(page->board()->stateTitle(), QStringLiteral("没拉到工具"));
        QCOMPARE(page->error(), QStringLiteral("操作失败"));
        QVERIFY(page->tools().isEmpty());
        shoot(page.page, QStringLiteral("marketing-refused-blank-900"));
    }

    // Copy written for a tool the user has since left does not show under the new one, nor its failure.
    void answerForLeftTool_data()
    {
        QTest::addColumn<Reply>("answer");
        QTest::newRow("written") << Reply::json(
            QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("output"), QStringLiteral("种草文案")}});
        QTest::newRow("refused") << FakeService::refusal(QStringLiteral("额度用完了"));
    }
    void answerForLeftTool()
    {
        QFETCH(Reply, answer);
        ServiceHome world(QStringLiteral("tok-m"));
        world.service.scriptAction(kClub, QStringLiteral("marketing/tools"), sample());
        world.service.scriptAction(kClub, QStringLiteral("marketing/generate"), answer.after(300));
        Shown page;
        QVERIFY(loaded(page.page));
        page->topicInput()->setText(QStringLiteral("露营灯"));
        page->generate();
        // The tool changes while the request for the first tool is still waiting.
        page->select(page->tools().at(1));
        QVERIFY(settle());
        QCOMPARE(page->selected()->k, QStringLiteral("slogan"));
        QVERIFY(!page->result());
        QVERIFY(!page->generateButton()->isLoading());
        // The answer for the left tool may neither set a result nor raise a toast; a notice
        // appearing within this wait fails the test.
        QTest::qWait(100); // asserts that no notice follows
        QVERIFY(!LzToast::current(page->window()));
    }

    // The busy state is the tool's whose request runs: another tool can generate meanwhile, and
    // the first shows busy again when chosen again, until its own answer comes.
    void busyBelongsToTool()
    {
        ServiceHome world(QStringLiteral("tok-m"));
        world.service.scriptAction(kClub, QStringLiteral("marketing/tools"), sample());
        // The first tool's answer comes after 1500 ms. The second tool's answer comes at once, so
        // it lands first.
        world.service.scriptAction(
            kClub, QStringLiteral("marketing/generate"),
            QList<Reply>{Reply::json(QJsonObject{{QStringLiteral("ok"), true},
                                                 {QStringLiteral("output"), QStringLiteral("种草文案")}})
                             .after(1500),
                         Reply::json(QJsonObject{{QStringLiteral("ok"), true},
                                                 {QStringLiteral("output"), QStringLiteral("十条口号")}})});
        Shown page;
        QVERIFY(loaded(page.page));
        const MarketTool first = page->tools().at(0);
        page->topicInput()->setText(QStringLiteral("露营灯"));
        page->generate();
        QVERIFY(page->generating());
        QVERIFY(page->generateButton()->isLoading());
        // Selecting another tool shows that tool's idle state, although the first request still
        // runs.
        page->select(page->tools().at(1));
        QVERIFY(!page->generating());
        QVERIFY(!page->generateButton()->isLoading());
        QTest::mouseClick(page->generateButton(), Qt::LeftButton);
        QTRY_VERIFY(page->result().has_value());
        QCOMPARE(page->result()->output, QStringLiteral("十条口号"));
        const QList<RecordedRequest> sent = world.service.actionRequests(kClub, QStringLiteral("marketing/generate"));
        QCOMPARE(sent.size(), 2);
        // The second request names the slogan tool, showing the click generated for the newly
        // chosen tool.
        QCOMPARE(sent.at(1).json().value(QStringLiteral("tool")).toString(), QStringLiteral("slogan"));
        QVERIFY(!page->generateButton()->isLoading());
        // Back on the first tool, busy returns and no result shows until its delayed answer
        // arrives.
        page->select(first);
        QVERIFY(page->generating());
        QVERIFY(page->generateButton()->isLoading());
        QVERIFY(!page->result());
        QTRY_VERIFY_WITH_TIMEOUT(!page->generating(), 5000);
        QVERIFY(!page->generateButton()->isLoading());
        QVERIFY(page->result().has_value());
        QCOMPARE(page->result()->output, QStringLiteral("种草文案"));
    }

    void deleteMidCall_data()
    {
        QTest::addColumn<bool>("generate");
        QTest::newRow("load") << false;
        QTest::newRow("generate") << true;
    }
    void deleteMidCall()
    {
        QFETCH(bool, generate);
        ServiceHome world(QStringLiteral("tok-m"));
        Reply tools = sample();
        if (!generate)
            tools.after(400);
        world.service.scriptAction(kClub, QStringLiteral("marketing/tools"), tools);
        world.service.scriptAction(
            kClub, QStringLiteral("marketing/generate"),
            Reply::json(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("output"), QStringLiteral("x")}})
                .after(400));
        // A bare page instead of ShownPage, so the test can delete it itself while a call waits.
        auto *page = new MarketingPage;
        page->show();
        if (generate) {
            QVERIFY(loaded(page));
            page->topicInput()->setText(QStringLiteral("露营灯"));
            page->generate();
        }
        const QString action = generate ? QStringLiteral("marketing/generate") : QStringLiteral("marketing/tools");
        // Waits until the request is recorded, then deletes the page before its 400 ms answer.
        // settle() and the extra wait let that answer arrive with the page gone.
        QTRY_COMPARE(world.service.actionRequests(kClub, action).size(), 1); // deleted while it is answered
        delete page;
        QVERIFY(settle());
        QTest::qWait(50); // the late answer touches nothing
    }
};

LZ_TEST_MAIN(TestMarketingPage)
} // namespace tst_marketing_page
#include "tst_marketing_page.moc"
