// The case museum, the points marketplace and the needs board against the fake service.
#include "pages/club/club_board.h"
#include "pages/club/club_common.h"
#include "pages/club/mall_page.h"
#include "pages/club/museum_page.h"
#include "pages/club/needs_page.h"
#include "start/lz.h"
#include "ui/lz_body_state.h"
#include "ui/lz_chip.h"
#include "ui/lz_search.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"

#include "fakes/club_world.h"
#include "fakes/settle.h"
#include "fakes/shots.h"
#include "fakes/suite.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

#include <memory>

namespace tst_club_boards {

namespace {

QJsonArray cases(int n)
{
    QJsonArray out;
    for (int i = 0; i < n; ++i)
        out.append(QJsonObject{{"title", QStringLiteral("案例 %1：上线三个月没有一个付费用户").arg(i)},
                               {"author", "老周"}, {"author_title", i % 2 ? "" : "独立开发者"},
                               {"summary", "以为功能多就有人买，结果没人用。"}, {"category", "产品"},
                               {"tags", QJsonArray{"定价", "冷启动", "a", "b", "c"}}, {"views", 120 + i},
                               {"likes", 8}, {"date", "2026-11-02"}});
    return out;
}

QJsonArray products()
{
    return {QJsonObject{{"name", "小红书爆款标题技能包"}, {"desc", "200 条验证过的标题模板"}, {"category", "技能包"},
                        {"price", 0}, {"sales", 31}, {"seller", "阿青"}, {"rating", 4.25}, {"is_hot", true},
                        {"highlights", QJsonArray{"一键套用", "持续更新", "三", "四"}}},
            QJsonObject{{"name", "<b>短视频脚本模板</b>"}, {"desc", "口播、带货、探店"}, {"category", "模板"},
                        {"price", 120}, {"sales", 5}, {"seller", "Mia"}, {"rating", 0}, {"is_hot", false}}};
}

QJsonArray needs()
{
    return {QJsonObject{{"title", "找一个会剪辑的搭子"}, {"desc", "每周两条口播视频"}, {"category", "内容创作"},
                        {"budget", "500/条"}, {"people", 2}, {"status", "进行中"}, {"author", "小林"},
                        {"city", "杭州"}, {"avatar", "/a.png"}, {"tags", QJsonArray{"剪辑", "口播"}},
                        {"time", "3 小时前"}, {"views", 88}},
            QJsonObject{{"title", "已招满"}, {"desc", ""}, {"category", "设计"}, {"budget", ""}, {"people", 0},
                        {"status", "closed"}, {"author", "K"}, {"city", ""}, {"time", "昨天"}, {"views", 3}}};
}

template<typename Page>
bool settled(Page &page)
{
    return QTest::qWaitFor([&] { return settle() && !page.board()->loading(); }, 15000);
}

QStringList texts(QWidget *root)
{
    QStringList out;
    for (LzText *t : root->findChildren<LzText *>())
        out << t->text();
    for (LzTag *t : root->findChildren<LzTag *>())
        out << t->text();
    return out;
}

} // namespace

class TestClubBoards : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { QVERIFY(settle()); }

    void museumColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("819") << 819 << 1;
        QTest::newRow("820") << 820 << 2;
        QTest::newRow("1239") << 1239 << 2;
        QTest::newRow("1240") << 1240 << 3;
    }
    void museumColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(MuseumPage::columns(width), columns);
    }

    // Categories are sent as their labels; cards show the category and two tags; the grid follows the width.
    void museumLoadsAndLaysOut()
    {
        // The world is declared before the page, so the page is destroyed first at the end of the
        // scope and never outlives the fake service it talks to. Every request the page makes is
        // recorded and read back through got().
        ClubWorld world;
        world.script("cases/list", clubList(cases(5)));
        MuseumPage page;
        page.resize(1400, 900);
        page.show();
        QVERIFY(settled(page));
        // The first load sends the category as its label, "全部", in the query. The later checks
        // compare labels the same way.
        QCOMPARE(world.got("cases/list").last().queryValue(QStringLiteral("category")), QStringLiteral("全部"));
        const QStringList shown = texts(page.board()->body()->current());
        // Tags show with a "#" prefix, and only the first two of the five scripted tags appear.
        // findChildren also returns hidden widgets, so a missing "#a" means that tag was never
        // made, not merely hidden.
        QVERIFY(shown.contains(QStringLiteral("#定价")));
        QVERIFY(shown.contains(QStringLiteral("#冷启动")));
        QVERIFY(!shown.contains(QStringLiteral("#a")));
        // The column count follows the body's width, not the page's width, because the body is
        // narrower than the page it sits in.
        QCOMPARE(page.shownColumns(), MuseumPage::columns(page.board()->body()->width()));
        shoot(&page, QStringLiteral("museum_wide"));
        page.resize(700, 900);
        // At 700 the body falls below the 820 breakpoint, so the grid drops to one column. QTRY
        // waits because the relayout does not happen within the resize call.
        QTRY_COMPARE(page.shownColumns(), 1);
        shoot(&page, QStringLiteral("museum_narrow"));

        // The reply is rescripted before the pick, so the load that the pick starts is the one
        // that gets the empty list.
        world.script("cases/list", clubList({}));
        page.pick(QStringLiteral("变现"));
        QVERIFY(settled(page));
        QCOMPARE(world.got("cases/list").last().queryValue(QStringLiteral("category")), QStringLiteral("变现"));
        // An empty answer shows the board's empty title rather than an error.
        QCOMPARE(page.board()->stateTitle(), QStringLiteral("这个分类还没有案例"));
        shoot(&page, QStringLiteral("museum_empty"));

        // clubDown scripts a failed answer. load() reloads the current category, which is "变现"
        // after the pick above.
        world.script("cases/list", clubDown());
        page.load();
        QVERIFY(settled(page));
        QCOMPARE(page.board()->stateTitle(), QStringLiteral("没拉到案例"));
        shoot(&page, QStringLiteral("museum_down"));
    }

    // Rows cover zero, positive and negative prices. Only 0 becomes "免费"; any other value,
    // negatives included, becomes "N 积分".
    void mallPrice_data()
    {
        QTest::addColumn<qint64>("price");
        QTest::addColumn<QString>("text");
        QTest::newRow("free") << qint64(0) << QStringLiteral("免费");
        QTest::newRow("paid") << qint64(120) << QStringLiteral("120 积分");
        QTest::newRow("negative") << qint64(-5) << QStringLiteral("-5 积分");
    }
    void mallPrice()
    {
        QFETCH(qint64, price);
        QFETCH(QString, text);
        QCOMPARE(MallPage::priceText(price), text);
    }

    // ratingText rounds to one decimal with ties going up: 4.25 is exact in binary and gives
    // "4.3". The double for 4.35 lies just below 4.35, yet "4.4" is still expected, so the
    // rounding must not depend on the double's binary error. A whole rating keeps its ".0".
    void mallRating_data()
    {
        QTest::addColumn<double>("rating");
        QTest::addColumn<QString>("text");
        QTest::newRow("tie up") << 4.25 << QStringLiteral("4.3");
        QTest::newRow("tie up, inexact") << 4.35 << QStringLiteral("4.4");
        QTest::newRow("whole") << 5.0 << QStringLiteral("5.0");
        QTest::newRow("down") << 4.24 << QStringLiteral("4.2");
    }
    void mallRating()
    {
        QFETCH(double, rating);
        QFETCH(QString, text);
        QCOMPARE(MallPage::ratingText(rating), text);
    }

    // Category, sort and the typed (unsubmitted) search text go with every load, encoded.
    void mallRequests()
    {
        // The products are shown at 1440 wide first, and their rows are checked before the
        // requests are.
        ClubWorld world;
        world.script("mall/products", clubList(products()));
        MallPage page;
        page.resize(1440, 900);
        page.show();
        QVERIFY(settled(page));
        const QStringList shown = texts(page.board()->body()->current());
        // "免费" comes from the first product's price of 0, and "4.3" comes from its rating of 4.25.
        QVERIFY(shown.contains(QStringLiteral("免费")));
        QVERIFY(shown.contains(QStringLiteral("4.3")));
        QVERIFY(shown.contains(QStringLiteral("一键套用")));
        // The first highlight shows but the third, "三", does not, so a card shows at most two
        // highlights.
        QVERIFY(!shown.contains(QStringLiteral("三")));
        // The markup in the second product's name is kept in the text as is, tags included.
        QVERIFY(shown.contains(QStringLiteral("<b>短视频脚本模板</b>")));
        shoot(&page, QStringLiteral("mall_wide"));
        page.resize(800, 900);
        shoot(&page, QStringLiteral("mall_narrow"));

        // The text is typed but not submitted. pickSort starts a load, and that load reads the
        // box's current text.
        page.search()->setText(QStringLiteral("  标 题&x  "));
        page.pickSort(QStringLiteral("price"));
        QVERIFY(settled(page));
        const RecordedRequest last = world.got("mall/products").last();
        QCOMPARE(last.queryValue(QStringLiteral("sort")), QStringLiteral("price"));
        // The keyword is trimmed of its outer spaces. The inner space and the "&" stay.
        QCOMPARE(last.queryValue(QStringLiteral("kw")), QStringLiteral("标 题&x"));
        // The raw query carries the keyword percent-encoded as UTF-8, with the space as %20 and
        // "&" as %26, so the ampersand cannot split off a new parameter.
        QVERIFY(last.rawQuery.contains(QStringLiteral("kw=%E6%A0%87%20%E9%A2%98%26x")));
        page.pickCategory(QStringLiteral("技能包"));
        QVERIFY(settled(page));
        QCOMPARE(world.got("mall/products").last().queryValue(QStringLiteral("category")), QStringLiteral("技能包"));

        // A successful answer with no list shows the empty state, not the failure state.
        world.script("mall/products", Reply::json(QJsonObject{{"ok", true}}));
        page.load();
        QVERIFY(settled(page));
        QCOMPARE(page.board()->stateTitle(), QStringLiteral("这个分类下还没上架商品"));
        shoot(&page, QStringLiteral("mall_empty"));
        // ok false with an error text gives the board's failed title, with the server's text as
        // the description.
        world.script("mall/products", Reply::json(QJsonObject{{"ok", false}, {"error", "登录已失效，请重新登录"}}));
        page.load();
        QVERIFY(settled(page));
        QCOMPARE(page.board()->stateTitle(), QStringLiteral("没拉到商品"));
        QCOMPARE(page.board()->stateDesc(), QStringLiteral("登录已失效，请重新登录"));
        shoot(&page, QStringLiteral("mall_down"));
    }

    // A long seller's name elides beside the price, which keeps its last digit and "积分", and beside
    // the sales figure.
    void mallLongSeller_data()
    {
        QTest::addColumn<qint64>("price");
        QTest::addColumn<int>("sellerLength");
        QTest::newRow("seven digits, long seller") << qint64(1234567) << 40;
        QTest::newRow("free, long seller") << qint64(0) << 60;
        QTest::newRow("seven digits, latin seller") << qint64(9999999) << -40;
    }
    void mallLongSeller()
    {
        QFETCH(qint64, price);
        QFETCH(int, sellerLength);
        QString seller;
        Lz::apply(*qApp); // the application's style and fonts, which the widths depend on
        // A positive length repeats seven consecutive code points starting at 0x5C9A. For example,
        // a length of 40 cycles through them about six times.
        for (int i = 0; i < qAbs(sellerLength); ++i)
            seller += sellerLength > 0 ? QChar(0x5C9A + i % 7) : QChar(u'm');
        ClubWorld world;
        world.script("mall/products",
                     clubList({QJsonObject{{"name", "长卖家"}, {"desc", "d"}, {"category", "服务"}, {"price", price},
                                           {"sales", 123456}, {"seller", seller}, {"rating", 4.5}}}));
        MallPage page;
        page.resize(1280, 800);
        page.show();
        QVERIFY(settled(page));
        QWidget *shown = page.board()->body()->current();
        // The price and seller texts are found by their object names. Both must exist before any
        // width is checked.
        auto *priceText = shown->findChild<LzText *>(QStringLiteral("price"));
        auto *sellerText = shown->findChild<LzText *>(QStringLiteral("seller"));
        QVERIFY(priceText && sellerText);
        QCOMPARE(priceText->text(), MallPage::priceText(price));
        // The price label must be at least as wide as its size hint, so none of its digits or "积分"
        // is cut. On failure the message prints both widths.
        QVERIFY2(priceText->width() >= priceText->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 < %2").arg(priceText->width()).arg(priceText->sizeHint().width())));
        // Each "已售 " sales label must likewise get its full width next to the long name.
        for (LzText *t : shown->findChildren<LzText *>())
            if (t->text().startsWith(QStringLiteral("已售 ")))
                QVERIFY(t->width() >= t->sizeHint().width());
        // A width below the size hint means the seller's name gave up the room and is elided.
        QVERIFY(sellerText->width() < sellerText->sizeHint().width()); // it elides
        QWidget *card = sellerText->parentWidget();
        // The elided seller label must still lie wholly inside the card it belongs to.
        QVERIFY(card->rect().contains(QRect(sellerText->mapTo(card, QPoint()), sellerText->size())));
        shoot(&page, QStringLiteral("mall_long_seller_%1_%2").arg(price).arg(sellerLength));
    }

    // The rows show that a status containing "进行" is kept word for word in green, while any other
    // status, the empty one included, becomes "已结束" in gray.
    void needStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tone");
        QTest::newRow("running") << QStringLiteral("进行中") << QStringLiteral("进行中") << int(LzTagTone::green);
        QTest::newRow("running, other words") << QStringLiteral("招募进行") << QStringLiteral("招募进行")
                                              << int(LzTagTone::green);
        QTest::newRow("other") << QStringLiteral("closed") << QStringLiteral("已结束") << int(LzTagTone::gray);
        QTest::newRow("empty") << QString() << QStringLiteral("已结束") << int(LzTagTone::gray);
    }
    void needStatus()
    {
        QFETCH(QString, status);
        QFETCH(QString, text);
        QFETCH(int, tone);
        // statusTag returns a text and a tone as a pair, unpacked here by structured binding.
        const auto [shown, shownTone] = NeedsPage::statusTag(status);
        QCOMPARE(shown, text);
        QCOMPARE(int(shownTone), tone);
    }

    // tagsOf builds the tags in this order: the category, "预算 " plus the budget, "缺 N 人", then
    // each tag with "#". footer joins the author and the time with " · ".
    void needTagsAndFooter()
    {
        NeedItem n;
        n.category = QStringLiteral("设计");
        n.budget = QStringLiteral("1k");
        n.people = 2;
        n.tags = {QStringLiteral("logo")};
        n.author = QStringLiteral("K");
        n.time = QStringLiteral("昨天");
        QStringList got;
        for (const auto &[t, tone] : NeedsPage::tagsOf(n))
            got << t;
        QCOMPARE(got, (QStringList{"设计", "预算 1k", "缺 2 人", "#logo"}));
        QCOMPARE(NeedsPage::footer(n), QStringLiteral("K · 昨天"));
        // Clearing the budget and setting people to zero drops both of those tags, which leaves
        // the category and "#logo" (2 tags). A city, once set, goes between the author and the
        // time in the footer.
        n.budget.clear();
        n.people = 0;
        n.city = QStringLiteral("杭州");
        QCOMPARE(NeedsPage::tagsOf(n).size(), 2);
        QCOMPARE(NeedsPage::footer(n), QStringLiteral("K · 杭州 · 昨天"));
    }

    void needsRequests()
    {
        // The needs board is loaded at 1440 wide, then driven through search, category, empty and
        // failed answers in that order.
        ClubWorld world;
        world.script("needs/list", clubList(needs()));
        NeedsPage page;
        page.resize(1440, 900);
        page.show();
        QVERIFY(settled(page));
        // "缺 2 人" comes from the first need's people count of 2.
        QVERIFY(texts(page.board()->body()->current()).contains(QStringLiteral("缺 2 人")));
        shoot(&page, QStringLiteral("needs_wide"));
        page.resize(720, 900);
        shoot(&page, QStringLiteral("needs_narrow"));
        // Here the text is submitted with Return, unlike the typed-only search in the mall test.
        // The keyword is sent trimmed.
        page.search()->setText(QStringLiteral(" 剪辑 "));
        emit page.search()->lineEdit()->returnPressed();
        QVERIFY(settled(page));
        QCOMPARE(world.got("needs/list").last().queryValue(QStringLiteral("kw")), QStringLiteral("剪辑"));
        // Picking a category keeps the submitted keyword, as the next two checks show.
        page.pick(QStringLiteral("其他"));
        QVERIFY(settled(page));
        QCOMPARE(world.got("needs/list").last().queryValue(QStringLiteral("category")), QStringLiteral("其他"));
        QCOMPARE(world.got("needs/list").last().queryValue(QStringLiteral("kw")), QStringLiteral("剪辑"));
        // An empty list gives the needs board's empty title.
        world.script("needs/list", clubList({}));
        page.load();
        QVERIFY(settled(page));
        QCOMPARE(page.board()->stateTitle(), QStringLiteral("暂时没有需求"));
        shoot(&page, QStringLiteral("needs_empty"));
        // The failed answer gives "没拉到需求".
        world.script("needs/list", clubDown());
        page.load();
        QVERIFY(settled(page));
        QCOMPARE(page.board()->stateTitle(), QStringLiteral("没拉到需求"));
        shoot(&page, QStringLiteral("needs_down"));
    }

    // A refusal without a text shows each board's error card; a reload over shown cards shows the
    // spinner until its answer, and the newest load started wins.
    void refusalAndReload_data()
    {
        QTest::addColumn<QString>("board");
        QTest::newRow("museum") << QStringLiteral("museum");
        QTest::newRow("mall") << QStringLiteral("mall");
        QTest::newRow("needs") << QStringLiteral("needs");
    }
    void refusalAndReload()
    {
        // One row runs for each board. The branches below only pick the page type, its action
        // name, its failed title and a full reply.
        QFETCH(QString, board);
        ClubWorld world;
        // The unique_ptr owns the page. b points at that page's board and stays valid only while
        // the page lives. world is declared first, so it outlives the page.
        std::unique_ptr<QWidget> page;
        ClubBoardBase *b = nullptr;
        const char *action = nullptr;
        QString failed;
        Reply full;
        if (board == QStringLiteral("museum")) {
            auto *m = new MuseumPage;
            b = m->board();
            page.reset(m);
            action = "cases/list";
            failed = QStringLiteral("没拉到案例");
            full = clubList(cases(4));
        } else if (board == QStringLiteral("mall")) {
            auto *m = new MallPage;
            b = m->board();
            page.reset(m);
            action = "mall/products";
            failed = QStringLiteral("没拉到商品");
            full = clubList(products());
        } else {
            auto *m = new NeedsPage;
            b = m->board();
            page.reset(m);
            action = "needs/list";
            failed = QStringLiteral("没拉到需求");
            full = clubList(needs());
        }
        Reply later = clubList({});
        later.delayMs = 300;
        // The four replies serve the four loads below in order: a refusal with no text, a full
        // list, an empty list delayed by 300 ms, and a full list again.
        world.script(action, QList<Reply>{FakeService::refusal(QString()), full, later, full});
        page->resize(1200, 900);
        page->show();
        QVERIFY(QTest::qWaitFor([&] { return settle() && !b->loading(); }, 5000));
        QCOMPARE(b->stateTitle(), failed);
        // A refusal with an empty text shows "操作失败" as its description.
        QCOMPARE(b->stateDesc(), QStringLiteral("操作失败"));
        shoot(page.get(), board + QStringLiteral("_refused_blank"));
        // load() is a member of each page class, so the lambda casts to the concrete type.
        // Anything that is neither a museum nor a mall page is treated as a NeedsPage.
        auto load = [&] {
            if (auto *m = qobject_cast<MuseumPage *>(page.get()))
                m->load();
            else if (auto *m = qobject_cast<MallPage *>(page.get()))
                m->load();
            else
                static_cast<NeedsPage *>(page.get())->load();
        };
        // This load gets the full list, so the error is cleared and the body shows content.
        load();
        QVERIFY(QTest::qWaitFor([&] { return settle() && !b->loading(); }, 5000));
        QVERIFY(b->stateTitle().isEmpty());
        QCOMPARE(b->body()->mode(), LzBodyMode::content);
        // The slow answer (empty) is overtaken by the load started after it.
        load();
        // The body switches to its spinner at once, even though cards are already on screen.
        QCOMPARE(b->body()->mode(), LzBodyMode::loading);
        shoot(page.get(), board + QStringLiteral("_reloading"));
        // This load is answered before the slow empty reply of the previous one. The checks after
        // it show content, so the empty answer that arrives later must not replace it.
        load();
        QVERIFY(QTest::qWaitFor([&] { return settle() && !b->loading(); }, 5000));
        QCOMPARE(b->body()->mode(), LzBodyMode::content);
        QVERIFY(b->stateTitle().isEmpty());
    }

    // Each board wide and narrow with long and mixed-script titles, with nothing found, refused
    // without a text and reloading (pictures with LANZO_SHOTS_DIR set): no text reaches past the
    // page's right edge.
    void statesAtWidths_data()
    {
        // The rows pair each of the three boards with 1280 and 900, named like "museum-1280".
        QTest::addColumn<QString>("board");
        QTest::addColumn<int>("width");
        for (const char *b : {"museum", "mall", "needs"})
            for (int w : {1280, 900})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(QLatin1String(b)).arg(w)))
                    << QString::fromLatin1(b) << w;
    }
    void statesAtWidths()
    {
        QFETCH(QString, board);
        QFETCH(int, width);
        const QString longTitle = QStringLiteral("一个很长很长的标题：做了半年的 AI 剪辑工具，上线三个月没有一个付费用户，复盘下来问题出在定价和渠道");
        const QString mixedTitle = QStringLiteral("Mixed 标题 with English words, 中文 and かな, long enough to need cutting somewhere");
        // retitle takes the list by value and returns a changed copy. It overwrites the given key
        // of the first two records with the long title and the mixed title, and sets both "desc"
        // and "summary" to the two joined, whichever of them the board shows.
        auto retitle = [&](QJsonArray list, const char *key) {
            for (int i = 0; i < 2 && i < list.size(); ++i) {
                QJsonObject o = list[i].toObject();
                o[QLatin1String(key)] = i == 0 ? longTitle : mixedTitle;
                o[QStringLiteral("desc")] = longTitle + mixedTitle;
                o[QStringLiteral("summary")] = longTitle + mixedTitle;
                list[i] = o;
            }
            return list;
        };
        ClubWorld world;
        std::unique_ptr<QWidget> page;
        ClubBoardBase *b = nullptr;
        LzSearch *search = nullptr;
        // The museum page has no search box, so search stays null for it.
        std::function<void()> load;
        QJsonArray data;
        const char *action = nullptr;
        QString empty, failed;
        if (board == QStringLiteral("museum")) {
            auto *m = new MuseumPage;
            b = m->board();
            load = [m] { m->load(); };
            page.reset(m);
            action = "cases/list";
            data = retitle(cases(4), "title");
            empty = QStringLiteral("这个分类还没有案例");
            failed = QStringLiteral("没拉到案例");
        } else if (board == QStringLiteral("mall")) {
            auto *m = new MallPage;
            b = m->board();
            search = m->search();
            load = [m] { m->load(); };
            page.reset(m);
            action = "mall/products";
            data = retitle(products(), "name");
            empty = QStringLiteral("这个分类下还没上架商品");
            failed = QStringLiteral("没拉到商品");
        } else {
            auto *m = new NeedsPage;
            b = m->board();
            search = m->search();
            load = [m] { m->load(); };
            page.reset(m);
            action = "needs/list";
            data = retitle(needs(), "title");
            empty = QStringLiteral("暂时没有需求");
            failed = QStringLiteral("没拉到需求");
        }
        Reply slow = clubList(data);
        slow.delayMs = 400;
        // The five replies match the steps below in order: data, nothing found, a refusal with no
        // text, data, and data delayed by 400 ms.
        world.script(action, QList<Reply>{clubList(data), clubList({}), FakeService::refusal(QString()),
                                          clubList(data), slow});
        page->resize(width, 860);
        page->show();
        QVERIFY(QTest::qWaitFor([&] { return settle() && !b->loading(); }, 5000));
        // Checks each visible, non-empty LzText against the page's right edge and logs the first
        // one that reaches past it. QRect::right() is x plus width minus 1, so a text ending
        // exactly at the edge passes.
        auto textsInside = [&] {
            for (LzText *t : page->findChildren<LzText *>()) {
                if (!t->isVisibleTo(page.get()) || t->text().isEmpty())
                    continue;
                const QRect r(t->mapTo(page.get(), QPoint(0, 0)), t->size());
                if (r.right() >= page->width()) {
                    qWarning() << "past the right edge:" << t->text() << r;
                    return false;
                }
            }
            return true;
        };
        const QString tag = board + u'_' + QString::number(width);
        QCOMPARE(b->body()->mode(), LzBodyMode::content);
        QVERIFY(textsInside());
        shoot(page.get(), QStringLiteral("states_data_") + tag);

        // For the mall and needs boards, the search text goes with the second load. The museum
        // relies on the empty reply alone.
        if (search)
            search->setText(QStringLiteral("没有这样的东西"));
        load();
        QVERIFY(QTest::qWaitFor([&] { return settle() && !b->loading(); }, 5000));
        QCOMPARE(b->stateTitle(), empty);
        shoot(page.get(), QStringLiteral("states_nothing_") + tag);

        load();
        QVERIFY(QTest::qWaitFor([&] { return settle() && !b->loading(); }, 5000));
        QCOMPARE(b->stateTitle(), failed);
        QCOMPARE(b->stateDesc(), QStringLiteral("操作失败"));
        QVERIFY(textsInside());
        shoot(page.get(), QStringLiteral("states_refused_") + tag);

        // The fourth reply restores the data, so the next load is a reload over shown cards. It
        // gets the slow reply and shows the spinner.
        load();
        QVERIFY(QTest::qWaitFor([&] { return settle() && !b->loading(); }, 5000));
        load();
        QCOMPARE(b->body()->mode(), LzBodyMode::loading);
        shoot(page.get(), QStringLiteral("states_reloading_") + tag);
        QVERIFY(QTest::qWaitFor([&] { return settle() && !b->loading(); }, 5000));
        QCOMPARE(b->body()->mode(), LzBodyMode::content);
    }

    // After a failed load the failure stays on screen through changes made here, which show the
    // records again without loading them.
    void failureOutlivesLocalChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a filter") << QStringLiteral("filter");
        QTest::newRow("a category with nothing in it") << QStringLiteral("category");
        QTest::newRow("rows made again") << QStringLiteral("remake");
    }
    void failureOutlivesLocalChange()
    {
        QFETCH(QString, change);
        // content and place are handed to the board, and owner hosts the board's body in a column.
        // No page or fake service is involved here.
        QWidget owner;
        auto *content = new QWidget;
        auto *place = new QVBoxLayout(content);
        QString filter;
        // make builds one LzText per record, key uses the record itself, and visible filters the
        // records by filter. filter is captured by reference, so a later change applies on the
        // next refresh.
        ClubBoard<QString> board(&owner, content, place,
                                 {.tag = QStringLiteral("test"), .failedTitle = QStringLiteral("没拉到案例"),
                                  .emptyTitle = QStringLiteral("还没有案例")},
                                 {.make = [](const QString &r, bool) { return new LzText(r, {}); },
                                  .key = [](const QString &r) { return r; },
                                  .visible = [&filter](const QList<QString> &all) {
                                      QList<QString> out;
                                      for (const QString &r : all)
                                          if (r.contains(filter))
                                              out << r;
                                      return out;
                                  }});
        auto *col = new QVBoxLayout(&owner);
        col->addWidget(board.body());
        owner.show();
        // The co_return makes the lambda a coroutine, so the throw happens inside the task that
        // load awaits. Without it, the exception would escape at the call itself. The board
        // records "服务忙" as the failure.
        QCoro::waitFor(board.load([]() -> QCoro::Task<QList<QString>> {
            throw std::runtime_error("服务忙");
            co_return {};
        }));
        QCOMPARE(board.body()->mode(), LzBodyMode::error);
        // There are three local changes: a filter that matches records, a filter that matches
        // none, and remake with new records. After each one, the error must still be shown in
        // place of content or the empty state.
        if (change == QStringLiteral("filter")) {
            filter = QStringLiteral("案例");
            board.refresh();
        } else if (change == QStringLiteral("category")) {
            filter = QStringLiteral("没有这一类");
            board.refresh();
        } else {
            board.remake({QStringLiteral("a")});
        }
        QCOMPARE(board.body()->mode(), LzBodyMode::error);
        QCOMPARE(board.stateTitle(), QStringLiteral("没拉到案例"));
        QCOMPARE(board.stateDesc(), QStringLiteral("服务忙"));
        // error() holds the thrown message itself, while stateDesc() shows it.
        QCOMPARE(board.error(), QStringLiteral("服务忙"));
        QVERIFY(!board.loading());
    }

    // Each board deleted while its load waits.
    void deletedMidLoad()
    {
        // One 300 ms empty reply is scripted for each board's action, so every first load is still
        // waiting when its page is deleted.
        ClubWorld world;
        Reply slow = clubList({});
        slow.delayMs = 300;
        world.script("cases/list", slow);
        world.script("mall/products", slow);
        world.script("needs/list", slow);
        // QPointer is used so the pages can be deleted through data(). The needs page is the one
        // held in "board".
        QPointer<QWidget> museum = new MuseumPage, mall = new MallPage, board = new NeedsPage;
        for (QWidget *w : {museum.data(), mall.data(), board.data()})
            w->show();
        // The wait ends once each page has sent exactly one request, so the deletes fall within
        // the 300 ms the answers take.
        QTRY_VERIFY(world.got("cases/list").size() == 1 && world.got("mall/products").size() == 1
                    && world.got("needs/list").size() == 1); // deleted while they are answered
        delete museum.data();
        delete mall.data();
        delete board.data();
        // After settling, each action still shows only its one request, so the answers arriving
        // for deleted pages start no new load.
        QVERIFY(settle());
        QCOMPARE(world.got("cases/list").size(), 1);
        QCOMPARE(world.got("mall/products").size(), 1);
        QCOMPARE(world.got("needs/list").size(), 1);
    }
};

LZ_TEST_MAIN(TestClubBoards)
} // namespace tst_club_boards
#include "tst_club_boards.moc"
