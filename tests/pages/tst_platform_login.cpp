// QR login of a platform account against the fake engine: the name dialog, the QR dialog's polls,
// image schedule, stage texts, its endings, and leaving the page while it polls.
#include "core/engine_records.h"
#include "core/gateway_state.h"
#include "core/http_call.h"
#include "pages/workspace/accounts_page.h"
#include "pages/workspace/platform_login_dialog.h"
#include "ui/lz_btn.h"
#include "ui/lz_dialog.h"
#include "ui/lz_input.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"
#include "ui/qr_code_view.h"

#include "fakes/await.h"
#include "fakes/engine_screen.h"
#include "fakes/fake_engine.h"
#include "fakes/heard.h"
#include "fakes/settle.h"
#include "fakes/shots.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "fakes/test_text.h"
#include "fakes/toasts.h"
#include "fakes/ui_find.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QtTest>

namespace tst_platform_login {

using namespace std::chrono_literals;

namespace {

// Drives the accounts page's QR login against the fake engine and checks the name dialog, the QR
// dialog's polling, its image schedule, its stage texts, how it ends, and what happens when the
// page goes away. Most tests follow the same path: page.login opens the name dialog, its start
// button sends the start request, and a dialog holding a QrLoginView then polls the task, its log
// and the QR image until the task ends. Other tests build a QrLoginView directly and call poll()
// by hand, so each poll's requests can be counted one at a time. Two pieces of static state are
// shared between tests: the GatewayState singleton and the QrLoginView timings. init and cleanup
// reset both, and cleanup also closes any dialog a test left open. This helper returns the first
// built-in platform, which every test uses.
PlatformInfo douyin() { return builtinPlatforms()[0]; }

// Returns null both when no dialog is open and when the open dialog is the name dialog, because
// that dialog has no QrLoginView child.
QrLoginView *qrView()
{
    LzDialog *d = openDialog();
    return d ? d->findChild<QrLoginView *>() : nullptr;
}

// Starts the login of the platform with the name dialog's own name; the QR dialog's view, or null.
QrLoginView *startLogin(AccountsPage &page, const PlatformInfo &platform)
{
    page.login(platform);
    // If login opened no dialog, it returns null before clicking, so the caller's QVERIFY fails
    // instead of the test dereferencing null.
    if (!openDialog())
        return nullptr;
    // The field is left as it was filled, so the start request uses its prefilled name.
    openDialog()->findChild<AccountNameField *>()->startButton()->click();
    // The QR dialog appears only after the click has been handled, so this waits up to 3 seconds
    // for it. On timeout it returns null rather than a view from an earlier dialog.
    return QTest::qWaitFor([] { return qrView() != nullptr; }, 3000) ? qrView() : nullptr;
}

// Runs one poll to its end.
void pollOnce(QrLoginView &view)
{
    // QVERIFY inside a void helper only returns from the helper. The failure is still recorded
    // against the running test.
    view.poll();
    QVERIFY(settle());
}

} // namespace

// Qt Test runs each private slot as a test case, calls init before each one and cleanup after it,
// and repeats data-driven slots once per row of their _data function.
class TestPlatformLogin : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // The gateway is a singleton, so without this reset an engine connected by the previous
        // test would still be visible here.
        GatewayState::I().resetForTest();
        // Quick polls, and no limit that a slow run could reach: only timesOut counts to the limit.
        QrLoginView::setTimingsForTest({.poll = 20ms, .limit = 24h});
    }
    void cleanup()
    {
        // A test that failed midway may leave a dialog open. Rejecting it stops its polls, and it
        // keeps the next test's openDialog from finding a stale dialog.
        if (LzDialog *d = openDialog())
            d->reject();
        QVERIFY(settle());
        QTest::qWait(50); // nothing starts meanwhile
        QVERIFY(settle());
        // Empty timings restore the defaults, which pollSequenceIsTimed shows to be 2000 ms per
        // poll and a 300 s limit.
        QrLoginView::setTimingsForTest({});
        GatewayState::I().resetForTest();
    }

    // Each row gives the typed text, the trimmed name the field reports, whether that name is
    // accepted, the hint text, and the hint's colour. The hint's colour is one of three values:
    // one for a duplicate name, one for an accepted new name, one for a rejected name.
    void nameField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QRgb>("colour");
        // One rejection hint covers every invalid row, and one neutral hint covers every accepted
        // new name.
        const QString bad = QStringLiteral("代号里有不能用的字符，换成「主号」「main_2」这种");
        const QString fine = QStringLiteral("登录态只存在这台电脑上，换台机器要重新扫码");
        // Empty input falls back to main. That name is in the existing list passed at
        // construction, so the result is valid but shows the overwrite warning.
        QTest::newRow("empty is main, a duplicate")
            << QString() << QStringLiteral("main") << true
            << QStringLiteral("已经有叫 main 的号了，继续会覆盖它的登录态") << QRgb(0xFFF79009);
        QTest::newRow("chinese") << QStringLiteral("主号") << QStringLiteral("主号") << true << fine
                                 << QRgb(0xFF9AA1B2);
        QTest::newRow("underscore, digit")
            << QStringLiteral("main_2") << QStringLiteral("main_2") << true << fine << QRgb(0xFF9AA1B2);
        // Leading and trailing spaces are trimmed, while a space inside the name (the "space" row)
        // is rejected.
        QTest::newRow("dash, trimmed") << QStringLiteral("  a-b  ") << QStringLiteral("a-b") << true << fine
                                       << QRgb(0xFF9AA1B2);
        // Trimming happens before the duplicate check, so " 旧号 " matches the existing 旧号.
        QTest::newRow("trimmed duplicate")
            << QStringLiteral(" 旧号 ") << QStringLiteral("旧号") << true
            << QStringLiteral("已经有叫 旧号 的号了，继续会覆盖它的登录态") << QRgb(0xFFF79009);
        QTest::newRow("space") << QStringLiteral("a b") << QStringLiteral("a b") << false << bad << QRgb(0xFFF04438);
        QTest::newRow("slash") << QStringLiteral("a/b") << QStringLiteral("a/b") << false << bad << QRgb(0xFFF04438);
        QTest::newRow("dot") << QStringLiteral("a.b") << QStringLiteral("a.b") << false << bad << QRgb(0xFFF04438);
        // This pair of rows pins the length bound: 32 characters are accepted and 33 are rejected.
        QTest::newRow("32 characters") << QString(32, u'x') << QString(32, u'x') << true << fine << QRgb(0xFF9AA1B2);
        QTest::newRow("33 characters") << QString(33, u'x') << QString(33, u'x') << false << bad << QRgb(0xFFF04438);
        // 〇 is rejected, while the ideographs in 主号 are accepted.
        QTest::newRow("outside the ideograph range")
            << QStringLiteral("〇") << QStringLiteral("〇") << false << bad << QRgb(0xFFF04438);
    }

    void nameField()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QFETCH(QString, hint);
        QFETCH(QRgb, colour);
        // The second argument lists the account names that already exist. They drive the duplicate
        // hint, and the input starts out holding main.
        AccountNameField field(douyin(), {QStringLiteral("main"), QStringLiteral("旧号")});
        QCOMPARE(field.input()->text(), QStringLiteral("main"));
        // Every check below runs straight after setText with no event-loop wait, so the field must
        // update its name, hint and button within this call.
        field.input()->setText(typed);
        QCOMPARE(field.name(), name);
        QCOMPARE(field.valid(), valid);
        QCOMPARE(field.hint()->text(), hint);
        QCOMPARE(field.hint()->color().rgba(), colour);
        // The start button is enabled exactly when the name is valid.
        QCOMPARE(field.startButton()->isEnabled(), valid);
    }

    void flowSucceeds()
    {
        TestHome home;
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        AccountsPage page;
        page.resize(1000, 800);
        page.show();
        // Clearing the recorded requests makes the login start the first request recorded, which
        // the check below relies on.
        fake.clearRequests();
        page.login(douyin());
        LzDialog *names = openDialog();
        QVERIFY(names);
        QCOMPARE(names->accessibleName(), QStringLiteral("登录 抖音"));
        auto *field = names->findChild<AccountNameField *>();
        // The padded input must reach the engine trimmed, as main_2.
        field->input()->setText(QStringLiteral("  main_2 "));
        field->startButton()->click();
        QVERIFY(QTest::qWaitFor([] { return qrView() != nullptr; }, 20000));
        const RecordedRequest start = fake.requests().first();
        QCOMPARE(start.path, QStringLiteral("/api/accounts/login"));
        QCOMPARE(start.json(), (QJsonObject{{QStringLiteral("platform"), QStringLiteral("douyin")},
                                            {QStringLiteral("account"), QStringLiteral("main_2")}}));
        // A QPointer turns null when the view is destroyed, which is how the waits below detect
        // that the dialog has closed.
        QPointer<QrLoginView> view = qrView();
        QCOMPARE(openDialog()->accessibleName(), QStringLiteral("登录 抖音"));
        // The image label is checked only after qr() holds a value; qrAnswerNotAPicture shows the
        // label stays hidden until then.
        QVERIFY(QTest::qWaitFor([&] { return view->qr().has_value(); }, 20000));
        QVERIFY(!view->image()->isHidden());

        fake.clearRequests();
        // Setting the task to success makes the next status poll end the dialog. After that the
        // page reloads the account list exactly once and shows a success toast naming the
        // platform.
        fake.setTaskStatus(QStringLiteral("t1"), QStringLiteral("success"), QStringLiteral("登录成功，已保存"));
        QVERIFY(QTest::qWaitFor([&] { return !view; }, 20000));
        QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/accounts")) == 1; }, 20000));
        QCOMPARE(lastToast(&page), QStringLiteral("抖音 登录成功"));
    }

    // Four cases run one after another on the same page and the same engine. Each case waits until
    // the previous dialog has gone before it starts.
    void flowFailsOrCancels()
    {
        TestHome home;
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        AccountsPage page;
        page.resize(1000, 800);
        page.show();

        // "取消" in the name dialog: nothing is sent.
        fake.clearRequests();
        page.login(douyin());
        buttonLabelled(openDialog(), QStringLiteral("取消"))->click();
        QVERIFY(QTest::qWaitFor([] { return !openDialog(); }, 20000));
        QVERIFY(settle());
        // Cancelling the name dialog sends nothing at all, not even the start request.
        QVERIFY(fake.requests().isEmpty());

        // A failed start: an error toast, no QR dialog.
        fake.failNext("POST", QStringLiteral("/api/accounts/login"), 500, QStringLiteral("浏览器起不来"));
        page.login(douyin());
        openDialog()->findChild<AccountNameField *>()->startButton()->click();
        QVERIFY(QTest::qWaitFor([&] { return lastToast(&page) == QStringLiteral("!浏览器起不来"); }, 20000));
        QVERIFY(!openDialog());

        // The task fails: an error toast with its message, then a refresh.
        QVERIFY(startLogin(page, douyin()));
        QPointer<QrLoginView> view = qrView();
        // Reads the id of the task the start just created from the fake's task list, so its status
        // can be driven.
        const QString id = fake.tasks.first().value(QStringLiteral("id")).toString();
        fake.clearRequests();
        // A failed status closes the dialog, shows the task's message as an error toast, and
        // reloads the accounts once.
        fake.setTaskStatus(id, QStringLiteral("failed"), QStringLiteral("二维码过期"));
        QVERIFY(QTest::qWaitFor([&] { return !view; }, 20000));
        QVERIFY(QTest::qWaitFor([&] { return lastToast(&page) == QStringLiteral("!二维码过期"); }, 20000));
        QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/accounts")) == 1; }, 20000));

        // "取消" in the QR dialog: no toast, polls stop, the state is refreshed.
        LzToast::current(&page)->dismiss();
        QVERIFY(startLogin(page, douyin()));
        view = qrView();
        const QString next = fake.tasks.first().value(QStringLiteral("id")).toString();
        // Waits for at least two status polls, so the cancel lands while polling is under way
        // rather than before it starts.
        QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/tasks/") + next) >= 2; }, 20000));
        fake.clearRequests();
        buttonLabelled(openDialog(), QStringLiteral("取消"))->click();
        QVERIFY(QTest::qWaitFor([&] { return !view; }, 20000));
        QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/accounts")) == 1; }, 20000));
        QVERIFY(settle());
        // Counts status and image polls after the dialog has settled. The count must stay the same
        // across the pause that follows.
        const int polls = fake.count(QStringLiteral("/api/tasks/") + next) + fake.count(QStringLiteral("/api/qr"));
        QTest::qWait(150); // no poll comes in this time
        QCOMPARE(fake.count(QStringLiteral("/api/tasks/") + next) + fake.count(QStringLiteral("/api/qr")), polls);
        // Cancelling the QR dialog shows no toast, unlike a failed task.
        QVERIFY(!LzToast::current(&page));
    }

    // No engine is connected here, so the start ends in a not-connected error toast and no QR
    // dialog opens.
    void flowWithoutEngine()
    {
        TestHome home;
        AccountsPage page;
        page.resize(1000, 800);
        page.show();
        page.login(douyin());
        openDialog()->findChild<AccountNameField *>()->startButton()->click();
        QVERIFY(QTest::qWaitFor([&] { return lastToast(&page) == QStringLiteral("!本地引擎未连接"); }, 20000));
        QVERIFY(!openDialog());
    }

    // Polls counted by hand: the image at every poll until one arrives, then at every third; the log
    // without an offset; the task.
    void pollAndImageSchedule()
    {
        TestHome home;
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        fake.addTask(QStringLiteral("douyin"), QStringLiteral("main"), QStringLiteral("running"),
                     QStringLiteral("login"));
        const QString id = fake.tasks.first().value(QStringLiteral("id")).toString();
        // The arguments are the platform key, its display name, a colour, the account name and the
        // task id. The view is never shown here, so only the poll() calls below drive it.
        QrLoginView view(QStringLiteral("douyin"), QStringLiteral("抖音"), 0xFF161823, QStringLiteral("main"), id);
        fake.clearRequests();
        // The first image request fails, so poll 1 asks and gets nothing. Poll 2 asks again and
        // gets the image. After that the view asks only on every third tick, so the asks are 1, 2,
        // 3, 6 and 9.
        fake.failNext("GET", QStringLiteral("/api/qr"), 500, QStringLiteral("还没有二维码"));
        QList<int> asked;
        for (int n = 1; n <= 9; ++n) {
            const int before = fake.count(QStringLiteral("/api/qr"));
            // Poll 6's image request is hung up. It still counts as an ask, and the image from
            // poll 2 stays in place, as checked after the loop.
            if (n == 6)
                fake.failNext("GET", QStringLiteral("/api/qr"), Reply::hangup());
            pollOnce(view);
            if (fake.count(QStringLiteral("/api/qr")) > before)
                asked << n;
            if (n == 1)
                QVERIFY(!view.qr());
            if (n == 2)
                QVERIFY(view.qr());
        }
        QCOMPARE(asked, (QList<int>{1, 2, 3, 6, 9}));
        // ticks() counts each poll, including those whose requests failed.
        QCOMPARE(view.ticks(), 9);
        QVERIFY(view.qr().has_value());
        const RecordedRequest qr = *fake.last(QStringLiteral("/api/qr"));
        QCOMPARE(qr.queryValue(QStringLiteral("platform")), QStringLiteral("douyin"));
        QCOMPARE(qr.queryValue(QStringLiteral("account")), QStringLiteral("main"));
        const RecordedRequest log = *fake.last(QStringLiteral("/api/tasks/") + id + QStringLiteral("/log"));
        // The log is fetched without an offset query item.
        QVERIFY(!log.query.hasQueryItem(QStringLiteral("offset")));
        // The task status is fetched exactly once per poll, so 9 polls give 9 status requests.
        QCOMPARE(fake.count(QStringLiteral("/api/tasks/") + id), 9);
    }

    // A task reply whose status is not a text tells nothing: the step fails, the dialog keeps
    // waiting with what it showed, and a later reply with a status still ends it.
    void statusNotAText_data()
    {
        QTest::addColumn<QByteArray>("reply");
        // The three rows cover a missing status, a JSON null status and a numeric status. Each
        // reply carries a message that must not be taken up.
        QTest::newRow("missing") << QByteArray(R"({"message":"稍等"})");
        QTest::newRow("null") << QByteArray(R"({"status":null,"message":"稍等"})");
        QTest::newRow("number") << QByteArray(R"({"status":3,"message":"稍等"})");
    }
    void statusNotAText()
    {
        QFETCH(QByteArray, reply);
        TestHome home;
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        fake.addTask(QStringLiteral("douyin"), QStringLiteral("main"), QStringLiteral("running"),
                     QStringLiteral("login"));
        const QString id = fake.tasks.first().value(QStringLiteral("id")).toString();
        QrLoginView view(QStringLiteral("douyin"), QStringLiteral("抖音"), 0xFF161823, QStringLiteral("main"), id);
        // Only the next status reply is replaced. Later polls get the fake's normal reply for the
        // task.
        fake.failNext("GET", QStringLiteral("/api/tasks/") + id, Reply::text(reply, 200, "application/json"));
        pollOnce(view);
        QVERIFY(!view.closing());
        QCOMPARE(view.status().text(), QStringLiteral("running"));
        // The message keeps the view's opening text, because the reply's 稍等 was ignored along with
        // its status.
        QCOMPARE(view.message(), QStringLiteral("正在打开浏览器…"));
        // The following poll gets a real text status, and that one still closes the view.
        fake.setTaskStatus(id, QStringLiteral("failed"), QStringLiteral("二维码过期"));
        pollOnce(view);
        QVERIFY(view.closing());
        QCOMPARE(view.status().text(), QStringLiteral("failed"));
    }

    // An image answer whose bytes are no picture (a "not ready" text) keeps the waiting view up, and
    // the next poll asks again.
    void qrAnswerNotAPicture()
    {
        TestHome home;
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        fake.addTask(QStringLiteral("douyin"), QStringLiteral("main"), QStringLiteral("running"),
                     QStringLiteral("login"));
        const QString id = fake.tasks.first().value(QStringLiteral("id")).toString();
        QrLoginView view(QStringLiteral("douyin"), QStringLiteral("抖音"), 0xFF161823, QStringLiteral("main"), id);
        // The reply is a 200 with a text body, so the request itself succeeds but its bytes cannot
        // be read as a picture.
        fake.failNext("GET", QStringLiteral("/api/qr"), Reply::text("not ready", 200, "text/plain"));
        pollOnce(view);
        QVERIFY(!view.qr());
        QVERIFY(view.image()->isHidden());
        // Both polls run within the same second, so the box text still shows 0 seconds waited.
        QVERIFY(view.boxText().endsWith(QStringLiteral("已等待 0 秒")));
        const int asked = fake.count(QStringLiteral("/api/qr"));
        pollOnce(view);
        // No image has arrived yet, so the next poll asks again instead of waiting for a third
        // tick. That reply is the fake's normal PNG.
        QCOMPARE(fake.count(QStringLiteral("/api/qr")), asked + 1);
        QVERIFY(view.qr());
        QVERIFY(!view.image()->isHidden());
    }

    void pollSequenceIsTimed()
    {
        QrLoginView::setTimingsForTest({});
        // With these defaults the 300 s limit amounts to 150 polls of 2 s each, which is the
        // number timesOut expects.
        QCOMPARE(QrLoginView::timings().poll, 2000ms);
        QCOMPARE(QrLoginView::timings().limit, 300s);
    }

    void stageText_data()
    {
        // Each row gives the task status, its log lines, its message, and the stage text the view
        // should then show.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stage");
        // A success status gives the success stage, even though a scan line and a message are also
        // present.
        QTest::newRow("success wins") << QStringLiteral("success") << QStringList{QStringLiteral("请扫码")}
                                      << QStringLiteral("x") << QStringLiteral("登录成功");
        QTest::newRow("qr ready") << QStringLiteral("running")
                                  << QStringList{QStringLiteral("打开浏览器"), QStringLiteral("二维码已经准备好")}
                                  << QString() << QStringLiteral("二维码已生成，正在取图…（约几秒）");
        QTest::newRow("scan asked") << QStringLiteral("running") << QStringList{QStringLiteral("请扫码登录")}
                                    << QString() << QStringLiteral("二维码已生成，正在取图…（约几秒）");
        // A browser log line picks the browser stage even though a message is present. The
        // "message" row shows the message is used only when no line matches.
        QTest::newRow("browser") << QStringLiteral("running") << QStringList{QStringLiteral("正在打开浏览器")}
                                 << QStringLiteral("m")
                                 << QStringLiteral("正在打开浏览器并加载登录页…\n首次启动约 20~40 秒，请稍等");
        QTest::newRow("message") << QStringLiteral("running") << QStringList{QStringLiteral("别的")}
                                 << QStringLiteral("排队中") << QStringLiteral("排队中");
        // A queued task with no log and no message shows the starting text.
        QTest::newRow("nothing yet") << QStringLiteral("queued") << QStringList{} << QString()
                                     << QStringLiteral("正在启动登录流程…");
    }

    void stageText()
    {
        QFETCH(QString, status);
        QFETCH(QStringList, lines);
        QFETCH(QString, message);
        QFETCH(QString, stage);
        TestHome home;
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        fake.addTask(QStringLiteral("douyin"), QStringLiteral("main"), status, QStringLiteral("login"));
        const QString id = fake.tasks.first().value(QStringLiteral("id")).toString();
        fake.setTaskStatus(id, status, message);
        fake.taskLogs[id] = lines;
        // Clearing the image and making its request fail with a 404 keeps the box on the stage
        // text, so boxText can be compared in full.
        fake.qrImage.clear();
        fake.failNext("GET", QStringLiteral("/api/qr"), 404, QStringLiteral("没有"));
        QrLoginView view(QStringLiteral("douyin"), QStringLiteral("抖音"), 0xFF161823, QStringLiteral("main"), id);
        // Before any poll the stage text is the view's opening text, whatever the task holds.
        QCOMPARE(view.stageText(), QStringLiteral("正在打开浏览器…"));
        pollOnce(view);
        QCOMPARE(view.stageText(), stage);
        // The box is not checked for success, since that status ends the wait.
        if (status != QStringLiteral("success"))
            QCOMPARE(view.boxText(), stage + QStringLiteral("\n已等待 0 秒"));
        // An empty message falls back to the line telling the user to scan with the platform app.
        // The message line uses one colour for success and another for every other status.
        QCOMPARE(view.messageLine(), message.isEmpty() ? QStringLiteral("用平台 App 扫码，完成后自动关闭") : message);
        QCOMPARE(view.messageColor().rgba(), status == QStringLiteral("success") ? QRgb(0xFF12B76A) : QRgb(0xFF5B6172));
    }

    // The focus stays on 取消 while the dialog waits: each stage is said once as it comes, never the
    // seconds counted under it; once the code shows, the line under it is said.
    void stagesAreSaid()
    {
        // An hour-long poll interval means the timer never fires during the test, so only the poll
        // made when the view is shown and the hand polls below run.
        QrLoginView::setTimingsForTest({.poll = 1h, .limit = 24h});
        TestHome home;
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        fake.addTask(QStringLiteral("douyin"), QStringLiteral("main"), QStringLiteral("running"), QStringLiteral("login"));
        const QString id = fake.tasks.first().value(QStringLiteral("id")).toString();
        fake.setTaskStatus(id, QStringLiteral("running"));
        // The image bytes are kept and cleared from the fake, so no image appears until they are
        // put back before the fifth hand poll.
        const QByteArray png = fake.qrImage;
        fake.qrImage.clear();
        // Heard records the notices announced while it is alive. The expected list is checked
        // against them at the end.
        Heard heard;
        QWidget window;
        auto *view = new QrLoginView(QStringLiteral("douyin"), QStringLiteral("抖音"), 0xFF161823,
                                     QStringLiteral("main"), id);
        (new QVBoxLayout(&window))->addWidget(view);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(settle()); // the first poll, as it shows
        const QString browser = QStringLiteral("正在打开浏览器并加载登录页…\n首次启动约 20~40 秒，请稍等");
        const QString code = QStringLiteral("二维码已生成，正在取图…（约几秒）");
        fake.taskLogs[id] = QStringList{QStringLiteral("正在打开浏览器")};
        pollOnce(*view);
        // A second poll with the same browser line adds no notice, which is why the browser stage
        // appears only once in the list.
        pollOnce(*view);
        fake.taskLogs[id] << QStringLiteral("请扫码");
        pollOnce(*view);
        // The box shows the seconds waited, but those changing seconds never appear among the
        // notices.
        QVERIFY(view->boxText().contains(QStringLiteral("已等待")));
        fake.qrImage = png;
        pollOnce(*view);
        QVERIFY(view->qr().has_value());
        // One more poll after the image has arrived adds no notice, so the scan hint is announced
        // only once.
        pollOnce(*view);
        QCOMPARE(heard.notices(), (QStringList{QStringLiteral("正在启动登录流程…"), browser, code,
                                               QStringLiteral("用平台 App 扫码，完成后自动关闭")}));
    }

    // Overlapping polls: an older status reply never overwrites a newer one.
    void overlappingPolls()
    {
        TestHome home;
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        fake.addTask(QStringLiteral("douyin"), QStringLiteral("main"), QStringLiteral("running"),
                     QStringLiteral("login"));
        const QString id = fake.tasks.first().value(QStringLiteral("id")).toString();
        QrLoginView view(QStringLiteral("douyin"), QStringLiteral("抖音"), 0xFF161823, QStringLiteral("main"), id);
        // The first status reply, carrying 旧, is held back for 300 ms. The second reply, carrying
        // 新, is sent at once, so it arrives first.
        fake.failNext("GET", QStringLiteral("/api/tasks/") + id,
                      Reply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("running")},
                                              {QStringLiteral("message"), QStringLiteral("旧")}})
                          .after(300));
        fake.failNext("GET", QStringLiteral("/api/tasks/") + id,
                      Reply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("running")},
                                              {QStringLiteral("message"), QStringLiteral("新")}}));
        view.poll();
        // Waits until the first request has reached the fake before starting the second poll, so
        // the two requests are made in a known order.
        QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/tasks/") + id) == 1; }, 20000));
        view.poll();
        QVERIFY(QTest::qWaitFor([&] { return view.message() == QStringLiteral("新"); }, 20000));
        // settle lets the held-back reply arrive. The message must still read 新 afterwards,
        // because the older reply is dropped.
        QVERIFY(settle());
        QCOMPARE(view.message(), QStringLiteral("新"));
    }

    // A task that has ended at the first poll closes the dialog at once, once.
    void endedAtFirstPoll()
    {
        TestHome home;
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        fake.addTask(QStringLiteral("douyin"), QStringLiteral("main"), QStringLiteral("success"),
                     QStringLiteral("login"));
        const QString id = fake.tasks.first().value(QStringLiteral("id")).toString();
        fake.setTaskStatus(id, QStringLiteral("success"), QStringLiteral("好了"));
        // The task already reports success, so the view's first poll, made when the dialog opens,
        // ends it.
        auto *view =
            new QrLoginView(QStringLiteral("douyin"), QStringLiteral("抖音"), 0xFF161823, QStringLiteral("main"), id);
        auto *dialog = new LzDialog(nullptr, {.title = QStringLiteral("登录 抖音"), .child = view, .width = 400});
        // The outcome is taken before the dialog opens, so the result can be read after the dialog
        // has closed.
        const auto result = dialog->outcome();
        int closes = 0;
        connect(dialog, &QDialog::finished, this, [&] { ++closes; });
        dialog->open();
        QVERIFY(QTest::qWaitFor([&] { return result->closed; }, 20000));
        QVERIFY(result->value.canConvert<QrLoginResult>());
        QCOMPARE(result->value.value<QrLoginResult>().succeeded, true);
        QCOMPARE(result->value.value<QrLoginResult>().message, QStringLiteral("好了"));
        // A later finish call reporting failure must neither close the dialog a second time nor
        // replace the result, so closes stays at 1.
        view->finish(false, QStringLiteral("晚到"));
        QVERIFY(settle());
        QCOMPARE(closes, 1);
        QVERIFY(!view->polling());
        // The dialog was created without a parent, so the test deletes it itself.
        delete dialog;
    }

    // The engine goes during the dialog: the seconds keep counting and it closes at 300 seconds.
    void timesOut()
    {
        TestHome home;
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        // Only the poll interval is given here. The checks below expect waited to reach 300, which
        // is the default limit.
        QrLoginView::setTimingsForTest({.poll = 5ms});
        AccountsPage page;
        page.resize(1000, 800);
        page.show();
        QVERIFY(startLogin(page, douyin()));
        QPointer<QrLoginView> view = qrView();
        // Resetting the gateway takes the engine away mid-dialog, so every later poll fails.
        GatewayState::I().reset();
        int ticks = 0;
        int waited = 0;
        connect(view, &QObject::destroyed, this, [&] {});
        // ticks and waited are sampled on every check while the view is still alive, because once
        // it is destroyed there is nothing left to read.
        QVERIFY(QTest::qWaitFor([&] {
            if (view) {
                ticks = view->ticks();
                waited = view->waited();
            }
            return !view;
        }, 60000)); // 150 short polls: a busy machine takes a while
        // The view reaches 300 seconds waited within the 60-second real-time wait. Its last values
        // are 151 ticks, one more than the 150 polls the limit holds.
        QCOMPARE(waited, 300);
        QCOMPARE(ticks, 151);
        // The timeout ends with an error toast saying that five minutes passed without the login
        // completing.
        QVERIFY(QTest::qWaitFor(
            [&] { return lastToast(&page) == QStringLiteral("!等了 5 分钟还没完成登录，浏览器窗口可能被关掉了"); },
            20000));
    }

    void badge()
    {
        QrLoginView named(QStringLiteral("x"), QStringLiteral("抖音"), 0xFF161823, QStringLiteral("main"),
                          QStringLiteral("t"));
        // The badge is the first character of the display name, or ? when that name is empty.
        QCOMPARE(named.badgeText(), QStringLiteral("抖"));
        QrLoginView unnamed(QStringLiteral("x"), QString(), 0xFF161823, QStringLiteral("main"), QStringLiteral("t"));
        QCOMPARE(unnamed.badgeText(), QStringLiteral("?"));
    }

    // Leaving the page while the QR dialog polls closes it and stops every poll.
    void leavePageMidPoll()
    {
        TestHome home;
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        // The page is allocated on the heap so that it can be deleted while the dialog is polling.
        auto *page = new AccountsPage;
        page->resize(1000, 800);
        page->show();
        QVERIFY(startLogin(*page, douyin()));
        QPointer<QrLoginView> view = qrView();
        const QString id = fake.tasks.first().value(QStringLiteral("id")).toString();
        // The status reply is held back for 150 ms, so a request is still in flight when the page
        // is deleted.
        fake.failNext("GET", QStringLiteral("/api/tasks/") + id,
                      Reply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("running")}}).after(150));
        QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/tasks/") + id) >= 1; }, 20000));
        // Deleting the page must close the QR dialog and destroy the view.
        delete page;
        QVERIFY(QTest::qWaitFor([&] { return !view; }, 20000));
        QVERIFY(settle());
        const int n = fake.count(QStringLiteral("/api/tasks/") + id);
        QTest::qWait(150); // no poll comes in this time
        // No further status request arrives after the view has gone.
        QCOMPARE(fake.count(QStringLiteral("/api/tasks/") + id), n);
    }

    // The flow's awaits with the page deleted: the name dialog, the start request.
    void deletePageMidFlow()
    {
        TestHome home;
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        {
            auto *page = new AccountsPage;
            page->show();
            // First case: the page is deleted while the name dialog is open. The dialog may
            // outlive the page, so its start button is clicked only if it still exists.
            page->login(douyin());
            QPointer<LzDialog> names = openDialog();
            delete page;
            if (names)
                names->findChild<AccountNameField *>()->startButton()->click();
            QVERIFY(settle());
            // Even if the click was made, no start request is sent once the page has gone.
            QCOMPARE(fake.count(QStringLiteral("/api/accounts/login")), 0);
        }
        {
            auto *page = new AccountsPage;
            page->show();
            page->login(douyin());
            // Second case: the start reply, carrying task tx, is held back for 150 ms, so the page
            // is deleted while the request is pending.
            fake.failNext("POST", QStringLiteral("/api/accounts/login"),
                          Reply::json(QJsonObject{{QStringLiteral("task_id"), QStringLiteral("tx")}}).after(150));
            openDialog()->findChild<AccountNameField *>()->startButton()->click();
            QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/accounts/login")) == 1; }, 20000));
            delete page;
            QVERIFY(settle());
            QTest::qWait(50); // no dialog opens meanwhile
            // When the late reply arrives, no QR dialog opens for the deleted page.
            QVERIFY(!openDialog());
        }
    }

    void screenshots()
    {
        // Runs only when the screenshot directory variable is set; otherwise the test is skipped.
        if (qEnvironmentVariableIsEmpty("LANZO_SHOTS_DIR"))
            QSKIP("LANZO_SHOTS_DIR not set");
        TestHome home;
        FakeEngine fake;
        // An existing main account makes the name dialog open with the duplicate warning in its
        // first screenshot.
        fake.addAccount(QStringLiteral("douyin"), QStringLiteral("main"));
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        // A QR code is rendered to PNG bytes at 218 pixels, and these become the image the fake
        // serves.
        QrCodeView::render(QrCodeView::encode(QStringLiteral("https://login.example.com/qr?id=8f2c")), 218)
            .save(&png, "PNG");
        fake.qrImage = png.data();
        QVERIFY(connectEngine(fake));
        // Real 2-second polls let the waiting state last long enough to be captured.
        QrLoginView::setTimingsForTest({.poll = 2000ms});
        AccountsPage page;
        page.resize(1200, 800);
        page.show();
        page.login(douyin());
        shoot(openDialog(), QStringLiteral("login_name"));
        openDialog()->findChild<AccountNameField *>()->input()->setText(QStringLiteral("a b"));
        shoot(openDialog(), QStringLiteral("login_name_bad"));
        openDialog()->findChild<AccountNameField *>()->input()->setText(QStringLiteral("主号"));
        // The engine answers with a "not ready" text at first: the waiting view stays.
        fake.failNext("GET", QStringLiteral("/api/qr"), Reply::text("not ready", 200, "text/plain"), 3);
        openDialog()->findChild<AccountNameField *>()->startButton()->click();
        QVERIFY(QTest::qWaitFor([] { return qrView() != nullptr; }, 20000));
        const QString id = fake.tasks.first().value(QStringLiteral("id")).toString();
        fake.taskLogs[id] = {QStringLiteral("打开浏览器")};
        fake.setTaskStatus(id, QStringLiteral("running"), QStringLiteral("正在加载登录页"));
        QTest::qWait(2500); // pictures only: the waiting hint shows by then
        shoot(openDialog(), QStringLiteral("login_qr_waiting"));
        QVERIFY(QTest::qWaitFor([] { return qrView() && qrView()->qr(); }, 9000));
        shoot(openDialog(), QStringLiteral("login_qr_image"));
        buttonLabelled(openDialog(), QStringLiteral("取消"))->click();
        QVERIFY(settle());
    }
};

LZ_TEST_MAIN(TestPlatformLogin)
} // namespace tst_platform_login
#include "tst_platform_login.moc"
