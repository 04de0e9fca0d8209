// The account matrix against the fake engine: figures, chips and rows for a small fixture, checks,
// removal and group edits with the requests they send, and leaving the page while they run.
#include "core/engine_records.h"
#include "core/gateway_state.h"
#include "core/http_call.h"
#include "pages/workspace/accounts_page.h"
#include "ui/lz_banner.h"
#include "ui/lz_btn.h"
#include "ui/lz_chip.h"
#include "ui/lz_dialog.h"
#include "ui/lz_empty.h"
#include "ui/lz_field.h"
#include "ui/lz_input.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include "fakes/await.h"
#include "fakes/engine_screen.h"
#include "fakes/fake_engine.h"
#include "fakes/heard.h"
#include "fakes/settle.h"
#include "fakes/shots.h"
#include "fakes/shown_page.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "fakes/test_text.h"
#include "fakes/toasts.h"
#include "fakes/ui_find.h"

#include <QDir>
#include <QJsonArray>
#include <QPointer>
#include <QtTest>

namespace tst_accounts_page {

using namespace std::chrono_literals;

namespace {

// Douyin, Kuaishou and Bilibili as the engine lists them; three accounts on the first two, and with
// oddNames two more Douyin accounts whose names need encoding in a path.
void seed(FakeEngine &fake, bool oddNames = false)
{
    // Takes entries 0, 3 and 4 of the built-in list, in that order, and the page lists platforms
    // in this same order. With the three accounts below, the figures come out as 3 in total, 2
    // valid (main and k1) and 1 pending (主号).
    const QList<QJsonObject> builtin = builtinPlatformObjects();
    fake.platforms = {builtin[0], builtin[3], builtin[4]};
    fake.accounts.clear();
    // The boolean decides the validity tag: main and k1 show 有效, and 主号 shows 待校验 until
    // allValidShowsZeroInGray sets its "valid" field directly.
    fake.addAccount(QStringLiteral("douyin"), QStringLiteral("main"), true);
    // last() is the account just added, so this group and login time belong to main; the full
    // timestamp is later shown only up to its date part.
    fake.accounts.last().insert(QStringLiteral("group"), QStringLiteral("矩阵A"));
    fake.accounts.last().insert(QStringLiteral("login_at"), QStringLiteral("2026-12-01 08:30:00"));
    fake.addAccount(QStringLiteral("douyin"), QStringLiteral("主号"), false);
    // A login time with no date-time shape is shown unchanged, as "登录于 12-01".
    fake.accounts.last().insert(QStringLiteral("login_at"), QStringLiteral("12-01"));
    fake.addAccount(QStringLiteral("kuaishou"), QStringLiteral("k1"), true);
    fake.accounts.last().insert(QStringLiteral("group"), QStringLiteral("备用"));
    // These two accounts are added without the boolean and exist only for the remove and editGroup
    // rows, which check how a space and a question mark reach the request path.
    if (oddNames) {
        fake.addAccount(QStringLiteral("douyin"), QStringLiteral("a b"));
        fake.addAccount(QStringLiteral("douyin"), QStringLiteral("a?b"));
    }
}

// Tests reach the shown page either as page.page or through operator->.
struct Shown : ShownPage<AccountsPage>
{
    // 1200 by 900 unless a test asks for another size; screenshots uses wide and narrow sizes.
    explicit Shown(int w = 1200, int h = 900) : ShownPage(w, h) {}
};

// Not hidden by hand, itself or a parent below root: the page hides in place what it does not show.
bool shownIn(const QWidget *w, const QWidget *root)
{
    // Walks from w up to root, but not root itself. Only a widget hidden on purpose (explicit hide
    // attribute set) counts, so widgets that are merely not yet visible are still reported. If
    // root is not an ancestor, the walk goes on to the top-level widget.
    for (const QWidget *p = w; p && p != root; p = p->parentWidget())
        if (p->isHidden() && p->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return false;
    return true;
}

// Null root gives an empty list, so a missing row or a missing "caps" child yields a failed
// comparison instead of a crash. Order is that of findChildren.
QStringList texts(QWidget *root)
{
    QStringList out;
    if (root)
        for (LzText *t : root->findChildren<LzText *>())
            if (shownIn(t, root))
                out << t->text();
    return out;
}

// Same walk as texts, for tags; the account-row checks rely on the order group tag first, then
// validity tag.
QStringList tags(QWidget *root)
{
    QStringList out;
    if (root)
        for (LzTag *t : root->findChildren<LzTag *>())
            if (shownIn(t, root))
                out << t->text();
    return out;
}

// "value label #colour" of one figure.
QString stat(AccountsPage *page, const QString &label)
{
    // Returns the first shown widget whose accessible name is the label, read through its
    // "statValue" child, for example "3 #6d5ce8". It returns an empty string when no such figure
    // is shown, which noAccounts relies on.
    for (QWidget *w : page->findChildren<QWidget *>())
        if (w->accessibleName() == label && shownIn(w, page))
            if (auto *v = w->findChild<LzText *>(QStringLiteral("statValue")))
                return v->text() + u' ' + v->color().name(QColor::HexRgb);
    return {};
}

// Each chip becomes its label, its count and a star if selected, joined by commas, so the
// unfiltered fixture reads "全部3*,备用1,矩阵A1,未分组1".
QString chips(AccountsPage *page)
{
    QStringList out;
    for (LzChip *c : page->findChildren<LzChip *>())
        if (shownIn(c, page))
            out << c->text() + c->countText() + (c->isSelected() ? QStringLiteral("*") : QString());
    return out.join(u',');
}

// Null-tolerant wrapper: a missing root gives a null button, which QVERIFY(!button(...)) can test.
LzBtn *button(QWidget *root, const QString &label)
{
    return root ? buttonLabelled(root, label) : nullptr;
}

// Method and path of every recorded request, in arrival order, so whole request sequences can be
// compared.
QStringList paths(const FakeEngine &fake)
{
    QStringList out;
    for (const RecordedRequest &r : fake.requests())
        out << QString::fromLatin1(r.method) + u' ' + r.path;
    return out;
}

} // namespace

// Every slot builds its own TestHome and FakeEngine; only GatewayState and the page timings are
// shared, and init and cleanup reset both.
class TestAccountsPage : public QObject
{
    Q_OBJECT
private slots:
    // Shared state from an earlier test must not leak. The short timings (20 ms between polls, 20
    // ms between check-all rounds) keep polling tests fast, while the counts of 90 polls and 10
    // rounds stay as in production.
    void init()
    {
        GatewayState::I().resetForTest();
        AccountsPage::setTimingsForTest({.checkPoll = 20ms, .checkPolls = 90, .checkAllWait = 20ms, .checkAllRounds = 10});
    }
    void cleanup()
    {
        // Settling, waiting 50 ms and settling again catches a timer or request that starts only
        // after the first settle. Timings go back to defaults before the state reset.
        QVERIFY(settle());
        QTest::qWait(50); // nothing starts meanwhile
        QVERIFY(settle());
        AccountsPage::setTimingsForTest({});
        GatewayState::I().resetForTest();
    }

    // An empty timings struct restores the production values. A single check then polls at most 90
    // times, one second apart, so about 90 seconds. Check-all refreshes 10 times, three seconds
    // apart.
    void defaultTimings()
    {
        AccountsPage::setTimingsForTest({});
        QCOMPARE(AccountsPage::timings().checkPoll, 1000ms);
        QCOMPARE(AccountsPage::timings().checkPolls, 90);
        QCOMPARE(AccountsPage::timings().checkAllWait, 3000ms);
        QCOMPARE(AccountsPage::timings().checkAllRounds, 10);
    }

    // The shared fixture with a connected, ready engine: figures, group chips, the three platform
    // rows and two account rows.
    void figuresChipsAndRows()
    {
        TestHome home;
        FakeEngine fake;
        seed(fake);
        QVERIFY(connectEngine(fake));
        Shown page;
        // The value is followed by the figure's colour; each of the three figures has its own
        // colour.
        QCOMPARE(stat(page.page, QStringLiteral("账号总数")), QStringLiteral("3 #6d5ce8"));
        QCOMPARE(stat(page.page, QStringLiteral("登录有效")), QStringLiteral("2 #12b76a"));
        QCOMPARE(stat(page.page, QStringLiteral("待处理")), QStringLiteral("1 #f79009"));
        // Groups sorted by character codes, then the ungrouped chip.
        QCOMPARE(chips(page.page), QStringLiteral("全部3*,备用1,矩阵A1,未分组1"));
        // The check-all button exists only while there are accounts; noAccounts checks that it is
        // absent.
        QVERIFY(button(page.page, QStringLiteral("批量巡检")));

        // Bilibili has no account but is still listed; the account list keeps the fixture's
        // insertion order.
        QCOMPARE(page->shownPlatforms(),
                 (QStringList{QStringLiteral("douyin"), QStringLiteral("kuaishou"), QStringLiteral("bilibili")}));
        QCOMPARE(page->shownAccounts(), (QStringList{QStringLiteral("douyin/main"), QStringLiteral("douyin/主号"),
                                                     QStringLiteral("kuaishou/k1")}));
        // The count tag counts the platform's accounts. Douyin, with one account still pending,
        // gets orange; Kuaishou, whose only account is valid, gets green.
        QWidget *douyin = page->platformRow(QStringLiteral("douyin"));
        QVERIFY(tags(douyin).contains(QStringLiteral("2 个账号")));
        // These labels come from capabilities() applied to the built-in Douyin entry; see
        // capabilities_data for how each field maps to a label.
        QCOMPARE(texts(douyin->findChild<QWidget *>(QStringLiteral("caps"))),
                 (QStringList{QStringLiteral("视频"), QStringLiteral("图文 18 张"), QStringLiteral("封面"),
                              QStringLiteral("合集"), QStringLiteral("定时")}));
        QCOMPARE(texts(page->platformRow(QStringLiteral("bilibili"))->findChild<QWidget *>(QStringLiteral("caps"))),
                 (QStringList{QStringLiteral("视频"), QStringLiteral("封面"), QStringLiteral("定时"),
                              QStringLiteral("必选分区")}));
        // A platform without accounts is tagged 未接入 and shows the first-time login hint.
        QVERIFY(tags(page->platformRow(QStringLiteral("bilibili"))).contains(QStringLiteral("未接入")));
        QVERIFY(texts(page->platformRow(QStringLiteral("bilibili")))
                    .contains(QStringLiteral("第一次用，点「扫码登录」用平台 App 扫一下就行。")));
        for (LzTag *t : douyin->findChildren<LzTag *>())
            if (t->text() == QStringLiteral("2 个账号"))
                QVERIFY(t->tone() == LzTagTone::orange);
        for (LzTag *t : page->platformRow(QStringLiteral("kuaishou"))->findChildren<LzTag *>())
            if (t->text() == QStringLiteral("1 个账号"))
                QVERIFY(t->tone() == LzTagTone::green);

        // The row text is the account name and its login line; the tags are the group, if any,
        // then validity. 主号 has no group, so it carries only 待校验.
        QWidget *main = page->accountRow(QStringLiteral("douyin"), QStringLiteral("main"));
        QCOMPARE(texts(main), (QStringList{QStringLiteral("main"), QStringLiteral("登录于 2026-12-01")}));
        QCOMPARE(tags(main), (QStringList{QStringLiteral("矩阵A"), QStringLiteral("有效")}));
        QWidget *second = page->accountRow(QStringLiteral("douyin"), QStringLiteral("主号"));
        QCOMPARE(texts(second), (QStringList{QStringLiteral("主号"), QStringLiteral("登录于 12-01")}));
        QCOMPARE(tags(second), (QStringList{QStringLiteral("待校验")}));
        // A connected engine that reports ready shows no offline banner; notReadyAndOffline covers
        // the other case.
        QVERIFY(!texts(page.page).contains(
            QStringLiteral("本地引擎未连接，扫码登录需要引擎驱动浏览器。到「设置 → 本地引擎」接通后再来。")));
    }

    // The group column is the value page->group() takes: "#none" for the ungrouped chip, otherwise
    // the group name. Bilibili, having no accounts, stays in every filtered view, while a platform
    // with no account in the group drops out.
    void groupFilter_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("platforms");
        QTest::addColumn<QStringList>("accounts");
        QTest::newRow("ungrouped") << QStringLiteral("未分组") << QStringLiteral("#none")
                                   << QStringList{QStringLiteral("douyin"), QStringLiteral("bilibili")}
                                   << QStringList{QStringLiteral("douyin/主号")};
        QTest::newRow("one group") << QStringLiteral("矩阵A") << QStringLiteral("矩阵A")
                                   << QStringList{QStringLiteral("douyin"), QStringLiteral("bilibili")}
                                   << QStringList{QStringLiteral("douyin/main")};
        QTest::newRow("other group") << QStringLiteral("备用") << QStringLiteral("备用")
                                     << QStringList{QStringLiteral("kuaishou"), QStringLiteral("bilibili")}
                                     << QStringList{QStringLiteral("kuaishou/k1")};
    }

    // Clicks the chip whose label matches the row, checks the filtered lists, then clicks 全部 to
    // bring back all three accounts.
    void groupFilter()
    {
        QFETCH(QString, chip);
        QFETCH(QString, group);
        QFETCH(QStringList, platforms);
        QFETCH(QStringList, accounts);
        TestHome home;
        FakeEngine fake;
        seed(fake);
        QVERIFY(connectEngine(fake));
        Shown page;
        for (LzChip *c : page->findChildren<LzChip *>())
            if (c->text() == chip) {
                c->click();
                break;
            }
        QCOMPARE(page->group(), group);
        QCOMPARE(page->shownPlatforms(), platforms);
        QCOMPARE(page->shownAccounts(), accounts);
        // The selected chip shows the number of accounts now listed, for example "未分组1*".
        QVERIFY(chips(page.page).contains(chip + QString::number(accounts.size()) + QStringLiteral("*")));
        for (LzChip *c : page->findChildren<LzChip *>())
            if (c->text() == QStringLiteral("全部")) {
                c->click();
                break;
            }
        QCOMPARE(page->shownAccounts().size(), 3);
    }

    // The group of the filter disappears: every platform with accounts goes, no chip is selected.
    void vanishedGroup()
    {
        TestHome home;
        FakeEngine fake;
        seed(fake);
        QVERIFY(connectEngine(fake));
        Shown page;
        // Filters on 备用, then moves its only member k1 to 矩阵A, so the filtered group no longer
        // exists. After the forced refresh only Bilibili, which has no accounts, remains, and the
        // asserts rely on the refresh having finished once outcome returns.
        page->setGroup(QStringLiteral("备用"));
        fake.findAccount(QStringLiteral("kuaishou"), QStringLiteral("k1"))
            ->insert(QStringLiteral("group"), QStringLiteral("矩阵A"));
        outcome(GatewayState::I().refresh(true));
        QCOMPARE(page->shownPlatforms(), QStringList{QStringLiteral("bilibili")});
        QVERIFY(!chips(page.page).contains(QStringLiteral("*")));
    }

    // p builds a platform object with key "x" plus the given fields, so only the "bilibili" row
    // tests the key-specific label.
    void capabilities_data()
    {
        QTest::addColumn<QJsonObject>("platform");
        QTest::addColumn<QStringList>("labels");
        auto p = [](std::initializer_list<QPair<QString, QJsonValue>> extra) {
            QJsonObject o{{QStringLiteral("key"), QStringLiteral("x")}};
            for (const auto &[k, v] : extra)
                o.insert(k, v);
            return o;
        };
        QTest::newRow("none") << p({}) << QStringList{};
        // A note flag without note_max gives the bare label; with note_max 9 it gives "图文 9 张".
        QTest::newRow("note without limit")
            << p({{QStringLiteral("note"), true}}) << QStringList{QStringLiteral("图文")};
        QTest::newRow("note with limit") << p({{QStringLiteral("note"), true}, {QStringLiteral("note_max"), 9}})
                                         << QStringList{QStringLiteral("图文 9 张")};
        // With every flag set, the labels come out in the page's fixed order: video, note, thumb,
        // collection, schedule, draft, short title, category. A category on any key other than
        // bilibili reads 分区.
        QTest::newRow("all, other key's category")
            << p({{QStringLiteral("video"), true},
                  {QStringLiteral("note"), true},
                  {QStringLiteral("note_max"), 1},
                  {QStringLiteral("thumb"), true},
                  {QStringLiteral("collection"), true},
                  {QStringLiteral("schedule"), true},
                  {QStringLiteral("draft"), true},
                  {QStringLiteral("short_title"), true},
                  {QStringLiteral("category"), QStringLiteral("cat")}})
            << QStringList{QStringLiteral("视频"),   QStringLiteral("图文 1 张"), QStringLiteral("封面"),
                           QStringLiteral("合集"),   QStringLiteral("定时"),      QStringLiteral("草稿"),
                           QStringLiteral("短标题"), QStringLiteral("分区")};
        QTest::newRow("bilibili category") << QJsonObject{{QStringLiteral("key"), QStringLiteral("bilibili")},
                                                          {QStringLiteral("category"), QStringLiteral("tid")}}
                                           << QStringList{QStringLiteral("必选分区")};
    }

    void capabilities()
    {
        QFETCH(QJsonObject, platform);
        QFETCH(QStringList, labels);
        // capabilities is static and works on the parsed PlatformInfo, so no page or engine is
        // needed.
        QCOMPARE(AccountsPage::capabilities(PlatformInfo::fromJson(platform)), labels);
    }

    // With platforms but no accounts: no figures, no check-all button, and every one of the three
    // platforms tagged 未接入.
    void noAccounts()
    {
        TestHome home;
        FakeEngine fake;
        seed(fake);
        fake.accounts.clear();
        QVERIFY(connectEngine(fake));
        Shown page;
        QVERIFY(stat(page.page, QStringLiteral("账号总数")).isEmpty());
        QVERIFY(!button(page.page, QStringLiteral("批量巡检")));
        for (const QString &key : page->shownPlatforms())
            QVERIFY(tags(page->platformRow(key)).contains(QStringLiteral("未接入")));
        QCOMPARE(page->shownPlatforms().size(), 3);
    }

    // With every account valid, the pending figure reads 0 in a colour different from its pending
    // colour.
    void allValidShowsZeroInGray()
    {
        TestHome home;
        FakeEngine fake;
        seed(fake);
        fake.findAccount(QStringLiteral("douyin"), QStringLiteral("主号"))->insert(QStringLiteral("valid"), true);
        QVERIFY(connectEngine(fake));
        Shown page;
        QCOMPARE(stat(page.page, QStringLiteral("待处理")), QStringLiteral("0 #9aa1b2"));
    }

    // The first block has no engine connection at all. The second has a connection whose health
    // reports engine_ready false. Both show the offline banner, but only the second lists
    // accounts.
    void notReadyAndOffline()
    {
        TestHome home;
        {
            Shown page;
            QVERIFY(texts(page.page).contains(
                QStringLiteral("本地引擎未连接，扫码登录需要引擎驱动浏览器。到「设置 → 本地引擎」接通后再来。")));
            // Without a connection there is no platform list, so the empty placeholder text shows.
            QVERIFY(texts(page.page).contains(QStringLiteral("还没有平台信息")));
            // With no engine client "检查" does nothing at all.
            outcome(page->check(AccountInfo{QStringLiteral("douyin"), QStringLiteral("main")}));
            QVERIFY(!page->busy());
            QVERIFY(!LzToast::current(page->window()));
        }
        // The first page is destroyed at the end of its block, before the engine connects.
        FakeEngine fake;
        seed(fake);
        fake.health.insert(QStringLiteral("engine_ready"), false);
        QVERIFY(connectEngine(fake));
        Shown page;
        QVERIFY(texts(page.page).contains(
            QStringLiteral("本地引擎未连接，扫码登录需要引擎驱动浏览器。到「设置 → 本地引擎」接通后再来。")));
        QCOMPARE(page->shownAccounts().size(), 3);
    }

    // The page follows the engine state and its "刷新" refreshes it.
    void followsEngineState()
    {
        // k2 exists only in the fake after the page is shown, so the fourth row can appear only
        // through the refresh that the 刷新 button starts.
        TestHome home;
        FakeEngine fake;
        seed(fake);
        QVERIFY(connectEngine(fake));
        Shown page;
        fake.addAccount(QStringLiteral("kuaishou"), QStringLiteral("k2"), false);
        fake.clearRequests();
        button(page.page, QStringLiteral("刷新"))->click();
        QVERIFY(QTest::qWaitFor([&] { return page->shownAccounts().size() == 4; }, 5000));
        QVERIFY(paths(fake).contains(QStringLiteral("GET /api/accounts")));
    }

    // The end column is the status the task gets on its third poll. The expected toast is the
    // account name, "：" and the task message; failures carry a leading "!".
    void checkOne_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("toast");
        QTest::newRow("success") << QStringLiteral("success") << QStringLiteral("main：登录有效");
        QTest::newRow("failed") << QStringLiteral("failed") << QStringLiteral("!main：登录态过期");
        // Anything but running or queued ends the polling, a reply without a status too.
        QTest::newRow("a status of its own") << QStringLiteral("expired") << QStringLiteral("!main：登录态过期");
        QTest::newRow("no status") << QString() << QStringLiteral("!main：登录态过期");
    }

    // Clicks a row's 检查 button, checks the busy state right away, then waits for the polling to
    // end and checks the toast and the exact requests sent.
    void checkOne()
    {
        QFETCH(QString, end);
        QFETCH(QString, toast);
        TestHome home;
        FakeEngine fake;
        seed(fake);
        QVERIFY(connectEngine(fake));
        Shown page;
        fake.clearRequests();
        int polls = 0;
        // The status changes while the third poll is being received and before it is answered, so
        // that poll already sees the end and exactly three polls are expected. For the "no status"
        // row, the status field is removed after being set.
        connect(&fake, &FakeHttpServer::received, this, [&](const RecordedRequest &r) {
            if (r.path == QStringLiteral("/api/tasks/t1") && ++polls == 3) {
                fake.setTaskStatus(QStringLiteral("t1"), end,
                                   end == QStringLiteral("success") ? QStringLiteral("登录有效")
                                                                    : QStringLiteral("登录态过期"));
                if (end.isEmpty())
                    fake.findTask(QStringLiteral("t1"))->remove(QStringLiteral("status"));
            }
        });
        Heard heard;
        button(page->accountRow(QStringLiteral("douyin"), QStringLiteral("main")), QStringLiteral("检查"))->click();
        // The busy state starts synchronously on click, labelled "platform/account", and is shown
        // on the page and announced once.
        QVERIFY(page->busy());
        QCOMPARE(page->busyLabel(), QStringLiteral("douyin/main"));
        QVERIFY(texts(page.page).contains(QStringLiteral("正在检查 douyin/main…")));
        QCOMPARE(heard.notices(), QStringList{QStringLiteral("正在检查 douyin/main…")});
        // While busy, check-all and every 检查 and 扫码登录 button are inactive, but the same row's 分组
        // and 删除 stay enabled.
        QVERIFY(!button(page.page, QStringLiteral("批量巡检"))->active());
        for (const QString &label : {QStringLiteral("检查"), QStringLiteral("扫码登录")})
            for (LzBtn *b : page->findChildren<LzBtn *>())
                if (b->text() == label)
                    QVERIFY(!b->active());
        QVERIFY(button(page->accountRow(QStringLiteral("douyin"), QStringLiteral("main")), QStringLiteral("分组"))
                    ->isEnabled());
        QVERIFY(button(page->accountRow(QStringLiteral("douyin"), QStringLiteral("main")), QStringLiteral("删除"))
                    ->isEnabled());

        QVERIFY(QTest::qWaitFor([&] { return !page->busy(); }, 20000));
        QCOMPARE(lastToast(page.page), toast);
        QVERIFY(settle());
        // Sequence: one POST to start, three polls, then one refresh (health, platforms,
        // accounts). Once idle, the check-all button is back.
        const RecordedRequest start = fake.requests().first();
        QCOMPARE(start.path, QStringLiteral("/api/accounts/check"));
        QCOMPARE(start.json(), (QJsonObject{{QStringLiteral("platform"), QStringLiteral("douyin")},
                                            {QStringLiteral("account"), QStringLiteral("main")}}));
        QStringList expected{QStringLiteral("POST /api/accounts/check")};
        for (int i = 0; i < 3; ++i)
            expected << QStringLiteral("GET /api/tasks/t1");
        expected << QStringLiteral("GET /api/health") << QStringLiteral("GET /api/platforms")
                 << QStringLiteral("GET /api/accounts");
        QCOMPARE(paths(fake), expected);
        QVERIFY(button(page.page, QStringLiteral("批量巡检")));
    }

    // The task never reaches an end here, so polling stops after checkPolls (4) with no toast. One
    // accounts refresh still follows. accounts()[0] is main, whose task is t1.
    void checkRunsOutOfPolls()
    {
        TestHome home;
        FakeEngine fake;
        seed(fake);
        QVERIFY(connectEngine(fake));
        AccountsPage::setTimingsForTest({.checkPoll = 10ms, .checkPolls = 4, .checkAllWait = 10ms, .checkAllRounds = 10});
        Shown page;
        fake.clearRequests();
        outcome(page->check(GatewayState::I().accounts()[0]));
        QCOMPARE(fake.count(QStringLiteral("/api/tasks/t1")), 4);
        QVERIFY(!LzToast::current(page->window()));
        QVERIFY(!page->busy());
        QCOMPARE(fake.count(QStringLiteral("/api/accounts")), 1);
    }

    // A failing start shows the reply's message as an error toast, sends no poll, and still
    // refreshes the accounts once.
    void checkFailures()
    {
        TestHome home;
        FakeEngine fake;
        seed(fake);
        QVERIFY(connectEngine(fake));
        Shown page;
        fake.failNext("POST", QStringLiteral("/api/accounts/check"), 500, QStringLiteral("浏览器起不来"));
        fake.clearRequests();
        outcome(page->check(GatewayState::I().accounts()[0]));
        QCOMPARE(lastToast(page.page), QStringLiteral("!浏览器起不来"));
        QVERIFY(!page->busy());
        QCOMPARE(fake.count(QStringLiteral("/api/accounts")), 1);
    }

    // Leaving the page mid-check: the polling goes on to the task's end, then only refreshes.
    void checkOutlivesPage()
    {
        // The page is created bare rather than through Shown, so it can be deleted mid-check.
        TestHome home;
        FakeEngine fake;
        seed(fake);
        QVERIFY(connectEngine(fake));
        auto *page = new AccountsPage;
        page->show();
        fake.clearRequests();
        page->check(GatewayState::I().accounts()[0]);
        QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/tasks/t1")) >= 1; }, 3000));
        delete page;
        QTest::qWait(60); // no reload meanwhile
        // The refresh waits for the task's end, not for the page's destruction.
        QVERIFY(fake.count(QStringLiteral("/api/accounts")) == 0);
        fake.setTaskStatus(QStringLiteral("t1"), QStringLiteral("success"), QStringLiteral("ok"));
        // Finishing the task after the page is gone still brings exactly one accounts refresh.
        QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/accounts")) == 1; }, 3000));
        QVERIFY(settle());
        const int polls = fake.count(QStringLiteral("/api/tasks/t1"));
        QTest::qWait(100); // no poll comes in this time
        // Over 100 ms, five poll intervals, the count stays the same, so polling stopped at the
        // task's end.
        QCOMPARE(fake.count(QStringLiteral("/api/tasks/t1")), polls);
    }

    // Starts check-all from the button, checks the busy state, and checks that neither a second
    // click nor a direct checkAll() call sends another request.
    void checkAll()
    {
        TestHome home;
        FakeEngine fake;
        seed(fake);
        QVERIFY(connectEngine(fake));
        Shown page;
        fake.clearRequests();
        Heard heard;
        button(page.page, QStringLiteral("批量巡检"))->click();
        QVERIFY(page->busy());
        QCOMPARE(page->busyLabel(), QStringLiteral("全部账号"));
        QVERIFY(texts(page.page).contains(QStringLiteral("正在检查 全部账号…")));
        QCOMPARE(heard.notices(), QStringList{QStringLiteral("正在检查 全部账号…")});
        // The button shows the check and refuses another press.
        QVERIFY(button(page.page, QStringLiteral("批量巡检"))->isLoading());
        button(page.page, QStringLiteral("批量巡检"))->click();
        QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/accounts/check-all")) == 1; }, 3000));
        QVERIFY(QTest::qWaitFor([&] { return !lastToast(page.page).isEmpty(); }, 3000));
        // The count 3 comes from the engine's check-all reply; checkAllWithoutCount shows a reply
        // without it read as 0.
        QCOMPARE(lastToast(page.page), QStringLiteral("已排入 3 个巡检任务，结果会在任务中心滚动更新"));
        // A second check-all while busy does nothing.
        outcome(page->checkAll());
        QVERIFY(QTest::qWaitFor([&] { return !page->busy(); }, 20000));
        QVERIFY(settle());
        QCOMPARE(fake.count(QStringLiteral("/api/accounts/check-all")), 1);
        // Check-all is posted once with an empty JSON body.
        QCOMPARE(fake.requests().first().json(), QJsonObject());
        // Each refresh begins with GET /api/health, so 11 refreshes ran: one more than
        // checkAllRounds.
        QCOMPARE(fake.count(QStringLiteral("/api/health")), 11);
    }

    void checkAllWithoutCount()
    {
        TestHome home;
        FakeEngine fake;
        seed(fake);
        QVERIFY(connectEngine(fake));
        // One round with a 5 ms wait keeps the successful first call short.
        AccountsPage::setTimingsForTest({.checkPoll = 10ms, .checkPolls = 4, .checkAllWait = 5ms, .checkAllRounds = 1});
        Shown page;
        // An empty JSON reply counts as success with zero tasks queued.
        fake.failNext("POST", QStringLiteral("/api/accounts/check-all"), Reply::json(QJsonObject()));
        outcome(page->checkAll());
        QCOMPARE(lastToast(page.page), QStringLiteral("已排入 0 个巡检任务，结果会在任务中心滚动更新"));

        fake.failNext("POST", QStringLiteral("/api/accounts/check-all"), 503, QStringLiteral("引擎忙"));
        fake.clearRequests();
        outcome(page->checkAll());
        // A failed check-all shows the engine's message as an error toast and is followed by
        // exactly one refresh.
        QCOMPARE(lastToast(page.page), QStringLiteral("!引擎忙"));
        QCOMPARE(fake.count(QStringLiteral("/api/health")), 1);
    }

    // Leaving the page: the refreshes stop at the next wait; one last refresh follows.
    void checkAllStopsWhenLeft()
    {
        TestHome home;
        FakeEngine fake;
        seed(fake);
        QVERIFY(connectEngine(fake));
        // A 150 ms wait between rounds leaves time to delete the page before the first round.
        AccountsPage::setTimingsForTest({.checkPoll = 10ms, .checkPolls = 4, .checkAllWait = 150ms, .checkAllRounds = 10});
        auto *page = new AccountsPage;
        page->show();
        fake.clearRequests();
        page->checkAll();
        // Waits until the POST has been answered and no call is in flight, so the deletion happens
        // during the wait between rounds.
        QVERIFY(QTest::qWaitFor(
            [&] { return fake.count(QStringLiteral("/api/accounts/check-all")) == 1 && httpCallsInFlight() == 0; },
            3000));
        delete page;
        QTest::qWait(400); // longer than the wait between rounds: no round follows
        QVERIFY(settle());
        QCOMPARE(fake.count(QStringLiteral("/api/health")), 1);
    }

    // rawPath is the path as sent: the name percent-encoded as UTF-8. A space becomes %20 and a
    // question mark %3F, so the name is not cut at a query string.
    void remove_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("rawPath");
        QTest::newRow("chinese") << QStringLiteral("主号") << QStringLiteral("/api/accounts/douyin/%E4%B8%BB%E5%8F%B7");
        QTest::newRow("space") << QStringLiteral("a b") << QStringLiteral("/api/accounts/douyin/a%20b");
        QTest::newRow("question mark") << QStringLiteral("a?b") << QStringLiteral("/api/accounts/douyin/a%3Fb");
    }

    // Deletes through the row button and the confirmation dialog, then checks the DELETE's encoded
    // path, the toast, and that the row and the fake's account are both gone.
    void remove()
    {
        QFETCH(QString, account);
        QFETCH(QString, rawPath);
        TestHome home;
        FakeEngine fake;
        seed(fake, true);
        QVERIFY(connectEngine(fake));
        Shown page;
        fake.clearRequests();
        button(page->accountRow(QStringLiteral("douyin"), account), QStringLiteral("删除"))->click();
        LzDialog *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->accessibleName(), QStringLiteral("删除账号登录态"));
        // The dialog text names the account being removed.
        QVERIFY(texts(dialog).contains(QStringLiteral("会删掉本机的 ") + account +
                                       QStringLiteral(" 登录态，之后要重新扫码。账号本身在平台上不受影响。")));
        button(dialog, QStringLiteral("删除"))->click();
        QVERIFY(QTest::qWaitFor([&] { return !page->accountRow(QStringLiteral("douyin"), account); }, 5000));
        QCOMPARE(fake.requests().first().method, QByteArray("DELETE"));
        QCOMPARE(fake.requests().first().rawPath, rawPath);
        QCOMPARE(lastToast(page.page), QStringLiteral("已删除"));
        QVERIFY(!fake.findAccount(QStringLiteral("douyin"), account));
    }

    void removeCancelledOrFailing()
    {
        TestHome home;
        FakeEngine fake;
        seed(fake);
        QVERIFY(connectEngine(fake));
        Shown page;
        fake.clearRequests();
        // accounts()[0] is main and accounts()[1] is 主号.
        QPointer<AccountsPage> p = page.page;
        page->remove(GatewayState::I().accounts()[0]);
        QVERIFY(openDialog());
        actionLabelled(openDialog(), QStringLiteral("取消"))->click();
        QVERIFY(QTest::qWaitFor([&] { return !openDialog(); }, 3000));
        QVERIFY(settle());
        // Cancelling the confirmation sends nothing at all.
        QVERIFY(fake.requests().isEmpty());

        // An empty 2xx reply is a success.
        fake.script("DELETE", QStringLiteral("/api/accounts/douyin/主号"), Reply{.status = 204});
        page->remove(GatewayState::I().accounts()[1]);
        button(openDialog(), QStringLiteral("删除"))->click();
        // Each delete, successful or not, is followed by an accounts refresh: the count reaches 1
        // after the 204 reply and 2 after the 404.
        QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/accounts")) == 1; }, 5000));
        QCOMPARE(lastToast(page.page), QStringLiteral("已删除"));

        fake.failNext("DELETE", QStringLiteral("/api/accounts/douyin/main"), 404, QStringLiteral("账号不存在"));
        page->remove(GatewayState::I().accounts()[0]);
        button(openDialog(), QStringLiteral("删除"))->click();
        QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/accounts")) == 2; }, 5000));
        QCOMPARE(lastToast(page.page), QStringLiteral("!账号不存在"));

        // Without an engine client nothing is sent.
        QVERIFY(settle());
        // reset(), unlike resetForTest(), drops the engine client. The dialog still opens, but
        // confirming only shows the not-connected toast.
        GatewayState::I().reset();
        fake.clearRequests();
        page->remove(AccountInfo{QStringLiteral("douyin"), QStringLiteral("main")});
        button(openDialog(), QStringLiteral("删除"))->click();
        QVERIFY(
            QTest::qWaitFor([&] { return lastToast(page.page).startsWith(QStringLiteral("!本地引擎未连接")); }, 3000));
        QVERIFY(settle());
        QVERIFY(!paths(fake).contains(QStringLiteral("DELETE /api/accounts/douyin/main")));
    }

    // The group column is typed into the dialog; sentGroup is what the PATCH carries after
    // trimming. An entry of spaces only is sent as an empty group, which leaves the account
    // ungrouped.
    void editGroup_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("rawPath");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("sentGroup");
        QTest::newRow("chinese, new group")
            << QStringLiteral("主号") << QStringLiteral("/api/accounts/douyin/%E4%B8%BB%E5%8F%B7")
            << QStringLiteral(" 主力 ") << QStringLiteral("主力");
        QTest::newRow("space, only spaces ungroups")
            << QStringLiteral("a b") << QStringLiteral("/api/accounts/douyin/a%20b") << QStringLiteral("   ")
            << QString();
        QTest::newRow("question mark") << QStringLiteral("a?b") << QStringLiteral("/api/accounts/douyin/a%3Fb")
                                       << QStringLiteral("矩阵A") << QStringLiteral("矩阵A");
    }

    // Edits the group through the row's 分组 button and checks the dialog's texts, the PATCH's
    // encoded path and trimmed body, and the refresh that follows.
    void editGroup()
    {
        QFETCH(QString, account);
        QFETCH(QString, rawPath);
        QFETCH(QString, group);
        QFETCH(QString, sentGroup);
        TestHome home;
        FakeEngine fake;
        seed(fake, true);
        QVERIFY(connectEngine(fake));
        Shown page;
        fake.clearRequests();
        button(page->accountRow(QStringLiteral("douyin"), account), QStringLiteral("分组"))->click();
        LzDialog *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->accessibleName(), QStringLiteral("douyin · ") + account);
        QVERIFY(texts(dialog).contains(QStringLiteral("分组只存在本机，用来把一批号归类管理")));
        // Both existing groups of the fixture are offered as hints.
        QVERIFY(texts(dialog).contains(QStringLiteral("已有：矩阵A、备用")));
        const QList<LzInput *> inputs = dialog->findChildren<LzInput *>();
        // The first input is the group, the second the note; the note is trimmed too, so " 发穿搭 "
        // is sent as "发穿搭".
        QCOMPARE(inputs.size(), 2);
        inputs[0]->setText(group);
        inputs[1]->setText(QStringLiteral(" 发穿搭 "));
        button(dialog, QStringLiteral("保存"))->click();
        QVERIFY(QTest::qWaitFor([&] { return lastToast(page.page) == QStringLiteral("已保存分组"); }, 5000));
        const RecordedRequest patch = fake.requests().first();
        QCOMPARE(patch.method, QByteArray("PATCH"));
        QCOMPARE(patch.rawPath, rawPath);
        QCOMPARE(patch.json(), (QJsonObject{{QStringLiteral("group"), sentGroup},
                                            {QStringLiteral("note"), QStringLiteral("发穿搭")}}));
        QCOMPARE(paths(fake).mid(1),
                 (QStringList{QStringLiteral("GET /api/health"), QStringLiteral("GET /api/platforms"),
                              QStringLiteral("GET /api/accounts")}));
        // The row shows the new group tag exactly when a non-empty group was sent.
        QVERIFY(tags(page->accountRow(QStringLiteral("douyin"), account)).contains(sentGroup) == !sentGroup.isEmpty());
    }

    void editGroupCancelledOrFailing()
    {
        TestHome home;
        FakeEngine fake;
        seed(fake);
        // Without oddNames, last() is k1 and [0] is main, so no account has a group and the dialog
        // shows the no-groups hint.
        fake.accounts.last().remove(QStringLiteral("group"));
        fake.accounts[0].remove(QStringLiteral("group"));
        QVERIFY(connectEngine(fake));
        Shown page;
        fake.clearRequests();
        page->editGroup(GatewayState::I().accounts()[0]);
        QVERIFY(texts(openDialog()).contains(QStringLiteral("还没有分组，随便起一个")));
        button(openDialog(), QStringLiteral("取消"))->click();
        QVERIFY(QTest::qWaitFor([&] { return !openDialog(); }, 3000));
        QVERIFY(settle());
        QVERIFY(fake.requests().isEmpty());

        // An empty 2xx reply is a success.
        fake.script("PATCH", QStringLiteral("/api/accounts/douyin/main"), Reply{.status = 200});
        page->editGroup(GatewayState::I().accounts()[0]);
        button(openDialog(), QStringLiteral("保存"))->click();
        QVERIFY(QTest::qWaitFor([&] { return lastToast(page.page) == QStringLiteral("已保存分组"); }, 5000));

        fake.clearScripts();
        fake.failNext("PATCH", QStringLiteral("/api/accounts/douyin/main"), 422, QStringLiteral("分组太长"));
        fake.clearRequests();
        page->editGroup(GatewayState::I().accounts()[0]);
        button(openDialog(), QStringLiteral("保存"))->click();
        QVERIFY(QTest::qWaitFor([&] { return lastToast(page.page) == QStringLiteral("!分组太长"); }, 5000));
        QVERIFY(settle());
        // Unlike a failed delete, a failed group save sends no accounts refresh.
        QCOMPARE(fake.count(QStringLiteral("/api/accounts")), 0);

        GatewayState::I().reset();
        page->editGroup(AccountInfo{QStringLiteral("douyin"), QStringLiteral("main")});
        button(openDialog(), QStringLiteral("保存"))->click();
        // Without an engine client the save ends in exactly this toast and sends no request.
        QVERIFY(QTest::qWaitFor([&] { return lastToast(page.page) == QStringLiteral("!本地引擎未连接"); }, 5000));
    }

    // Each action with the page deleted while its dialog or request waits.
    void deleteMidCall()
    {
        // Each block deletes a bare page while its dialog or request is pending. The 150 ms delays
        // keep the reply outstanding at deletion, and settle then checks that nothing is left
        // running.
        TestHome home;
        FakeEngine fake;
        seed(fake);
        QVERIFY(connectEngine(fake));
        {
            auto *page = new AccountsPage;
            page->show();
            page->remove(GatewayState::I().accounts()[0]);
            QVERIFY(openDialog());
            fake.failNext("DELETE", QStringLiteral("/api/accounts/douyin/main"), Reply::json(QJsonObject()).after(150));
            button(openDialog(), QStringLiteral("删除"))->click();
            delete page;
            // The DELETE confirmed before the deletion still reaches the engine.
            QVERIFY(
                QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/accounts/douyin/main")) == 1; }, 3000));
            QVERIFY(settle());
        }
        {
            auto *page = new AccountsPage;
            page->show();
            page->editGroup(GatewayState::I().accounts()[0]);
            fake.failNext("PATCH", QStringLiteral("/api/accounts/douyin/主号"), Reply::json(QJsonObject()).after(150));
            button(openDialog(), QStringLiteral("保存"))->click();
            delete page;
            QVERIFY(settle());
        }
        {
            auto *page = new AccountsPage;
            page->show();
            page->editGroup(GatewayState::I().accounts()[0]);
            delete page;
            // The dialog sits on its own window; closing it after the page is gone is harmless.
            if (LzDialog *d = openDialog())
                d->reject();
            QVERIFY(settle());
        }
        {
            // The check's start is delayed and returns its own task id, so the poll can be counted
            // separately. That single poll still happens after the page is gone.
            fake.failNext("POST", QStringLiteral("/api/accounts/check"),
                          Reply::json(QJsonObject{{QStringLiteral("task_id"), QStringLiteral("nope")}}).after(150));
            fake.failNext("GET", QStringLiteral("/api/tasks/nope"),
                          Reply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("success")}}));
            auto *page = new AccountsPage;
            page->show();
            page->check(GatewayState::I().accounts()[0]);
            delete page;
            QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/tasks/nope")) == 1; }, 3000));
            QVERIFY(settle());
        }
        {
            // A check-all posted before the deletion still reaches the engine once.
            fake.failNext("POST", QStringLiteral("/api/accounts/check-all"), Reply::json(QJsonObject()).after(150));
            auto *page = new AccountsPage;
            page->show();
            page->checkAll();
            delete page;
            QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/accounts/check-all")) == 1; }, 3000));
            QVERIFY(settle());
        }
    }

    // Runs only when LANZO_SHOTS_DIR is set, and takes each state at a wide and a narrow size.
    void screenshots()
    {
        if (qEnvironmentVariableIsEmpty("LANZO_SHOTS_DIR"))
            QSKIP("LANZO_SHOTS_DIR not set");
        TestHome home;
        {
            // No engine is connected yet, so these shots show the offline state.
            Shown offline(1440, 900);
            shoot(offline.page, QStringLiteral("accounts_offline_wide"));
            offline->resize(720, 900);
            shoot(offline.page, QStringLiteral("accounts_offline_narrow"));
        }
        FakeEngine fake;
        seed(fake);
        fake.accounts.clear();
        QVERIFY(connectEngine(fake));
        {
            Shown empty(1440, 900);
            shoot(empty.page, QStringLiteral("accounts_empty_wide"));
            empty->resize(720, 900);
            shoot(empty.page, QStringLiteral("accounts_empty_narrow"));
        }
        const QList<QJsonObject> builtin = builtinPlatformObjects();
        // seed overwrites the platform list with its three entries, so the six-entry list is
        // assigned again after it.
        fake.platforms = builtin.mid(0, 6);
        seed(fake);
        fake.platforms = builtin.mid(0, 6);
        // An extra account with a very long name on one of the added platforms, for the wide and
        // narrow layouts.
        fake.addAccount(QStringLiteral("xiaohongshu"), QStringLiteral("一个特别特别特别特别特别长的账号代号名字"),
                        true);
        QVERIFY(connectEngine(fake));
        Shown page(1440, 1000);
        shoot(page.page, QStringLiteral("accounts_data_wide"));
        page->resize(720, 1300);
        shoot(page.page, QStringLiteral("accounts_data_narrow"));
        page->resize(1440, 1000);
        // The check's start is delayed 400 ms, long enough to capture the busy state.
        fake.failNext("POST", QStringLiteral("/api/accounts/check"),
                      Reply::json(QJsonObject{{QStringLiteral("task_id"), QStringLiteral("t1")}}).after(400));
        page->check(GatewayState::I().accounts()[0]);
        shoot(page.page, QStringLiteral("accounts_busy"));
        QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/tasks/t1")) >= 1; }, 3000));
        // Ending the task lets the check finish before the group dialog is opened.
        fake.setTaskStatus(QStringLiteral("t1"), QStringLiteral("success"), QStringLiteral("ok"));
        QVERIFY(QTest::qWaitFor([&] { return !page->busy(); }, 20000));
        page->editGroup(GatewayState::I().accounts()[0]);
        QTRY_VERIFY(openDialog());
        shoot(openDialog(), QStringLiteral("accounts_group_dialog"));
        openDialog()->reject();
        QVERIFY(settle());
    }
};

LZ_TEST_MAIN(TestAccountsPage)
} // namespace tst_accounts_page
#include "tst_accounts_page.moc"
