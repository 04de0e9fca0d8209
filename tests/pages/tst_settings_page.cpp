/*
 * Drives the settings page through Qt Test against a fake service and a fake engine, one slot per
 * behaviour, with each `_data` slot feeding rows to the slot of the same name. Each test builds a
 * Fixture, which points the service origin and XDG config folder at test places, resets the
 * gateway and update singletons, seals into memory and signs a user in. The test then opens a
 * SettingsPage in a window, clicks controls found by their labels, and waits with QTRY or QCoro
 * until asynchronous calls finish. Finally it checks the page's state, the toast, spoken notices,
 * stored prefs and files written under the test home. The Fixture destructor undoes these in
 * reverse, so tests share no state.
 */
#include "core/autostart.h"
#include "core/gateway_state.h"
#include "core/http_call.h"
#include "core/lan_pairing.h"
#include "start/core/log.h"
#include "start/core/prefs.h"
#include "start/core/session.h"
#include "core/tray_prefs.h"
#include "core/update_watcher.h"
#include "pages/settings/settings_account.h"
#include "pages/settings/settings_client.h"
#include "pages/settings/settings_engine.h"
#include "pages/settings/settings_log.h"
#include "pages/settings/settings_page.h"
#include "pages/settings/settings_phone.h"
#include "pages/settings/settings_start.h"
#include "start/lz.h"
#include "ui/lz_btn.h"
#include "ui/lz_chip.h"
#include "ui/lz_dialog.h"
#include "ui/lz_input.h"
#include "ui/lz_switch.h"
#include "ui/lz_tag.h"
#include "ui/lz_toast.h"
#include "ui/update_dialog.h"

#include "fakes/await.h"
#include "fakes/ci_skip.h"
#include "fakes/fake_engine.h"
#include "fakes/stranger_listener.h"
#include "fakes/fake_service.h"
#include "fakes/heard.h"
#include "fakes/settle.h"
#include "fakes/shots.h"
#include "fakes/shown_page.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "fakes/test_text.h"
#include "fakes/toasts.h"
#include "fakes/ui_find.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace tst_settings_page {

namespace {

// Creates the parent folders first, so files can land in a client folder that does not exist yet.
// A failed open records the failure and returns from this helper only; the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Fixed user for signing in: the email, the 12.5 coin balance and the svip level feed the account
// card checks, where they show as the detail line with "¥12.50" and the "SVIP 会员" tag.
QorUser user(const QString &name)
{
    QorUser u;
    u.id = 7;
    u.username = name;
    u.email = QStringLiteral("xiaolan@example.com");
    u.coin = 12.5;
    u.level = QStringLiteral("svip");
    return u;
}

// A fresh home and XDG folder, the fake service as the built-in origin, a signed-in user, memory
// sealing, and the page in a window.
struct Fixture
{
    // Fake service whose origin the constructor puts in LANZO_SERVICE_ORIGIN; update checks and
    // sign-out traffic land here and are read back through requests().
    FakeService service;
    // Held by pointer so the home is made only after the environment is set in the constructor,
    // and is dropped before the environment is restored.
    std::unique_ptr<TestHome> home;
    QTemporaryDir xdg;
    // Read during member initialisation, before the constructor body overwrites XDG_CONFIG_HOME;
    // hadXdg tells "unset" from "set but empty", so the destructor can restore exactly one of the
    // two.
    QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    bool hadXdg = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    QWidget window;
    // QPointer turns null when a test deletes the page itself, so the destructor's delete is then
    // a no-op rather than a double delete.
    QPointer<SettingsPage> page;

    // Every test here uses the default and so starts signed in. The steps run in order:
    // environment first, then the home and memory sealing, then singleton resets and test hooks,
    // and sign-in last, so the session writes into this test's home.
    explicit Fixture(bool signedIn = true)
    {
        // The built-in service origin is taken from this variable, so update checks go to the fake
        // service.
        qputenv("LANZO_SERVICE_ORIGIN", service.origin().toUtf8());
        qputenv("XDG_CONFIG_HOME", xdg.path().toUtf8());
        home = std::make_unique<TestHome>();
        // Memory sealing keeps sealed tokens out of the prefs file; tests check prefsText() never
        // holds a token.
        Seal::setBackend(std::make_unique<MemorySealBackend>());
        GatewayState::I().resetForTest();
        UpdateWatcher::I().resetForTest();
        TrayPrefs::closeToTray = true;
        TrayPrefs::startMinimized = false;
        // Fixture default is a desktop with a notification area; noNotificationArea overrides it
        // before opening the page.
        SettingsStart::setTrayAvailableForTest([] { return true; });
        // No LAN addresses unless a test installs its own source.
        LanPairing::setAddressSourceForTest([] { return QList<QHostAddress>(); });
        // Fixed toast durations, so toast checks don't depend on whatever an earlier test set.
        LzToast::setDurations(3000, 5000);
        // QCoro::waitFor spins the event loop until the coroutine ends; the session loads before
        // signing in.
        QCoro::waitFor(Session::I().load());
        if (signedIn)
            QCoro::waitFor(Session::I().signIn(QStringLiteral("tok-7"), user(QStringLiteral("小岚"))));
    }

    // The page goes first, while the gateway state, seal backend and home it may touch on teardown
    // still exist; the rest is undone roughly in reverse of the constructor.
    ~Fixture()
    {
        delete page;
        closeScreens();
        GatewayState::I().resetForTest();
        LanPairing::setAddressSourceForTest({});
        Seal::setBackend(nullptr);
        home.reset();
        TrayPrefs::closeToTray = true;
        TrayPrefs::startMinimized = false;
        SettingsStart::setTrayAvailableForTest({});
        // Restores XDG_CONFIG_HOME to exactly what it was, including leaving it unset.
        if (hadXdg)
            qputenv("XDG_CONFIG_HOME", oldXdg);
        else
            qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("LANZO_SERVICE_ORIGIN");
    }

    // Makes a new page on each call and overwrites page, so a test that opens again deletes the
    // previous page first. The page is a child outside any layout, which is why it is resized
    // together with the window.
    SettingsPage *open(int width = 1000, int height = 700)
    {
        page = new SettingsPage(&window);
        window.resize(width, height);
        page->resize(width, height);
        page->show();
        window.show();
        // QVERIFY returns from the function it is in, which must return void; the lambda gives it
        // one, though a failure then does not stop open().
        [&] { QVERIFY(QTest::qWaitForWindowExposed(&window)); }();
        return page;
    }

    // Stores the engine's origin and token through the gateway state, as a saved connection would
    // be; the page then reads them when opened.
    void useEngine(FakeEngine &engine, const QString &token = {})
    {
        outcome(GatewayState::I().save(engine.origin(), token));
    }

    // The client's window.json under the test home, read as text so tests can compare the exact
    // JSON.
    QString windowJson() const { return QString::fromUtf8(readAll(home->clientDir() + QStringLiteral("/window.json"))); }
    // Where the Linux autostart entry is written: under the temporary XDG config folder, never the
    // real one.
    QString entry() const { return xdg.path() + QStringLiteral("/autostart/LanzoClient.desktop"); }
};

// Dismisses the window's toast and waits until it is gone, so a later toastText check sees a new
// toast and not the old one with the same window.
void dismissToast(QWidget *w)
{
    if (LzToast *t = LzToast::current(w->window()))
        t->dismiss();
    QTRY_VERIFY(!LzToast::current(w->window()));
}

// One platform entry as the fake engine lists it: a key used by accounts and a name shown on tags.
QJsonObject platform(const QString &key, const QString &name)
{
    return QJsonObject{{"key", key}, {"name", name}};
}

} // namespace

class TestSettingsPage : public QObject
{
    Q_OBJECT
private slots:
    // Applies the Lz style once, before any test creates widgets.
    void initTestCase() { Lz::apply(*qApp); }

    // ---- frame

    // The vertical navigation from a body 880 px wide on.
    void navigationFollowsBodyWidth()
    {
        Fixture f;
        SettingsPage *p = f.open(1000);
        const QList<QPair<int, bool>> cases{{879, false}, {880, true}, {600, false}, {1100, true}};
        for (const auto &[bodyWidth, vertical] : cases) {
            // Size the page until its body has the width asked for (sides 14 px each).
            int w = bodyWidth + 28;
            f.window.resize(w, 700);
            p->resize(w, 700);
            QCoreApplication::processEvents();
            // Corrects by the difference still seen, e.g. wanting 879 and getting 870 adds 9 px.
            // The 40 tries end the loop if the body never reaches the width; the QCOMPARE below
            // then fails.
            for (int i = 0; i < 40 && p->body()->width() != bodyWidth; ++i) {
                w += bodyWidth - p->body()->width();
                f.window.resize(w, 700);
                p->resize(w, 700);
                QCoreApplication::processEvents();
            }
            QCOMPARE(p->body()->width(), bodyWidth);
            QCOMPARE(p->verticalNav(), vertical);
        }
    }

    // The engine card's fields and the status cells stack on a narrow card.
    void cardsFollowTheirWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("1440") << 1440 << true;
        QTest::newRow("600") << 600 << false;
    }

    void cardsFollowTheirWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        Fixture f;
        SettingsPage *p = f.open(width);
        // QTRY because the layout only switches after the resize events are handled.
        QTRY_COMPARE(p->engine()->fieldsSideBySide(), wide);
        QCOMPARE(p->engine()->diagTwoColumns(), wide);
    }

    void sectionsSwitchFromEitherNavigation()
    {
        Fixture f;
        SettingsPage *p = f.open();
        QCOMPARE(p->section(), 0);
        // isVisible picks the item of the navigation currently shown, since items of both
        // navigations carry the same accessible name.
        for (QWidget *w : p->findChildren<QWidget *>())
            if (w->accessibleName() == QStringLiteral("客户端") && w->isVisible()) {
                QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
                break;
            }
        QCOMPARE(p->section(), 4);
        // "打开日志" in the self-check goes to the log.
        p->setSection(0);
        buttonLabelled(p->engine(), QStringLiteral("打开日志"))->click();
        QCOMPARE(p->section(), 5);

        // 700 px is below the 880 px body threshold, so the horizontal navigation is the one
        // shown.
        f.window.resize(700, 900);
        p->resize(700, 900);
        QCoreApplication::processEvents();
        QVERIFY(!p->verticalNav());
        for (QWidget *w : p->findChildren<QWidget *>())
            if (w->accessibleName() == QStringLiteral("连接手机") && w->isVisible()) {
                QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
                break;
            }
        QCOMPARE(p->section(), 3);
    }

    // ---- engine connection

    void saveAndTestReportsTheEngine_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("ok");
        // The count is 11 platforms and 3 accounts: the accounts are counted whether valid or not
        // (two of the three set up below are invalid).
        QTest::newRow("ready") << "ready" << "连接成功：11 个平台，3 个账号" << true;
        QTest::newRow("not ready") << "not ready" << "连上了，但引擎没就绪（引擎未就绪）" << false;
        QTest::newRow("unreachable") << "unreachable" << "连不上：连不上网关" << false;
        QTest::newRow("another user's program") << "other user" << "连不上：端口被其他用户的程序占用" << false;
    }

    // The fake engine gets 11 platforms and three accounts, and the origin typed in is chosen per
    // row: the engine, a closed port, or a listener run as another user.
    void saveAndTestReportsTheEngine()
    {
        QFETCH(QString, kind);
        Fixture f;
        FakeEngine engine;
        engine.platforms.clear();
        for (int i = 0; i < 11; ++i)
            engine.platforms << platform(QStringLiteral("p%1").arg(i), QStringLiteral("平台%1").arg(i));
        engine.addAccount(QStringLiteral("p0"), QStringLiteral("a"));
        engine.addAccount(QStringLiteral("p0"), QStringLiteral("b"), false);
        engine.addAccount(QStringLiteral("p1"), QStringLiteral("c"), false);
        // Health answers but with engine_ready false, giving the "not ready" message.
        if (kind == QLatin1String("not ready"))
            engine.health = QJsonObject{{"ok", true}, {"engine_ready", false}};
        QString origin = engine.origin();
        if (kind == QLatin1String("unreachable"))
            origin = QStringLiteral("http://127.0.0.1:%1").arg(deadPort());
        StrangerListener stranger;
        // Needs a listener running as another user; outside CI the row is skipped when that is not
        // possible.
        if (kind == QLatin1String("other user")) {
            if (!OtherUser::possible())
                LZ_SKIP_UNLESS_CI("only root can run a program as another user");
            // Port 0 lets the system pick a free port; the listener accepts and holds connections
            // without answering.
            QVERIFY(stranger.listen("127.0.0.1", 0, StrangerListener::Mode::acceptAndHold));
            origin = stranger.origin();
        }
        // The larger window is for the screenshot taken at the end of this row.
        SettingsPage *p = kind == QLatin1String("other user") ? f.open(1280, 800) : f.open();
        SettingsEngine *e = p->engine();
        // Before any test the last sync reads as never synced and the test line is empty.
        QCOMPARE(e->diagValue(QStringLiteral("上次同步")), QStringLiteral("还没同步过"));
        QCOMPARE(e->testLine(), QString());

        // Blanks around and slashes at the end go.
        e->urlInput()->setText(QStringLiteral("  ") + origin + QStringLiteral("/// "));
        Heard heard;
        buttonLabelled(e, QStringLiteral("保存并测试"))->click();
        // The testing state and the loading button are set at the click itself, before any reply.
        QVERIFY(e->testing());
        QVERIFY(buttonLabelled(e, QStringLiteral("保存并测试"))->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!e->testing(), 10000);
        // The cleaned URL reaches both the gateway state and the stored prefs key.
        QCOMPARE(GatewayState::I().url(), origin);
        QCOMPARE(Prefs::text(QLatin1String(GatewayState::kUrlKey)), origin);
        // QTEST compares against this row's "message" column; the test line below shows the same
        // text.
        QTEST(e->testMessage().value_or(QString()), "message");
        QTEST(e->testOk(), "ok");
        QTEST(e->testLine(), "message");
        // The button keeps the focus: the result is said as a notice.
        QCOMPARE(heard.notices(), QStringList{e->testLine()});
        if (kind == QLatin1String("ready")) {
            QCOMPARE(e->platformTags().size(), 11);
            QCOMPARE(e->diagValue(QStringLiteral("平台 / 账号")), QStringLiteral("11 / 3 个"));
            QCOMPARE(e->diagValue(QStringLiteral("连接状态")), QStringLiteral("已连接"));
            // After a successful test the last sync shows a time, so it contains a colon.
            QVERIFY(e->diagValue(QStringLiteral("上次同步")).contains(u':'));
        } else if (kind == QLatin1String("unreachable")) {
            QCOMPARE(e->diagValue(QStringLiteral("连接状态")), QStringLiteral("未连接"));
        } else if (kind == QLatin1String("other user")) {
            QCOMPARE(e->diagValue(QStringLiteral("连接状态")), QStringLiteral("未连接"));
            // stop() reports whether any bytes were received; the page must send none to the
            // stranger's port.
            QVERIFY2(!stranger.stop(), "another user's program heard bytes");
            shoot(p, QStringLiteral("settings-engine-other-user"));
        }
        // The button's loading state clears in every row, failures included.
        QVERIFY(!buttonLabelled(e, QStringLiteral("保存并测试"))->isLoading());
    }

    // The token goes in both headers and is stored sealed.
    void tokenIsSentAndSealed()
    {
        Fixture f;
        FakeEngine engine;
        engine.requiredToken = QStringLiteral("s3cret-tok");
        SettingsPage *p = f.open();
        SettingsEngine *e = p->engine();
        e->urlInput()->setText(engine.origin());
        e->tokenInput()->setText(QStringLiteral(" s3cret-tok "));
        QCOMPARE(e->tokenInput()->lineEdit()->echoMode(), QLineEdit::Password);
        buttonLabelled(e, QStringLiteral("保存并测试"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!e->testing(), 10000);
        QVERIFY2(e->testOk(), qPrintable(e->testMessage().value_or(QString())));
        const QList<RecordedRequest> got = engine.requests();
        QVERIFY(!got.isEmpty());
        // Each recorded request carries the token in both headers.
        for (const RecordedRequest &r : got) {
            QCOMPARE(r.header("x-lanzo-token"), QByteArray("s3cret-tok"));
            QCOMPARE(r.header("x-qor-token"), QByteArray("s3cret-tok"));
        }
        QCOMPARE(GatewayState::I().token(), QStringLiteral("s3cret-tok"));
        // The token is kept in the gateway state but appears neither in the prefs text nor in the
        // log.
        QVERIFY(!f.home->prefsText().contains(QStringLiteral("s3cret-tok")));
        QVERIFY(!f.home->logText().contains(QStringLiteral("s3cret-tok")));

        // A wrong token: the engine refuses, which is not a connection.
        e->tokenInput()->setText(QStringLiteral("wrong"));
        buttonLabelled(e, QStringLiteral("保存并测试"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!e->testing(), 10000);
        QVERIFY(!e->testOk());
        QVERIFY2(e->testMessage()->startsWith(QStringLiteral("连不上：")), qPrintable(*e->testMessage()));
    }

    // "用默认地址" only fills the inputs; leaving the page stores nothing.
    void defaultAddressStoresNothing()
    {
        Fixture f;
        FakeEngine engine;
        // A stored connection with a token, so the inputs start filled and changes would be
        // visible in the prefs.
        f.useEngine(engine, QStringLiteral("tok-a"));
        const QString prefsBefore = f.home->prefsText();
        SettingsPage *p = f.open();
        SettingsEngine *e = p->engine();
        QCOMPARE(e->urlInput()->text(), engine.origin());
        QCOMPARE(e->tokenInput()->text(), QStringLiteral("tok-a"));
        // Request count before the click, to prove the default button sends nothing.
        const int requests = int(engine.requests().size());
        Heard heard;
        buttonLabelled(e, QStringLiteral("用默认地址"))->click();
        QCOMPARE(e->urlInput()->text(), QStringLiteral("http://127.0.0.1:8765"));
        QCOMPARE(e->tokenInput()->text(), QString());
        QCOMPARE(heard.notices(), QStringList{"已填默认地址 http://127.0.0.1:8765，令牌已清空；保存并测试后生效"});
        // No spoken text anywhere carries the old token.
        for (const Heard::Told &t : Heard::told())
            QVERIFY2(!t.name.contains(QStringLiteral("tok-a")), qPrintable(t.name));
        // The gateway state keeps the old address and token: the button only fills the inputs.
        QCOMPARE(GatewayState::I().url(), engine.origin());
        QCOMPARE(GatewayState::I().token(), QStringLiteral("tok-a"));
        // Deleting the page with unsaved inputs must leave prefs and engine traffic unchanged.
        delete f.page;
        QCOMPARE(f.home->prefsText(), prefsBefore);
        QCOMPARE(int(engine.requests().size()), requests);

        // A new page shows the stored values, not what was typed before.
        SettingsPage *again = f.open();
        QCOMPARE(again->engine()->urlInput()->text(), engine.origin());
        QCOMPARE(again->engine()->tokenInput()->text(), QStringLiteral("tok-a"));
    }

    // Tags follow the accounts' valid flags; the status card and the last sync time follow refreshes.
    void platformTagsAndStatus()
    {
        Fixture f;
        FakeEngine engine;
        engine.platforms = {platform(QStringLiteral("douyin"), QStringLiteral("抖音")),
                            platform(QStringLiteral("kuaishou"), QStringLiteral("快手")),
                            platform(QStringLiteral("bilibili"), QStringLiteral("哔哩哔哩"))};
        engine.addAccount(QStringLiteral("douyin"), QStringLiteral("a"), false);
        engine.addAccount(QStringLiteral("kuaishou"), QStringLiteral("b"), true);
        f.useEngine(engine);
        SettingsPage *p = f.open();
        SettingsEngine *e = p->engine();
        QCOMPARE(e->platformTags(), (QStringList{"抖音", "快手", "哔哩哔哩"}));
        // Falls back to brand when no tag has the name, which fails the gray and green checks
        // below.
        auto toneOf = [&](const QString &name) {
            for (LzTag *t : e->findChildren<LzTag *>())
                if (t->text() == name)
                    return t->tone();
            return LzTagTone::brand;
        };
        // Gray for a platform whose only account is invalid and for one with no account; green
        // where an account is valid.
        QVERIFY(toneOf(QStringLiteral("抖音")) == LzTagTone::gray);
        QVERIFY(toneOf(QStringLiteral("快手")) == LzTagTone::green);
        QVERIFY(toneOf(QStringLiteral("哔哩哔哩")) == LzTagTone::gray);
        // With a saved connection the test line starts with the last sync time, not a test
        // message.
        QVERIFY(e->testLine().startsWith(QStringLiteral("上次同步 ")));
        QCOMPARE(e->diagValue(QStringLiteral("运行模式")), QStringLiteral("本地模式"));
        QCOMPARE(e->diagValue(QStringLiteral("引擎地址")), engine.origin());
        QCOMPARE(e->diagValue(QStringLiteral("客户端版本")), QStringLiteral("1.1.2"));

        // Flipping the account to valid and forcing a refresh turns its tag green without
        // reopening the page.
        engine.findAccount(QStringLiteral("douyin"), QStringLiteral("a"))->insert("valid", true);
        outcome(GatewayState::I().refresh(true));
        QVERIFY(toneOf(QStringLiteral("抖音")) == LzTagTone::green);
    }

    // The self-check's start without an engine on disk says so and refreshes.
    void startEngineWithoutEngine()
    {
        Fixture f;
        FakeEngine engine;
        f.useEngine(engine);
        GatewayState::I().setSearchFoldersForTest(QStringList{});
        SettingsPage *p = f.open();
        const int before = int(engine.requests().size());
        buttonLabelled(p->engine(), QStringLiteral("一键启动引擎"))->click();
        // Error toast pointing to the troubleshooting steps below it.
        QTRY_COMPARE(toastText(p), QStringLiteral("没起来，看下面的排查顺序"));
        QVERIFY(toastIsError(p));
        // More engine requests after the click show that the page refreshed.
        QVERIFY(int(engine.requests().size()) > before);
    }

    // ---- start-up

    // window.json holds exactly the two flags after each toggle.
    void trayTogglesWriteWindowJson()
    {
        Fixture f;
        SettingsPage *p = f.open();
        p->setSection(1);
        SettingsStart *s = p->start();
        // QTRY because the switch shows the stored value once the section has loaded it.
        QTRY_VERIFY(s->switchFor(QStringLiteral("关闭窗口时收到托盘"))->isOn());

        s->switchFor(QStringLiteral("关闭窗口时收到托盘"))->click();
        // Both flags are written in every state, e.g. the first click gives close_to_tray false
        // and start_minimized false.
        QCOMPARE(f.windowJson(), QStringLiteral("{\"close_to_tray\":false,\"start_minimized\":false}"));
        QCOMPARE(toastText(p), QStringLiteral("已设置：关闭即退出"));
        QVERIFY(!s->closeToTray());

        s->switchFor(QStringLiteral("自启动时静默进入托盘"))->click();
        // Start-minimized is only remembered here: with autostart off no entry file is created.
        QCOMPARE(f.windowJson(), QStringLiteral("{\"close_to_tray\":false,\"start_minimized\":true}"));
        // Autostart is off: the entry is not touched.
        QCOMPARE(toastText(p), QStringLiteral("已记住：下次开启自启会静默进托盘"));
        QVERIFY(!QFile::exists(f.entry()));

        s->switchFor(QStringLiteral("关闭窗口时收到托盘"))->click();
        QCOMPARE(f.windowJson(), QStringLiteral("{\"close_to_tray\":true,\"start_minimized\":true}"));
        QCOMPARE(toastText(p), QStringLiteral("已设置：关闭收进托盘"));

        s->switchFor(QStringLiteral("自启动时静默进入托盘"))->click();
        QCOMPARE(f.windowJson(), QStringLiteral("{\"close_to_tray\":true,\"start_minimized\":false}"));
        QCOMPARE(toastText(p), QStringLiteral("已记住：下次开启自启会显示窗口"));
        // The save is also logged at info level with both values.
        QVERIFY(f.home->logText().contains(QStringLiteral("[I] tray: 窗口偏好已保存 close_to_tray=true start_minimized=false")));
    }

    // Without a notification area closing quits: the switch does not promise otherwise.
    void noNotificationArea()
    {
        Fixture f;
        SettingsStart::setTrayAvailableForTest([] { return false; });
        SettingsPage *p = f.open();
        p->setSection(1);
        SettingsStart *s = p->start();
        const QString title = QStringLiteral("关闭窗口时收到托盘");
        // With no tray the switch explains that closing quits, is disabled and shows off.
        QTRY_COMPARE(s->switchLine(title), QStringLiteral("这个桌面没有通知区域（托盘），点 X 会直接退出"));
        QVERIFY(!s->switchFor(title)->isEnabled());
        QVERIFY(!s->switchFor(title)->isOn());
        // The stored preference is kept for a desktop that has one.
        QVERIFY(s->closeToTray());
        shoot(&f.window, QStringLiteral("settings_no_tray"));
    }

#ifdef Q_OS_LINUX
    // Autostart writes the entry, start-minimized rewrites it, and the line shows what was read back.
    void autostartSwitchWritesTheEntry()
    {
        Fixture f;
        SettingsPage *p = f.open();
        p->setSection(1);
        SettingsStart *s = p->start();
        const QString program = Autostart::program();
        // With autostart off, start-minimized's line says it needs autostart first.
        QCOMPARE(s->switchLine(QStringLiteral("开机自动启动")), QStringLiteral("登录 Windows 后自动在托盘里运行，不弹窗"));
        QCOMPARE(s->switchLine(QStringLiteral("自启动时静默进入托盘")), QStringLiteral("需要先开启上面的「开机自动启动」才有意义"));

        // Start-minimized first, then autostart: the entry carries the option.
        s->switchFor(QStringLiteral("自启动时静默进入托盘"))->click();
        s->switchFor(QStringLiteral("开机自动启动"))->click();
        // QTRY waits until the autostart change is no longer busy.
        QTRY_VERIFY(!s->autostartBusy());
        QVERIFY(s->autostart());
        QCOMPARE(toastText(p), QStringLiteral("已设为开机启动"));
        // The command is the quoted program path followed by --minimized; the entry's Exec line
        // carries the same text.
        const QString withOption = u'"' + program + QStringLiteral("\" --minimized");
        QCOMPARE(s->autostartCommand(), withOption);
        QCOMPARE(s->switchLine(QStringLiteral("开机自动启动")), QStringLiteral("已写入启动项：") + withOption);
        QCOMPARE(s->switchLine(QStringLiteral("自启动时静默进入托盘")), QStringLiteral("开机时不弹主窗口，避免开机就被挡一下"));
        QVERIFY(readAll(f.entry()).contains("\nExec=\"" + program.toUtf8() + "\" --minimized\n"));

        // Turning start-minimized off rewrites the entry without the option.
        s->switchFor(QStringLiteral("自启动时静默进入托盘"))->click();
        QTRY_COMPARE(toastText(p), QStringLiteral("开机时会显示主窗口"));
        QVERIFY(readAll(f.entry()).contains("\nExec=\"" + program.toUtf8() + "\"\n"));
        QCOMPARE(s->autostartCommand(), u'"' + program + u'"');
        QCOMPARE(f.windowJson(), QStringLiteral("{\"close_to_tray\":true,\"start_minimized\":false}"));

        // A new visit reads what is stored.
        delete f.page;
        SettingsPage *again = f.open();
        again->setSection(1);
        QTRY_VERIFY(again->start()->autostart());
        QCOMPARE(again->start()->autostartCommand(), SettingsStart::shortCommand(u'"' + program + u'"'));

        // Turning autostart off removes the entry file.
        again->start()->switchFor(QStringLiteral("开机自动启动"))->click();
        QTRY_VERIFY(!again->start()->autostart());
        QCOMPARE(toastText(again), QStringLiteral("已取消开机启动"));
        QVERIFY(!QFile::exists(f.entry()));
    }

    // A failing write shows the failure and the switch shows what is really stored.
    void autostartFailureShown()
    {
        Fixture f;
        QTemporaryDir dir;
        QFile blocker(dir.path() + QStringLiteral("/file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("XDG_CONFIG_HOME", blocker.fileName().toUtf8());
        SettingsPage *p = f.open();
        p->setSection(1);
        p->start()->switchFor(QStringLiteral("开机自动启动"))->click();
        QTRY_VERIFY(!p->start()->autostartBusy());
        // After the failure the switch shows off, matching what is really stored.
        QVERIFY(!p->start()->autostart());
        QVERIFY2(toastText(p).startsWith(QStringLiteral("设置失败：写入启动项失败：")), qPrintable(toastText(p)));
        QVERIFY(toastIsError(p));
    }
#endif

    // shortCommand trims blanks, drops the quotes and, when there is a backslash after the start,
    // replaces everything before the last one with "…". E.g. "  \"C:\\a\\b.exe\"  " gives
    // "…\\b.exe".
    void shortCommand_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("shown");
        QTest::newRow("quoted path and option")
            << "\"C:\\Program Files\\Lanzo\\岚舟坊客户端.exe\" --minimized" << "…\\岚舟坊客户端.exe --minimized";
        QTest::newRow("no backslash") << "\"/opt/lanzo/qor_publish\" --minimized" << "/opt/lanzo/qor_publish --minimized";
        // A backslash at position 0 leaves nothing to shorten, so the text stays as it is.
        QTest::newRow("backslash first") << "\\q.exe" << "\\q.exe";
        QTest::newRow("blanks") << "  \"C:\\a\\b.exe\"  " << "…\\b.exe";
        QTest::newRow("empty") << "" << "";
    }

    void shortCommand()
    {
        QFETCH(QString, raw);
        QTEST(SettingsStart::shortCommand(raw), "shown");
    }

    // ---- account

    void accountCardAndSignOut()
    {
        Fixture f;
        FakeEngine engine;
        f.useEngine(engine);
        SettingsPage *p = f.open();
        p->setSection(2);
        QCOMPARE(p->account()->detailLine(), QStringLiteral("xiaolan@example.com　·　余额 ¥12.50"));
        QVERIFY(p->account()->findChild<LzTag *>());
        QCOMPARE(p->account()->findChild<LzTag *>()->text(), QStringLiteral("SVIP 会员"));

        // Cancelled: nothing changes.
        buttonLabelled(p->account(), QStringLiteral("退出登录"))->click();
        // Cancelling the dialog keeps both the session and the gateway API.
        QTRY_VERIFY(openDialog());
        actionLabelled(openDialog(), QStringLiteral("取消"))->click();
        QTRY_VERIFY(!openDialog());
        QVERIFY(Session::I().loggedIn());
        QVERIFY(GatewayState::I().api());

        buttonLabelled(p->account(), QStringLiteral("退出登录"))->click();
        QTRY_VERIFY(openDialog());
        QCOMPARE(openDialog()->accessibleName(), QStringLiteral("退出登录"));
        buttonLabelled(openDialog(), QStringLiteral("确认退出"))->click();
        // Confirming ends the session, drops the API, shows not connected and clears the stored
        // session token.
        QTRY_VERIFY(!Session::I().loggedIn());
        QVERIFY(!GatewayState::I().api());
        QCOMPARE(GatewayState::I().statusText(), QStringLiteral("未连接"));
        QVERIFY(Prefs::text(QLatin1String(Session::kTokenKey)).isEmpty());
        // This sign-out does not tell the service.
        QVERIFY(f.service.requests().isEmpty());
    }

    // ---- client

    void updateCheckCurrent()
    {
        Fixture f;
        f.service.scriptManifest(QJsonObject{{"version", "1.1.2"}, {"installer_url", ""}});
        SettingsPage *p = f.open();
        p->setSection(4);
        LzBtn *check = p->client()->checkButton();
        QCOMPARE(check->text(), QStringLiteral("检查更新"));
        check->click();
        // While checking, the button shows the checking text and a loading state, both cleared
        // after the answer.
        QCOMPARE(check->text(), QStringLiteral("检查中…"));
        QVERIFY(check->isLoading());
        QTRY_COMPARE(toastText(p), QStringLiteral("已是最新版本 v1.1.2"));
        QVERIFY(!toastIsError(p));
        QCOMPARE(check->text(), QStringLiteral("检查更新"));
        // Exactly one request, to the manifest path.
        QCOMPARE(f.service.requests().size(), 1);
        QCOMPARE(f.service.requests().first().path, FakeService::manifestPath());
        // No desktop update is recorded when the version equals the client's.
        QVERIFY(!UpdateWatcher::I().desktop());
    }

    // A newer manifest version opens the update dialog and records the desktop update as not
    // dismissed.
    void updateCheckNewerOpensTheDialog()
    {
        Fixture f;
        f.service.scriptManifest(QJsonObject{{"version", "1.2.0"}, {"notes", QJsonArray{"新功能"}}});
        SettingsPage *p = f.open();
        p->setSection(4);
        p->client()->checkButton()->click();
        QTRY_VERIFY(openDialog());
        QVERIFY(openDialog()->findChild<UpdatePanel *>());
        QCOMPARE(UpdateWatcher::I().desktop()->version, QStringLiteral("1.2.0"));
        QVERIFY(!UpdateWatcher::I().dismissed());
    }

    void updateCheckFailure()
    {
        Fixture f;
        // A 503 reply becomes an error toast naming the status code.
        f.service.scriptManifest(Reply::text("oops", 503));
        SettingsPage *p = f.open();
        p->setSection(4);
        p->client()->checkButton()->click();
        QTRY_COMPARE(toastText(p), QStringLiteral("服务器返回 503"));
        QVERIFY(toastIsError(p));
    }

    // The copy button puts the protocol address on the clipboard.
    void clientCopiesTheProtocol()
    {
        Fixture f;
        SettingsPage *p = f.open();
        p->setSection(4);
        buttonLabelled(p->client(), QStringLiteral("复制"))->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("lanzo://login"));
        QCOMPARE(toastText(p), QStringLiteral("已复制"));
        bool found = false;
        // The log folder label shows Log::path() as plain text, so a path is never read as rich
        // text.
        for (QLabel *l : p->client()->findChildren<QLabel *>())
            if (l->accessibleName() == QStringLiteral("日志目录")) {
                QCOMPARE(l->text(), Log::path());
                QCOMPARE(l->textFormat(), Qt::PlainText);
                found = true;
            }
        QVERIFY(found);
    }

    // ---- log

    void logShowsTheLastLines_data()
    {
        // -1 stands for a file that exists but is empty; 0 for no file at all.
        QTest::addColumn<int>("lines");
        QTest::newRow("41 lines") << 41;
        QTest::newRow("none") << 0;
        QTest::newRow("empty file") << -1;
    }

    void logShowsTheLastLines()
    {
        QFETCH(int, lines);
        Fixture f;
        // Written before the log is set up for this home, so that nothing else is in it.
        QByteArray text;
        // For 0 and -1 the loop does nothing, leaving text empty.
        for (int i = 1; i <= lines; ++i)
            text += "2026-12-01T09:00:00.000 [I] test: 第 " + QByteArray::number(i) + " 行\n";
        const QString path = f.home->clientDir() + QStringLiteral("/client.log");
        // Writes the file for 41 lines and for -1 (empty); 0 leaves no file.
        if (lines != 0)
            writeFile(path, text);
        // Log::reset makes the log pick up this test's home and the file just written.
        Log::reset();
        auto *log = new SettingsLog;
        QPointer<SettingsLog> guard(log);
        log->resize(700, 600);
        log->show();
        if (lines > 0) {
            QVERIFY(!log->showsEmpty());
            QCOMPARE(log->shownLines().size(), 40);
            QVERIFY(log->shownLines().first().endsWith(QStringLiteral("第 2 行")));
            QVERIFY(log->shownLines().last().endsWith(QStringLiteral("第 41 行")));
            QCOMPARE(log->view()->toPlainText().split(u'\n').size(), 40);
            // The view scrolls to the bottom once shown; the maximum above zero proves the 40
            // lines overflow the 600 px height.
            QTRY_COMPARE(log->view()->verticalScrollBar()->value(), log->view()->verticalScrollBar()->maximum());
            QVERIFY(log->view()->verticalScrollBar()->maximum() > 0);
        } else {
            QVERIFY(log->showsEmpty());
            QVERIFY(log->shownLines().isEmpty());
        }
        // "刷新" reads again.
        Log::i(QStringLiteral("test"), QStringLiteral("新的一行"));
        buttonLabelled(log, QStringLiteral("刷新"))->click();
        QVERIFY(!log->showsEmpty());
        QVERIFY(log->shownLines().last().endsWith(QStringLiteral("新的一行")));
        delete log;
    }

    // ---- phone pairing

    void pairString_data()
    {
        QTest::addColumn<QStringList>("addresses"); // what the machine has
        QTest::addColumn<QString>("engineUrl");
        QTest::addColumn<QByteArray>("tokenFile"); // "-" for none
        QTest::addColumn<int>("click");            // chip to click, -1 for none
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QString>("pair");
        // Only private IPv4 addresses become chips, at most three: the fourth private address is
        // not shown, and the first chip is the one used.
        QTest::newRow("four private, first taken")
            << QStringList{"192.168.1.20", "10.1.2.3", "172.16.0.2", "172.31.255.1"} << "http://127.0.0.1:8765"
            << QByteArray("tok\n") << -1 << QStringList{"192.168.1.20", "10.1.2.3", "172.16.0.2"}
            << "lanzo-pair://?url=http://192.168.1.20:8765&token=tok";
        QTest::newRow("chip clicked, port 9000")
            << QStringList{"192.168.0.7", "10.0.0.5"} << "http://127.0.0.1:9000" << QByteArray("  abc-123 \n") << 1
            << QStringList{"192.168.0.7", "10.0.0.5"} << "lanzo-pair://?url=http://10.0.0.5:9000&token=abc-123";
        // An engine URL without a port gives port 80.
        QTest::newRow("no port gives 80") << QStringList{"10.0.0.5"} << "http://localhost" << QByteArray("t")
                                          << -1 << QStringList{"10.0.0.5"}
                                          << "lanzo-pair://?url=http://10.0.0.5:80&token=t";
        QTest::newRow("no token file") << QStringList{"10.0.0.5"} << "http://127.0.0.1:8765" << QByteArray("-") << -1
                                       << QStringList{"10.0.0.5"} << "lanzo-pair://?url=http://10.0.0.5:8765&token=";
        QTest::newRow("empty token file") << QStringList{"10.0.0.5"} << "http://127.0.0.1:8765" << QByteArray(" \n")
                                          << -1 << QStringList{"10.0.0.5"}
                                          << "lanzo-pair://?url=http://10.0.0.5:8765&token=";
        // No address qualifies: loopback, link-local, public, 172 outside 16–31 and IPv6 are all
        // left out, and the string falls back to 192.168.1.10.
        QTest::newRow("only public, loopback, link-local and 172 outside the range")
            << QStringList{"127.0.0.1", "169.254.3.4", "8.8.8.8", "172.15.0.2", "172.32.0.2", "fe80::1", "::1"}
            << "http://127.0.0.1:8765" << QByteArray("t") << -1 << QStringList{}
            << "lanzo-pair://?url=http://192.168.1.10:8765&token=t";
        // The token goes into the string as it is, with & and = and the blank left unescaped.
        QTest::newRow("nothing escaped") << QStringList{"192.168.3.3"} << "http://127.0.0.1:8765"
                                         << QByteArray("a&b=c d") << -1 << QStringList{"192.168.3.3"}
                                         << "lanzo-pair://?url=http://192.168.3.3:8765&token=a&b=c d";
        // An engine address that is not a URI falls back to port 8765.
        QTest::newRow("address not a URI") << QStringList{"192.168.3.3"} << ":::" << QByteArray("t") << -1
                                           << QStringList{"192.168.3.3"}
                                           << "lanzo-pair://?url=http://192.168.3.3:8765&token=t";
    }

    void pairString()
    {
        QFETCH(QStringList, addresses);
        QFETCH(QString, engineUrl);
        QFETCH(QByteArray, tokenFile);
        QFETCH(int, click);
        QFETCH(QStringList, chips);
        QFETCH(QString, pair);
        Fixture f;
        // The lambda copies this row's addresses, so the source keeps answering after the row's
        // data goes out of scope.
        LanPairing::setAddressSourceForTest([addresses] {
            QList<QHostAddress> out;
            for (const QString &a : addresses)
                out << QHostAddress(a);
            return out;
        });
        if (tokenFile != "-")
            writeFile(f.home->clientDir() + QStringLiteral("/lan_token.txt"), tokenFile);
        // Resets and saves this row's engine URL, replacing whatever the fixture left.
        GatewayState::I().resetForTest();
        outcome(GatewayState::I().save(engineUrl, {}));
        SettingsPage *p = f.open();
        p->setSection(3);
        SettingsPhone *ph = p->phone();
        QStringList shown;
        for (LzChip *c : ph->chips())
            shown << c->text();
        QCOMPARE(shown, chips);
        // The first chip starts selected whenever there is one.
        if (!chips.isEmpty())
            QVERIFY(ph->chips().first()->isSelected());
        QCOMPARE(ph->noAddressShown(), chips.isEmpty());
        if (click >= 0) {
            ph->chips()[click]->click();
            QVERIFY(ph->chips()[click]->isSelected());
            QVERIFY(!ph->chips()[0]->isSelected());
        }
        // The pairing string is built from the selected chip, the engine's port and the trimmed
        // token.
        QCOMPARE(ph->pairString(), pair);
        QCOMPARE(ph->findChild<QLabel *>()->textFormat(), Qt::PlainText);
        // The warning shows exactly when there is no LAN token.
        QCOMPARE(ph->warningShown(), ph->lanToken().isEmpty());

        buttonLabelled(ph, QStringLiteral("复制配对串"))->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), pair);
        // With no token the copy still works, but the toast warns that the phone still can't
        // connect.
        QCOMPARE(toastText(p), ph->lanToken().isEmpty() ? QStringLiteral("已复制，但执行器还没开放局域网，手机仍连不上")
                                                        : QStringLiteral("已复制，去手机端粘贴"));
        // "刷新" goes back to the first address.
        if (click >= 0) {
            // Refresh goes back to the first address, undoing the clicked chip.
            buttonLabelled(ph, QStringLiteral("刷新"))->click();
            QCOMPARE(ph->lanAddress(), chips.first());
        }
    }

    // Adopting the token stores it sealed as the engine token, sends it, and fills the input.
    void adoptTokenAndRetest()
    {
        Fixture f;
        FakeEngine engine;
        engine.requiredToken = QStringLiteral("lan-tok");
        writeFile(f.home->clientDir() + QStringLiteral("/lan_token.txt"), "lan-tok\n");
        f.useEngine(engine);
        QVERIFY(!GatewayState::I().api());
        SettingsPage *p = f.open();
        p->setSection(3);
        SettingsPhone *ph = p->phone();
        QCOMPARE(ph->lanToken(), QStringLiteral("lan-tok"));
        // Adopting stores the LAN token as the engine token, reconnects and fills the engine
        // section's token input.
        buttonLabelled(ph, QStringLiteral("令牌填到本机连接"))->click();
        QTRY_COMPARE(toastText(p), QStringLiteral("本机连接也带上令牌了"));
        QVERIFY(GatewayState::I().api());
        QCOMPARE(GatewayState::I().token(), QStringLiteral("lan-tok"));
        QCOMPARE(p->engine()->tokenInput()->text(), QStringLiteral("lan-tok"));
        // The newest engine request carries the adopted token.
        QCOMPARE(engine.requests().last().header("x-lanzo-token"), QByteArray("lan-tok"));
        QVERIFY(!f.home->prefsText().contains(QStringLiteral("lan-tok")));
        QCOMPARE(p->engine()->diagValue(QStringLiteral("连接状态")), QStringLiteral("已连接"));

        // Dismissed first, so the retest toast is checked on its own.
        dismissToast(p);
        buttonLabelled(ph, QStringLiteral("重测本机连接"))->click();
        QTRY_COMPARE(toastText(p), QStringLiteral("引擎就绪"));
        QVERIFY(!toastIsError(p));
    }

    // The LAN token differs from the one the engine wants, so adopting still can't connect and an
    // error toast says so.
    void adoptTokenEngineStillRefuses()
    {
        Fixture f;
        FakeEngine engine;
        engine.requiredToken = QStringLiteral("other");
        writeFile(f.home->clientDir() + QStringLiteral("/lan_token.txt"), "lan-tok");
        f.useEngine(engine);
        SettingsPage *p = f.open();
        p->setSection(3);
        buttonLabelled(p->phone(), QStringLiteral("令牌填到本机连接"))->click();
        QTRY_COMPARE(toastText(p), QStringLiteral("已填令牌，但仍连不上：确认执行器是用局域网脚本启动的"));
        QVERIFY(toastIsError(p));
    }

    // A closed port: the retest fails with the gateway's "can't connect" text.
    void retestWithEngineStopped()
    {
        Fixture f;
        outcome(GatewayState::I().save(QStringLiteral("http://127.0.0.1:%1").arg(deadPort()), {}));
        SettingsPage *p = f.open();
        p->setSection(3);
        buttonLabelled(p->phone(), QStringLiteral("重测本机连接"))->click();
        QTRY_COMPARE(toastText(p), QStringLiteral("连不上网关"));
        QVERIFY(toastIsError(p));
        // No token: adopting has no action.
        QVERIFY(!buttonLabelled(p->phone(), QStringLiteral("令牌填到本机连接"))->isEnabled());
        QVERIFY(p->phone()->warningShown());
    }

    // ---- the page deleted while a call waits

    void deletedDuringCall_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("save and test") << "save";
        QTest::newRow("start engine") << "start";
        QTest::newRow("update check") << "update";
        QTest::newRow("adopt token") << "adopt";
        QTest::newRow("retest") << "retest";
        QTest::newRow("sign-out dialog") << "signout";
        QTest::newRow("autostart") << "autostart";
        QTest::newRow("start minimized") << "minimized";
    }

    // Every row starts with a LAN token, a saved engine and no engine on disk, so each button has
    // a path to run.
    void deletedDuringCall()
    {
        QFETCH(QString, call);
        Fixture f;
        FakeEngine engine;
        writeFile(f.home->clientDir() + QStringLiteral("/lan_token.txt"), "lan-tok");
        f.useEngine(engine);
        GatewayState::I().setSearchFoldersForTest(QStringList{});
        // Manifest and health replies are held 400 ms, so the calls are still pending when the
        // page is deleted.
        f.service.script("GET", FakeService::manifestPath(),
                         Reply::json(QJsonObject{{"products", QJsonObject{{"desktop", QJsonObject{{"version", "1.1.2"}}}}}})
                             .after(400));
        engine.script("GET", QStringLiteral("/api/health"),
                      Reply::json(QJsonObject{{"ok", true}, {"engine_ready", true}}).after(400));
        SettingsPage *p = f.open();
        // The button is pressed where the user sees it: on its own section.
        if (call == QLatin1String("adopt") || call == QLatin1String("retest"))
            p->setSection(3);
        else if (call == QLatin1String("signout"))
            p->setSection(2);
        // Baseline for proving an engine call went out before the delete.
        const int requests = int(engine.requests().size());
        if (call == QLatin1String("save"))
            buttonLabelled(p->engine(), QStringLiteral("保存并测试"))->click();
        else if (call == QLatin1String("start"))
            buttonLabelled(p->engine(), QStringLiteral("一键启动引擎"))->click();
        else if (call == QLatin1String("update"))
            p->client()->checkButton()->click();
        else if (call == QLatin1String("adopt"))
            buttonLabelled(p->phone(), QStringLiteral("令牌填到本机连接"))->click();
        else if (call == QLatin1String("retest"))
            buttonLabelled(p->phone(), QStringLiteral("重测本机连接"))->click();
        else if (call == QLatin1String("signout"))
            buttonLabelled(p->account(), QStringLiteral("退出登录"))->click();
        else if (call == QLatin1String("autostart"))
            p->start()->switchFor(QStringLiteral("开机自动启动"))->click();
        else if (call == QLatin1String("minimized"))
            p->start()->switchFor(QStringLiteral("自启动时静默进入托盘"))->click();
        // Waits until the action is really in flight: the dialog is open, the manifest was
        // requested, or the engine got a new request. The autostart rows have nothing to wait for.
        if (call == QLatin1String("signout"))
            QTRY_VERIFY(openDialog());
        else if (call == QLatin1String("update"))
            QTRY_COMPARE(f.service.requests().size(), 1);
        else if (call != QLatin1String("autostart") && call != QLatin1String("minimized"))
            QTRY_VERIFY(int(engine.requests().size()) > requests);
        delete f.page;
        QVERIFY(settle());
        // Waiting longer than the 400 ms reply delay lets the held replies arrive after the page
        // is gone.
        QTest::qWait(500); // no notice comes meanwhile for the gone page
        // No toast may appear on the window for the deleted page.
        QVERIFY(!LzToast::current(&f.window));
        if (call == QLatin1String("signout")) {
            // The question stays with the window; confirming signs out without the page.
            QVERIFY(openDialog());
            buttonLabelled(openDialog(), QStringLiteral("确认退出"))->click();
            QTRY_VERIFY(!Session::I().loggedIn());
            QVERIFY(!GatewayState::I().api());
        }
    }

    // ---- screenshots (LANZO_SHOTS_DIR)

    void screenshots()
    {
        if (qEnvironmentVariableIsEmpty("LANZO_SHOTS_DIR"))
            QSKIP("LANZO_SHOTS_DIR not set");
        Fixture f;
        FakeEngine engine;
        engine.platforms = {platform(QStringLiteral("douyin"), QStringLiteral("抖音")),
                            platform(QStringLiteral("kuaishou"), QStringLiteral("快手")),
                            platform(QStringLiteral("xiaohongshu"), QStringLiteral("小红书")),
                            platform(QStringLiteral("bilibili"), QStringLiteral("哔哩哔哩"))};
        engine.addAccount(QStringLiteral("douyin"), QStringLiteral("a"));
        engine.addAccount(QStringLiteral("kuaishou"), QStringLiteral("b"), false);
        writeFile(f.home->clientDir() + QStringLiteral("/lan_token.txt"), "k8Jd2-lan-9f3");
        LanPairing::setAddressSourceForTest([] {
            return QList<QHostAddress>{QHostAddress(QStringLiteral("192.168.1.23")), QHostAddress(QStringLiteral("10.8.0.4"))};
        });
        // Thirty log lines, so the log section has content to show.
        for (int i = 0; i < 30; ++i)
            Log::i(QStringLiteral("gateway"), QStringLiteral("已连接 http://127.0.0.1:8765 平台=4 账号=%1").arg(i));
        for (int width : {1440, 820, 600}) {
            const QString w = QString::number(width);
            // Saved again on each pass, since the offline part below replaced the engine address.
            f.useEngine(engine);
            SettingsPage *p = f.open(width, 1000);
            // One screenshot per section, 0 to 5.
            for (int s = 0; s < 6; ++s) {
                p->setSection(s);
                shoot(&f.window, QStringLiteral("settings_%1_s%2").arg(w).arg(s));
            }
            p->setSection(0);
            // Hover over the second navigation row (wide) or pill (narrow).
            for (QWidget *row : p->findChildren<QWidget *>())
                if (row->accessibleName() == QStringLiteral("启动与常驻") && row->isVisible()) {
                    // mouseMove alone need not send an enter event to the row, so one is sent
                    // directly to get the hover look.
                    QTest::mouseMove(row, row->rect().center());
                    QEnterEvent enter(row->rect().center(), row->mapTo(&f.window, row->rect().center()),
                                      row->mapToGlobal(row->rect().center()));
                    QCoreApplication::sendEvent(row, &enter);
                    break;
                }
            p->engine()->tokenInput()->setText(QStringLiteral("typed-token"));
            shoot(&f.window, QStringLiteral("settings_%1_hover_typed").arg(w));
            // Cleared again before testing, so the typed text does not become the stored token.
            p->engine()->tokenInput()->setText(QString());
            buttonLabelled(p->engine(), QStringLiteral("保存并测试"))->click();
            QTRY_VERIFY_WITH_TIMEOUT(!p->engine()->testing(), 10000);
            shoot(&f.window, QStringLiteral("settings_%1_tested").arg(w));
            delete f.page;
            // Offline: nothing answers.
            outcome(GatewayState::I().save(QStringLiteral("http://127.0.0.1:%1").arg(deadPort()), {}));
            LanPairing::setAddressSourceForTest([] { return QList<QHostAddress>(); });
            QFile::remove(f.home->clientDir() + QStringLiteral("/lan_token.txt"));
            p = f.open(width, 1000);
            shoot(&f.window, QStringLiteral("settings_%1_offline").arg(w));
            buttonLabelled(p->engine(), QStringLiteral("保存并测试"))->click();
            QTRY_VERIFY_WITH_TIMEOUT(!p->engine()->testing(), 10000);
            shoot(&f.window, QStringLiteral("settings_%1_offline_tested").arg(w));
            p->setSection(3);
            shoot(&f.window, QStringLiteral("settings_%1_phone_empty").arg(w));
            p->setSection(1);
            p->start()->switchFor(QStringLiteral("开机自动启动"))->click();
            QTRY_VERIFY(!p->start()->autostartBusy());
            shoot(&f.window, QStringLiteral("settings_%1_autostart_on").arg(w));
            // Turned off again, so the next width starts with autostart off.
            p->start()->switchFor(QStringLiteral("开机自动启动"))->click();
            QTRY_VERIFY(!p->start()->autostartBusy());
            delete f.page;
            // Token and addresses restored for the next width's connected screenshots.
            writeFile(f.home->clientDir() + QStringLiteral("/lan_token.txt"), "k8Jd2-lan-9f3");
            LanPairing::setAddressSourceForTest([] {
                return QList<QHostAddress>{QHostAddress(QStringLiteral("192.168.1.23")), QHostAddress(QStringLiteral("10.8.0.4"))};
            });
        }
    }
};

LZ_TEST_MAIN(TestSettingsPage)
} // namespace tst_settings_page
#include "tst_settings_page.moc"
