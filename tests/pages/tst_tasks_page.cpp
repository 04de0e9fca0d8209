// The task centre against the fake engine: its list requests and cadence, batches, filters, retry,
// the log dialog's poll loop, updates in place, and leaving the page while calls wait.
#include "core/gateway_state.h"
#include "core/http_call.h"
#include "pages/workspace/tasks_page.h"
#include "ui/lz_body_state.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_chip.h"
#include "ui/lz_dialog.h"
#include "ui/lz_empty.h"
#include "ui/lz_hover_tile.h"
#include "ui/lz_page.h"
#include "start/lz.h"
#include "start/lz_style.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include "fakes/await.h"
#include "fakes/engine_screen.h"
#include "fakes/fake_engine.h"
#include "fakes/settle.h"
#include "fakes/shots.h"
#include "fakes/shown_page.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "fakes/test_text.h"
#include "fakes/ui_find.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QPointer>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>
#include <QAccessible>
#include <QtTest>

#include <memory>

namespace tst_tasks_page {

using namespace std::chrono_literals;

namespace {

// Each task was made at its own minute, so that a batch shows its first task's time.
QString madeAt(const char *id)
{
    int minute = 0;
    // Adds up the unsigned byte values of the id, so the minute depends only on the id's bytes:
    // for "a" the sum is 97, and 97 % 60 gives 37; for "t1" it is 116 + 49 = 165, giving 45.
    for (const char *c = id; *c; ++c)
        minute += uchar(*c);
    // The % 60 keeps any sum a valid minute, and the width of 2 with a '0' fill turns minute 5
    // into "05", so every timestamp has the same shape, such as "12-15 10:37".
    return QStringLiteral("12-15 10:%1").arg(minute % 60, 2, 10, QLatin1Char('0'));
}

// Builds one task as the engine's list would carry it. Every field is a string, the account is
// always "main", and created_at comes from madeAt, so two tasks only share a time when their ids
// have the same bytes. The defaults give a publish task on douyin with no message.
QJsonObject task(const char *id, const char *batch, const char *status, const char *kind = "publish",
                 const char *title = "标题", const char *platform = "douyin", const char *message = "")
{
    // Status and kind go in unchecked, so tests can hand the page values it may not know, such as
    // "paused". fromUtf8 keeps the Chinese default title intact.
    return QJsonObject{{QStringLiteral("id"), QString::fromUtf8(id)},
                       {QStringLiteral("batch_id"), QString::fromUtf8(batch)},
                       {QStringLiteral("platform"), QString::fromUtf8(platform)},
                       {QStringLiteral("account"), QStringLiteral("main")},
                       {QStringLiteral("kind"), QString::fromUtf8(kind)},
                       {QStringLiteral("title"), QString::fromUtf8(title)},
                       {QStringLiteral("status"), QString::fromUtf8(status)},
                       {QStringLiteral("message"), QString::fromUtf8(message)},
                       {QStringLiteral("created_at"), madeAt(id)}};
}

// Adds nothing to ShownPage except a default 1100 x 800 size. Tests use page.page where a raw
// TasksPage pointer is needed and page-> for its members.
struct Shown : ShownPage<TasksPage>
{
    // Callers that need a scrolling list or a wide or narrow layout pass their own size.
    explicit Shown(int w = 1100, int h = 800) : ShownPage(w, h) {}
};

// Waits up to 15 s for loading() to turn false and returns false on timeout, so
// QVERIFY(loaded(...)) fails the test instead of letting it read a page whose first answer never
// came.
bool loaded(TasksPage *page) { return QTest::qWaitFor([&] { return !page->loading(); }, 15000); }

// One line per card: title | subtitle | tag | spinner | note | tone colour.
QString describe(TasksPage *page)
{
    QStringList out;
    // Empty strings hold the place of a missing tag, spinner or note, so each line always has six
    // fields. A done card with no tag reads "title|sub|||" followed by the colour. The colour is
    // the ARGB value in hex without a prefix, such as "ff9aa1b2".
    for (TaskBatchCard *c : page->batchCards())
        out << QStringList{c->title(), c->subtitle(), c->tagText(), c->spinning() ? QStringLiteral("spin") : QString(),
                           c->noteShown() ? QStringLiteral("note") : QString(), QString::number(c->toneColor(), 16)}
                   .join(u'|');
    // Cards are joined in the order batchCards() returns them, so the expected strings in
    // batches_data list cards from top to bottom.
    return out.join(u'\n');
}

} // namespace

class TestTasksPage : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function. Resetting the gateway means no engine connection is left
    // over from the previous test.
    void init()
    {
        GatewayState::I().resetForTest();
        // Long enough that no tick comes unless a test shortens it.
        TasksPage::setTimingsForTest({.refresh = 1h, .logPoll = 40ms});
        // Short notices keep one test's toast from still showing in the next. retryFailedTask
        // raises these durations for its own run and then puts back these same values.
        LzToast::setDurations(300, 300);
    }
    void cleanup()
    {
        // QVERIFY on settle() fails this test's cleanup if settle() returns false, before the
        // timings go back to their defaults.
        QVERIFY(settle());
        // An empty Timings struct brings back the built-in intervals, as defaultTimings checks.
        TasksPage::setTimingsForTest({});
        GatewayState::I().resetForTest();
    }

    void defaultTimings()
    {
        // An empty struct means "use the defaults", not zero intervals: a refresh every 3000 ms
        // and a log poll every 2000 ms.
        TasksPage::setTimingsForTest({});
        QCOMPARE(TasksPage::timings().refresh, 3000ms);
        QCOMPARE(TasksPage::timings().logPoll, 2000ms);
    }

    void listRequestAndCadence()
    {
        TestHome home;
        FakeEngine fake;
        fake.tasks = {task("t1", "b1", "running")};
        QVERIFY(connectEngine(fake));
        // The 60 ms refresh is set after connecting and before the page is built, so the new page
        // starts with this fast cadence.
        TasksPage::setTimingsForTest({.refresh = 60ms, .logPoll = 40ms});
        // Clearing here leaves only the requests the page itself makes in the counts below.
        fake.clearRequests();
        Shown page;
        // Refreshes this close may overlap on a busy machine: the first request, not an idle page.
        QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/tasks")) >= 1; }, 15000));
        // Checks the first list request: a GET asking for at most 60 tasks.
        const RecordedRequest first = fake.requests(QStringLiteral("/api/tasks")).first();
        QCOMPARE(first.method, QByteArray("GET"));
        QCOMPARE(first.queryValue(QStringLiteral("limit")), QStringLiteral("60"));
        // Four requests within 3 s of a 60 ms cadence show that the timer's ticks really do
        // trigger loads.
        QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/tasks")) >= 4; }, 3000));

        // Off: the timer keeps ticking, nothing is asked.
        page->setAutoRefresh(false);
        QVERIFY(!page->autoRefresh());
        // Settling before the count is read means a request already in flight when auto refresh
        // went off is included in `off`.
        QVERIFY(settle());
        const int off = fake.count(QStringLiteral("/api/tasks"));
        QTest::qWait(300); // no request comes in this time
        QCOMPARE(fake.count(QStringLiteral("/api/tasks")), off);

        // "刷新" loads once at any time.
        buttonLabelled(page.page, QStringLiteral("刷新"))->click();
        // Exactly one more request: the click loads once, and the idle timer adds nothing.
        QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/tasks")) == off + 1; }, 3000));
        QTest::qWait(200); // and no second one
        QCOMPARE(fake.count(QStringLiteral("/api/tasks")), off + 1);

        // On again: the ticks load again.
        page->setAutoRefresh(true);
        // off + 3 is the manual load plus at least two ticks, which shows the timer loads again
        // once turned back on.
        QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/tasks")) >= off + 3; }, 3000));
    }

    void batches_data()
    {
        QTest::addColumn<QList<QJsonObject>>("tasks");
        QTest::addColumn<QString>("cards");
        // The separator between subtitle parts. A subtitle is the first task's time, then
        // "done/total" with its label, and for a one-task batch also the platform's display name.
        const QString d = QStringLiteral("　·　");
        const QString at = madeAt("a"); // the first task's time; every task has its own
        // A failed task counts as done, so one failed plus one running reads 1/2. The failure sets
        // the card's tag, note and red tone, and the running task adds the spinner.
        QTest::newRow("failed and running")
            << QList<QJsonObject>{task("a", "b1", "failed"), task("b", "b1", "running")}
            << QStringList{QStringLiteral("标题"),   at + d + QStringLiteral("1/2 完成"),
                           QStringLiteral("有失败"), QStringLiteral("spin"),
                           QStringLiteral("note"),   QStringLiteral("fff04438")}
                   .join(u'|');
        // unknown counts as done just like success, giving 2/2, but the card gets no tag and a
        // gray tone instead of the all-success tag.
        QTest::newRow("unknown and success are done, gray, no tag")
            << QList<QJsonObject>{task("a", "b1", "unknown"), task("b", "b1", "success")}
            << QStringList{QStringLiteral("标题"),
                           at + d + QStringLiteral("2/2 完成"),
                           QString(),
                           QString(),
                           QString(),
                           QStringLiteral("ff9aa1b2")}
                   .join(u'|');
        // Only a batch with a single task names its platform. douyin is shown by its display name.
        QTest::newRow("single task names its platform")
            << QList<QJsonObject>{task("a", "b1", "success")}
            << QStringList{QStringLiteral("标题"),
                           at + d + QStringLiteral("1/1 完成") + d + QStringLiteral("抖音"),
                           QStringLiteral("全部成功"),
                           QString(),
                           QString(),
                           QStringLiteral("ff12b76a")}
                   .join(u'|');
        // A platform key the page does not know appears as given. A queued task counts as not done
        // (0/1), gets the in-progress tag and spinner, and the blue tone.
        QTest::newRow("unknown platform key shown as it is")
            << QList<QJsonObject>{task("a", "b1", "queued", "publish", "标题", "nowhere")}
            << QStringList{QStringLiteral("标题"),
                           at + d + QStringLiteral("0/1 完成") + d + QStringLiteral("nowhere"),
                           QStringLiteral("进行中"),
                           QStringLiteral("spin"),
                           QString(),
                           QStringLiteral("ff2e90fa")}
                   .join(u'|');
        // Tasks with an empty batch_id are grouped together like any other shared id. Three tasks
        // make one card at 3/3, and the single failure is enough for the failed tag and note.
        QTest::newRow("empty batch ids share one card")
            << QList<QJsonObject>{task("a", "", "success"), task("b", "", "failed"), task("c", "", "success")}
            << QStringList{QStringLiteral("标题"),   at + d + QStringLiteral("3/3 完成"),
                           QStringLiteral("有失败"), QString(),
                           QStringLiteral("note"),   QStringLiteral("fff04438")}
                   .join(u'|');
        // Cards follow the order in which each batch first appears: b2 comes first because of task
        // a, and task c still joins b2's card. The second card's time is madeAt("b"), its own
        // first task's time. interrupted, like unknown, counts as done but leaves the card
        // untagged and gray.
        QTest::newRow("groups in first-appearance order")
            << QList<QJsonObject>{task("a", "b2", "success", "publish", "二"),
                                  task("b", "b1", "success", "publish", "一"),
                                  task("c", "b2", "interrupted", "publish", "二")}
            << QStringList{QStringList{QStringLiteral("二"), at + d + QStringLiteral("2/2 完成"), QString(), QString(),
                                       QString(), QStringLiteral("ff9aa1b2")}
                               .join(u'|'),
                           QStringList{QStringLiteral("一"),
                                       madeAt("b") + d + QStringLiteral("1/1 完成") + d + QStringLiteral("抖音"),
                                       QStringLiteral("全部成功"), QString(), QString(), QStringLiteral("ff12b76a")}
                               .join(u'|')}
                   .join(u'\n');
        // A login task with an empty title takes the fixed login label as its card title.
        QTest::newRow("login with empty title")
            << QList<QJsonObject>{task("a", "b1", "failed", "login", "")}
            << QStringList{QStringLiteral("扫码登录"), at + d + QStringLiteral("1/1 完成") + d + QStringLiteral("抖音"),
                           QStringLiteral("有失败"),   QString(),
                           QStringLiteral("note"),     QStringLiteral("fff04438")}
                   .join(u'|');
        // Any other kind with an empty title shows the kind string itself as the title.
        QTest::newRow("other kind with empty title shows the kind")
            << QList<QJsonObject>{task("a", "b1", "success", "check", "")}
            << QStringList{QStringLiteral("check"),
                           at + d + QStringLiteral("1/1 完成") + d + QStringLiteral("抖音"),
                           QStringLiteral("全部成功"),
                           QString(),
                           QString(),
                           QStringLiteral("ff12b76a")}
                   .join(u'|');
    }

    // Each data row gets a fresh home and engine, so cards from one row never leak into the next.
    void batches()
    {
        QFETCH(QList<QJsonObject>, tasks);
        QFETCH(QString, cards);
        TestHome home;
        FakeEngine fake;
        fake.tasks = tasks;
        QVERIFY(connectEngine(fake));
        Shown page;
        QVERIFY(loaded(page.page));
        QCOMPARE(describe(page.page), cards);
    }

    // For each status and kind pair: the row's tag text, the tag tone, the colour of the row's own
    // dot, and whether the retry button is offered.
    void rowsAndStatuses_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("tone");
        QTest::addColumn<QRgb>("dot");
        QTest::addColumn<bool>("retry");
        QTest::newRow("queued") << QStringLiteral("queued") << QStringLiteral("publish") << QStringLiteral("排队中")
                                << int(LzTagTone::blue) << QRgb(0xFF2E90FA) << false;
        QTest::newRow("running") << QStringLiteral("running") << QStringLiteral("publish") << QStringLiteral("进行中")
                                 << int(LzTagTone::blue) << QRgb(0xFF2E90FA) << false;
        QTest::newRow("success") << QStringLiteral("success") << QStringLiteral("publish") << QStringLiteral("成功")
                                 << int(LzTagTone::green) << QRgb(0xFF12B76A) << false;
        // Retry is offered for failed publish and failed check tasks.
        QTest::newRow("failed publish") << QStringLiteral("failed") << QStringLiteral("publish")
                                        << QStringLiteral("失败") << int(LzTagTone::red) << QRgb(0xFFF04438) << true;
        QTest::newRow("failed check") << QStringLiteral("failed") << QStringLiteral("check") << QStringLiteral("失败")
                                      << int(LzTagTone::red) << QRgb(0xFFF04438) << true;
        // A failed login shows the same red tag but no retry button.
        QTest::newRow("failed login") << QStringLiteral("failed") << QStringLiteral("login") << QStringLiteral("失败")
                                      << int(LzTagTone::red) << QRgb(0xFFF04438) << false;
        QTest::newRow("unknown") << QStringLiteral("unknown") << QStringLiteral("publish") << QStringLiteral("结果未知")
                                 << int(LzTagTone::yellow) << QRgb(0xFFF79009) << false;
        // interrupted gets an orange tag, but its dot has the same colour as unknown's.
        QTest::newRow("interrupted") << QStringLiteral("interrupted") << QStringLiteral("publish")
                                     << QStringLiteral("已中断") << int(LzTagTone::orange) << QRgb(0xFFF79009) << false;
        // A status the page does not know shows its raw string with a gray tone.
        QTest::newRow("other") << QStringLiteral("paused") << QStringLiteral("publish") << QStringLiteral("paused")
                               << int(LzTagTone::gray) << QRgb(0xFF9AA1B2) << false;
    }

    void rowsAndStatuses()
    {
        QFETCH(QString, status);
        QFETCH(QString, kind);
        QFETCH(QString, label);
        QFETCH(int, tone);
        QFETCH(QRgb, dot);
        QFETCH(bool, retry);
        TestHome home;
        FakeEngine fake;
        // The "x" placeholders are overwritten just below. task() takes const char*, while the
        // data columns hold QStrings.
        QJsonObject t = task("t1", "b", "x", "x", "标题", "douyin", "卡在上传");
        t.insert(QStringLiteral("status"), status);
        t.insert(QStringLiteral("kind"), kind);
        fake.tasks = {t};
        QVERIFY(connectEngine(fake));
        Shown page;
        QVERIFY(loaded(page.page));
        // value(0) takes the only card and that card's only row.
        TaskRow *row = page->batchCards().value(0)->rows().value(0);
        QVERIFY(row);
        // The row names the platform by its display name, followed by the account.
        QCOMPARE(row->who(), QStringLiteral("抖音 · main"));
        QCOMPARE(row->statusTag()->text(), label);
        QCOMPARE(int(row->statusTag()->tone()), tone);
        // The tag itself has no dot. The colour shows only on the row's dot, which is compared
        // next.
        QVERIFY(!row->statusTag()->hasDot());
        QCOMPARE(row->dotColor().rgba(), dot);
        QCOMPARE(row->messageText()->text(), QStringLiteral("卡在上传"));
        // isHidden() rather than isVisible() is checked, so the result does not depend on whether
        // the parent is shown.
        QCOMPARE(!row->retryButton()->isHidden(), retry);
        QVERIFY(!row->logButton()->isHidden());
        // A reader on the row's buttons hears whose task it is and how it stands.
        for (QWidget *b : {static_cast<QWidget *>(row->retryButton()), static_cast<QWidget *>(row->logButton())})
            QCOMPARE(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Description),
                     QStringLiteral("抖音 · main，") + label);
    }

    void filters()
    {
        TestHome home;
        FakeEngine fake;
        // Four tasks in three batches: b1 holds one running and one success task, b2 a queued
        // task, b3 an unknown task.
        fake.tasks = {task("a", "b1", "running"), task("b", "b1", "success"), task("c", "b2", "queued"),
                      task("d", "b3", "unknown")};
        QVERIFY(connectEngine(fake));
        Shown page;
        QVERIFY(loaded(page.page));
        QStringList counts;
        for (LzChip *c : page->chips())
            counts << c->text() + c->countText() + (c->isSelected() ? QStringLiteral("*") : QString());
        // Each chip gives its label, its count and "*" if selected. In-progress counts running and
        // queued (2), success counts 1, failed 0. unknown appears only in the total of 4, and
        // "all" starts selected.
        QCOMPARE(counts.join(u','), QStringLiteral("全部4*,进行中2,成功1,失败0"));

        // The second chip filters by "running". b1 keeps only its running row, b2 keeps its queued
        // one, and b3 drops out, leaving two cards.
        page->chips()[1]->click();
        QCOMPARE(page->filter(), QStringLiteral("running"));
        QCOMPARE(page->batchCards().size(), 2);
        QCOMPARE(page->batchCards()[0]->rows().size(), 1);
        QVERIFY(page->chips()[1]->isSelected());
        QVERIFY(!page->chips()[0]->isSelected());

        // A filter that matches nothing shows the ordinary empty texts; the counts still count all.
        page->chips()[3]->click();
        // The failed filter matches nothing, so no cards remain and the empty card is shown.
        QVERIFY(page->batchCards().isEmpty());
        QVERIFY(!page->emptyCard()->isHidden());
        QCOMPARE(page->emptyBlock()->titleLabel()->text(), QStringLiteral("还没有任务"));
        QCOMPARE(page->emptyBlock()->descLabel()->text(), QStringLiteral("去「发布与分发」提交第一条内容试试"));
        // Counts are taken over all tasks, not the filtered ones, so the total still reads 4.
        QCOMPARE(page->chips()[0]->countText(), QStringLiteral("4"));

        // The success filter leaves b1 with only task b.
        page->chips()[2]->click();
        QCOMPARE(page->batchCards().size(), 1);
        QCOMPARE(page->batchCards()[0]->rows()[0]->task().id, QStringLiteral("b"));
    }

    void withoutEngine()
    {
        TestHome home;
        {
            // Without connectEngine there is no engine client. The page does not wait in a loading
            // state; it shows its content body with the offline empty texts.
            Shown page;
            QVERIFY(!page->loading());
            QCOMPARE(page->body()->mode(), LzBodyMode::content);
            QCOMPARE(page->emptyBlock()->titleLabel()->text(), QStringLiteral("本地引擎未连接"));
            QCOMPARE(page->emptyBlock()->descLabel()->text(), QStringLiteral("接通引擎后，发布记录会出现在这里"));
        }
        // A list loaded earlier stays when the engine goes.
        FakeEngine fake;
        fake.tasks = {task("a", "b1", "success")};
        QVERIFY(connectEngine(fake));
        Shown page;
        QVERIFY(loaded(page.page));
        // Dropping the engine, then loading, must not clear the card loaded earlier.
        GatewayState::I().reset();
        outcome(page->load());
        QCOMPARE(page->batchCards().size(), 1);
    }

    void loadingUntilFirstAnswer()
    {
        TestHome home;
        FakeEngine fake;
        fake.tasks = {task("a", "b1", "success")};
        QVERIFY(connectEngine(fake));
        // The first list request gets a 500 with a message. The next one is answered normally from
        // fake.tasks.
        fake.failNext("GET", QStringLiteral("/api/tasks"), 500, QStringLiteral("坏了"));
        Shown page;
        // After the failed first load the page still shows its loading placeholder, and no toast
        // reports the failure.
        QVERIFY(settle());
        // A failed first load leaves the placeholder; failures say nothing.
        QVERIFY(page->loading());
        QCOMPARE(page->body()->mode(), LzBodyMode::loading);
        QVERIFY(!LzToast::current(page->window()));
        // The next load succeeds, ends the loading state and builds the card.
        outcome(page->load());
        QVERIFY(!page->loading());
        QCOMPARE(page->batchCards().size(), 1);
        // A later failure keeps the list.
        fake.failNext("GET", QStringLiteral("/api/tasks"), Reply::text("not json"));
        outcome(page->load());
        QCOMPARE(page->batchCards().size(), 1);
    }

    void retryFailedTask()
    {
        // The notice must outlast the reload on a loaded machine.
        struct LongNotices
        {
            // Ten-second notices, so the toast is still up when it is checked after the reload.
            // The destructor puts back the 300 ms set in init(), even if a QVERIFY returns early.
            LongNotices() { LzToast::setDurations(10000, 10000); }
            ~LongNotices() { LzToast::setDurations(300, 300); }
        } longNotices;
        TestHome home;
        FakeEngine fake;
        fake.tasks = {task("t9", "b1", "failed", "publish", "标题", "douyin", "登录态过期")};
        QVERIFY(connectEngine(fake));
        Shown page;
        QVERIFY(loaded(page.page));
        // Clearing here leaves only the requests the retry causes.
        fake.clearRequests();
        page->batchCards()[0]->rows()[0]->retryButton()->click();
        // The task turns queued once the page reloads the list after the retry.
        QVERIFY(QTest::qWaitFor([&] { return page->tasks().value(0).status == QStringLiteral("queued"); }, 5000));
        const RecordedRequest retry = *fake.last(QStringLiteral("/api/tasks/t9/retry"));
        QCOMPARE(retry.method, QByteArray("POST"));
        // The retry is a POST with an empty JSON object as its body.
        QCOMPARE(retry.body, QByteArray("{}"));
        // The retry request comes before the reload, and exactly one list reload follows it.
        QCOMPARE(fake.requests().first().path, QStringLiteral("/api/tasks/t9/retry"));
        QCOMPARE(fake.count(QStringLiteral("/api/tasks")), 1);
        QVERIFY(LzToast::current(page->window()));
        QCOMPARE(LzToast::current(page->window())->text(), QStringLiteral("已重新提交，稍等几秒看结果"));
        QVERIFY(!LzToast::current(page->window())->isError());
        // Once the task is queued, the row's retry button is hidden again.
        QVERIFY(page->batchCards()[0]->rows()[0]->retryButton()->isHidden());
    }

    void retryFailure()
    {
        TestHome home;
        FakeEngine fake;
        fake.tasks = {task("t9", "b1", "failed")};
        QVERIFY(connectEngine(fake));
        Shown page;
        QVERIFY(loaded(page.page));
        fake.clearRequests();
        // The 409's message reaches the user as an error toast, and no list reload follows a
        // failed retry.
        fake.failNext("POST", QStringLiteral("/api/tasks/t9/retry"), 409, QStringLiteral("任务还在跑"));
        outcome(page->retry(page->tasks()[0]));
        QCOMPARE(LzToast::current(page->window())->text(), QStringLiteral("任务还在跑"));
        QVERIFY(LzToast::current(page->window())->isError());
        QCOMPARE(fake.count(QStringLiteral("/api/tasks")), 0);

        // Without an engine client nothing is sent.
        GatewayState::I().reset();
        // With the engine reset, the retry sends nothing yet still shows an error toast.
        fake.clearRequests();
        outcome(page->retry(page->tasks()[0]));
        QVERIFY(fake.requests().isEmpty());
        QVERIFY(LzToast::current(page->window())->isError());
    }

    void logLoop()
    {
        TestHome home;
        FakeEngine fake;
        fake.tasks = {task("t1", "b1", "running")};
        fake.taskLogs[QStringLiteral("t1")] = {QStringLiteral("打开浏览器"), QStringLiteral("上传中")};
        QVERIFY(connectEngine(fake));
        Shown page;
        QVERIFY(loaded(page.page));
        fake.clearRequests();
        page->batchCards()[0]->rows()[0]->logButton()->click();
        // The log dialog is kept by the page, and its accessible name combines the platform's
        // display name and the account.
        auto *dialog = qobject_cast<LzDialog *>(page->logDialog());
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->accessibleName(), QStringLiteral("日志 · 抖音 main"));
        // A QPointer, because the view can be destroyed once the dialog closes; the check after
        // closing accepts a null view.
        QPointer<TaskLogView> view = dialog->findChild<TaskLogView *>();
        QVERIFY(view);
        // The first reply brings both lines at once and moves the view's offset to 2.
        QVERIFY(QTest::qWaitFor([&] { return view->lines().size() == 2; }, 3000));
        QCOMPARE(view->shownText(), QStringLiteral("打开浏览器\n上传中"));
        QCOMPARE(view->offset(), 2);

        // Waiting for at least three requests means polls that return no new lines have already
        // happened before a third line is added.
        QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/tasks/t1/log")) >= 3; }, 3000));
        fake.taskLogs[QStringLiteral("t1")] << QStringLiteral("发布成功");
        // The line added in the fake's log appears at the end, after the earlier two.
        QVERIFY(QTest::qWaitFor([&] { return view->lines().size() == 3; }, 3000));
        QCOMPARE(view->shownText(), QStringLiteral("打开浏览器\n上传中\n发布成功"));

        // Offsets sent: 0 first, then what the last reply with lines gave.
        QStringList offsets;
        for (const RecordedRequest &r : fake.requests(QStringLiteral("/api/tasks/t1/log")))
            offsets << r.queryValue(QStringLiteral("offset"));
        QCOMPARE(offsets.first(), QStringLiteral("0"));
        QCOMPARE(offsets[1], QStringLiteral("2"));
        // The request carrying offset 3 may not have been sent yet, so it is enough that the
        // view's offset has reached 3.
        QVERIFY(offsets.contains(QStringLiteral("3")) || view->offset() == 3);

        // Closing ends the loop.
        buttonLabelled(dialog, QStringLiteral("关闭"))->click();
        // Either the view is gone or its loop has stopped.
        QVERIFY(QTest::qWaitFor([&] { return !view || !view->running(); }, 3000));
        QVERIFY(settle());
        const int after = fake.count(QStringLiteral("/api/tasks/t1/log"));
        // Nothing more is asked after the dialog closes.
        QTest::qWait(200); // no request comes in this time
        QCOMPARE(fake.count(QStringLiteral("/api/tasks/t1/log")), after);

        // Opening again starts at offset 0.
        fake.clearRequests();
        // Reopening the log starts a new loop from the first line, not from where the last dialog
        // stopped.
        page->batchCards()[0]->rows()[0]->logButton()->click();
        QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/tasks/t1/log")) >= 1; }, 3000));
        QCOMPARE(fake.requests(QStringLiteral("/api/tasks/t1/log")).first().queryValue(QStringLiteral("offset")),
                 QStringLiteral("0"));
        // Escape also closes the dialog, which leaves no loop running for cleanup's settle.
        QTest::keyClick(page->logDialog(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !page->logDialog() || !page->logDialog()->isVisible(); }, 3000));
    }

    // The pause between two requests of one loop is the poll interval, and one loop runs per dialog.
    void logPauseAndOneLoop()
    {
        TestHome home;
        FakeEngine fake;
        fake.tasks = {task("t1", "b1", "running")};
        QVERIFY(connectEngine(fake));
        // A 150 ms poll is long enough to measure the gaps between requests.
        TasksPage::setTimingsForTest({.refresh = 1h, .logPoll = 150ms});
        Shown page;
        QVERIFY(loaded(page.page));
        QList<qint64> at;
        QElapsedTimer clock;
        clock.start();
        // Records the elapsed time of each log request the fake receives.
        connect(&fake, &FakeHttpServer::received, this, [&](const RecordedRequest &r) {
            if (r.path == QStringLiteral("/api/tasks/t1/log"))
                at << clock.elapsed();
        });
        page->showLog(page->tasks()[0]);
        QVERIFY(QTest::qWaitFor([&] { return at.size() >= 4; }, 5000));
        // 140 ms leaves a 10 ms margin below the 150 ms poll for timer jitter. A gap close to zero
        // would mean a second loop or a request sent without the pause.
        for (int i = 1; i < at.size(); ++i)
            QVERIFY2(at[i] - at[i - 1] >= 140, qPrintable(QString::number(at[i] - at[i - 1])));
        page->logDialog()->reject();
    }

    // Failures, empty replies and slow replies never repeat or lose a line.
    void logNeverRepeatsOrDrops()
    {
        TestHome home;
        FakeEngine fake;
        fake.tasks = {task("t1", "b1", "running")};
        QVERIFY(connectEngine(fake));
        Shown page;
        QVERIFY(loaded(page.page));
        QStringList log;
        // n counts every log request the fake receives, so each reply's behaviour depends only on
        // its position in the sequence.
        int n = 0;
        fake.handle("GET", QStringLiteral("/api/tasks/t1/log"), [&](const RecordedRequest &r) {
            ++n;
            const int from = r.queryValue(QStringLiteral("offset")).toInt();
            // Requests 2, 6, 10 and so on fail with a 500 before a line is added, so the view must
            // ask again from the same offset.
            if (n % 4 == 2)
                return FakeEngine::detail(500, QStringLiteral("忙"));
            // Every other request adds one line and answers with all lines from the requested
            // offset, giving log.size() as the new offset.
            log << QStringLiteral("第%1行").arg(log.size() + 1);
            Reply reply = Reply::json(QJsonObject{{QStringLiteral("lines"), QJsonArray::fromStringList(log.mid(from))},
                                                  {QStringLiteral("offset"), log.size()}});
            // Every third request's reply is delayed by 120 ms, so replies can arrive after the
            // next poll would be due.
            if (n % 3 == 0)
                reply.delayMs = 120;
            // Every fifth request answers with no lines and the old offset, even though a line was
            // just added. That line must arrive with a later reply. At n = 15 this empty reply
            // also replaces the delayed one.
            if (n % 5 == 0)
                reply =
                    Reply::json(QJsonObject{{QStringLiteral("lines"), QJsonArray()}, {QStringLiteral("offset"), from}});
            return reply;
        });
        page->showLog(page->tasks()[0]);
        QPointer<TaskLogView> view = page->logDialog()->findChild<TaskLogView *>();
        // Twelve lines take many rounds through the failing, delayed and empty replies.
        QVERIFY(QTest::qWaitFor([&] { return view->lines().size() >= 12; }, 8000));
        // The view's lines must be the fake's log from its start, with no repeats and no gaps.
        QCOMPARE(view->lines(), log.mid(0, view->lines().size()));
        QCOMPARE(view->shownText(), view->lines().join(u'\n'));
        page->logDialog()->reject();
        QVERIFY(QTest::qWaitFor([&] { return !view || !view->running(); }, 3000));
        QVERIFY(settle());
    }

    void logFollowsTheEngine()
    {
        TestHome home;
        FakeEngine fake;
        fake.tasks = {task("t1", "b1", "running")};
        QVERIFY(connectEngine(fake));
        Shown page;
        QVERIFY(loaded(page.page));
        page->showLog(page->tasks()[0]);
        auto *view = page->logDialog()->findChild<TaskLogView *>();
        // With no lines yet, the view shows its placeholder text.
        QCOMPARE(view->shownText(), QStringLiteral("（暂无输出）"));
        // After two empty polls the placeholder remains and the offset is still 0.
        QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/tasks/t1/log")) >= 2; }, 3000));
        QCOMPARE(view->shownText(), QStringLiteral("（暂无输出）"));
        QCOMPARE(view->offset(), 0);
        // The engine goes: the loop ends, the dialog stays with what it shows.
        GatewayState::I().reset();
        // When the engine is reset the loop ends on its own, but the dialog stays open.
        QVERIFY(QTest::qWaitFor([&] { return !view->running(); }, 3000));
        QVERIFY(page->logDialog()->isVisible());
        page->logDialog()->reject();
    }

    // Rows of unchanged tasks are kept across a refresh, with the scroll position, the hovered row and
    // an open log dialog.
    void refreshUpdatesInPlace()
    {
        TestHome home;
        FakeEngine fake;
        // 12 batches of 3 tasks each. Only the first of each is running, so every card has a
        // spinner.
        for (int b = 0; b < 12; ++b)
            for (int i = 0; i < 3; ++i)
                fake.tasks << task(qPrintable(QStringLiteral("t%1_%2").arg(b).arg(i)),
                                   qPrintable(QStringLiteral("b%1").arg(b)), i == 0 ? "running" : "success");
        QVERIFY(connectEngine(fake));
        // A 600 px window makes the list taller than the view so it can scroll to 300.
        Shown page(1100, 600);
        QVERIFY(loaded(page.page));
        // Maps each task id to its row widget, so pointers can be compared after the refresh.
        QHash<QString, TaskRow *> before;
        QList<TaskBatchCard *> cardsBefore = page->batchCards();
        for (TaskBatchCard *c : cardsBefore)
            for (TaskRow *r : c->rows())
                before.insert(r->task().id, r);
        QCOMPARE(before.size(), 36);

        QScrollBar *bar = page->page()->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 300); // the page settles its layout over a few passes
        // Scrolls to a fixed position that the refresh must leave as it is.
        bar->setValue(300);
        TaskRow *hovered = before.value(QStringLiteral("t5_1"));
        // A synthetic enter event puts the tile into its hovered state without moving the real
        // mouse.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), hovered->tile()->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(hovered->tile(), &enter);
        QVERIFY(hovered->tile()->hovered());
        // Opens the log for t3_0, a running task, so its dialog is open during the refresh.
        page->showLog(before.value(QStringLiteral("t3_0"))->task());
        QPointer<QDialog> dialog = page->logDialog();

        // Only t4_0 changes: it becomes failed with a message.
        fake.setTaskStatus(QStringLiteral("t4_0"), QStringLiteral("failed"), QStringLiteral("视频规格不符合"));
        outcome(page->load());
        // The card list has the very same card objects as before the refresh.
        QCOMPARE(page->batchCards(), cardsBefore);
        for (TaskBatchCard *c : page->batchCards())
            for (TaskRow *r : c->rows())
                QCOMPARE(r, before.value(r->task().id));
        TaskRow *changed = before.value(QStringLiteral("t4_0"));
        QCOMPARE(changed->statusTag()->text(), QStringLiteral("失败"));
        QCOMPARE(changed->messageText()->text(), QStringLiteral("视频规格不符合"));
        // Card 4 is batch b4. Its tag follows the new failure.
        QCOMPARE(page->batchCards()[4]->tagText(), QStringLiteral("有失败"));
        // Scroll position, hover state and the open log dialog all survive the refresh.
        QCOMPARE(bar->value(), 300);
        QVERIFY(hovered->tile()->hovered());
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(page->logDialog(), dialog.data());

        // A new batch comes first; the others keep their cards, a gone batch's card goes.
        fake.tasks.removeLast();
        fake.tasks.removeLast();
        fake.tasks.removeLast();
        fake.tasks.prepend(task("new", "bn", "queued"));
        outcome(page->load());
        QCOMPARE(page->batchCards().size(), 12);
        QCOMPARE(page->batchCards()[0]->rows()[0]->task().id, QStringLiteral("new"));
        // The card that was first is now second, as the same object, below the new batch's card.
        QCOMPARE(page->batchCards()[1], cardsBefore[0]);
        dialog->reject();
    }

    // Refreshes that grow and shrink cards (a failed task adds the card's note) move the cards below,
    // which are copied on the screen rather than painted again: what the window shows afterwards is
    // what painting the whole page anew shows. Under the kit's style the bar lies over the list, and
    // a filter that empties the list takes it away and brings it back; the list keeps the viewport's
    // width all along.
    void screenAfterRefreshes_data()
    {
        QTest::addColumn<bool>("kit");
        QTest::newRow("bars beside the list") << false;
        QTest::newRow("kit bars over the list") << true;
    }
    void screenAfterRefreshes()
    {
        QFETCH(bool, kit);
        // The current style's name is saved, so the guard can set it back after the kit case.
        const QString style = qApp->style()->name();
        if (kit)
            QApplication::setStyle(new LzStyle);
        // The scope guard restores the style even when a failed QVERIFY returns early.
        const auto restore = qScopeGuard([&] {
            if (kit)
                QApplication::setStyle(style);
        });
        TestHome home;
        FakeEngine fake;
        // Eight batches of two successful tasks. In a 700 px window this is enough for a vertical
        // scroll bar.
        for (int b = 0; b < 8; ++b)
            for (int i = 0; i < 2; ++i)
                fake.tasks << task(qPrintable(QStringLiteral("t%1_%2").arg(b).arg(i)),
                                   qPrintable(QStringLiteral("b%1").arg(b)), "success");
        QVERIFY(connectEngine(fake));
        Shown page(1100, 700);
        QVERIFY(loaded(page.page));
        QScrollArea *area = page->page()->scrollArea();
        QVERIFY(QTest::qWaitFor([&] { return area->verticalScrollBar()->isVisible(); }, 5000));
        // The window's picture once it is what a fresh paint of the page shows; the last one seen otherwise.
        QImage shown;
        QImage fresh;
        // Grabs what is on screen and a fresh paint of the page, retrying for up to 5 s until they
        // match. The result is not used; the QVERIFY2 below checks the last pair grabbed.
        const auto matchesFreshPaint = [&] {
            return QTest::qWaitFor([&] {
                shown = page->screen()->grabWindow(page->winId()).toImage().convertToFormat(QImage::Format_RGB32);
                fresh = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
                return !shown.isNull() && shown == fresh;
            }, 5000);
        };
        // Each step is a task id with a new status, or the pseudo-id "filter" with a filter to
        // pick. Failures add and remove card notes, which shifts the cards below up and down.
        const QList<QPair<const char *, const char *>> steps{
            {"t0_0", "failed"}, {"t2_1", "failed"}, {"t0_0", "success"}, {"t4_0", "failed"},
            {"t2_1", "unknown"}, {"t4_0", "success"}, {"t1_1", "failed"}, {"t1_1", "success"},
            {"filter", "failed"}, {"t3_0", "failed"}, {"filter", "all"}, {"t3_0", "success"}};
        for (const auto &[id, status] : steps) {
            // Filter steps change what is shown without a load, while status steps reload the list
            // from the fake.
            if (QString::fromUtf8(id) == QStringLiteral("filter")) {
                page->setFilter(QString::fromUtf8(status));
            } else {
                fake.setTaskStatus(QString::fromUtf8(id), QString::fromUtf8(status), QStringLiteral("原因"));
                outcome(page->load());
            }
            // Names the step in failure messages, such as "after t2_1 → failed".
            const QString step = QStringLiteral("after %1 → %2").arg(QString::fromUtf8(id), QString::fromUtf8(status));
            matchesFreshPaint();
            QVERIFY(!shown.isNull());
            QVERIFY2(shown == fresh, qPrintable(step));
            // The list widget always fills exactly the viewport's width.
            QVERIFY2(area->widget()->width() == area->viewport()->width(), qPrintable(step));
            // Under the kit's style the bar lies over the list, so the viewport keeps the area's
            // full width.
            if (kit)
                QVERIFY2(area->viewport()->width() == area->width(), qPrintable(step));
        }
    }

    // Overlapping loads: a reply is applied only when no later-started one has been applied.
    void overlappingLoads()
    {
        TestHome home;
        FakeEngine fake;
        fake.tasks = {task("a", "b1", "running")};
        QVERIFY(connectEngine(fake));
        Shown page;
        QVERIFY(loaded(page.page));

        // An old slow reply arriving after a newer one is dropped.
        QJsonObject old{{QStringLiteral("list"), QJsonArray{task("a", "b1", "running")}}};
        QJsonObject fresh{{QStringLiteral("list"), QJsonArray{task("a", "b1", "success")}}};
        // The first of the next two list requests is answered with the old list after 400 ms, the
        // second with the fresh list at once.
        fake.failNext("GET", QStringLiteral("/api/tasks"), Reply::json(old).after(400));
        fake.failNext("GET", QStringLiteral("/api/tasks"), Reply::json(fresh));
        const int asked = fake.count(QStringLiteral("/api/tasks"));
        page->load();
        // Waiting for the first request to reach the fake before starting the second load fixes
        // which request gets which answer.
        QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/tasks")) == asked + 1; }, 3000));
        page->load();
        QVERIFY(QTest::qWaitFor([&] { return page->tasks()[0].status == QStringLiteral("success"); }, 3000));
        // After settle the late old reply has arrived, and it must not have overwritten the newer
        // status.
        QVERIFY(settle());
        QCOMPARE(page->tasks()[0].status, QStringLiteral("success"));

        // An older reply that comes first is applied, and the newer one after it.
        QJsonObject second{{QStringLiteral("list"), QJsonArray{task("a", "b1", "failed")}}};
        // Reversed timing: the older request's reply comes at once, the newer one's after 300 ms.
        fake.failNext("GET", QStringLiteral("/api/tasks"), Reply::json(old));
        fake.failNext("GET", QStringLiteral("/api/tasks"), Reply::json(second).after(300));
        const int asked2 = fake.count(QStringLiteral("/api/tasks"));
        page->load();
        QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/tasks")) == asked2 + 1; }, 3000));
        page->load();
        // Both replies are applied in turn: first the running status, then failed.
        QVERIFY(QTest::qWaitFor([&] { return page->tasks()[0].status == QStringLiteral("running"); }, 3000));
        QVERIFY(QTest::qWaitFor([&] { return page->tasks()[0].status == QStringLiteral("failed"); }, 3000));
    }

    void deleteDuringLoad()
    {
        TestHome home;
        FakeEngine fake;
        fake.tasks = {task("a", "b1", "running")};
        QVERIFY(connectEngine(fake));
        // The page's first list request gets an empty list after 200 ms.
        fake.failNext("GET", QStringLiteral("/api/tasks"),
                      Reply::json(QJsonObject{{QStringLiteral("list"), QJsonArray()}}).after(200));
        // Created with new, so the test can delete it while the reply is still pending.
        auto *page = new TasksPage;
        page->show();
        QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/tasks")) == 1; }, 3000));
        // Deleted while its load waits. settle then lets the held reply arrive with no page to
        // apply it to.
        delete page;
        QVERIFY(settle());
    }

    void deleteDuringRetry()
    {
        TestHome home;
        FakeEngine fake;
        fake.tasks = {task("t9", "b1", "failed")};
        QVERIFY(connectEngine(fake));
        auto *page = new TasksPage;
        page->show();
        QVERIFY(loaded(page));
        // The retry's reply is held back for 200 ms, so it is still pending when the page is
        // deleted.
        fake.failNext("POST", QStringLiteral("/api/tasks/t9/retry"), Reply::json(QJsonObject()).after(200));
        page->retry(page->tasks()[0]);
        delete page;
        QVERIFY(settle());
        // The retry was still sent exactly once, even though its page is gone.
        QCOMPARE(fake.count(QStringLiteral("/api/tasks/t9/retry")), 1);
    }

    // Leaving the page with the log open closes it and ends its loop, even mid-request.
    void deleteDuringLog()
    {
        TestHome home;
        FakeEngine fake;
        fake.tasks = {task("t1", "b1", "running")};
        fake.taskLogs[QStringLiteral("t1")] = {QStringLiteral("一")};
        QVERIFY(connectEngine(fake));
        auto *page = new TasksPage;
        page->show();
        QVERIFY(loaded(page));
        // The first log request's reply, one line with offset 1, is held back for 200 ms.
        fake.failNext("GET", QStringLiteral("/api/tasks/t1/log"),
                      Reply::json(QJsonObject{{QStringLiteral("lines"), QJsonArray{QStringLiteral("一")}},
                                              {QStringLiteral("offset"), 1}})
                          .after(200));
        page->showLog(page->tasks()[0]);
        // Both are QPointers, because deleting the page may destroy the dialog and view.
        QPointer<QDialog> dialog = page->logDialog();
        QPointer<TaskLogView> view = dialog->findChild<TaskLogView *>();
        // Deletes the page only once the log request is already waiting at the fake.
        QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/tasks/t1/log")) == 1; }, 3000));
        delete page;
        // Deleting the page hides or destroys its log dialog.
        QVERIFY(QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }, 3000));
        QVERIFY(QTest::qWaitFor([&] { return !view || !view->running(); }, 3000));
        QVERIFY(settle());
        const int n = fake.count(QStringLiteral("/api/tasks/t1/log"));
        // No log request follows after the page is gone.
        QTest::qWait(200); // no request comes in this time
        QCOMPARE(fake.count(QStringLiteral("/api/tasks/t1/log")), n);
    }

    // Tabbed to, the log's ring goes round its dark panel with the panel's corners, clear of the text.
    void logRing()
    {
        Lz::apply(*qApp); // the application's style draws the focus ring
        TestHome home;
        FakeEngine fake;
        fake.tasks = {task("t1", "b1", "running")};
        QVERIFY(connectEngine(fake));
        Shown page;
        QVERIFY(loaded(page.page));
        // Activating the window lets keyboard focus and Tab work inside the dialog.
        page->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page->window()));
        page->batchCards()[0]->rows()[0]->logButton()->click();
        auto *dialog = qobject_cast<LzDialog *>(page->logDialog());
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        auto *text = dialog->findChild<QTextEdit *>();
        QVERIFY(text);
        // Opening the dialog moves focus into it.
        QTRY_VERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
        // Round the dialog's stops with Tab, back to the log.
        for (int i = 0; i < 6 && (i == 0 || QApplication::focusWidget() != text); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), text);
        QVERIFY(LzStyle::focusMarkShown(text));
        // The dark panel is the text edit's parent. The ring follows the panel, not the text edit.
        QWidget *panel = text->parentWidget();
        const LzStyle::Ring ring = LzStyle::focusRing(text);
        const int o = LzStyle::kRingOutset;
        // The ring is the panel's rectangle in the text edit's coordinates, grown by kRingOutset
        // on every side.
        QCOMPARE(ring.rect, QRect(text->mapFrom(panel, QPoint()), panel->size()).adjusted(-o, -o, o, o));
        // The radius is 10 plus the outset, so the ring's corners follow the panel's rounded
        // corners at that distance.
        QCOMPARE(ring.radius, 10.0 + o);
        const QRect textArea(text->viewport()->mapTo(text, QPoint()), text->viewport()->size());
        // With the outset removed, the ring still contains the whole viewport, so it never crosses
        // the text.
        QVERIFY(ring.rect.adjusted(o, o, -o, -o).contains(textArea));
        // Drawn where it is said to be: the brand colour at the middle of the ring's top and left.
        const QImage img =
            dialog->grab(ring.rect.translated(text->mapTo(dialog, QPoint()))).toImage();
        const qreal dpr = img.devicePixelRatio();
        // Pixels are picked one logical pixel in from the top and left edges, scaled by the device
        // pixel ratio, at the middle of each side.
        QCOMPARE(QColor(img.pixel(int(img.width() / 2), int(1 * dpr))), QColor::fromRgba(Lz::kBrand));
        QCOMPARE(QColor(img.pixel(int(1 * dpr), int(img.height() / 2))), QColor::fromRgba(Lz::kBrand));
        QTest::keyClick(text, Qt::Key_Escape);
        QTRY_VERIFY(!page->logDialog() || !page->logDialog()->isVisible());
    }

    void screenshots()
    {
        // Pictures are only taken when a folder is given. Otherwise the test is skipped.
        if (qEnvironmentVariableIsEmpty("LANZO_SHOTS_DIR"))
            QSKIP("LANZO_SHOTS_DIR not set");
        TestHome home;
        {
            // The page without an engine, wide and then narrow.
            Shown offline(1440, 900);
            shoot(offline.page, QStringLiteral("tasks_offline_wide"));
            offline->resize(720, 900);
            shoot(offline.page, QStringLiteral("tasks_offline_narrow"));
        }
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        {
            // Connected, but the engine has no tasks yet: the empty state.
            Shown empty(1440, 900);
            QVERIFY(loaded(empty.page));
            shoot(empty.page, QStringLiteral("tasks_empty_wide"));
        }
        // Six tasks in four batches: a mixed three-platform batch, a check task and a login task
        // with empty titles, and a long title with a long message.
        fake.tasks = {task("a1", "b1", "failed", "publish", "冬日穿搭合集", "douyin", "登录态过期，请重新扫码"),
                      task("a2", "b1", "running", "publish", "冬日穿搭合集", "xiaohongshu", "正在上传视频 42%"),
                      task("a3", "b1", "success", "publish", "冬日穿搭合集", "weibo", "已发布"),
                      task("c1", "b2", "success", "check", "", "douyin"),
                      task("l1", "b3", "failed", "login", "", "xiaohongshu", "二维码过期"),
                      task("u1", "b4", "unknown", "publish", "一条很长很长很长很长很长很长很长很长很长很长很长很长的标题", "weibo",
                           "平台没有给出结果，请到平台后台确认是否已经发布成功；如果没有发布成功可以重发")};
        fake.taskLogs[QStringLiteral("a1")] = {QStringLiteral("[10:00:01] 打开浏览器"),
                                               QStringLiteral("[10:00:09] 加载创作者中心"),
                                               QStringLiteral("[10:00:12] 登录态过期，停止")};
        Shown page(1440, 900);
        QVERIFY(loaded(page.page));
        shoot(page.page, QStringLiteral("tasks_data_wide"));
        // The second row of the first card, the running task, is put into its hovered state by the
        // enter event below.
        TaskRow *hover = page->batchCards()[0]->rows()[1];
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), hover->tile()->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(hover->tile(), &enter);
        QTest::qWait(200); // pictures only: after the animations
        shoot(page.page, QStringLiteral("tasks_data_hover"));
        page->resize(720, 1000);
        shoot(page.page, QStringLiteral("tasks_data_narrow"));
        page->resize(1440, 900);
        // The log for a1, whose three lines are waited for before the picture is taken.
        page->showLog(page->tasks()[0]);
        auto *view = page->logDialog()->findChild<TaskLogView *>();
        QVERIFY(QTest::qWaitFor([&] { return view->lines().size() == 3; }, 3000));
        shoot(page->logDialog(), QStringLiteral("tasks_log"));
        page->logDialog()->reject();
        QVERIFY(settle());
        // Opened by a click and by the keyboard: the first control of the dialog has the ring only then.
        Lz::apply(*qApp);
        page->resize(1280, 800);
        page->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page->window()));
        LzBtn *log = page->batchCards()[0]->rows()[0]->logButton();
        // Opening by mouse click: the dialog's first control should not show the ring.
        QTest::mouseClick(log, Qt::LeftButton);
        QTRY_VERIFY(page->logDialog() && page->logDialog()->isVisible());
        shoot(page->logDialog(), QStringLiteral("tasks_log_by_click"));
        QTest::keyClick(page->logDialog(), Qt::Key_Escape);
        QTRY_VERIFY(!page->logDialog() || !page->logDialog()->isVisible());
        // Focus given with a Tab reason, then Space opens the dialog as a keyboard user would, so
        // the ring should show.
        log->setFocus(Qt::TabFocusReason);
        QTest::keyClick(log, Qt::Key_Space);
        QTRY_VERIFY(page->logDialog() && page->logDialog()->isVisible());
        shoot(page->logDialog(), QStringLiteral("tasks_log_by_key"));
        QTest::keyClick(page->logDialog(), Qt::Key_Escape);
        QVERIFY(settle());
    }
};

LZ_TEST_MAIN(TestTasksPage)
} // namespace tst_tasks_page
#include "tst_tasks_page.moc"
