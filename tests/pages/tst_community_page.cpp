// The community screen against the fake service: paging, sort, category, search, side panel,
// post detail, replies, likes and new posts.
#include "pages/club/community_page.h"
#include "ui/lz_btn.h"
#include "ui/lz_dialog.h"
#include "ui/lz_input.h"
#include "ui/lz_pill.h"
#include "ui/lz_search.h"
#include "ui/lz_selectable_text.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include "fakes/club_screen.h"
#include "fakes/club_world.h"
#include "fakes/settle.h"
#include "fakes/shots.h"
#include "fakes/shown_page.h"
#include "fakes/suite.h"
#include "fakes/toasts.h"
#include "fakes/ui_find.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace tst_community_page {

namespace {

// Ids run from "from" to from + n - 1. Id 1 is pinned and id 2 is featured. The excerpt has two
// lines, and views are 100 plus the id.
QJsonArray posts(int n, int from = 1)
{
    QJsonArray out;
    for (int i = from; i < from + n; ++i)
        out.append(QJsonObject{{"id", i}, {"title", QStringLiteral("第 %1 篇：AI 剪辑工具踩坑实录").arg(i)},
                               {"excerpt", "先说结论\n别一上来就买年费"}, {"category", "经验分享"},
                               {"author", "老周"}, {"avatar", ""}, {"time", "2 小时前"}, {"views", 100 + i},
                               {"likes", 3}, {"replies", 2}, {"is_top", i == 1}, {"is_featured", i == 2}});
    return out;
}

// n posts with a separate total for the pager. For example, page(20, 41) gives "第 1 / 3 页" in the
// pager text checked below.
Reply page(int n, qint64 total)
{
    return clubList(posts(n), QJsonObject{{"total", total}});
}

// The side panel's answer holds three counts, one hot tag "剪辑" and one top post.
Reply hot()
{
    return Reply::json(QJsonObject{{"ok", true}, {"total", 1234}, {"today", 12}, {"authors", 87},
                                   {"tags", QJsonArray{QJsonObject{{"name", "剪辑"}, {"count", 9}}}},
                                   {"top", QJsonArray{QJsonObject{{"id", 7}, {"title", "热门一"}}}}});
}

// The tests expect the title to keep its entities verbatim ("标题 &lt;b&gt;"), while the content
// turns <br/> into a line break and decodes &lt;, giving "第一行\na < b".
Reply detail(qint64 id, QJsonArray replies = {})
{
    return Reply::json(QJsonObject{
        {"ok", true},
        {"post", QJsonObject{{"id", id}, {"title", "标题 &lt;b&gt;"}, {"content", "第一行<br/>a &lt; b"},
                             {"category", "经验分享"}, {"author", "老周"}, {"time", "昨天"}, {"views", 9},
                             {"likes", 4}, {"liked", false}, {"tags", QJsonArray{"剪辑"}}}},
        {"replies", replies}});
}

} // namespace

class TestCommunityPage : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every slot, so queued toasts last 100 ms and do not pile up across steps.
    void init() { LzToast::setQueuedDuration(100); }
    // After every slot, it waits for settle() and then up to 3 s for any dialog to close.
    void cleanup()
    {
        QVERIFY(settle());
        QVERIFY(QTest::qWaitFor([] { return !openDialog(); }, 3000));
    }

    // The width the page frame leaves the content picks the head and the panel; with a full page
    // the scroll bar takes its share of it too.
    void breakpoints_data()
    {
        // From the rows: below 760 the floating button replaces the compose button, and from 1040
        // the side panel shows.
        QTest::addColumn<int>("avail");
        QTest::addColumn<bool>("fab");
        QTest::addColumn<bool>("side");
        QTest::newRow("759") << 759 << true << false;
        QTest::newRow("760") << 760 << false << false;
        QTest::newRow("1039") << 1039 << false << false;
        QTest::newRow("1040") << 1040 << false << true;
    }
    void breakpoints()
    {
        QFETCH(int, avail);
        QFETCH(bool, fab);
        QFETCH(bool, side);
        ClubWorld world;
        world.script("posts/list", page(20, 20));
        CommunityPage p;
        // The page is first sized 28 wider than the wanted list width. The loop below corrects any
        // difference.
        p.resize(avail + 28, 800);
        p.show();
        QVERIFY(settle());
        // Each pass resizes by the gap between the wanted and the actual list frame width, up to
        // 20 times. A scroll bar appearing or going away changes the frame width after each
        // resize. processEvents lets the layout apply before the next measurement.
        for (int i = 0; i < 20 && p.listFrame()->width() != avail; ++i) {
            p.resize(p.width() + avail - p.listFrame()->width(), 800);
            QCoreApplication::processEvents();
        }
        QCOMPARE(p.listFrame()->width(), avail);
        QCOMPARE(p.fab()->isVisible(), fab);
        // The compose button may not exist at all. When it does, it must be visible exactly when
        // the floating button is not.
        QCOMPARE(p.composeButton() != nullptr && p.composeButton()->isVisible(), !fab);
        QCOMPARE(p.sidePanel()->isVisible(), side);
    }

    // The focus on a control of the head that hides goes to the one that takes its place in the other
    // head: 发帖 to the floating button, 刷新 to the other 刷新, and back.
    void headHandsOverFocus_data()
    {
        QTest::addColumn<QString>("from"); // the control focused in the wide head
        QTest::addColumn<QString>("narrow"); // where the focus is once the head narrows
        QTest::addColumn<QString>("wide"); // and once it widens again
        QTest::newRow("发帖") << "发帖" << "fab" << "刷新";
        QTest::newRow("刷新") << "刷新" << "刷新" << "刷新";
    }
    void headHandsOverFocus()
    {
        QFETCH(QString, from);
        QFETCH(QString, narrow);
        QFETCH(QString, wide);
        ClubWorld world;
        world.script("posts/list", page(20, 20));
        CommunityPage p;
        p.resize(1000, 800);
        p.show();
        // The window is made active so setFocus and focusWidget refer to a window that holds the
        // focus.
        QApplication::setActiveWindow(&p);
        QVERIFY(settle());
        const auto fit = [&p](int avail) {
            for (int i = 0; i < 20 && p.listFrame()->width() != avail; ++i) {
                p.resize(p.width() + avail - p.listFrame()->width(), 800);
                QCoreApplication::processEvents();
            }
            QCOMPARE(p.listFrame()->width(), avail);
        };
        // The shown control of that name: a button by its text, the floating button as "fab".
        const auto control = [&p](const QString &name) -> QWidget * {
            if (name == QLatin1String("fab"))
                return p.fab();
            return visibleButton(&p, name);
        };
        QWidget *start = control(from);
        QVERIFY(start);
        start->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(start->hasFocus());
        // 740 is below the 760 breakpoint, so the wide head hides. 900 brings it back while
        // staying below the side panel's 1040.
        fit(740);
        QWidget *narrowHeir = control(narrow);
        // The heir must be a different widget from the one that had the focus, or the hand-over
        // would prove nothing.
        QVERIFY(narrowHeir && narrowHeir != start);
        QTRY_COMPARE(QApplication::focusWidget(), narrowHeir);
        fit(900);
        QWidget *wideHeir = control(wide);
        QVERIFY(wideHeir && wideHeir != narrowHeir);
        // Widening from the floating button moves the focus to 刷新, not back to 发帖, as the rows
        // state.
        QTRY_COMPARE(QApplication::focusWidget(), wideHeir);
    }

    void requests()
    {
        ClubWorld world;
        // A total of 41 with 20 posts per answer sets up a three-page pager.
        world.script("posts/list", page(20, 41));
        world.script("posts/hot", hot());
        CommunityPage p;
        p.resize(1440, 1000);
        p.show();
        QVERIFY(settle());
        RecordedRequest r = world.got("posts/list").last();
        // The first request is compared whole: the default category "全部" encoded, an empty kw,
        // page 1 and sort "new", in that order.
        QCOMPARE(r.rawQuery, QStringLiteral("m=posts&a=list&category=%E5%85%A8%E9%83%A8&kw=&page=1&sort=new"));
        QCOMPARE(p.pagerText(), QStringLiteral("共 41 篇 · 第 1 / 3 页"));
        QVERIFY(!p.prevButton()->isEnabled());
        QVERIFY(p.nextButton()->isEnabled());
        shoot(&p, QStringLiteral("community_wide"));

        // Typed, not submitted: still sent with the next load.
        p.search()->setText(QStringLiteral(" a&b=c 剪 "));
        // The next button loads page 2, and that load carries the typed keyword.
        p.nextButton()->click();
        QVERIFY(settle());
        r = world.got("posts/list").last();
        QCOMPARE(r.queryValue(QStringLiteral("kw")), QStringLiteral("a&b=c 剪"));
        // "&", "=" and the inner space are percent-encoded, so the keyword stays one parameter.
        QVERIFY(r.rawQuery.contains(QStringLiteral("kw=a%26b%3Dc%20%E5%89%AA")));
        QCOMPARE(r.queryValue(QStringLiteral("page")), QStringLiteral("2"));
        // Page 3 is the last of three, so next is disabled and prev is enabled.
        p.goPage(3);
        QVERIFY(settle());
        QVERIFY(!p.nextButton()->isEnabled());
        QVERIFY(p.prevButton()->isEnabled());

        // A new sort restarts at page 1.
        p.pickSort(QStringLiteral("featured"));
        QVERIFY(settle());
        r = world.got("posts/list").last();
        QCOMPARE(r.queryValue(QStringLiteral("sort")), QStringLiteral("featured"));
        QCOMPARE(r.queryValue(QStringLiteral("page")), QStringLiteral("1"));
        // goPage(2) is followed at once by a category pick without settling. The last request is
        // then the category's page 1.
        p.goPage(2);
        p.pickCategory(QStringLiteral("提问求助"));
        QVERIFY(settle());
        r = world.got("posts/list").last();
        QCOMPARE(r.queryValue(QStringLiteral("category")), QStringLiteral("提问求助"));
        QCOMPARE(r.queryValue(QStringLiteral("page")), QStringLiteral("1"));

        // A hot tag fills the search box; sort and category stay.
        p.pickTag(QStringLiteral("剪辑"));
        QVERIFY(settle());
        r = world.got("posts/list").last();
        QCOMPARE(p.search()->text(), QStringLiteral("剪辑"));
        QCOMPARE(r.queryValue(QStringLiteral("kw")), QStringLiteral("剪辑"));
        QCOMPARE(r.queryValue(QStringLiteral("sort")), QStringLiteral("featured"));
        QCOMPARE(r.queryValue(QStringLiteral("category")), QStringLiteral("提问求助"));

        // The screenshot is taken at 740 wide, which uses the narrow head.
        p.resize(740, 1000);
        shoot(&p, QStringLiteral("community_narrow"));

        // An answer with no list shows the empty state. The pager counts zero posts yet still
        // reads one page.
        world.script("posts/list", Reply::json(QJsonObject{{"ok", true}}));
        p.goPage(1);
        QVERIFY(settle());
        QCOMPARE(p.listState(), QStringLiteral("这里还没有帖子"));
        QCOMPARE(p.pagerText(), QStringLiteral("共 0 篇 · 第 1 / 1 页"));
        p.resize(1440, 1000);
        shoot(&p, QStringLiteral("community_empty"));
        // ok false gives the list's failed state, "没能拉到帖子".
        world.script("posts/list", Reply::json(QJsonObject{{"ok", false}, {"error", "登录已失效，请重新登录"}}));
        p.goPage(1);
        QVERIFY(settle());
        QCOMPARE(p.listState(), QStringLiteral("没能拉到帖子"));
        shoot(&p, QStringLiteral("community_down"));
    }

    void detailReplyLike()
    {
        ClubWorld world;
        world.script("posts/list", page(2, 2));
        // The reply uses an upper-case <BR/> and &nbsp;. The check below expects "好\n文 章", so the
        // break tag is matched in any case and &nbsp; becomes a space.
        world.script("posts/detail", detail(1, {QJsonObject{{"content", "好<BR/>文&nbsp;章"}, {"author", "Mia"},
                                                            {"time", "刚刚"}}}));
        CommunityPage p;
        p.resize(1200, 1000);
        p.show();
        QVERIFY(settle());
        // open returns a task, and waitFor runs the event loop until the detail is in.
        QCoro::waitFor(p.open(1));
        QVERIFY(p.showingDetail());
        QCOMPARE(world.got("posts/detail").last().queryValue(QStringLiteral("id")), QStringLiteral("1"));
        auto *content = p.detailBox()->findChild<LzSelectableText *>(QStringLiteral("postContent"));
        QVERIFY(content);
        QCOMPARE(content->text(), QStringLiteral("第一行\na < b"));
        QCOMPARE(p.detailBox()->findChild<LzSelectableText *>(QStringLiteral("replyText"))->text(), QStringLiteral("好\n文 章"));
        shoot(&p, QStringLiteral("community_detail_wide"));
        // The layout follows a resize while the post is open: narrow drops the category row.
        auto categoryTags = [&] {
            int n = 0;
            for (LzTag *t : p.detailBox()->findChildren<LzTag *>())
                n += t->text() == QStringLiteral("经验分享") ? 1 : 0;
            return n;
        };
        QCOMPARE(categoryTags(), 1);
        p.resize(700, 1000);
        QVERIFY(QTest::qWaitFor([&] { return categoryTags() == 0; }, 2000));
        shoot(&p, QStringLiteral("community_detail_narrow"));
        p.resize(1200, 1000);
        QVERIFY(QTest::qWaitFor([&] { return categoryTags() == 1; }, 2000));
        p.resize(700, 1000);
        QVERIFY(QTest::qWaitFor([&] { return categoryTags() == 0; }, 2000));

        // The reply input grows from one line to two with its text.
        QCOMPARE(p.replyInput()->shownLines(), 1);
        // Four lines of text still show only two lines.
        p.replyInput()->setText(QStringLiteral("一\n二\n三\n四"));
        QCOMPARE(p.replyInput()->shownLines(), 2);
        p.replyInput()->setText(QString());
        QCOMPARE(p.replyInput()->shownLines(), 1);

        // After trimming, a single character is refused with a toast and sends nothing. The next
        // attempt, with two characters, is sent.
        p.replyInput()->setText(QStringLiteral("  好 "));
        QCoro::waitFor(p.reply());
        QCOMPARE(world.got("posts/reply").size(), 0);
        QCOMPARE(toastText(&p), QStringLiteral("回复内容太短"));
        p.replyInput()->setText(QStringLiteral("  好文 \n"));
        QCoro::waitFor(p.reply());
        QCOMPARE(world.got("posts/reply").size(), 1);
        // The body holds the post id and the trimmed content, and the input is emptied after the
        // reply succeeds.
        QCOMPARE(world.got("posts/reply")[0].json(), (QJsonObject{{"id", 1}, {"content", "好文"}}));
        QCOMPARE(p.replyInput()->text(), QString());

        // The toast reports the count from the answer, 41, not a count worked out locally.
        world.script("posts/like", Reply::json(QJsonObject{{"ok", true}, {"liked", false}, {"likes", 41}}));
        QCoro::waitFor(p.like());
        QVERIFY(QTest::qWaitFor([&] { return toastText(&p) == QStringLiteral("已取消点赞（41）"); }, 3000));
        QVERIFY(settle());

        // Going back shows the list again with its two posts still there.
        p.back();
        QVERIFY(!p.showingDetail());
        QCOMPARE(p.posts().size(), 2);
    }

    // Title, content and replies can be selected and copied, with the mouse or the keyboard.
    void detailTextSelectable_data()
    {
        // The title keeps its entities as text, while the content and the reply are decoded,
        // matching the expectations in detailReplyLike.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("title") << QStringLiteral("postTitle") << QStringLiteral("标题 &lt;b&gt;");
        QTest::newRow("content") << QStringLiteral("postContent") << QStringLiteral("第一行\na < b");
        QTest::newRow("reply") << QStringLiteral("replyText") << QStringLiteral("好\n文 章");
    }
    void detailTextSelectable()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        ClubWorld world;
        world.script("posts/list", page(2, 2));
        world.script("posts/detail", detail(1, {QJsonObject{{"content", "好<BR/>文&nbsp;章"}, {"author", "Mia"},
                                                            {"time", "刚刚"}}}));
        CommunityPage p;
        p.resize(1200, 1000);
        p.show();
        QVERIFY(settle());
        QCoro::waitFor(p.open(1));
        auto *label = p.detailBox()->findChild<LzSelectableText *>(name);
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        QVERIFY(label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        QVERIFY(label->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
        // The window is activated and the label focused so the key clicks reach it. The clipboard
        // is cleared first so its text can only come from this copy.
        p.activateWindow();
        label->setFocus();
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
    }

    // A refusal without a text shows the error block, not an empty list.
    void refusalWithoutText()
    {
        // A refusal with no text shows the failed state, and error() holds "操作失败" in place of the
        // missing text.
        ClubWorld world;
        world.script("posts/list", FakeService::refusal(QString()));
        CommunityPage p;
        p.resize(1200, 900);
        p.show();
        QVERIFY(settle());
        QCOMPARE(p.listState(), QStringLiteral("没能拉到帖子"));
        QCOMPARE(p.board()->error(), QStringLiteral("操作失败"));
        shoot(&p, QStringLiteral("community_refused_blank"));
    }

    // A reload over a shown page: the spinner in the list card, the pager of the page held under it.
    void reloadOverShownPage()
    {
        ClubWorld world;
        // The second reply is delayed by 300 ms, so page 2 is still loading during the checks
        // after goPage.
        world.script("posts/list", QList<Reply>{page(20, 41), slow(page(20, 41), 300)});
        CommunityPage p;
        p.resize(1200, 900);
        p.show();
        QVERIFY(settle());
        p.goPage(2);
        // The board reports loading at once, while the pager's next button stays on screen.
        QVERIFY(p.board()->loading());
        QVERIFY(p.nextButton()->isVisible());
        shoot(&p, QStringLiteral("community_reloading"));
        QVERIFY(settle());
        QVERIFY(!p.board()->loading());
    }

    // The pager shows the page asked for at once, with the last total: quick presses while pages load
    // stop at the last page, and a page that failed to load is the one the label names.
    void pagerFollowsPageAsked_data()
    {
        // In the first row, three presses are made without settling. The first two ask for pages 2
        // and 3 using the total of 41. By the third press the pager already names page 3 of 3 and
        // next is disabled, so only three requests are sent in all. In the second row, page 2
        // fails, yet the label still names page 2 and next stays enabled.
        QTest::addColumn<QList<Reply>>("replies");
        QTest::addColumn<bool>("settleEach");
        QTest::addColumn<int>("presses");
        QTest::addColumn<QStringList>("pagesSent");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("nextEnabled");
        QTest::newRow("three quick presses on 3 pages")
            << QList<Reply>{page(20, 41), slow(page(20, 41), 400)} << false << 3 << QStringList{"1", "2", "3"}
            << QStringLiteral("共 41 篇 · 第 3 / 3 页") << false;
        QTest::newRow("page 2 failed")
            << QList<Reply>{page(20, 41), clubDown()} << true << 1 << QStringList{"1", "2"}
            << QStringLiteral("共 41 篇 · 第 2 / 3 页") << true;
    }
    void pagerFollowsPageAsked()
    {
        QFETCH(QList<Reply>, replies);
        QFETCH(bool, settleEach);
        QFETCH(int, presses);
        QFETCH(QStringList, pagesSent);
        QFETCH(QString, label);
        QFETCH(bool, nextEnabled);
        ClubWorld world;
        world.script("posts/list", replies);
        CommunityPage p;
        p.resize(1200, 900);
        p.show();
        QVERIFY(settle());
        for (int i = 0; i < presses; ++i) {
            p.nextButton()->click();
            if (settleEach)
                QVERIFY(settle());
        }
        // The pager is checked before settling and again after, so the answers arriving later must
        // not move it.
        QCOMPARE(p.pagerText(), label);
        QCOMPARE(p.nextButton()->isEnabled(), nextEnabled);
        QVERIFY(p.prevButton()->isEnabled());
        QVERIFY(p.nextButton()->isVisible());
        QVERIFY(settle());
        QStringList sent;
        for (const RecordedRequest &r : world.got("posts/list"))
            sent << r.queryValue(QStringLiteral("page"));
        QCOMPARE(sent, pagesSent);
        QCOMPARE(p.pagerText(), label);
        QCOMPARE(p.nextButton()->isEnabled(), nextEnabled);
    }

    // The list in each of its states at a wide, a medium and a narrow width (pictures with
    // LANZO_SHOTS_DIR set): nothing reaches past the page's right edge.
    void statesAtWidths_data() { addWidthRows({1280, 900, 740}); }
    void statesAtWidths()
    {
        QFETCH(int, width);
        // The first two titles are replaced with a long one and a mixed-script one, so truncation
        // is exercised at every width.
        QJsonArray list = posts(5);
        QJsonObject first = list[0].toObject();
        first["title"] = QStringLiteral("一个很长很长的标题：从零开始做一个 AI 剪辑工具，三个月踩过的二十七个坑和最后怎么活下来的");
        list[0] = first;
        QJsonObject mixed = list[1].toObject();
        mixed["title"] = QStringLiteral("Mixed 标题 with English words and 中文 and 日本語かな, long enough to need cutting at the end");
        list[1] = mixed;
        // Five posts with a total of 45.
        Reply held = clubList(list, QJsonObject{{"total", 45}});
        ClubWorld world;
        world.script("posts/hot", hot());
        // The replies serve the steps below in order: data, an empty list with a total of 0, a
        // refusal with no text, data, and data delayed by 400 ms.
        world.script("posts/list", QList<Reply>{held, clubList({}, QJsonObject{{"total", 0}}),
                                                 FakeService::refusal(QString()), held, slow(held, 400)});
        CommunityPage p;
        // The page is shown wide and then resized, so each width is reached by a resize rather
        // than by the first layout.
        p.resize(1440, 900);
        p.show();
        QVERIFY(settle());
        p.resize(width, 900);
        QVERIFY(settle());
        const QString tag = QString::number(width);
        // Unlike the boards test, this checks both the left and the right edge.
        auto inside = [&](QWidget *w) {
            const QRect r(w->mapTo(&p, QPoint(0, 0)), w->size());
            return r.left() >= 0 && r.right() < p.width();
        };
        QVERIFY(inside(p.listFrame()));
        QVERIFY(inside(p.search()));
        // The floating button is expected below 788 (760 + 28), which holds here only for 740.
        QCOMPARE(p.fab()->isVisible(), width < 760 + 28);
        shoot(&p, QStringLiteral("community_states_data_") + tag);

        // goPage(1) each time takes the next scripted reply, even though the page number does not
        // change.
        p.goPage(1);
        QVERIFY(settle());
        QCOMPARE(p.listState(), QStringLiteral("这里还没有帖子"));
        QVERIFY(inside(p.listFrame()));
        shoot(&p, QStringLiteral("community_states_empty_") + tag);

        p.goPage(1);
        QVERIFY(settle());
        QCOMPARE(p.listState(), QStringLiteral("没能拉到帖子"));
        QCOMPARE(p.board()->error(), QStringLiteral("操作失败"));
        shoot(&p, QStringLiteral("community_states_refused_") + tag);

        // The data is restored first, so the slow load of page 2 runs over a shown list.
        p.goPage(1);
        QVERIFY(settle());
        p.goPage(2);
        QVERIFY(p.board()->loading());
        QVERIFY(p.nextButton()->isVisible());
        QVERIFY(inside(p.listFrame()));
        shoot(&p, QStringLiteral("community_states_reloading_") + tag);
        QVERIFY(settle());
    }

    // A two-line excerpt keeps a clear gap between its lines (ink bands at least a third of the font size
    // apart), whichever font draws the glyphs.
    void excerptLineGap()
    {
        QJsonArray list = posts(2);
        QJsonObject first = list[0].toObject();
        first["excerpt"] = QStringLiteral("先说结论：别一上来就买年费。我们三个月里换了四个剪辑工具，最后留下来的那个并不是最贵的，"
                                          "而是导出最稳、字幕最准的那个。下面按时间顺序把每一次换工具的原因写清楚。");
        list[0] = first;
        ClubWorld world;
        world.script("posts/hot", hot());
        world.script("posts/list", clubList(list, QJsonObject{{"total", 2}}));
        CommunityPage p;
        // 759 is the narrowest row of the breakpoints test, where the excerpt has the least room.
        p.resize(759, 900);
        p.show();
        QVERIFY(settle());
        QString shown = first["excerpt"].toString();
        LzText *excerpt = nullptr;
        // The excerpt is the visible two-line text whose first eight characters begin the excerpt.
        // If more than one matches, the last one wins.
        for (LzText *t : p.findChildren<LzText *>())
            if (t->style().maxLines == 2 && t->isVisible() && shown.startsWith(t->text().left(8)))
                excerpt = t;
        QVERIFY(excerpt);
        const QImage img = excerpt->grab().toImage();
        QList<bool> inked;
        // A row counts as inked when any of its pixels has a gray level below 200.
        for (int y = 0; y < img.height(); ++y) {
            bool any = false;
            for (int x = 0; x < img.width() && !any; ++x)
                any = qGray(img.pixel(x, y)) < 200;
            inked << any;
        }
        // The ink bands, top to bottom.
        QList<QPair<int, int>> bands;
        // Groups consecutive inked rows into bands, each held as its first and last row.
        for (int y = 0; y < inked.size(); ++y)
            if (inked[y] && (y == 0 || !inked[y - 1]))
                bands.append({y, y});
            else if (inked[y])
                bands.last().second = y;
        // Exactly two bands means exactly two lines were drawn.
        QCOMPARE(bands.size(), 2);
        // The gap is the count of blank rows between the bands. For bands (3, 15) and (22, 34) it
        // is 22 - 15 - 1 = 6, and 6 × 3 = 18 passes for any font size up to 18.
        const int gap = bands[1].first - bands[0].second - 1;
        QVERIFY2(gap * 3 >= excerpt->style().size,
                 qPrintable(QStringLiteral("lines %1 px apart").arg(gap)));
        shoot(&p, QStringLiteral("community_excerpts_759"));
    }

    // The selected category pill takes the tint over 130 ms; the one left loses it.
    void categoryPills()
    {
        ClubWorld world;
        world.script("posts/list", page(2, 2));
        CommunityPage p;
        p.resize(1200, 900);
        p.show();
        QVERIFY(settle());
        // There is one pill per category, and the first starts fully highlighted.
        const QList<LzPill *> pills = p.categoryPills();
        QCOMPARE(pills.size(), CommunityPage::categories().size());
        QCOMPARE(pills[0]->highlight(), 1.0);
        p.pickCategory(QStringLiteral("提问求助"));
        // The selection flips at once, while the highlight is still animating.
        QVERIFY(pills[3]->isSelected());
        QVERIFY(!pills[0]->isSelected());
        QVERIFY(pills[3]->highlight() < 1.0);
        // Waits for both animations to finish: the new pill fully tinted and the old one cleared.
        QVERIFY(QTest::qWaitFor([&] { return pills[3]->highlight() == 1.0 && pills[0]->highlight() == 0.0; }, 2000));
        QVERIFY(settle());
        shoot(pills[3]->parentWidget(), QStringLiteral("community_pills"));
    }

    // A detail that arrives after the user went back is dropped.
    void detailAfterBack()
    {
        ClubWorld world;
        world.script("posts/list", page(2, 2));
        // The detail arrives 200 ms late. open is not awaited, so back runs while the request is
        // in flight.
        world.script("posts/detail", slow(detail(2), 200));
        CommunityPage p;
        p.show();
        QVERIFY(settle());
        p.open(2);
        QTRY_COMPARE(world.got("posts/detail").size(), 1);
        p.back();
        QVERIFY(settle());
        // A short extra wait after settling, so a late detail that did show would be seen.
        QTest::qWait(30); // the detail does not show meanwhile
        QVERIFY(!p.showingDetail());
        // detail() is null, so the late answer was not even stored.
        QVERIFY(!p.detail());
        QCOMPARE(world.got("posts/list").size(), 1); // going back loads nothing
    }

    void openFails()
    {
        ClubWorld world;
        world.script("posts/list", page(1, 1));
        // The failed open leaves the list in place and shows a toast that prefixes the server's
        // error text.
        world.script("posts/detail", Reply::json(QJsonObject{{"ok", false}, {"error", "帖子已删除"}}));
        CommunityPage p;
        p.show();
        QVERIFY(settle());
        QCoro::waitFor(p.open(5));
        QVERIFY(!p.showingDetail());
        QCOMPARE(toastText(&p), QStringLiteral("打不开这个帖子：帖子已删除"));
    }

    // New post: the checks keep the dialog open; a post sends trimmed texts, then page 1 sorted by "new".
    void newPost()
    {
        ClubWorld world;
        world.script("posts/list", page(2, 2));
        world.script("posts/create", Reply::json(QJsonObject{{"ok", true}, {"id", 99}}));
        CommunityPage p;
        p.resize(1200, 900);
        p.show();
        QVERIFY(settle());
        // The category, sort and page are all moved away from their defaults, so the reload after
        // posting can show which of them reset.
        p.pickCategory(QStringLiteral("经验分享"));
        p.pickSort(QStringLiteral("hot"));
        p.goPage(2);
        QVERIFY(settle());
        p.compose();
        QVERIFY(QTest::qWaitFor([] { return openDialog() != nullptr; }, 2000));
        LzDialog *d = openDialog();
        // There are two inputs, the title first and the body second, as the label pairs below
        // assume.
        const QList<LzInput *> inputs = d->findChildren<LzInput *>();
        QCOMPARE(inputs.size(), 2);
        // A reader hears each box by its label, its hint as its description.
        for (const auto &[input, label] : {std::pair{inputs[0], "标题"}, std::pair{inputs[1], "正文"}}) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(input->editor());
            QCOMPARE(a->text(QAccessible::Name), QString::fromUtf8(label));
            QCOMPARE(a->text(QAccessible::Description), input->hint());
        }
        // The body grows from five lines to eight with its text.
        QCOMPARE(inputs[1]->shownLines(), 5);
        // Six lines show six, and ten lines are capped at eight.
        inputs[1]->setText(QStringLiteral("1\n2\n3\n4\n5\n6"));
        QCOMPARE(inputs[1]->shownLines(), 6);
        inputs[1]->setText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10"));
        QCOMPARE(inputs[1]->shownLines(), 8);
        // The title trims to two characters, under the three that the notice asks for. The body is
        // short too, but only the title's notice is checked.
        inputs[0]->setText(QStringLiteral(" 标题 "));
        inputs[1]->setText(QStringLiteral("短"));
        visibleButton(d, QStringLiteral("发布"))->click();
        // The notice shows on the open dialog, above its backdrop.
        QTRY_COMPARE(toastText(d), QStringLiteral("标题至少 3 个字"));
        QVERIFY(openDialog());
        inputs[0]->setText(QStringLiteral("  新帖子标题 "));
        inputs[1]->setText(QStringLiteral("\n 正文写清楚背景 \n"));
        shoot(d, QStringLiteral("community_compose"));
        visibleButton(d, QStringLiteral("发布"))->click();
        QVERIFY(QTest::qWaitFor([] { return !openDialog(); }, 3000));
        QVERIFY(settle());
        QCOMPARE(world.got("posts/create").size(), 1);
        // The post sends the texts trimmed, category "创业交流" rather than the list's picked "经验分享",
        // and an empty tags string.
        QCOMPARE(world.got("posts/create")[0].json(),
                 (QJsonObject{{"category", "创业交流"}, {"content", "正文写清楚背景"}, {"tags", ""},
                              {"title", "新帖子标题"}}));
        // After posting, the list reloads at page 1 sorted by "new", while the picked category is
        // kept.
        const RecordedRequest r = world.got("posts/list").last();
        QCOMPARE(r.queryValue(QStringLiteral("page")), QStringLiteral("1"));
        QCOMPARE(r.queryValue(QStringLiteral("sort")), QStringLiteral("new"));
        QCOMPARE(r.queryValue(QStringLiteral("category")), QStringLiteral("经验分享"));
    }

    // The page deleted while each of its calls waits.
    void deletedMidCall_data()
    {
        // One row for each of the page's five kinds of call.
        QTest::addColumn<QString>("call");
        for (const char *c : {"load", "hot", "open", "reply", "like"})
            QTest::newRow(c) << QString::fromUtf8(c);
    }
    void deletedMidCall()
    {
        QFETCH(QString, call);
        ClubWorld world;
        world.script("posts/list", page(1, 1));
        world.script("posts/detail", detail(1));
        QPointer<CommunityPage> p = new CommunityPage;
        p->show();
        QVERIFY(settle());
        // A post is opened first so that reply and like have a post to act on.
        QCoro::waitFor(p->open(1));
        // Every action is scripted with the same ok answer delayed by 200 ms, so whichever call is
        // made is still waiting at the delete.
        const Reply late = slow(Reply::json(QJsonObject{{"ok", true}}), 200);
        for (const char *a : {"posts/list", "posts/hot", "posts/detail", "posts/reply", "posts/like"})
            world.script(a, late);
        // The request count is taken before the call, so the wait below can tell that the call's
        // request went out.
        const qsizetype asked = world.service().requests().size();
        // The tasks these calls return are not awaited. Each call only has to send its request.
        if (call == QStringLiteral("load"))
            p->load();
        else if (call == QStringLiteral("hot"))
            p->loadHot();
        else if (call == QStringLiteral("open"))
            p->open(1);
        else if (call == QStringLiteral("reply")) {
            p->replyInput()->setText(QStringLiteral("两个字以上"));
            p->reply();
        } else
            p->like();
        QTRY_VERIFY(world.service().requests().size() > asked); // deleted while it is answered
        // The page is deleted while its answer is pending, through QPointer::data().
        delete p.data();
        QVERIFY(settle());
        // A further 20 ms gives the late answers time to arrive after the page is gone.
        QTest::qWait(20); // the late answer touches nothing
    }
};

LZ_TEST_MAIN(TestCommunityPage)
} // namespace tst_community_page
#include "tst_community_page.moc"
