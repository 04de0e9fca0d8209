// The one-click distribution screen against the fake service and the fake engine.
#include "pages/workspace/distribute_page.h"
#include "pages/workspace/distribute_assets.h"
#include "pages/workspace/distribute_recent.h"

#include "core/device_id.h"
#include "core/gateway_state.h"
#include "core/http_call.h"
#include "core/navigation.h"
#include "core/ordered_json.h"
#include "core/publish/publish_batch.h"
#include "start/core/prefs.h"
#include "start/core/session.h"
#include "ui/lz_body_state.h"
#include "ui/lz_btn.h"
#include "ui/lz_dialog.h"
#include "ui/lz_edge_fade.h"
#include "ui/lz_empty.h"
#include "ui/lz_input.h"
#include "ui/lz_status_dot.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include "fakes/await.h"
#include "fakes/engine_screen.h"
#include "fakes/fake_engine.h"
#include "fakes/fake_service.h"
#include "fakes/heard.h"
#include "fakes/settle.h"
#include "fakes/shots.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "fakes/toasts.h"
#include "fakes/ui_find.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QDir>
#include <QHostInfo>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QtTest>

namespace tst_distribute_page {

namespace {

const QString kEndpoint = QStringLiteral("publish_service.php");
// Generous: the suite shares the machine with others.
constexpr int kWait = 15000;

// Builds the status reply for local mode. By default the executor is online and has a device name,
// so the state bar shows the running pill, the executor line and the last heartbeat. Passing
// online=false or an empty name drives the offline and unnamed rows of stateBar.
QJsonObject localState(bool online = true, const QString &device = QStringLiteral("工作室"))
{
    return QJsonObject{{"ok", true},
                       {"opened", true},
                       {"mode", "local"},
                       {"local", QJsonObject{{"opened", true}, {"online", online}, {"device_name", device},
                                             {"last_seen", "2026-12-15 10:00:00"}}}};
}

// Builds the status reply for cloud mode. The stateBar rows show that status 1 reads as running
// and status 2 as not running, with status_text as the line. An empty host makes the line show the
// still-assigning text instead of the host.
QJsonObject cloudState(int status = 1, const QString &host = QStringLiteral("h-1"))
{
    return QJsonObject{{"ok", true},
                       {"opened", true},
                       {"mode", "cloud"},
                       {"cloud", QJsonObject{{"status", status}, {"status_text", "开通中"}, {"host", host}}}};
}

// Wraps items in the {"ok":true,"list":[...]} shape. The jobs and assets actions are answered in
// this shape.
Reply list(const QJsonArray &items) { return Reply::json(QJsonObject{{"ok", true}, {"list", items}}); }

// Every LzText inside root whose text is text and that is shown.
LzText *textShown(QWidget *root, const QString &text)
{
    // Visibility is checked against the window rather than with isVisible(), so a label counts as
    // shown even when it belongs to a page that is not itself the top window. Only the first match
    // is returned, which is enough for these tests because each checked text appears once.
    for (LzText *t : root->findChildren<LzText *>())
        if (t->text() == text && t->isVisibleTo(root->window()))
            return t;
    return nullptr;
}

QAbstractButton *shownButton(QWidget *root, const QString &text)
{
    // Same search as textShown, for any button type. The tiles and account chips are found by
    // their text, such as the file name or "platform name + account label", and clicked through
    // this.
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->text() == text && b->isVisibleTo(root->window()))
            return b;
    return nullptr;
}

} // namespace

// The screen's world: a signed-in session on the fake service and an engine with accounts.
struct World
{
    // Seeds the world before any page exists. It adds one extra platform to the engine and four
    // accounts, the last of them invalid, so three are valid. It adds two uploads, one with a
    // POSIX path and one with a Windows path, scripts the default status and two cloud assets, and
    // finally connects the engine so its accounts are loaded.
    World()
    {
        sh.signIn(QStringLiteral("阿岚"));
        // Resetting here and again in the destructor keeps the stored device id from one test out
        // of the next. bindThisComputer reads the id afresh.
        DeviceId::resetForTest();
        engine.platforms.append(QJsonObject{{"key", "bilibili"}, {"name", "B站"}, {"color", "#FB7299"}, {"video", true}});
        engine.addAccount("douyin", "dy1", true, "抖音大号");
        engine.addAccount("xiaohongshu", "xhs1", true, "");
        engine.addAccount("weibo", "wb1", true, "微博号");
        // The invalid account is what produces the "0/3" header, the re-login hint and the
        // re-login chip in targets.
        engine.addAccount("douyin", "dy2", false, "失效号");
        engine.uploads.append(QJsonObject{{"name", "春季.mp4"}, {"path", "/engine/uploads/春季.mp4"}, {"kind", "video"}, {"size", 5767168}});
        engine.uploads.append(QJsonObject{{"name", "封面.png"}, {"path", "C:\\up\\封面.png"}, {"kind", "image"}, {"size", 1536}});
        sh.service.scriptAction(kEndpoint, "status", Reply::json(localState()));
        // Asset 42 has size 0 and an explicit image kind, while asset 41 has neither kind nor a
        // zero size. cloudSubmission sends 42 by id.
        sh.service.scriptAction(kEndpoint, "assets",
                                list({QJsonObject{{"id", 41}, {"name", "云端.mp4"}, {"size", 10485760}},
                                      QJsonObject{{"id", 42}, {"name", "海报.jpg"}, {"size", 0}, {"kind", "image"}}}));
        connectEngine();
    }
    ~World()
    {
        // Settling first lets in-flight calls finish while the fakes still exist. Only then are
        // the shared singletons (gateway state, shell navigation and device id) reset for the next
        // test.
        settle();
        GatewayState::I().resetForTest();
        shellNavigate().clear();
        DeviceId::resetForTest();
    }

    void connectEngine()
    {
        // Points the shared gateway state at the fake engine. Tests that change engine.accounts or
        // engine.uploads after construction call this again so the page sees the change.
        outcome(GatewayState::I().save(engine.origin(), {}));
        settle();
    }

    // A shown page whose first load has finished.
    std::unique_ptr<DistributePage> open(int width = 1200)
    {
        auto page = std::make_unique<DistributePage>();
        page->resize(width, 1000);
        page->show();
        // Waits until both the body has left loading mode and the asset picker is done. A timeout
        // only warns, so the test's own comparisons report the failure instead.
        if (!QTest::qWaitFor([&] { return page->body()->mode() != LzBodyMode::loading && !page->assetsLoading(); }, kWait))
            qWarning("the first load did not end");
        settle();
        return page;
    }

    // The token "tok" is what every "Bearer tok" check in the tests expects.
    ServiceHome sh{QStringLiteral("tok")};
    FakeEngine engine;
};

class TestDistributePage : public QObject
{
    Q_OBJECT
private slots:
    // Toast durations are stretched far beyond any test so that toastText can still read a toast
    // long after it was raised.
    void initTestCase() { LzToast::setDurations(60000, 60000); }
    // Each test starts from an empty gateway state; World then connects its own engine.
    void init() { GatewayState::I().resetForTest(); }
    // Every test must leave no pending calls, timers or coroutines behind.
    void cleanup() { QVERIFY(settle()); }

    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // Negative sizes are clamped to zero and shown in MB.
        QTest::newRow("negative") << qint64(-5) << "0 MB";
        QTest::newRow("zero") << qint64(0) << "0 MB";
        // Below one MB the size is shown in rounded KB: 1/1024 rounds to 0 KB, 1536/1024 = 1.5
        // rounds to 2 KB, and 1048575/1024 ≈ 1023.999 rounds to 1024 KB.
        QTest::newRow("one byte") << qint64(1) << "0 KB";
        QTest::newRow("1536") << qint64(1536) << "2 KB";
        QTest::newRow("just under a MB") << qint64(1048575) << "1024 KB";
        // From 1 MB up to just under 10 MB one decimal is shown. 5767168/1048576 = 5.5 gives "5.5
        // MB", and 10485759 bytes rounds to "10.0 MB" even though it is below the 10 MB threshold.
        QTest::newRow("one MB") << qint64(1048576) << "1.0 MB";
        QTest::newRow("5.5 MB") << qint64(5767168) << "5.5 MB";
        QTest::newRow("just under 10 MB") << qint64(10485759) << "10.0 MB";
        // From 10 MB whole numbers are used. 11010048 bytes is 10.5 MB, which rounds to 11. There
        // is no GB unit, so 3 GB reads as 3072 MB.
        QTest::newRow("10 MB") << qint64(10485760) << "10 MB";
        QTest::newRow("10.5 MB rounds up") << qint64(11010048) << "11 MB";
        QTest::newRow("3 GB") << qint64(3221225472) << "3072 MB";
    }

    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(DistributePage::sizeText(bytes), text);
    }

    void jobTimes_data()
    {
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("shown");
        // Strings longer than sixteen characters lose their first five and everything after the
        // sixteenth. For "2026-03-01 09:30:12" that leaves characters 5 to 15, "03-01 09:30".
        // Strings of sixteen characters or fewer, empty included, are shown unchanged.
        QTest::newRow("full time") << "2026-03-01 09:30:12" << "03-01 09:30";
        QTest::newRow("sixteen characters whole") << "2026-03-01 09:30" << "2026-03-01 09:30";
        QTest::newRow("seventeen characters") << "2026-03-01 09:30Z" << "03-01 09:30";
        QTest::newRow("short") << "昨天" << "昨天";
        QTest::newRow("empty") << "" << "";
    }

    void jobTimes()
    {
        QFETCH(QString, created);
        QFETCH(QString, shown);
        QCOMPARE(DistributePage::jobTime(created), shown);
    }

    void deviceNames_data()
    {
        // The marker "-" is handled by the test itself: it unsets the variable instead of setting
        // it, so the host-name fallback can be reached.
        QTest::addColumn<QByteArray>("computerName"); // "-": not set
        QTest::addColumn<QString>("name");
        QTest::newRow("set") << QByteArray("STUDIO-PC") << "STUDIO-PC";
        // Names longer than forty characters are cut to forty. An empty variable falls back to the
        // literal default name rather than to the host name.
        QTest::newRow("41 characters cut to 40") << QByteArray(41, 'A') << QString(40, u'A');
        QTest::newRow("40 characters whole") << QByteArray(40, 'B') << QString(40, u'B');
        QTest::newRow("empty") << QByteArray("") << "本机";
        const QString host = QHostInfo::localHostName();
        // The expected value is computed on the running machine. The host name is cut to forty
        // characters, or replaced by the default name when the lookup returns nothing.
        QTest::newRow("unset: the host name") << QByteArray("-") << (host.isEmpty() ? QStringLiteral("本机") : host.left(40));
    }

    void deviceNames()
    {
        QFETCH(QByteArray, computerName);
        QFETCH(QString, name);
        // The variable's prior presence and value are captured first, so the comparison cannot
        // leave the process environment changed for later tests.
        const bool had = qEnvironmentVariableIsSet("COMPUTERNAME");
        const QByteArray old = qgetenv("COMPUTERNAME");
        if (computerName == "-")
            qunsetenv("COMPUTERNAME");
        else
            qputenv("COMPUTERNAME", computerName);
        QCOMPARE(DistributePage::deviceName(), name);
        if (had)
            qputenv("COMPUTERNAME", old);
        else
            qunsetenv("COMPUTERNAME");
    }

    void bindCodes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        // Surrounding whitespace, tabs and newlines included, is trimmed and the rest is
        // upper-cased. Length is not checked, and inner characters such as the hyphen are kept.
        QTest::newRow("lower case with spaces") << "  ab12cd34 " << "AB12CD34";
        QTest::newRow("any length") << "x1" << "X1";
        QTest::newRow("tabs and new line") << "\tab12-cd34\n" << "AB12-CD34";
    }

    void bindCodes()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QCOMPARE(DistributePage::bindCode(typed), sent);
    }

    // The state bar for each service state: pill, title, line and the raised segment.
    void stateBar_data()
    {
        QTest::addColumn<QJsonObject>("state");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        // raised indexes the segment labels used in stateBar: 0 for the local segment, 1 for the
        // cloud one, and -1 for no raised segment.
        QTest::addColumn<int>("raised");

        QTest::newRow("local online") << localState() << "运行中" << true << "本地客户端模式"
                                      << "执行器：工作室　最后心跳 2026-12-15 10:00:00" << 0;
        QTest::newRow("local online without a name") << localState(true, "") << "运行中" << true << "本地客户端模式"
                                                      << "执行器：本机　最后心跳 2026-12-15 10:00:00" << 0;
        QTest::newRow("local offline") << localState(false) << "未连接" << false << "本地客户端模式"
                                       << "客户端在线时会自动显示在这里" << 0;
        QTest::newRow("cloud running") << cloudState() << "运行中" << true << "云空间托管模式" << "主机：h-1" << 1;
        QTest::newRow("cloud running, no host yet") << cloudState(1, "") << "运行中" << true << "云空间托管模式"
                                                    << "主机：分配中" << 1;
        QTest::newRow("cloud not running") << cloudState(2) << "未连接" << false << "云空间托管模式" << "开通中" << 1;
        // A cloud state with no cloud object falls back to the not-opened text. An unknown mode
        // shows the cloud title and line too, but raises neither segment.
        QTest::newRow("cloud never opened") << QJsonObject{{"ok", true}, {"mode", "cloud"}} << "未连接" << false
                                            << "云空间托管模式" << "未开通" << 1;
        QTest::newRow("unknown mode") << QJsonObject{{"ok", true}, {"mode", "hybrid"}} << "未连接" << false
                                      << "云空间托管模式" << "未开通" << -1;
    }

    void stateBar()
    {
        QFETCH(QJsonObject, state);
        QFETCH(QString, pill);
        QFETCH(bool, ok);
        QFETCH(QString, title);
        QFETCH(QString, line);
        QFETCH(int, raised);
        World w;
        // Replaces World's default status script before the page loads, so the first load reads
        // this row's state.
        w.sh.service.scriptAction(kEndpoint, "status", Reply::json(state));
        auto page = w.open();
        QCOMPARE(page->body()->mode(), LzBodyMode::content);
        LzStatusDot *dot = page->findChild<LzStatusDot *>();
        QCOMPARE(dot->text(), pill);
        // A throwaway dot built with the same online flag supplies the expected colour, so the
        // test never hard-codes a colour value.
        QCOMPARE(dot->dotColor(), LzStatusDot(ok, QString()).dotColor());
        QVERIFY(textShown(page.get(), title));
        QVERIFY2(textShown(page.get(), line), qPrintable(line));
        const QStringList segs{QStringLiteral("本地"), QStringLiteral("云端")};
        // An empty string stands for "no segment raised", matching the -1 rows.
        QCOMPARE(page->raisedSegment(), raised < 0 ? QString() : segs[raised]);
        // Every service call carried the session's token.
        for (const RecordedRequest &r : w.sh.service.requests())
            QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok"));
    }

    // A failed load shows the error card with the Part's texts; "重试" loads again.
    void errorCard_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("text");
        QTest::newRow("signed out") << "status" << Reply::json({{"ok", false}, {"need_login", true}}, 401)
                                    << "登录已失效，请重新登录";
        QTest::newRow("refused") << "status" << Reply::json({{"ok", false}, {"error", "服务未开通"}}) << "服务未开通";
        QTest::newRow("html 502") << "status" << Reply::text("<html>502</html>", 502, "text/html")
                                  << "服务器返回异常（HTTP 502）";
        QTest::newRow("wrong type") << "status" << Reply::json({{"ok", true}, {"assets", QJsonArray{}}})
                                    << "连不上平台：字段“assets”应为对象";
        QTest::newRow("jobs signed out") << "jobs" << Reply::json({{"ok", false}, {"need_login", true}})
                                         << "登录已失效，请重新登录";
    }

    void errorCard()
    {
        QFETCH(QString, action);
        QFETCH(Reply, reply);
        QFETCH(QString, text);
        World w;
        // Two replies are queued for the action: the failing one for the first load, then a
        // successful one that the retry reads. For jobs the second reply is a bare {"ok":true},
        // which is enough for the retry to reach content mode.
        w.sh.service.scriptAction(kEndpoint, action, QList<Reply>{reply, Reply::json(action == "status" ? localState() : QJsonObject{{"ok", true}})});
        auto page = w.open();
        // Any of these failures switches the body to its empty mode. This includes a jobs failure
        // that arrives with HTTP 200, so a jobs error also blocks the whole page.
        QCOMPARE(page->body()->mode(), LzBodyMode::empty);
        auto *empty = page->body()->current()->findChild<LzEmpty *>();
        QVERIFY(empty);
        QCOMPARE(empty->titleLabel()->text(), QStringLiteral("读不到服务状态"));
        QCOMPARE(empty->descLabel()->text(), text);
        LzBtn *retry = buttonLabelled(page->body()->current(), QStringLiteral("重试"));
        QVERIFY(retry);
        retry->click();
        // The retry must reload the failed action: its second queued reply is the one that lets
        // the body reach content.
        QVERIFY(QTest::qWaitFor([&] { return page->body()->mode() == LzBodyMode::content; }, kWait));
    }

    void serviceUnreachable()
    {
        World w;
        // The service origin is pointed at a port that refuses connections. The session is reset
        // and signed in again after the variable changes, so the fresh sign-in happens with the
        // new origin set.
        qputenv("LANZO_SERVICE_ORIGIN", QStringLiteral("http://127.0.0.1:%1").arg(deadPort()).toUtf8());
        Session::I().resetForTest();
        w.sh.signIn(QStringLiteral("阿岚"));
        auto page = w.open();
        auto *empty = page->body()->current()->findChild<LzEmpty *>();
        QVERIFY(empty);
        // Only the prefix is checked, since the rest of the text comes from the network error.
        QVERIFY2(empty->descLabel()->text().startsWith(QStringLiteral("连不上平台：")), qPrintable(empty->descLabel()->text()));
    }

    void recentJobs()
    {
        World w;
        w.sh.service.scriptAction(
            kEndpoint, "jobs",
            list({QJsonObject{{"mode", "cloud"}, {"title", "春季上新"}, {"status", "done"}, {"created_at", "2026-03-01 09:30:12"}},
                  QJsonObject{{"mode", "local"}, {"title", ""}, {"status", "failed"}, {"created_at", "昨天"}},
                  QJsonObject{{"status", "running"}},
                  QJsonObject{{"status", "weird"}}}));
        auto page = w.open();
        QVERIFY(textShown(page.get(), "春季上新"));
        QVERIFY(textShown(page.get(), "03-01 09:30"));
        // An empty title is shown as the unnamed placeholder.
        QVERIFY(textShown(page.get(), "未命名素材"));
        QVERIFY(textShown(page.get(), "昨天"));
        // Status colours are fixed per status: done is green, failed is red and running is amber.
        QCOMPARE(textShown(page.get(), "已完成")->color(), QColor::fromRgba(0xFF12B76A));
        QCOMPARE(textShown(page.get(), "失败")->color(), QColor::fromRgba(0xFFF04438));
        QCOMPARE(textShown(page.get(), "发布中")->color(), QColor::fromRgba(0xFFF79009));
        QVERIFY(textShown(page.get(), "排队中"));
        QStringList tags;
        for (LzTag *t : page->findChildren<LzTag *>())
            tags << t->text();
        QCOMPARE(tags.count(QStringLiteral("云端")), 1);
        QCOMPARE(tags.count(QStringLiteral("本地")), 3);
        // With rows present, the recent card's empty text must not show.
        QVERIFY(!textShown(page.get(), "还没有提交过发布任务"));

        // The card's own refresh replaces the list; its failures change nothing.
        w.sh.service.scriptAction(kEndpoint, "jobs", list({}));
        buttonLabelled(page.get(), QStringLiteral("刷新"))->click(); // the heading's: a full load
        QVERIFY(QTest::qWaitFor([&] { return textShown(page.get(), "还没有提交过发布任务") != nullptr; }, kWait));
        // Rows are kept and updated in place.
        w.sh.service.scriptAction(kEndpoint, "jobs", list({QJsonObject{{"title", "旧任务"}}}));
        // refreshJobs reloads only the jobs list, unlike the heading's refresh, which runs a full
        // load.
        page->refreshJobs();
        QVERIFY(QTest::qWaitFor([&] { return textShown(page.get(), "旧任务") != nullptr; }, kWait));
        // The row label is held through a QPointer, so if the row were rebuilt the pointer would
        // go null or stop matching. The later comparison therefore proves the row was updated in
        // place.
        QPointer<LzText> row = textShown(page.get(), "旧任务");
        w.sh.service.scriptAction(kEndpoint, "jobs", list({QJsonObject{{"title", "新任务"}}}));
        const int before = int(w.sh.service.actionRequests(kEndpoint, "status").size());
        QMetaObject::invokeMethod(page.get(), [&] { page->refreshJobs(); });
        QVERIFY(QTest::qWaitFor([&] { return textShown(page.get(), "新任务") != nullptr; }, kWait));
        QCOMPARE(textShown(page.get(), "新任务"), row.data());
        // An unchanged status request count confirms that a jobs refresh never reloads the service
        // status.
        QCOMPARE(w.sh.service.actionRequests(kEndpoint, "status").size(), before);
        // A failing jobs refresh after the first load keeps the old rows, and the body stays in
        // content mode instead of showing the error card.
        w.sh.service.scriptAction(kEndpoint, "jobs", Reply::text("down", 502));
        page->refreshJobs();
        QVERIFY(settle());
        QVERIFY(textShown(page.get(), "新任务"));
        QCOMPARE(page->body()->mode(), LzBodyMode::content);
    }

    // Tapping the active segment sends nothing; the other one switches and reloads that mode's list.
    // The two 刷新 say what each loads again.
    void refreshDescriptions_data()
    {
        QTest::addColumn<bool>("inRecent");
        QTest::addColumn<QString>("description");
        QTest::newRow("the page head's") << false << "发布状态、素材和最近提交";
        QTest::newRow("the recent card's") << true << "最近提交";
    }
    void refreshDescriptions()
    {
        QFETCH(bool, inRecent);
        QFETCH(QString, description);
        World w;
        auto page = w.open();
        QWidget *recent = page->findChild<DistributeRecent *>();
        QVERIFY(recent);
        QAbstractButton *b = nullptr;
        // Both refresh buttons share the same text, so they are told apart by whether they sit
        // inside the recent card. The loop keeps the last match.
        for (QAbstractButton *c : page->findChildren<QAbstractButton *>())
            if (c->text() == QStringLiteral("刷新") && recent->isAncestorOf(c) == inRecent)
                b = c;
        QVERIFY(b);
        QCOMPARE(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Description), description);
    }

    // An upload tile is a radio button of the strip: picking one by keys checks it, unchecks the
    // one before, tells both changes, and the picked tile keeps the focus.
    void tilesTellTheirPick()
    {
        World w;
        auto page = w.open();
        QWidget *spring = shownButton(page.get(), "春季.mp4");
        QWidget *cover = shownButton(page.get(), "封面.png");
        QVERIFY(spring && cover);
        const auto checked = [](QWidget *tile) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(tile);
            // A tile counts as picked only if accessibility reports it as a checkable radio button
            // that is checked, not merely as a styled button.
            return a->role() == QAccessible::RadioButton && a->state().checkable && a->state().checked;
        };
        QCOMPARE(QAccessible::queryAccessibleInterface(spring)->role(), QAccessible::RadioButton);
        QVERIFY(!checked(spring) && !checked(cover));
        // The window is made active first; without that, setFocus would not give the tile keyboard
        // focus and the space key would go nowhere.
        QApplication::setActiveWindow(page.get());
        // Heard records accessibility events from here on. Its counts show each tile announced
        // exactly the state changes it went through.
        Heard heard;
        spring->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(spring->hasFocus());
        QTest::keyClick(spring, Qt::Key_Space);
        QTRY_VERIFY(checked(spring));
        QCOMPARE(heard.count(QAccessible::StateChanged, spring), 1);
        cover->setFocus(Qt::TabFocusReason);
        QTest::keyClick(cover, Qt::Key_Space);
        QTRY_VERIFY(checked(cover));
        QVERIFY(!checked(spring));
        // The first tile's second StateChanged is its unchecking when the other tile was picked,
        // so the strip behaves as one exclusive group.
        QCOMPARE(heard.count(QAccessible::StateChanged, spring), 2);
        QCOMPARE(heard.count(QAccessible::StateChanged, cover), 1);
        QVERIFY(cover->hasFocus());
    }

    void modeSwitch()
    {
        World w;
        auto page = w.open();
        shownButton(page.get(), "封面.png")->click();
        // Clicking the picked tile again leaves it picked; a tile is only unpicked by picking
        // another.
        shownButton(page.get(), "封面.png")->click(); // no deselection
        QVERIFY(shownButton(page.get(), "封面.png")->property("selected").toBool());
        shownButton(page.get(), "抖音 抖音大号")->click();
        // Requests are cleared after the picks, so the count below measures only what the click on
        // the already active segment sends, which is nothing.
        w.sh.service.clearRequests();
        shownButton(page.get(), "本地")->click();
        QVERIFY(settle());
        QCOMPARE(w.sh.service.requests().size(), 0);

        // The reply is delayed by 150 ms so the busy state and the pending dot colour can be
        // observed before the switch completes.
        w.sh.service.scriptAction(kEndpoint, "switch_mode", Reply::json(cloudState()).after(150));
        shownButton(page.get(), "云端")->click();
        QVERIFY(page->busy());
        // While the switch is pending the dot takes the colour of an online dot built with the
        // third flag set.
        QCOMPARE(page->findChild<LzStatusDot *>()->dotColor(), LzStatusDot(true, QString(), true).dotColor());
        shownButton(page.get(), "本地")->click(); // ignored while busy
        QVERIFY(QTest::qWaitFor([&] { return !page->busy(); }, kWait));
        const QList<RecordedRequest> switches = w.sh.service.actionRequests(kEndpoint, "switch_mode");
        // The single switch request shows the local click during busy was dropped, not queued.
        QCOMPARE(switches.size(), 1);
        QCOMPARE(switches[0].method, QByteArray("POST"));
        QCOMPARE(switches[0].body, QByteArray(R"({"mode":"cloud"})"));
        QCOMPARE(switches[0].header("Authorization"), QByteArray("Bearer tok"));
        // One assets request since the clear: the switch loads the cloud list once, and the
        // earlier local-mode segment click loaded nothing.
        QCOMPARE(w.sh.service.actionRequests(kEndpoint, "assets").size(), 1);
        QCOMPARE(toastText(page.get()), QStringLiteral("已切到云空间模式"));
        QCOMPARE(page->mode(), QStringLiteral("cloud"));
        QCOMPARE(page->raisedSegment(), QStringLiteral("云端"));
        QVERIFY(textShown(page.get(), "云空间托管模式"));
        QVERIFY(shownButton(page.get(), "云端.mp4"));
        QVERIFY(buttonLabelled(page.get(), QStringLiteral("加入云端队列")));
        // Account choices survive the mode switch, while the asset choice does not.
        QCOMPARE(page->targets(), QStringList{QStringLiteral("douyin|dy1")});
        // No cloud asset is chosen after the switch.
        buttonLabelled(page.get(), QStringLiteral("加入云端队列"))->click();
        QCOMPARE(toastText(page.get()), QStringLiteral("先在云端内容区选一条素材"));

        // A refused switch leaves mode, state and selections as they were.
        shownButton(page.get(), "云端.mp4")->click();
        // A refused switch leaves the mode, the status object and the picked cloud asset
        // unchanged. The refusal text is shown as a toast.
        w.sh.service.scriptAction(kEndpoint, "switch_mode", Reply::json({{"ok", false}, {"error", "本地执行器离线"}}));
        shownButton(page.get(), "本地")->click();
        QVERIFY(QTest::qWaitFor([&] { return !page->busy() && settle(); }, kWait));
        QCOMPARE(toastText(page.get()), QStringLiteral("本地执行器离线"));
        QCOMPARE(page->mode(), QStringLiteral("cloud"));
        QVERIFY(page->status()->isCloud());
        QVERIFY(static_cast<QAbstractButton *>(shownButton(page.get(), "云端.mp4"))->property("selected").toBool());
    }

    // There and back again: a cloud asset chosen before the round trip is no longer chosen, so no job
    // goes out for it, and the upload chosen in between is forgotten as well.
    void roundTripForgetsSelection()
    {
        World w;
        w.sh.service.scriptAction(kEndpoint, "status", Reply::json(cloudState()));
        auto page = w.open();
        shownButton(page.get(), "云端.mp4")->click();
        QVERIFY(shownButton(page.get(), "云端.mp4")->property("selected").toBool());
        w.sh.service.scriptAction(kEndpoint, "switch_mode", Reply::json(localState()));
        shownButton(page.get(), "本地")->click();
        // settle() inside the wait keeps the loop going until every follow-up load of the switch
        // has finished too, not just the busy flag.
        QVERIFY(QTest::qWaitFor([&] { return !page->busy() && settle(); }, kWait));
        QCOMPARE(page->mode(), QStringLiteral("local"));
        shownButton(page.get(), "春季.mp4")->click();
        w.sh.service.scriptAction(kEndpoint, "switch_mode", Reply::json(cloudState()));
        shownButton(page.get(), "云端")->click();
        QVERIFY(QTest::qWaitFor([&] { return !page->busy() && settle(); }, kWait));
        QCOMPARE(page->mode(), QStringLiteral("cloud"));
        // Coming back to cloud mode clears the cloud asset picked before the trip, and pressing
        // the queue button then sends no job_create.
        QVERIFY(!shownButton(page.get(), "云端.mp4")->property("selected").toBool());
        buttonLabelled(page.get(), QStringLiteral("加入云端队列"))->click();
        QVERIFY(settle());
        QCOMPARE(toastText(page.get()), QStringLiteral("先在云端内容区选一条素材"));
        QCOMPARE(w.sh.service.actionRequests(kEndpoint, "job_create").size(), 0);

        w.sh.service.scriptAction(kEndpoint, "switch_mode", Reply::json(localState()));
        shownButton(page.get(), "本地")->click();
        QVERIFY(QTest::qWaitFor([&] { return !page->busy() && settle(); }, kWait));
        // The upload picked during the local stay is forgotten as well, so the local publish is
        // refused before reaching the engine.
        QVERIFY(!shownButton(page.get(), "春季.mp4")->property("selected").toBool());
        shownButton(page.get(), "抖音 抖音大号")->click();
        buttonLabelled(page.get(), QStringLiteral("发布到 1 个账号"))->click();
        QVERIFY(settle());
        QCOMPARE(toastText(page.get()), QStringLiteral("先选一条素材"));
        QCOMPARE(w.engine.count("/api/publish"), 0);
    }

    // A mode the service does not name: the card reads as cloud, but nothing is sent anywhere.
    void unknownModeSendsNothing()
    {
        World w;
        w.sh.service.scriptAction(kEndpoint, "status", Reply::json({{"ok", true}, {"mode", "hybrid"}}));
        auto page = w.open();
        // page->mode() reports local for an unknown mode, yet the submit button still carries the
        // cloud label. Submitting asks the user to pick a mode and sends nothing to the service or
        // the engine.
        QCOMPARE(page->mode(), QStringLiteral("local"));
        shownButton(page.get(), "抖音 抖音大号")->click();
        buttonLabelled(page.get(), QStringLiteral("加入云端队列"))->click();
        QVERIFY(settle());
        QCOMPARE(toastText(page.get()), QStringLiteral("先在上面选本地或云端模式"));
        QCOMPARE(w.sh.service.actionRequests(kEndpoint, "job_create").size(), 0);
        QCOMPARE(w.engine.count("/api/publish"), 0);
        // Either segment switches.
        w.sh.service.scriptAction(kEndpoint, "switch_mode", Reply::json(localState()));
        // With no segment raised, the local segment is not the active one, so clicking it sends a
        // switch.
        shownButton(page.get(), "本地")->click();
        QVERIFY(QTest::qWaitFor([&] { return !page->busy() && settle(); }, kWait));
        QCOMPARE(w.sh.service.actionRequests(kEndpoint, "switch_mode").size(), 1);
        QCOMPARE(page->raisedSegment(), QStringLiteral("本地"));
    }

    void bindThisComputer()
    {
        World w;
        // The variable is set before the page opens and unset further down. The bind body below
        // must carry this name as device_name.
        qputenv("COMPUTERNAME", "STUDIO-PC");
        auto page = w.open();
        w.sh.service.scriptAction(kEndpoint, "bind_claim",
                                  Reply::json(QJsonObject{{"ok", true}, {"user", QJsonObject{{"username", "阿岚"}}}}));
        // Status loads are counted from here, so the check after a successful bind can show
        // exactly one reload.
        const int statusBefore = int(w.sh.service.actionRequests(kEndpoint, "status").size());

        // Cancel sends nothing.
        buttonLabelled(page.get(), QStringLiteral("绑定这台电脑"))->click();
        QVERIFY(QTest::qWaitFor([] { return openDialog() != nullptr; }, kWait));
        buttonLabelled(openDialog(), QStringLiteral("取消"))->click();
        QVERIFY(QTest::qWaitFor([] { return openDialog() == nullptr; }, kWait));
        QVERIFY(settle());
        QCOMPARE(w.sh.service.actionRequests(kEndpoint, "bind_claim").size(), 0);
        QVERIFY(!page->busy());

        buttonLabelled(page.get(), QStringLiteral("绑定这台电脑"))->click();
        QVERIFY(QTest::qWaitFor([] { return openDialog() != nullptr; }, kWait));
        LzDialog *dialog = openDialog();
        QCOMPARE(dialog->accessibleName(), QStringLiteral("绑定这台电脑"));
        // The typed code is normalised with the same rule as bindCode: trimmed and upper-cased.
        dialog->findChild<LzInput *>()->setText(QStringLiteral("  ab12cd34 "));
        buttonLabelled(dialog, QStringLiteral("绑定"))->click();
        QVERIFY(QTest::qWaitFor([&] { return toastText(page.get()) == QStringLiteral("绑定成功：阿岚"); }, kWait));
        QVERIFY(QTest::qWaitFor(
            [&] { return !page->busy() && settle() && page->body()->mode() == LzBodyMode::content; }, kWait));
        const QList<RecordedRequest> binds = w.sh.service.actionRequests(kEndpoint, "bind_claim");
        QCOMPARE(binds.size(), 1);
        // The device id is generated on demand and stored in prefs under DeviceId::kKey with a
        // "pc-" prefix. The request body must carry that same stored id.
        const QString id = Prefs::text(QString::fromLatin1(DeviceId::kKey));
        QVERIFY(id.startsWith(QStringLiteral("pc-")));
        // OrderedJson fixes the key order code, device_id, device_name, so the body is compared
        // byte for byte.
        QCOMPARE(binds[0].body, OrderedJson::object({{"code", "AB12CD34"}, {"device_id", id}, {"device_name", "STUDIO-PC"}}).toJson());
        // The claim is sent without the session's bearer header, unlike every other service call
        // in these tests.
        QVERIFY(!binds[0].hasHeader("Authorization"));
        QCOMPARE(toastText(page.get()), QStringLiteral("绑定成功：阿岚"));
        QCOMPARE(w.sh.service.actionRequests(kEndpoint, "status").size(), statusBefore + 1);
        qunsetenv("COMPUTERNAME");

        // A refusal is a toast of the service's text.
        w.sh.service.scriptAction(kEndpoint, "bind_claim", FakeService::refusal(QStringLiteral("绑定码无效")));
        buttonLabelled(page.get(), QStringLiteral("绑定这台电脑"))->click();
        QVERIFY(QTest::qWaitFor([] { return openDialog() != nullptr; }, kWait));
        // Here the dialog's input is left empty and the scripted refusal answers. The toast shows
        // the service's own text.
        buttonLabelled(openDialog(), QStringLiteral("绑定"))->click();
        QVERIFY(QTest::qWaitFor([&] { return toastText(page.get()) == QStringLiteral("绑定码无效"); }, kWait));
        QVERIFY(QTest::qWaitFor([&] { return !page->busy() && settle(); }, kWait));
    }

    // Two platforms chosen: the body sent to the engine, and the page then opens the task centre.
    void localSubmission()
    {
        World w;
        auto page = w.open();
        shownButton(page.get(), "封面.png")->click();
        // Chips are clicked in the order xiaohongshu then douyin, and the targets array keeps that
        // click order, not the engine's account order.
        shownButton(page.get(), "小红书 xhs1")->click();
        shownButton(page.get(), "抖音 抖音大号")->click();
        QVERIFY(buttonLabelled(page.get(), QStringLiteral("发布到 2 个账号")));
        buttonLabelled(page.get(), QStringLiteral("发布到 2 个账号"))->click();
        QVERIFY(QTest::qWaitFor([&] { return !page->busy() && settle(); }, kWait));
        QCOMPARE(w.engine.publishes.size(), 1);
        // file is the upload's path exactly as the engine gave it, Windows backslashes included.
        // The default title is the upload's name; description, tags and schedule are empty.
        const QJsonObject expected = QJsonDocument::fromJson(
            R"({"file":"C:\\up\\封面.png","title":"封面.png","description":"","tags":[],"kind":"video","schedule":"",)"
            R"("targets":[{"platform":"xiaohongshu","account":"xhs1"},{"platform":"douyin","account":"dy1"}]})").object();
        QCOMPARE(w.engine.publishes[0], expected);
        QCOMPARE(toastText(page.get()), QStringLiteral("已提交 2 个发布任务"));
        // A successful local publish asks the shell to open the task centre.
        QCOMPARE(shellNavigate().value(), std::optional<QString>(QStringLiteral("tasks")));
        // Selections and the title stay.
        QCOMPARE(page->targets(), (QStringList{QStringLiteral("xiaohongshu|xhs1"), QStringLiteral("douyin|dy1")}));

        // A typed title is sent trimmed.
        shellNavigate().clear();
        // findChild returns the page's first LzInput, which these tests use as the title field.
        page->findChild<LzInput *>()->setText(QStringLiteral("  春季上新 "));
        buttonLabelled(page.get(), QStringLiteral("发布到 2 个账号"))->click();
        QVERIFY(QTest::qWaitFor([&] { return !page->busy() && settle(); }, kWait));
        QCOMPARE(w.engine.publishes.last().value("title").toString(), QStringLiteral("春季上新"));
    }

    // The body in the engine's key order, byte for byte.
    void localBodyBytes()
    {
        // Each target "platform|account" is split at its last '|', so "douyin|a|b" becomes
        // platform "douyin|a" and account "b". The expected bytes also fix the body's key order.
        QCOMPARE(PublishBatch::card(QStringLiteral("/u/a.mp4"), QStringLiteral("a.mp4"),
                                    {QStringLiteral("xiaohongshu|xhs1"), QStringLiteral("douyin|a|b")})
                     .body()
                     .toJson(),
                 QByteArray(R"({"file":"/u/a.mp4","title":"a.mp4","description":"","tags":[],"kind":"video",)"
                            R"("schedule":"","targets":[{"platform":"xiaohongshu","account":"xhs1"},)"
                            R"({"platform":"douyin|a","account":"b"}]})"));
    }

    // What goes over the wire, byte for byte: only the card's keys, targets without a category.
    void cardRequestBytes()
    {
        World w;
        auto page = w.open();
        shownButton(page.get(), "春季.mp4")->click();
        shownButton(page.get(), "小红书 xhs1")->click();
        shownButton(page.get(), "抖音 抖音大号")->click();
        buttonLabelled(page.get(), QStringLiteral("发布到 2 个账号"))->click();
        QVERIFY(QTest::qWaitFor([&] { return !page->busy() && settle(); }, kWait));
        QVERIFY(w.engine.last("/api/publish"));
        // The raw request body must hold only the card's keys, and each target only platform and
        // account.
        QCOMPARE(w.engine.last("/api/publish")->body,
                 QByteArray(R"({"file":"/engine/uploads/春季.mp4","title":"春季.mp4","description":"","tags":[],)"
                            R"("kind":"video","schedule":"","targets":[{"platform":"xiaohongshu","account":"xhs1"},)"
                            R"({"platform":"douyin","account":"dy1"}]})"));
    }

    // The engine's reply must list the queued tasks; anything else is a failure with its text.
    void engineReply_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("toast");
        // The toast counts the entries of the tasks list: three entries give three tasks. A
        // missing, numeric or null tasks value, a top-level array, or an engine detail refusal
        // each give the failure prefix with their own text.
        QTest::newRow("three tasks") << Reply::json(QJsonObject{{"tasks", QJsonArray{1, 2, 3}}}) << "已提交 3 个发布任务";
        QTest::newRow("no tasks key") << Reply::json(QJsonObject{}) << "提交失败：字段“tasks”应为列表";
        QTest::newRow("tasks a number") << Reply::json(QJsonObject{{"tasks", 2}}) << "提交失败：字段“tasks”应为列表";
        QTest::newRow("tasks null") << Reply::json(QJsonObject{{"tasks", QJsonValue::Null}}) << "提交失败：字段“tasks”应为列表";
        QTest::newRow("a list") << Reply::json(QJsonDocument(QJsonArray{})) << "提交失败：引擎的回答应为对象";
        QTest::newRow("refused") << FakeEngine::detail(400, "文件不存在") << "提交失败：文件不存在";
    }

    void engineReply()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, toast);
        World w;
        auto page = w.open();
        shownButton(page.get(), "春季.mp4")->click();
        shownButton(page.get(), "抖音 抖音大号")->click();
        w.engine.script("POST", "/api/publish", reply);
        buttonLabelled(page.get(), QStringLiteral("发布到 1 个账号"))->click();
        QVERIFY(QTest::qWaitFor([&] { return !page->busy() && settle(); }, kWait));
        QCOMPARE(toastText(page.get()), toast);
        // The task centre opens only when the submission is accepted.
        QCOMPARE(shellNavigate().value().has_value(), toast.startsWith(QStringLiteral("已提交")));
    }

    void emptyEngineReply()
    {
        World w;
        auto page = w.open();
        shownButton(page.get(), "春季.mp4")->click();
        shownButton(page.get(), "抖音 抖音大号")->click();
        // An empty body, even with a JSON content type and HTTP 200, is a submission failure and
        // does not navigate.
        w.engine.script("POST", "/api/publish", Reply::text("", 200, "application/json"));
        buttonLabelled(page.get(), QStringLiteral("发布到 1 个账号"))->click();
        QVERIFY(QTest::qWaitFor([&] { return !page->busy() && settle(); }, kWait));
        QVERIFY2(toastText(page.get()).startsWith(QStringLiteral("提交失败：")), qPrintable(toastText(page.get())));
        QVERIFY(!shellNavigate().value());
    }

    // Every refusal before a request is a toast, and nothing is sent.
    void localRefusals_data()
    {
        QTest::addColumn<bool>("pickFile");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<bool>("engineDown");
        QTest::addColumn<QString>("toast");
        const QStringList one{QStringLiteral("抖音 抖音大号")};
        QTest::newRow("no file") << false << one << false << "先选一条素材";
        QTest::newRow("no target") << true << QStringList() << false << "至少勾一个发布目标";
        QTest::newRow("engine down") << true << one << true << "本地引擎没连上，先去设置里连一下";
        QTest::newRow("bilibili among several") << true << QStringList{QStringLiteral("抖音 抖音大号"), QStringLiteral("B站 b1")}
                                                << false << "B 站必须选分区，请到「发布与分发」页勾选后再发";
    }

    void localRefusals()
    {
        QFETCH(bool, pickFile);
        QFETCH(QStringList, chips);
        QFETCH(bool, engineDown);
        QFETCH(QString, toast);
        World w;
        // A valid account on the extra platform is added and the engine reconnected, so its chip
        // exists for the refusal row that needs it.
        w.engine.addAccount("bilibili", "b1", true, "");
        w.connectEngine();
        auto page = w.open();
        if (pickFile)
            shownButton(page.get(), "春季.mp4")->click();
        for (const QString &chip : chips)
            shownButton(page.get(), chip)->click();
        // The engine is disconnected only after the picks, so the refusal comes from the
        // submit-time check and not from missing chips.
        if (engineDown)
            GatewayState::I().reset();
        QAbstractButton *publish = nullptr;
        // The publish button's label carries the target count (0, 1 or 2 here), so it is found by
        // its prefix.
        for (LzBtn *b : page->findChildren<LzBtn *>())
            if (b->text().startsWith(QStringLiteral("发布到 ")))
                publish = b;
        publish->click();
        QVERIFY(settle());
        QCOMPARE(toastText(page.get()), toast);
        QCOMPARE(w.engine.count("/api/publish"), 0);
        // A refusal raised before the request leaves the page idle.
        QVERIFY(!page->busy());
    }

    // A target whose account went away or lost its login stays chosen: it counts in the header and
    // the button, and is sent; the engine reports what it cannot do as failed tasks.
    void vanishedTargetKept()
    {
        World w;
        auto page = w.open();
        shownButton(page.get(), "春季.mp4")->click();
        shownButton(page.get(), "抖音 抖音大号")->click();
        shownButton(page.get(), "微博 微博号")->click();
        shownButton(page.get(), "小红书 xhs1")->click();
        // The header reads chosen over valid: three chosen out of three valid accounts.
        QVERIFY(textShown(page.get(), "3/3"));
        // Index 2 is the third added account, the valid weibo one; the extra platform entry sits
        // in platforms, not in accounts.
        w.engine.accounts.removeAt(2);                          // weibo gone
        w.engine.findAccount("xiaohongshu", "xhs1")->insert("valid", false); // xhs lost its login
        // Refreshing the gateway re-reads the engine's accounts. That leaves only the first douyin
        // account valid, which is why the header drops to "3/1" while all three targets stay
        // chosen and are sent.
        outcome(GatewayState::I().refresh(true));
        buttonLabelled(page.get(), QStringLiteral("发布到 3 个账号"))->click();
        QVERIFY(QTest::qWaitFor([&] { return !page->busy() && settle(); }, kWait));
        QCOMPARE(w.engine.publishes.size(), 1);
        QCOMPARE(w.engine.publishes[0].value("targets").toArray(),
                 (QJsonArray{QJsonObject{{"platform", "douyin"}, {"account", "dy1"}},
                             QJsonObject{{"platform", "weibo"}, {"account", "wb1"}},
                             QJsonObject{{"platform", "xiaohongshu"}, {"account", "xhs1"}}}));
        QCOMPARE(toastText(page.get()), QStringLiteral("已提交 3 个发布任务"));
        QCOMPARE(page->targets(), (QStringList{"douyin|dy1", "weibo|wb1", "xiaohongshu|xhs1"}));
        QVERIFY(buttonLabelled(page.get(), QStringLiteral("发布到 3 个账号")));
        QVERIFY(textShown(page.get(), "3/1"));
    }

    // A cloud job goes to the platforms of the chosen targets; with none chosen to every valid account's.
    void cloudSubmission_data()
    {
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("two platforms chosen")
            << QStringList{QStringLiteral("微博 微博号"), QStringLiteral("抖音 抖音大号")} << " 云端首发 "
            << QByteArray(R"({"mode":"cloud","asset_id":42,"title":"云端首发","platforms":"weibo,douyin"})");
        // A second valid weibo account is added, yet weibo appears once, so with no chip chosen
        // the platforms are the distinct platforms of the valid accounts in engine order. Chosen
        // chips give their platforms in click order. Titles are trimmed.
        QTest::newRow("nothing chosen: every valid account")
            << QStringList() << ""
            << QByteArray(R"({"mode":"cloud","asset_id":42,"title":"","platforms":"douyin,xiaohongshu,weibo"})");
    }

    void cloudSubmission()
    {
        QFETCH(QStringList, chips);
        QFETCH(QString, title);
        QFETCH(QByteArray, body);
        World w;
        w.engine.addAccount("weibo", "wb2", true, "微博小号");
        w.connectEngine();
        w.sh.service.scriptAction(kEndpoint, "status", Reply::json(cloudState()));
        auto page = w.open();
        QVERIFY(shownButton(page.get(), "海报.jpg"));
        shownButton(page.get(), "海报.jpg")->click();
        for (const QString &chip : chips)
            shownButton(page.get(), chip)->click();
        // The title is set even when empty, which overwrites the field with "".
        page->findChild<LzInput *>()->setText(title);
        // jobs is rescripted before submitting, so the new title showing in the recent card proves
        // a successful cloud submission reloads the jobs list.
        w.sh.service.scriptAction(kEndpoint, "jobs", list({QJsonObject{{"title", "云端首发"}, {"mode", "cloud"}}}));
        buttonLabelled(page.get(), QStringLiteral("加入云端队列"))->click();
        QVERIFY(QTest::qWaitFor([&] { return !page->busy() && settle(); }, kWait));
        const QList<RecordedRequest> jobs = w.sh.service.actionRequests(kEndpoint, "job_create");
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs[0].body, body);
        QCOMPARE(jobs[0].header("Authorization"), QByteArray("Bearer tok"));
        QCOMPARE(toastText(page.get()), QStringLiteral("已加入云端发布队列"));
        QVERIFY(QTest::qWaitFor([&] { return textShown(page.get(), "云端首发") != nullptr; }, kWait));
        // Cloud jobs go only to the service; the local engine is never called.
        QCOMPARE(w.engine.count("/api/publish"), 0);
    }

    void cloudRefusal()
    {
        World w;
        w.sh.service.scriptAction(kEndpoint, "status", Reply::json(cloudState()));
        // A refused job_create is shown as a toast of the service's text.
        w.sh.service.scriptAction(kEndpoint, "job_create", FakeService::refusal(QStringLiteral("云端主机未开通")));
        auto page = w.open();
        shownButton(page.get(), "云端.mp4")->click();
        buttonLabelled(page.get(), QStringLiteral("加入云端队列"))->click();
        QVERIFY(QTest::qWaitFor([&] { return !page->busy() && settle(); }, kWait));
        QCOMPARE(toastText(page.get()), QStringLiteral("云端主机未开通"));
    }

    void targets()
    {
        World w;
        int accountsOpened = 0;
        auto page = w.open();
        // onAccounts is the page's hook for opening the account screen. Counting its calls shows
        // which controls lead there.
        page->onAccounts = [&] { ++accountsOpened; };
        QVERIFY(textShown(page.get(), "0/3"));
        QVERIFY(textShown(page.get(), "有 1 个账号登录态失效，点击后去重新扫码"));
        // The invalid account's chip is never selected; it sends the user to the account matrix.
        shownButton(page.get(), "抖音 需重新登录")->click();
        QCOMPARE(toastText(page.get()), QStringLiteral("「抖音」登录态已失效，去账号矩阵重新扫码"));
        QCOMPARE(accountsOpened, 1);
        QVERIFY(page->targets().isEmpty());

        buttonLabelled(page.get(), QStringLiteral("全选"))->click();
        // Select-all picks every valid account in engine order, and the button then flips to
        // select-none. Deselecting one account flips it back.
        QCOMPARE(page->targets(), (QStringList{"douyin|dy1", "xiaohongshu|xhs1", "weibo|wb1"}));
        QVERIFY(buttonLabelled(page.get(), QStringLiteral("全不选"))->isVisible());
        shownButton(page.get(), "微博 微博号")->click();
        QVERIFY(textShown(page.get(), "2/3"));
        QVERIFY(buttonLabelled(page.get(), QStringLiteral("全选")));
        buttonLabelled(page.get(), QStringLiteral("全选"))->click();
        QCOMPARE(page->targets(), (QStringList{"douyin|dy1", "xiaohongshu|xhs1", "weibo|wb1"}));
        buttonLabelled(page.get(), QStringLiteral("全不选"))->click();
        QVERIFY(page->targets().isEmpty());
        buttonLabelled(page.get(), QStringLiteral("管理账号"))->click();
        QCOMPARE(accountsOpened, 2);
    }

    void noValidAccount()
    {
        World w;
        for (QJsonObject &a : w.engine.accounts)
            a.insert("valid", false);
        w.connectEngine();
        auto page = w.open();
        // With no valid account the header reads "0/0", and neither select-all nor select-none is
        // shown.
        QVERIFY(textShown(page.get(), "0/0"));
        QVERIFY(!shownButton(page.get(), QStringLiteral("全选")));
        QVERIFY(!shownButton(page.get(), QStringLiteral("全不选")));
    }

    // Without accounts the panel lists every platform of the engine, each opening the account screen.
    void platformMatrix()
    {
        World w;
        w.engine.accounts.clear();
        w.connectEngine();
        auto page = w.open();
        int opened = 0;
        page->onAccounts = [&] { ++opened; };
        QVERIFY(textShown(page.get(), "还没有登录任何平台账号。扫码登录一次，之后就能在这里一键分发。"));
        // The four platforms include the one World added to the engine. Every chip click calls
        // onAccounts, so the count ends at four.
        for (const char *name : {"抖音", "小红书", "微博", "B站"}) {
            QAbstractButton *chip = shownButton(page.get(), QString::fromUtf8(name));
            QVERIFY2(chip, name);
            chip->click();
        }
        QCOMPARE(opened, 4);
    }

    void engineOfflineBanner()
    {
        World w;
        // With the gateway reset the page shows the offline banner and the empty uploads text, and
        // never requests the engine's uploads.
        GatewayState::I().reset();
        auto page = w.open();
        QVERIFY(textShown(page.get(), "本地引擎没连上。去「设置」把引擎地址填好，或者先启动网关，再来这里发布。"));
        QVERIFY(textShown(page.get(), "本机还没有素材"));
        QCOMPARE(w.engine.count("/api/uploads"), 0);
        int content = 0;
        // onContent is the hook behind the content-library button.
        page->onContent = [&] { ++content; };
        buttonLabelled(page.get(), QStringLiteral("去内容库"))->click();
        QCOMPARE(content, 1);
    }

    // A strip longer than its card fades its cut edge into the card, and the faded edges follow the scrolling;
    // a strip that fits fades nothing.
    void assetStripShowsMore()
    {
        World w;
        // Three more uploads on top of World's two give five tiles, which overflow a
        // 640-pixel-wide page.
        for (int i = 0; i < 3; ++i) // five tiles in all
            w.engine.uploads.append(QJsonObject{{"name", QStringLiteral("素材 %1.mp4").arg(i)},
                                                {"path", QStringLiteral("/engine/uploads/%1.mp4").arg(i)},
                                                {"kind", "video"}, {"size", 1048576}});
        auto page = w.open(640);
        auto *picker = page->findChild<DistributeAssets *>();
        QVERIFY(picker);
        LzEdgeFade *fade = picker->stripFade();
        auto *area = qobject_cast<QAbstractScrollArea *>(fade->parent());
        QVERIFY(area);
        QVERIFY(area->isVisibleTo(page.get()));
        QScrollBar *bar = area->horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // At scroll position 0 only the end edge fades.
        QVERIFY(fade->fadesEnd());
        QVERIFY(!fade->fadesStart());
        // A tile cut in its middle by the right edge: its outline fades into the card there.
        QWidget *viewport = area->viewport();
        QWidget *tile = shownButton(page.get(), QStringLiteral("素材 2.mp4"));
        QVERIFY(tile);
        // Sets the scroll value to tile.x + tile.width/2 − viewport.width. This maps the tile's
        // horizontal midpoint exactly onto the viewport's right edge, which the next line
        // confirms.
        bar->setValue(tile->x() + tile->width() / 2 - viewport->width());
        QCOMPARE(tile->mapTo(viewport, QPoint(tile->width() / 2, 0)).x(), viewport->width());
        // A band four pixels wide along the viewport's right edge is the region where the end fade
        // draws.
        const QRect edge(viewport->width() - 4, 0, 4, viewport->height());
        // The viewport's own picture holds no band; the area's has the bands over it.
        const auto ink = [&](const QImage &img, QPoint at) {
            int sum = 0;
            for (int y = edge.top(); y <= edge.bottom(); ++y)
                for (int x = edge.left(); x <= edge.right(); ++x) {
                    const QColor c = img.pixelColor(at + QPoint(x, y));
                    sum += 3 * 255 - c.red() - c.green() - c.blue();
                }
            return sum;
        };
        // The viewport grab holds the tile's outline without the fade, so it must contain some
        // ink. The area grab, offset by the viewport's position, includes the fade drawn over it.
        const int bare = ink(viewport->grab().toImage(), QPoint());
        QVERIFY(bare > 0);
        QVERIFY(fade->fadesEnd());
        // In the middle of the strip both edges fade.
        QVERIFY(fade->fadesStart());
        const int faded = ink(area->grab().toImage(), viewport->pos());
        // The faded band must hold less than an eighth of the bare band's ink.
        QVERIFY2(faded * 8 < bare, qPrintable(QStringLiteral("%1 against %2 unfaded").arg(faded).arg(bare)));
        bar->setValue(0);
        QVERIFY(!fade->fadesStart());
        shoot(page.get(), QStringLiteral("distribute_strip_start"));

        bar->setValue(bar->maximum());
        QVERIFY(!fade->fadesEnd());
        QVERIFY(fade->fadesStart());
        shoot(page.get(), QStringLiteral("distribute_strip_end"));

        // Wide enough for every tile: no fade.
        page->resize(2200, 1000);
        // Widening the page removes the scroll range and with it both fades. QTRY is used because
        // the relayout happens asynchronously.
        QTRY_COMPARE(bar->maximum(), 0);
        QVERIFY(!fade->fadesEnd());
        QVERIFY(!fade->fadesStart());
    }

    // With LANZO_SHOTS_DIR set: the screen rendered wide and narrow in each of its states.
    void shots()
    {
        // Screenshots are taken only when the directory variable is set; otherwise the whole test
        // is skipped.
        if (qEnvironmentVariableIsEmpty("LANZO_SHOTS_DIR"))
            QSKIP("LANZO_SHOTS_DIR not set");
        const auto save = [](DistributePage *page, const QString &name) {
            // File names carry the state and the page width, for example the name and 640.
            shoot(page, QStringLiteral("distribute_%1_%2").arg(name).arg(page->width()));
        };
        for (int width : {1200, 640}) {
            {
                // Each state gets its own block, so the World and page are destroyed and cleaned
                // up before the next state's world is built.
                World w;
                w.sh.service.scriptAction(
                    kEndpoint, "jobs",
                    list({QJsonObject{{"mode", "cloud"}, {"title", "春季上新｜三分钟看懂新品的十个细节，附赠购买渠道"}, {"status", "done"},
                                      {"created_at", "2026-03-01 09:30:12"}},
                          QJsonObject{{"mode", "local"}, {"title", ""}, {"status", "failed"}, {"created_at", "2026-03-02 18:05:44"}},
                          QJsonObject{{"mode", "local"}, {"title", "探店 vlog"}, {"status", "running"}, {"created_at", "刚刚"}}}));
                auto page = w.open(width);
                save(page.get(), QStringLiteral("local"));
                shownButton(page.get(), "春季.mp4")->click();
                shownButton(page.get(), "抖音 抖音大号")->click();
                shownButton(page.get(), "小红书 xhs1")->click();
                // The invalid chip is clicked too, so the local_picked shot includes its toast.
                shownButton(page.get(), "抖音 需重新登录")->click();
                page->findChild<LzInput *>()->setText(QStringLiteral("春季上新"));
                save(page.get(), QStringLiteral("local_picked"));
                buttonLabelled(page.get(), QStringLiteral("绑定这台电脑"))->click();
                QVERIFY(QTest::qWaitFor([] { return openDialog() != nullptr; }, kWait));
                openDialog()->findChild<LzInput *>()->setText(QStringLiteral("ab12cd34"));
                shoot(openDialog(), QStringLiteral("distribute_bind_%1").arg(width));
                buttonLabelled(openDialog(), QStringLiteral("取消"))->click();
                settle();
            }
            {
                World w;
                w.sh.service.scriptAction(kEndpoint, "status", Reply::json(cloudState()));
                auto page = w.open(width);
                shownButton(page.get(), "海报.jpg")->click();
                shownButton(page.get(), "微博 微博号")->click();
                save(page.get(), QStringLiteral("cloud"));
            }
            {
                World w;
                // Status 0 gives a cloud state that is not running. Together with no assets and no
                // accounts it produces the empty cloud screen.
                w.sh.service.scriptAction(kEndpoint, "status", Reply::json(cloudState(0)));
                w.sh.service.scriptAction(kEndpoint, "assets", list({}));
                w.engine.accounts.clear();
                w.connectEngine();
                auto page = w.open(width);
                save(page.get(), QStringLiteral("cloud_empty"));
            }
            {
                World w;
                w.engine.accounts.clear();
                w.engine.uploads.clear();
                w.connectEngine();
                w.sh.service.scriptAction(kEndpoint, "status", Reply::json(localState(false)));
                auto page = w.open(width);
                save(page.get(), QStringLiteral("local_empty"));
            }
            {
                World w;
                GatewayState::I().reset();
                auto page = w.open(width);
                save(page.get(), QStringLiteral("engine_offline"));
            }
            {
                World w;
                w.sh.service.scriptAction(kEndpoint, "status", Reply::json({{"ok", false}, {"need_login", true}}, 401));
                auto page = w.open(width);
                save(page.get(), QStringLiteral("signed_out"));
            }
            {
                World w;
                qputenv("LANZO_SERVICE_ORIGIN", QStringLiteral("http://127.0.0.1:%1").arg(deadPort()).toUtf8());
                Session::I().resetForTest();
                w.sh.signIn(QStringLiteral("阿岚"));
                auto page = w.open(width);
                save(page.get(), QStringLiteral("service_offline"));
            }
            {
                World w;
                // The status reply is held back for 1.5 s and the page is built directly instead
                // of through open(), so the shot catches the loading state.
                w.sh.service.scriptAction(kEndpoint, "status", Reply::json(localState()).after(1500));
                auto page = std::make_unique<DistributePage>();
                page->resize(width, 1000);
                page->show();
                save(page.get(), QStringLiteral("loading"));
            }
        }
    }

    // ---- each coroutine with the page deleted while it waits ----

    void deletedMidLoad()
    {
        World w;
        w.sh.service.scriptAction(kEndpoint, "status", Reply::json(localState()).after(200));
        // A raw new is used so the page can be deleted at the exact moment the status call is in
        // flight.
        auto *page = new DistributePage;
        page->show();
        QVERIFY(QTest::qWaitFor([&] { return httpCallsInFlight() > 0; }, kWait));
        delete page;
        QVERIFY(settle());
        // No jobs request follows the deleted page's status call, so the load's later steps never
        // run once their page is gone.
        QCOMPARE(w.sh.service.actionRequests(kEndpoint, "jobs").size(), 0);
    }

    void deletedMidAssetLoad()
    {
        World w;
        auto page = w.open();
        w.engine.script("GET", "/api/uploads", Reply::json(QJsonObject{{"list", QJsonArray{}}}).after(200));
        // Two uploads requests are expected: the first load's and this reload's. Deleting the page
        // while the delayed reply is pending must end without a crash.
        page->loadAssets();
        page.reset();
        QVERIFY(settle());
        QCOMPARE(w.engine.count("/api/uploads"), 2);
    }

    void deletedMidSwitch()
    {
        World w;
        auto page = w.open();
        w.sh.service.scriptAction(kEndpoint, "switch_mode", Reply::json(cloudState()).after(200));
        shownButton(page.get(), "云端")->click();
        page.reset();
        QVERIFY(settle());
        // The switch request is already out when the page is deleted. The assets load that a
        // finished switch triggers must not happen.
        QCOMPARE(w.sh.service.actionRequests(kEndpoint, "switch_mode").size(), 1);
        QCOMPARE(w.sh.service.actionRequests(kEndpoint, "assets").size(), 0);
    }

    void deletedWhileBindDialogOpen()
    {
        World w;
        auto page = w.open();
        buttonLabelled(page.get(), QStringLiteral("绑定这台电脑"))->click();
        QVERIFY(QTest::qWaitFor([] { return openDialog() != nullptr; }, kWait));
        QPointer<LzDialog> dialog = openDialog();
        // The dialog is a child of the page's window, so destroying the page destroys it too.
        page.reset(); // the dialog goes with its window
        QVERIFY(QTest::qWaitFor([&] { return dialog.isNull(); }, kWait));
        // A short wait gives any leftover claim a chance to fire before the count shows none was
        // sent.
        QTest::qWait(20); // nothing is claimed meanwhile
        QVERIFY(settle());
        QCOMPARE(w.sh.service.actionRequests(kEndpoint, "bind_claim").size(), 0);
    }

    void deletedMidBind()
    {
        World w;
        auto page = w.open();
        w.sh.service.scriptAction(kEndpoint, "bind_claim", Reply::json({{"ok", true}}).after(200));
        buttonLabelled(page.get(), QStringLiteral("绑定这台电脑"))->click();
        QVERIFY(QTest::qWaitFor([] { return openDialog() != nullptr; }, kWait));
        buttonLabelled(openDialog(), QStringLiteral("绑定"))->click();
        QVERIFY(QTest::qWaitFor([&] { return httpCallsInFlight() > 0; }, kWait));
        // Status loads are counted while the claim is pending. A claim finishing without its page
        // must not reload the status.
        const int loads = int(w.sh.service.actionRequests(kEndpoint, "status").size());
        page.reset();
        QVERIFY(settle());
        QCOMPARE(w.sh.service.actionRequests(kEndpoint, "bind_claim").size(), 1);
        QCOMPARE(w.sh.service.actionRequests(kEndpoint, "status").size(), loads);
    }

    // A submission already sent finishes without its page; nothing is shown and no page opens.
    void deletedMidLocalSubmission()
    {
        World w;
        auto page = w.open();
        shownButton(page.get(), "春季.mp4")->click();
        shownButton(page.get(), "抖音 抖音大号")->click();
        w.engine.script("POST", "/api/publish", Reply::json(QJsonObject{{"tasks", QJsonArray{1}}}).after(200));
        buttonLabelled(page.get(), QStringLiteral("发布到 1 个账号"))->click();
        // The page is deleted while the publish reply is still delayed. The engine still receives
        // the one request, but no navigation is asked for.
        page.reset();
        QVERIFY(settle());
        QCOMPARE(w.engine.count("/api/publish"), 1);
        QVERIFY(!shellNavigate().value());
    }

    void deletedMidCloudSubmission()
    {
        World w;
        w.sh.service.scriptAction(kEndpoint, "status", Reply::json(cloudState()));
        auto page = w.open();
        shownButton(page.get(), "云端.mp4")->click();
        w.sh.service.scriptAction(kEndpoint, "job_create", Reply::json({{"ok", true}}).after(200));
        const int jobs = int(w.sh.service.actionRequests(kEndpoint, "jobs").size());
        buttonLabelled(page.get(), QStringLiteral("加入云端队列"))->click();
        page.reset();
        QVERIFY(settle());
        QCOMPARE(w.sh.service.actionRequests(kEndpoint, "job_create").size(), 1);
        // The jobs count is taken before submitting. A cloud job finishing after its page is gone
        // must not reload the recent list.
        QCOMPARE(w.sh.service.actionRequests(kEndpoint, "jobs").size(), jobs);
    }

    void deletedMidJobsRefresh()
    {
        World w;
        auto page = w.open();
        // Only the absence of a crash or leftover work is checked here, through settle().
        w.sh.service.scriptAction(kEndpoint, "jobs", list({QJsonObject{{"title", "x"}}}).after(200));
        page->refreshJobs();
        page.reset();
        QVERIFY(settle());
    }
};

LZ_TEST_MAIN(TestDistributePage)
} // namespace tst_distribute_page
#include "tst_distribute_page.moc"
