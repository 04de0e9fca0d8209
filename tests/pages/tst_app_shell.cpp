/*
 * Drives the main window end to end against a signed-in session, a fake local engine and a fake
 * remote service, checking navigation, focus, accessibility notices, layout breakpoints, status
 * display, toasts, the update pill, the user menu and sign-out. Frame is the per-test fixture: its
 * constructor points the stored preferences and the service environment variable at the fakes,
 * resets the shared singletons and signs in, and its destructor undoes that. Each test builds a
 * Frame first and only then creates the shell, usually through open(), which shows it and waits
 * until the engine state and update check have settled. The navigation notifier, GatewayState,
 * UpdateWatcher and Session are process-wide singletons, so every test relies on Frame to reset
 * them before and after it runs.
 */
#include "core/gateway_state.h"
#include "core/http_call.h"
#include "core/navigation.h"
#include "start/core/prefs.h"
#include "start/core/session.h"
#include "core/update_watcher.h"
#include "lanzo_app.h"
#include "pages/shell/app_shell.h"
#include "pages/signin/login_page.h"
#include "pages/shell/lz_nav_item.h"
#include "pages/shell/side_bar.h"
#include "pages/shell/top_bar.h"
#include "pages/shell/user_menu.h"
#include "start/lz.h"
#include "ui/lz_btn.h"
#include "ui/lz_dialog.h"
#include "ui/lz_dot.h"
#include "ui/lz_hover_tile.h"
#include "ui/lz_page_head.h"
#include "ui/lz_tap.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include "fakes/fake_engine.h"
#include "fakes/fake_service.h"
#include "fakes/heard.h"
#include "fakes/settle.h"
#include "fakes/shots.h"
#include "fakes/shown_page.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "fakes/toasts.h"
#include "fakes/ui_find.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QAccessible>
#include <QtTest>

#include <memory>

namespace tst_app_shell {

namespace {

// Builds a user with the fixed id 7 and the given name and level; the default level "user" is the
// one the user menu shows as 普通会员.
QorUser user(const QString &name, const QString &level = QStringLiteral("user"))
{
    QorUser u;
    u.id = 7;
    u.username = name;
    u.level = level;
    return u;
}

// A signed-in user, a fake engine as the stored engine address and a fake service as both origins.
struct Frame
{
    // Holds the seeded preferences and the log whose text logCount and the sign-out test search.
    TestHome home;
    FakeService service;
    FakeEngine engine;
    // Null until open() or a test builds the shell itself; tests that build an AuthGate leave it
    // null, and resetting a null pointer in the destructor does nothing.
    std::unique_ptr<AppShell> shell;

    Frame()
    {
        // The memory backend is installed before the session loads so the sign-in below stores its
        // data there; the destructor clears it again.
        Seal::setBackend(std::make_unique<MemorySealBackend>());
        qputenv("LANZO_SERVICE_ORIGIN", service.origin().toUtf8());
        // Both origins are seeded before the singletons reset and the session loads, so that what
        // those read from the preferences is the fakes' addresses.
        home.seedPrefs({{GatewayState::kUrlKey, engine.origin()}, {Session::kBaseKey, service.origin()}});
        GatewayState::I().resetForTest();
        UpdateWatcher::I().resetForTest();
        shellNavigate().clear();
        LzToast::setDurations(3000, 5000);
        QCoro::waitFor(Session::I().load());
        // The token "tok-7" is what later tests expect in Authorization headers and expect to be
        // absent from the log after sign-out.
        QCoro::waitFor(Session::I().signIn(QStringLiteral("tok-7"), user(QStringLiteral("小岚"), QStringLiteral("svip"))));
    }
    ~Frame()
    {
        // The shell goes first, then any UserMenuPopup still left among the top-level windows is
        // scheduled for deletion, then the screens are closed and the singletons and environment
        // restored in the reverse order of the constructor.
        shell.reset();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<UserMenuPopup *>(w))
                w->deleteLater();
        closeScreens();
        GatewayState::I().resetForTest();
        Seal::setBackend(nullptr);
        qunsetenv("LANZO_SERVICE_ORIGIN");
    }

    // An empty key leaves the choice of first page to the shell (overview, as opensOnInitialPage
    // shows); the height is always 820 and only the width varies.
    AppShell *open(const QString &key = {}, int width = 1400)
    {
        shell = std::make_unique<AppShell>(key);
        shell->resize(width, 820);
        shell->show();
        // QVERIFY returns from the function it sits in, which needs a void function, so it is
        // wrapped in a lambda here; on failure the failure is recorded and open() still returns
        // the shell.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(shell.get())); }();
        settle();
        return shell.get();
    }

    // Waits until the engine state's first load and the update check are done.
    void settle() { QVERIFY(::settle(30000)); }

    QString pageTitle() const
    {
        // Takes the first LzPageHead under the current page; a page without one gives an empty
        // title.
        auto *head = shell->currentPage()->findChild<LzPageHead *>();
        return head ? head->titleLabel()->text() : QString();
    }
    // Reads the page's "pageKey" property, which is empty for a page that does not set it.
    QString pageKey() const { return shell->currentPage()->property("pageKey").toString(); }
    // Counts every occurrence of the substring, so callers include the "] nav: " prefix and the
    // trailing newline to match whole log lines, for example "] nav: 进入 tasks\n".
    int logCount(const QString &line) const { return int(home.logText().count(line)); }
};

} // namespace

class TestAppShell : public QObject
{
    Q_OBJECT
private slots:
    // Applies the Lz look to the application once, before any slot runs.
    void initTestCase() { Lz::apply(*qApp); }

    void opensOnInitialPage_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("key");      // current key
        QTest::addColumn<QString>("page");     // what is built
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("marked");   // the entry marked current in either bar, "" for none
        QTest::newRow("--page=tasks") << "tasks" << "tasks" << "tasks" << "任务中心" << "tasks";
        QTest::newRow("no argument") << "" << "overview" << "overview" << "综合数据面板" << "overview";
        QTest::newRow("top bar page") << "chat" << "chat" << "chat" << "创客聊天室" << "chat";
        // An unknown key stays the current key, but the overview page is built and neither bar
        // marks any entry.
        QTest::newRow("unknown key") << "nosuch" << "nosuch" << "overview" << "综合数据面板" << "";
    }

    void opensOnInitialPage()
    {
        QFETCH(QString, initial);
        QFETCH(QString, key);
        Frame f;
        AppShell *s = f.open(initial);
        QCOMPARE(s->currentKey(), key);
        QTEST(f.pageKey(), "page");
        QTEST(f.pageTitle(), "title");
        // The entry line logs the requested key, not the page built, so the unknown row expects
        // "进入 nosuch" exactly once.
        QCOMPARE(f.logCount(QStringLiteral("] nav: 进入 ") + key + u'\n'), 1);
        // The first focus is on the entry of the page shown, which names it.
        QWidget *first = s->focusWidget();
        QVERIFY(first);
        QCOMPARE(first, s->shownEntry());
        QTEST(QAccessible::queryAccessibleInterface(first)->text(QAccessible::Name), "title");

        // Marked entries from the shown side-bar keys and the five top-bar keys are joined with
        // commas, so more than one marked entry yields a string like "tasks,chat" and fails the
        // comparison.
        QStringList shownMarked;
        for (const QString &k : s->sideBar()->shownKeys())
            if (s->sideBar()->entry(k)->selected())
                shownMarked << k;
        for (const char *k : {"distribute", "publish", "accounts", "chat", "mall"})
            if (s->topBar()->entry(k)->selected())
                shownMarked << k;
        QFETCH(QString, marked);
        QCOMPARE(shownMarked.join(u','), marked);
    }

    void everyKeyBuildsItsEntry()
    {
        Frame f;
        AppShell *s = f.open();
        const QStringList keys{"distribute", "publish", "accounts", "chat", "mall", "overview", "analytics",
                               "tasks", "community", "needs", "museum", "content", "template", "schedule",
                               "marketing", "tools", "resources", "profile", "settings"};
        // Guards the list itself: 5 top-bar keys plus the 14 side-bar keys that the empty filter
        // shows.
        QCOMPARE(keys.size(), 19);
        for (const QString &k : keys) {
            // Each switch must build a page whose key property equals the key asked for.
            s->goTo(k);
            QCOMPARE(f.pageKey(), k);
        }
    }

    // The notifier switches, logs, and is back at none; the same key changes nothing; a revisit builds anew.
    void shellNavigateSwitches()
    {
        Frame f;
        AppShell *s = f.open();
        QPointer<QWidget> dashboard = s->currentPage();

        shellNavigate().set(QStringLiteral("settings"));
        // The shell takes the request as soon as it is set and clears the notifier before set()
        // returns, so the switch can be checked without waiting.
        QVERIFY(shellNavigate().isNull());
        QCOMPARE(s->currentKey(), QStringLiteral("settings"));
        QCOMPARE(f.pageTitle(), QStringLiteral("设置"));
        QCOMPARE(f.logCount(QStringLiteral("] nav: 切换到 settings\n")), 1);
        // The old page is not deleted at once, so the check waits until the pointer clears.
        QTRY_VERIFY(!dashboard);

        QPointer<QWidget> settings = s->currentPage();
        // A request for the page already shown keeps the same page object and adds no log line.
        shellNavigate().set(QStringLiteral("settings"));
        QVERIFY(shellNavigate().isNull());
        QCOMPARE(s->currentPage(), settings.data());
        QCOMPARE(f.logCount(QStringLiteral("切换到 settings")), 1);

        // Two successive requests for the same page both switch.
        shellNavigate().set(QStringLiteral("tasks"));
        // The tasks page built by the first request; the comparison below proves the second
        // request built a new one.
        QPointer<QWidget> tasks = s->currentPage();
        shellNavigate().set(QStringLiteral("settings"));
        shellNavigate().set(QStringLiteral("tasks"));
        QCOMPARE(s->currentKey(), QStringLiteral("tasks"));
        QVERIFY(s->currentPage() != tasks.data());
        // Both the first tasks page and the settings page are gone, and the log holds two switch
        // lines for tasks.
        QTRY_VERIFY(!tasks && !settings);
        QCOMPARE(f.logCount(QStringLiteral("切换到 tasks")), 2);
    }

    // A frame kept hidden (a start in the tray) still connects to the engine, runs the daily update
    // check and follows the notifier.
    void setUpWhileHidden()
    {
        Frame f;
        // The manifest the update check fetches; the test expects exactly one fetch of it, before
        // and after the first show.
        f.service.scriptManifest(QJsonObject{{"version", "1.2.0"}});
        f.shell = std::make_unique<AppShell>(QString());
        AppShell *s = f.shell.get();
        s->resize(1400, 820);
        // The shell is never shown here, yet the engine's health endpoint is polled, which proves
        // set-up starts at construction.
        QTRY_VERIFY(f.engine.count(QStringLiteral("/api/health")) > 0);
        f.settle();
        QVERIFY(GatewayState::I().ready());
        QCOMPARE(f.service.count(FakeService::manifestPath()), 1);
        QTRY_VERIFY(UpdateWatcher::I().desktop());
        QCOMPARE(f.logCount(QStringLiteral("] nav: 进入 overview\n")), 1);
        shellNavigate().set(QStringLiteral("tasks"));
        QCOMPARE(s->currentKey(), QStringLiteral("tasks"));
        // Health calls so far; showing the window must add none.
        const int health = f.engine.count(QStringLiteral("/api/health"));
        s->show();
        QVERIFY(QTest::qWaitForWindowExposed(s));
        // The first show sets up nothing again: what it would have started has run and answered by now.
        QCoreApplication::processEvents();
        f.settle();
        // Still only one entry line, logged for the page built while hidden, not a second on show.
        QCOMPARE(f.logCount(QStringLiteral("进入 ")), 1);
        QCOMPARE(f.service.count(FakeService::manifestPath()), 1);
        QCOMPARE(f.engine.count(QStringLiteral("/api/health")), health);
    }

    // Of the notices raised while the frame is hidden, plain or queued, only the latest shows once it opens.
    void noticesWhileHidden()
    {
        Frame f;
        f.shell = std::make_unique<AppShell>(QString());
        AppShell *s = f.shell.get();
        s->resize(1400, 820);
        f.settle();
        // A plain notice on the shell and a queued one on the current page are raised first, so
        // both are older than the third.
        lzToast(s, QStringLiteral("一"));
        lzQueuedToast(s->currentPage(), QStringLiteral("二"));
        // The latest comes from a part still being built, on a window of its own until it is placed.
        auto *part = new QWidget;
        // Raised on a widget that has no parent yet, with the extra flag set, and only afterwards
        // placed under the current page.
        lzToast(part, QStringLiteral("三"), true);
        part->setParent(s->currentPage());
        QVERIFY(s->isHidden());
        s->show();
        QVERIFY(QTest::qWaitForWindowExposed(s));
        QVERIFY(part->isVisible());
        QTRY_VERIFY(LzToast::current(s));
        QCOMPARE(LzToast::current(s)->text(), QStringLiteral("三"));
        QCoreApplication::processEvents(); // nothing more may show: the show's notices have all run
        // Exactly one toast is a direct child of the shell and the queue holds nothing, so the two
        // older notices were dropped rather than held back.
        QCOMPARE(s->findChildren<LzToast *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
        QCOMPARE(LzToastQueue::of(s)->waiting(), 0);
    }

    void barsSwitchPages()
    {
        Frame f;
        AppShell *s = f.open({}, 1400);
        click(s->sideBar()->entry(QStringLiteral("template")));
        QCOMPARE(s->currentKey(), QStringLiteral("template"));
        QVERIFY(s->sideBar()->entry(QStringLiteral("template"))->selected());
        QVERIFY(!s->sideBar()->entry(QStringLiteral("overview"))->selected());
        click(s->topBar()->entry(QStringLiteral("accounts")));
        QCOMPARE(s->currentKey(), QStringLiteral("accounts"));
        QVERIFY(s->topBar()->entry(QStringLiteral("accounts"))->selected());
        // The publish button is a separate control from the bar's entries and still switches to
        // the publish key.
        click(s->topBar()->publishButton());
        QCOMPARE(s->currentKey(), QStringLiteral("publish"));
    }

    // A page switch keeps the focus where it was; a reader is told which page now shows, once per
    // switch, from either bar or a screen's request alike.
    void pageSwitchSaysThePage()
    {
        Frame f;
        AppShell *s = f.open({}, 1400);
        // Created before the switches so it collects the notices they cause.
        Heard heard;
        click(s->sideBar()->entry(QStringLiteral("template")));
        click(s->topBar()->entry(QStringLiteral("accounts")));
        shellNavigate().set(QStringLiteral("settings"));
        QTRY_COMPARE(s->currentKey(), QStringLiteral("settings"));
        // A repeat request for the shown page and the fallback for an unknown key follow; the
        // repeat must add no notice and the unknown key is announced as the overview it falls back
        // to.
        shellNavigate().set(QStringLiteral("settings"));
        QCoreApplication::processEvents();
        s->goTo(QStringLiteral("nosuch"));
        // One notice per switch, in the order made, with the page's title as its text.
        QCOMPARE(heard.notices(), (QStringList{"模板库", "账号矩阵", "设置", "综合数据面板"}));

        // By the keys the entry keeps the focus.
        QApplication::setActiveWindow(s);
        LzHoverTile *tasks = s->sideBar()->entry(QStringLiteral("tasks"));
        tasks->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(tasks->hasFocus());
        heard.clear();
        // Space on a focused side-bar entry switches the page and is announced once, while the
        // focus stays on that entry.
        QTest::keyClick(tasks, Qt::Key_Space);
        QCOMPARE(s->currentKey(), QStringLiteral("tasks"));
        QCOMPARE(heard.notices(), QStringList{"任务中心"});
        QVERIFY(tasks->hasFocus());
    }

    // F6 moves the focus from the side bar to the top bar to the page and round; Shift+F6 back.
    // A bar takes it at the entry of the page shown where it has one, else at its first stop; the
    // page at its first control.
    void f6GoesRoundTheParts_data()
    {
        // One page whose key has a side-bar entry and one whose key has only a top-bar entry.
        QTest::addColumn<QString>("key");
        QTest::newRow("side-bar page") << "tasks";
        QTest::newRow("top-bar page") << "accounts";
    }
    void f6GoesRoundTheParts()
    {
        QFETCH(QString, key);
        Frame f;
        AppShell *s = f.open(key, 1400);
        QApplication::setActiveWindow(s);
        QWidget *page = s->currentPage();
        // On open the focus waits on the entry of the page shown.
        QTRY_VERIFY(QApplication::focusWidget() == s->shownEntry());
        // True when the focus widget is the part itself or anything inside it.
        const auto in = [](QWidget *part) {
            QWidget *w = QApplication::focusWidget();
            return w && (w == part || part->isAncestorOf(w));
        };
        // Sends F6 to whatever holds the focus at the moment, Shift+F6 when going back.
        const auto press = [](bool back) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, back ? Qt::ShiftModifier : Qt::NoModifier);
        };
        LzHoverTile *sideEntry = s->sideBar()->entry(key);
        LzHoverTile *topEntry = s->topBar()->entry(key);
        // Start in the side bar.
        (sideEntry ? static_cast<QWidget *>(sideEntry) : s->sideBar()->entry(QStringLiteral("overview")))
            ->setFocus(Qt::TabFocusReason);
        press(false);
        QVERIFY(in(s->topBar()));
        // The exact top-bar entry is checked only where the key has one; for tasks it is enough
        // that the focus is in the top bar.
        if (topEntry)
            QCOMPARE(QApplication::focusWidget(), topEntry);
        press(false);
        QVERIFY(in(page));
        // The page is entered at one of its controls, never at the page widget itself.
        QVERIFY(QApplication::focusWidget() != page);
        press(false);
        QVERIFY(in(s->sideBar()));
        if (sideEntry)
            QCOMPARE(QApplication::focusWidget(), sideEntry);
        // Shift+F6 walks the same three parts in the reverse order: page, top bar, side bar.
        press(true);
        QVERIFY(in(page));
        press(true);
        QVERIFY(in(s->topBar()));
        press(true);
        QVERIFY(in(s->sideBar()));
        // From an input of a bar too.
        s->sideBar()->filterEdit()->setFocus(Qt::TabFocusReason);
        press(false);
        QVERIFY(in(s->topBar()));
    }

    // A refresh that changes nothing tells a reader nothing: no name or description is told again.
    void refreshThatChangesNothingIsQuiet()
    {
        Frame f;
        AppShell *s = f.open({}, 1400);
        QVERIFY(GatewayState::I().ready());
        Heard heard;
        // A refresh of a ready engine and an update with the very same user are the two changes
        // that must cause no notice.
        QCoro::waitFor(GatewayState::I().refresh());
        QCoro::waitFor(Session::I().updateUser(*Session::I().user()));
        f.settle();
        QVERIFY(GatewayState::I().ready());
        QStringList told;
        // Keeps only name and description changes on widgets inside the shell, each shown as class
        // name and told name so a failure lists what was told.
        for (const Heard::Told &t : Heard::told())
            if ((t.type == QAccessible::NameChanged || t.type == QAccessible::DescriptionChanged) && t.object &&
                t.object->isWidgetType() && s->isAncestorOf(static_cast<QWidget *>(t.object.data())))
                told << t.object->metaObject()->className() + QStringLiteral(" ") + t.name;
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QStringLiteral(" | "))));
    }

    void breakpoints_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("collapsed");
        QTest::addColumn<bool>("labels");
        QTest::addColumn<bool>("brand");
        // Rows sit on each side of every edge: the side bar collapses below 1000, the top bar
        // shows titles from 1120 and the brand name from 1180.
        QTest::newRow("999") << 999 << true << false << false;
        QTest::newRow("1000") << 1000 << false << false << false;
        QTest::newRow("1100") << 1100 << false << false << false;
        QTest::newRow("1119") << 1119 << false << false << false;
        QTest::newRow("1120") << 1120 << false << true << false;
        QTest::newRow("1150") << 1150 << false << true << false;
        QTest::newRow("1179") << 1179 << false << true << false;
        QTest::newRow("1180") << 1180 << false << true << true;
    }

    void breakpoints()
    {
        QFETCH(int, width);
        QFETCH(bool, collapsed);
        QFETCH(bool, labels);
        QFETCH(bool, brand);
        Frame f;
        // Every row first opens at 1400 and then shrinks, so each one tests narrowing from the
        // wide layout.
        AppShell *s = f.open({}, 1400);
        s->resize(width, 820);
        QCOMPARE(s->sideBar()->collapsed(), collapsed);
        // The side-bar width is animated, so it is waited for, while the collapsed flag itself is
        // checked at once.
        QTRY_COMPARE(s->sideBar()->width(), collapsed ? SideBar::kCollapsedWidth : SideBar::kWidth);
        QCOMPARE(s->sideBar()->head()->isVisible(), !collapsed);
        QCOMPARE(s->sideBar()->filterBox()->isVisible(), !collapsed);
        QCOMPARE(s->topBar()->showLabels(), labels);
        QCOMPARE(s->topBar()->entryShowsTitle(QStringLiteral("publish")), labels);
        QCOMPARE(s->topBar()->brandName()->isVisible(), brand);
        // Each entry is laid out at its content's width once the resize is handled, titles shown or
        // not, and again after the window widens back.
        const auto entriesFit = [s] {
            for (const LzNavItem &item : LzNavItem::topItems()) {
                const LzHoverTile *t = s->topBar()->entry(item.key);
                if (!t || t->width() != t->sizeHint().width())
                    return false;
            }
            return true;
        };
        // Entries are measured only after the pending resize events have been handled.
        QCoreApplication::processEvents();
        QVERIFY(entriesFit());
        // Saves a picture of the top bar named by the width, for example top_bar_1119.
        shoot(s->topBar(), QStringLiteral("top_bar_%1").arg(width));
        // Widening back to 1400 must show the publish title again with every entry refitted to its
        // content.
        s->resize(1400, 820);
        QCoreApplication::processEvents();
        QVERIFY(s->topBar()->entryShowsTitle(QStringLiteral("publish")));
        QVERIFY(entriesFit());
        s->resize(width, 820);
        // In the collapsed state the side bar shows no group titles and each entry carries its
        // page title as its tooltip.
        if (collapsed) {
            QVERIFY(s->sideBar()->groupTitles().isEmpty());
            QCOMPARE(s->sideBar()->entry(QStringLiteral("tasks"))->toolTip(), QStringLiteral("任务中心"));
        }
    }

    void sideBarFilter_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("groups");
        // An empty query shows all 14 side-bar entries under their six group titles; any query
        // that filters hides every group title.
        QTest::newRow("empty") << ""
                               << QStringList{"overview", "analytics", "tasks", "community", "needs", "museum",
                                              "content", "template", "schedule", "marketing", "tools", "resources",
                                              "profile", "settings"}
                               << QStringList{"概览", "内容", "创作", "AI 工具", "交易", "我的"};
        QTest::newRow("模板") << "模板" << QStringList{"template"} << QStringList{};
        QTest::newRow("ai ignores case") << "ai" << QStringList{"marketing"} << QStringList{};
        // The query is matched as typed, blanks included: a leading blank still finds marketing,
        // while a trailing blank after 设置 finds nothing.
        QTest::newRow("not trimmed") << " 营销" << QStringList{"marketing"} << QStringList{};
        QTest::newRow("trailing blank") << "设置 " << QStringList{} << QStringList{};
        QTest::newRow("nothing") << "zzz" << QStringList{} << QStringList{};
    }

    void sideBarFilter()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, keys);
        Frame f;
        AppShell *s = f.open();
        SideBar *bar = s->sideBar();
        // Clicking gives the filter box focus before typing, which the checks at the end rely on.
        click(bar->filterEdit());
        // One character at a time, as typed (key clicks cannot carry Chinese characters).
        for (QChar c : query)
            bar->filterEdit()->insert(QString(c));
        // The shell's query is exactly the box's text, untrimmed.
        QCOMPARE(s->query(), query);
        QCOMPARE(bar->shownKeys(), keys);
        QTEST(bar->groupTitles(), "groups");
        // The count reads the number of shown entries followed by " 项", for example "1 项"; with no
        // match the no-match state shows.
        QCOMPARE(bar->countText(), QString::number(keys.size()) + QStringLiteral(" 项"));
        QCOMPARE(bar->showingNoMatch(), keys.isEmpty());
        // The filter box keeps its focus and text while the list changes.
        QVERIFY(bar->filterEdit()->hasFocus());
        QCOMPARE(bar->filterEdit()->text(), query);
    }

    void footerFollowsEngine()
    {
        Frame f;
        // Delaying each health answer by 300 keeps the refresh below busy long enough for the busy
        // state to be checked.
        f.engine.handle("GET", "/api/health", [&](const RecordedRequest &) {
            return Reply::json(f.engine.health).after(300);
        });
        AppShell *s = f.open();
        SideBar *bar = s->sideBar();
        QTRY_COMPARE(bar->footerText(), QStringLiteral("本地模式 · 已连接"));
        QCOMPARE(bar->footerDot(), QColor::fromRgba(Lz::kSuccess));
        // The version text shown in the footer when the fake engine is connected.
        QCOMPARE(bar->versionText(), QStringLiteral("v1.1.2"));

        // A refresh of a ready engine: orange, still connected.
        GatewayState::I().refresh(true);
        QVERIFY(GatewayState::I().busy());
        QCOMPARE(bar->footerDot(), QColor::fromRgba(Lz::kWarning));
        QCOMPARE(bar->footerText(), QStringLiteral("本地模式 · 已连接"));
        QVERIFY(s->topBar()->refreshButton()->spinning());
        QVERIFY(!s->topBar()->refreshButton()->tile()->tappable());
        f.settle();
        QVERIFY(!s->topBar()->refreshButton()->spinning());
        QVERIFY(s->topBar()->refreshButton()->tile()->tappable());

        // Down: red, not connected; the refresh button says what a click does.
        f.engine.clearScripts();
        f.engine.failNext("*", "/api/health", Reply::hangup(), 5);
        GatewayState::I().refresh(true);
        // The text stays on connected until the failed refresh has finished; only after settling
        // do the dot, text and refresh tooltip show the down state.
        QCOMPARE(bar->footerText(), QStringLiteral("本地模式 · 已连接"));
        f.settle();
        QCOMPARE(bar->footerDot(), QColor::fromRgba(Lz::kDanger));
        QCOMPARE(bar->footerText(), QStringLiteral("本地模式 · 未连接"));
        QCOMPARE(s->topBar()->refreshButton()->tile()->toolTip(), QStringLiteral("本地引擎未连接，点击重试"));
    }

    void refreshToasts_data()
    {
        // 0 leaves the engine healthy, 1 answers that the engine is not ready, 2 fails the health
        // call with HTTP 503.
        QTest::addColumn<int>("engine"); // 0 ready, 1 not ready, 2 unreachable
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("error");
        QTest::newRow("ready") << 0 << "已刷新" << false;
        QTest::newRow("not ready") << 1 << "网关未就绪：引擎未就绪" << false;
        // Only the unreachable case gives an error toast; the not-ready case starts with its own
        // prefix and is not one.
        QTest::newRow("unreachable") << 2 << "连不上网关：" << true;
    }

    void refreshToasts()
    {
        QFETCH(int, engine);
        QFETCH(QString, prefix);
        Frame f;
        AppShell *s = f.open();
        if (engine == 1)
            f.engine.health = QJsonObject{{"ok", true}, {"engine_ready", false}};
        if (engine == 2)
            f.engine.failNext("*", "/api/health", 503, QStringLiteral("维护中"));
        // The toast is checked by prefix only, since the rest of its text follows the reply.
        click(s->topBar()->refreshButton()->tile());
        QTRY_VERIFY(!toastText(s).isEmpty());
        QVERIFY2(toastText(s).startsWith(prefix), qPrintable(toastText(s)));
        QTEST(LzToast::current(s)->isError(), "error");
    }

    void consoleLink_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("toast");
        // Three replies that all fail the console link: a success without an address, a refusal
        // carrying its error text, and a non-JSON page whose HTTP status is named.
        QTest::newRow("no url") << Reply::json({{"ok", true}}) << "打开失败：未拿到入口地址";
        QTest::newRow("refused") << Reply::json({{"ok", false}, {"error", "登录已过期"}}) << "打开失败：登录已过期";
        QTest::newRow("not json") << Reply::text("<html>", 502) << "打开失败：服务器返回异常（HTTP 502）";
    }

    void consoleLink()
    {
        QFETCH(Reply, reply);
        Frame f;
        AppShell *s = f.open();
        // Scripted after open(), so only the button's request meets this reply.
        f.service.scriptAction("client_auth.php", "web_sso", reply);
        click(s->topBar()->consoleButton()->tile());
        QTRY_VERIFY(!toastText(s).isEmpty());
        QTEST(toastText(s), "toast");
        // Exactly one GET, asking for the console index as "next" and carrying the signed-in
        // token.
        const auto reqs = f.service.actionRequests("client_auth.php", "web_sso");
        QCOMPARE(reqs.size(), 1);
        QCOMPARE(reqs[0].method, QByteArray("GET"));
        QCOMPARE(reqs[0].queryValue("next"), QStringLiteral("/console/index.php"));
        QCOMPARE(reqs[0].header("Authorization"), QByteArray("Bearer tok-7"));
    }

    void updatePill()
    {
        Frame f;
        AppShell *s = f.open();
        UpdatePill *pill = s->topBar()->updatePill();
        // The pill stays hidden until the watcher adopts a release.
        QVERIFY(pill->isHidden());
        UpdateInfo info;
        info.version = QStringLiteral("1.2.0");
        UpdateWatcher::I().adopt(info);
        QVERIFY(pill->isVisible());
        QCOMPARE(pill->text(), QStringLiteral("新版本 v1.2.0"));

        // The pill opens the dialog; "稍后" dismisses the release and the pill takes no space.
        click(pill->findChild<LzTap *>());
        LzDialog *d = nullptr;
        QTRY_VERIFY((d = openDialog()));
        click(buttonLabelled(d, QStringLiteral("稍后")));
        QTRY_VERIFY(!openDialog());
        // Dismissing marks the release dismissed and hides the pill; adopting the same release
        // again shows it again.
        QVERIFY(UpdateWatcher::I().dismissed());
        QVERIFY(pill->isHidden());
        UpdateWatcher::I().adopt(info);
        QVERIFY(pill->isVisible());
    }

    void userMenu_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("label");
        QTest::newRow("svip") << "svip" << "SVIP 会员";
        QTest::newRow("vip") << "vip" << "VIP 会员";
        QTest::newRow("staff") << "staff" << "运营";
        QTest::newRow("user") << "user" << "普通会员";
        // A level the menu does not know falls back to the plain member label.
        QTest::newRow("other") << "gold" << "普通会员";
    }

    void userMenu()
    {
        QFETCH(QString, level);
        Frame f;
        // The frame signs in as svip; replacing the user before open() makes the menu show this
        // row's level.
        QCoro::waitFor(Session::I().updateUser(user(QStringLiteral("小岚"), level)));
        AppShell *s = f.open();
        click(s->topBar()->userMenu());
        UserMenuPopup *menu = s->topBar()->userMenu()->popup();
        QVERIFY(menu && menu->isVisible());
        QCOMPARE(menu->headerName(), QStringLiteral("小岚"));
        QTEST(menu->headerLevel(), "label");
        QCOMPARE(menu->entryTexts(), (QStringList{"综合数据面板", "任务中心", "账号矩阵", "账户中心", "设置",
                                                  "在浏览器打开控制台", "退出登录"}));
        // A menu entry switches the page directly, leaving the notifier empty, and the popup
        // closes later, hence the wait.
        click(menu->entryWidget(QStringLiteral("任务中心")));
        QCOMPARE(s->currentKey(), QStringLiteral("tasks"));
        QVERIFY(shellNavigate().isNull());
        QTRY_VERIFY(!s->topBar()->userMenu()->popup());
    }

    // The open menu is in the tree under its chip, a menu of items; Down and Up go round the
    // entries and Return takes the focused one.
    void userMenuByKeys()
    {
        Frame f;
        QCoro::waitFor(Session::I().updateUser(user(QStringLiteral("小岚"), QStringLiteral("vip"))));
        AppShell *s = f.open();
        UserMenu *chip = s->topBar()->userMenu();
        click(chip);
        UserMenuPopup *menu = chip->popup();
        QVERIFY(menu && menu->isVisible());
        QAccessibleInterface *owner = QAccessible::queryAccessibleInterface(chip);
        QAccessibleInterface *popup = QAccessible::queryAccessibleInterface(menu);
        // The popup is reported as a popup menu and is the chip's last accessible child, with the
        // chip as its parent.
        QCOMPARE(popup->role(), QAccessible::PopupMenu);
        QCOMPARE(owner->indexOfChild(popup), owner->childCount() - 1);
        QCOMPARE(owner->child(owner->childCount() - 1)->object(), menu);
        QCOMPARE(popup->parent()->object(), chip);
        QWidget *tasks = menu->entryWidget(QStringLiteral("任务中心"));
        QCOMPARE(QAccessible::queryAccessibleInterface(tasks)->role(), QAccessible::MenuItem);
        // Down from the menu itself focuses the first entry; two Ups from tasks go to the first
        // entry and then wrap to the last, 退出登录.
        QTest::keyClick(menu, Qt::Key_Down);
        QTRY_VERIFY(menu->entryWidget(QStringLiteral("综合数据面板"))->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTRY_VERIFY(tasks->hasFocus());
        QTest::keyClick(tasks, Qt::Key_Up);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QTRY_VERIFY(menu->entryWidget(QStringLiteral("退出登录"))->hasFocus());
        // From the last entry two Downs wrap to the first and then reach tasks, where Return
        // switches the page.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTRY_VERIFY(tasks->hasFocus());
        QTest::keyClick(tasks, Qt::Key_Return);
        QTRY_COMPARE(s->currentKey(), QStringLiteral("tasks"));
    }

    // Opened by Space, the menu takes the focus on its first entry, a menu item a reader hears.
    void userMenuBySpaceTakesTheFocus()
    {
        Frame f;
        AppShell *s = f.open();
        QApplication::setActiveWindow(s);
        UserMenu *chip = s->topBar()->userMenu();
        chip->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(chip->hasFocus());
        Heard heard;
        // Opening by key, unlike a click in the earlier tests, must move the focus into the menu
        // at its first entry and announce it.
        QTest::keyClick(chip, Qt::Key_Space);
        UserMenuPopup *menu = chip->popup();
        QVERIFY(menu && menu->isVisible());
        QWidget *first = menu->entryWidget(QStringLiteral("综合数据面板"));
        QTRY_COMPARE(QApplication::focusWidget(), first);
        QCOMPARE(heard.lastFocus(), first);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(first);
        QCOMPARE(a->role(), QAccessible::MenuItem);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("综合数据面板"));
        QTest::keyClick(first, Qt::Key_Down);
        QTRY_VERIFY(menu->entryWidget(QStringLiteral("任务中心"))->hasFocus());
        // Escape from an entry closes the popup and returns the window's focus to the chip.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!chip->popup());
        // The window's focus is back on the chip (offscreen no window is made active again).
        QCOMPARE(s->focusWidget(), chip);
    }

    void signOutCancelled_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("取消") << "取消";
        QTest::newRow("close button") << "close";
        QTest::newRow("backdrop") << "backdrop";
    }

    void signOutCancelled()
    {
        QFETCH(QString, how);
        Frame f;
        AppShell *s = f.open();
        click(s->topBar()->userMenu());
        click(s->topBar()->userMenu()->popup()->entryWidget(QStringLiteral("退出登录")));
        LzDialog *d = nullptr;
        QTRY_VERIFY((d = openDialog()));
        if (how == "close")
            click(d->closeButton());
        else if (how == "backdrop")
            QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(4, 4));
        else
            click(buttonLabelled(d, how));
        QTRY_VERIFY(!openDialog());
        // A short wait so that any sign-out triggered late would show up in the checks below.
        QTest::qWait(50); // no sign-out follows
        QVERIFY(Session::I().loggedIn());
        QCOMPARE(f.service.actionRequests("client_auth.php", "logout").size(), 0);
    }

    // Confirming tells the service with the token, forgets the session and the engine, and the
    // root shows the sign-in screen; an unreachable service changes nothing of that.
    void signOut_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("service answers") << true;
        QTest::newRow("service hangs up") << false;
    }

    void signOut()
    {
        QFETCH(bool, reachable);
        Frame f;
        if (!reachable)
            f.service.scriptAction("client_auth.php", "logout", Reply::hangup());
        // The gate is built with the session already signed in, so the screen it shows is the
        // shell; the frame's own shell stays unused.
        AuthGate gate(std::nullopt);
        gate.resize(1400, 820);
        gate.setSplashDone(true);
        gate.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gate));
        auto *shell = qobject_cast<AppShell *>(gate.screen());
        QVERIFY(shell);
        f.settle();
        QVERIFY(GatewayState::I().ready());

        click(shell->topBar()->userMenu());
        click(shell->topBar()->userMenu()->popup()->entryWidget(QStringLiteral("退出登录")));
        LzDialog *d = nullptr;
        QTRY_VERIFY((d = openDialog()));
        // The confirm dialog is named after the action for a reader.
        QCOMPARE(d->accessibleName(), QStringLiteral("退出登录"));
        click(buttonLabelled(d, QStringLiteral("确认退出")));

        // After confirming, the gate's screen becomes the sign-in page whether or not the service
        // answered.
        QTRY_VERIFY(qobject_cast<LoginPage *>(gate.screen()));
        const auto reqs = f.service.actionRequests("client_auth.php", "logout");
        // Qt sends a request again once when the connection is closed without an answer.
        QCOMPARE(reqs.size(), reachable ? 1 : 2);
        QCOMPARE(reqs[0].method, QByteArray("POST"));
        QCOMPARE(reqs[0].header("Authorization"), QByteArray("Bearer tok-7"));
        // Token and user are cleared both in the session and in the stored preferences.
        QVERIFY(!Session::I().token());
        QVERIFY(!Session::I().user());
        QVERIFY(!Prefs::contains(QLatin1String(Session::kTokenKey)));
        QVERIFY(!Prefs::contains(QLatin1String(Session::kUserKey)));
        QTRY_VERIFY(f.home.logText().contains(QStringLiteral("] auth: 已退出登录")));
        // The engine state is forgotten as well: not ready, no API, status 未连接 and no accounts.
        QVERIFY(!GatewayState::I().ready());
        QVERIFY(!GatewayState::I().api());
        QCOMPARE(GatewayState::I().statusText(), QStringLiteral("未连接"));
        QVERIFY(GatewayState::I().accounts().isEmpty());
        // The token must never have been written to the log.
        QVERIFY(!f.home.logText().contains(QStringLiteral("tok-7")));
    }

    // Whatever page the frame shows and whether the bar was collapsed before, the footer's text starts 8
    // after the status dot, in its geometry and in what is drawn.
    void sideBarFooterGap_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("startWidth");
        QTest::addColumn<bool>("navigated");
        // Each of four pages opens at 1280 and at 980, where the bar starts collapsed, plus two
        // rows that reach tasks through the notifier.
        for (const char *key : {"overview", "tasks", "schedule", "template"}) {
            QTest::addRow("%s", key) << QString::fromLatin1(key) << 1280 << false;
            QTest::addRow("%s widened from 980", key) << QString::fromLatin1(key) << 980 << false;
        }
        QTest::newRow("tasks from overview") << QStringLiteral("tasks") << 1280 << true;
        QTest::newRow("tasks from overview at 980") << QStringLiteral("tasks") << 980 << true;
    }
    void sideBarFooterGap()
    {
        QFETCH(QString, key);
        QFETCH(int, startWidth);
        QFETCH(bool, navigated);
        Frame f;
        // Navigated rows open on the overview and switch to the key only once the bar has its
        // starting width.
        AppShell *s = f.open(navigated ? QStringLiteral("overview") : key, startWidth);
        QTRY_COMPARE(s->sideBar()->width(), startWidth < 1000 ? SideBar::kCollapsedWidth : SideBar::kWidth);
        if (navigated)
            shellNavigate().set(key);
        QTRY_COMPARE(f.pageKey(), key);
        // Every row ends at 1280 with the bar expanded, so the rows differ only in how they got
        // there.
        s->resize(1280, 820);
        QTRY_COMPARE(s->sideBar()->width(), SideBar::kWidth);
        LzDot *dot = s->sideBar()->findChild<LzDot *>();
        QVERIFY(dot);
        LzText *text = nullptr;
        // The footer text is found as the LzText whose text equals the bar's footer text; the row
        // it sits in is its parent.
        for (LzText *t : s->sideBar()->findChildren<LzText *>())
            if (t->text() == s->sideBar()->footerText())
                text = t;
        QVERIFY(text);
        QWidget *footer = text->parentWidget();
        // The row settles with the width animation's last frame.
        const auto box = [footer](QWidget *w) { return QRect(w->mapTo(footer, QPoint()), w->size()); };
        // QRect::right() is left plus width minus one, so the gap subtracts one more: a dot
        // spanning 14 to 21 and text starting at 30 gives 30 - 21 - 1 = 8.
        QTRY_COMPARE(box(text).left() - box(dot).right() - 1, 8);
        const QRect dotBox = box(dot);
        const QRect textBox = box(text);
        QCOMPARE(dotBox.left(), 14);
        // The first ink right of the dot is the text's, at least 8 further.
        const QImage img = footer->grab().toImage();
        int ink = -1;
        // Scans columns from just right of the dot to the text's right edge and stops at the first
        // pixel darker than grey 200; if none is found ink stays -1 and the check fails.
        for (int x = dotBox.right() + 1; x < textBox.right() && ink < 0; ++x)
            for (int y = 0; y < img.height() && ink < 0; ++y)
                if (qGray(img.pixel(x, y)) < 200)
                    ink = x;
        QVERIFY2(ink - dotBox.right() - 1 >= 8, qPrintable(QStringLiteral("ink %1 after the dot").arg(ink - dotBox.right() - 1)));
        // Saves a picture named by key and starting width, with "_nav" for the navigated rows.
        shoot(s->sideBar(), QStringLiteral("side_bar_footer_%1_%2%3").arg(key).arg(startWidth).arg(navigated ? "_nav" : ""));
    }

    // Pictures of the frame for a person to look at (when LANZO_GALLERY_DIR names a folder).
    void pictures_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("name");
        QTest::newRow("1600") << 1600 << "shell_1600";
        QTest::newRow("1150") << 1150 << "shell_1150";
        QTest::newRow("980") << 980 << "shell_980_collapsed";
    }

    void pictures()
    {
        QFETCH(int, width);
        QFETCH(QString, name);
        Frame f;
        // An account and an adopted release are set up before the shell opens so that they appear
        // in the picture.
        f.engine.addAccount(QStringLiteral("douyin"), QStringLiteral("acc"));
        UpdateInfo info;
        info.version = QStringLiteral("1.2.0");
        UpdateWatcher::I().adopt(info);
        AppShell *s = f.open(QStringLiteral("tasks"), width);
        QTRY_COMPARE(s->sideBar()->width(), width < 1000 ? SideBar::kCollapsedWidth : SideBar::kWidth);
        const QString dir = qEnvironmentVariable("LANZO_GALLERY_DIR");
        // The waits for animations are paid only when pictures are actually saved.
        if (!dir.isEmpty())
            QTest::qWait(200); // the picture after the animations
        const QImage img = s->grab().toImage();
        // The grabbed picture is exactly the window width at every row.
        QCOMPARE(img.width(), width);
        if (!dir.isEmpty())
            QVERIFY(img.save(dir + u'/' + name + QStringLiteral(".png")));
        // Only the widest row also opens the user menu and saves its picture.
        if (width == 1600) {
            click(s->topBar()->userMenu());
            UserMenuPopup *menu = s->topBar()->userMenu()->popup();
            QVERIFY(menu);
            if (!dir.isEmpty()) {
                QTest::qWait(50); // the picture after the animations
                QVERIFY(menu->grab().save(dir + QStringLiteral("/user_menu.png")));
            }
        }
    }
};

LZ_TEST_MAIN(TestAppShell)
} // namespace tst_app_shell
#include "tst_app_shell.moc"
