// The task centre's rules without widgets: what each filter shows and counts, the batches, and what
// a batch says as a whole.
#include "core/task_batches.h"

#include "fakes/suite.h"

#include <QtTest>

namespace tst_task_batches {

namespace {

// Converts UTF-8 literals, which the Chinese titles and labels below need.
QString s(const char *utf8) { return QString::fromUtf8(utf8); }

// Each task was made at its own minute, so that a batch shows its first task's time.
QString madeAt(const char *id)
{
    int minute = 0;
    for (const char *c = id; *c; ++c)
        minute += uchar(*c);
    return QStringLiteral("12-15 10:%1").arg(minute % 60, 2, 10, QLatin1Char('0'));
}

TaskInfo task(const char *id, const char *batch, const char *status, const char *kind = "publish",
              const char *title = "标题")
{
    // Platform and account are the same for every task. Only the id, batch, status, kind and title
    // vary per call.
    return {.id = s(id), .batchId = s(batch), .platform = s("douyin"), .account = s("main"), .kind = s(kind),
            .title = s(title), .status = s(status), .message = {}, .createdAt = madeAt(id)};
}

QString ids(const QList<TaskInfo> &tasks)
{
    QStringList out;
    for (const TaskInfo &t : tasks)
        out << t.id;
    // Joining the ids with commas lets a whole list be compared as one string.
    return out.join(u',');
}

} // namespace

using Standing = TaskBatchSummary::Standing;

class TestTaskBatches : public QObject
{
    Q_OBJECT
private slots:
    void filters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("shown");
        // "all" shows every task in list order, including unknown, interrupted, paused and empty
        // statuses.
        QTest::newRow("all") << s("all") << s("q,r,s,f,u,i,p,m");
        QTest::newRow("running: queued and running") << s("running") << s("q,r");
        QTest::newRow("success") << s("success") << s("s");
        QTest::newRow("failed") << s("failed") << s("f");
        // A status name is not a filter key, so "paused" shows nothing, just as an empty key does.
        QTest::newRow("a status is no filter") << s("paused") << QString();
        QTest::newRow("no key") << QString() << QString();
    }
    void filters()
    {
        QFETCH(QString, filter);
        QFETCH(QString, shown);
        const QList<TaskInfo> tasks{task("q", "b", "queued"), task("r", "b", "running"), task("s", "b", "success"),
                                    task("f", "b", "failed"), task("u", "b", "unknown"), task("i", "b", "interrupted"),
                                    task("p", "b", "paused"), task("m", "b", "")};
        // An empty result joins to empty text, which is what the empty rows expect.
        QCOMPARE(ids(tasksShown(tasks, filter)), shown);
        // A filter's count is what it shows.
        QCOMPARE(tasksCounted(tasks, filter), int(shown.isEmpty() ? 0 : shown.split(u',').size()));
    }

    void batches_data()
    {
        QTest::addColumn<QList<TaskInfo>>("tasks");
        QTest::addColumn<QString>("batches"); // one "|" between batches
        QTest::newRow("none") << QList<TaskInfo>() << QString();
        // Batch b2 comes first because its task "a" appears first. Within a batch, tasks keep
        // their list order.
        QTest::newRow("first appearance order, each in list order")
            << QList<TaskInfo>{task("a", "b2", "success"), task("b", "b1", "success"), task("c", "b2", "failed"),
                               task("d", "b1", "queued")}
            << s("a,c|b,d");
        // An empty batch id is a batch of its own, and its tasks are gathered even when not
        // adjacent.
        QTest::newRow("tasks without a batch share one")
            << QList<TaskInfo>{task("a", "", "success"), task("b", "b1", "failed"), task("c", "", "success")}
            << s("a,c|b");
        QTest::newRow("one task each")
            << QList<TaskInfo>{task("a", "x", "success"), task("b", "y", "success"), task("c", "z", "success")}
            << s("a|b|c");
    }
    void batches()
    {
        QFETCH(QList<TaskInfo>, tasks);
        QFETCH(QString, batches);
        QStringList out;
        for (const QList<TaskInfo> &batch : taskBatches(tasks))
            out << ids(batch);
        QCOMPARE(out.join(u'|'), batches);
    }

    void summary_data()
    {
        QTest::addColumn<QList<TaskInfo>>("tasks");
        QTest::addColumn<Standing>("standing");
        QTest::addColumn<bool>("underWay");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("done"); // done/total
        // Failed wins over running, yet underWay stays true while a task runs. A failed task
        // counts as done, hence 1/2.
        QTest::newRow("failed and running") << QList<TaskInfo>{task("a", "b", "failed"), task("b", "b", "running")}
                                            << Standing::failed << true << s("标题") << s("1/2");
        // A queued task keeps the batch running and is not counted as done.
        QTest::newRow("running before all success")
            << QList<TaskInfo>{task("a", "b", "success"), task("b", "b", "queued")} << Standing::running << true
            << s("标题") << s("1/2");
        QTest::newRow("all success") << QList<TaskInfo>{task("a", "b", "success"), task("b", "b", "success")}
                                     << Standing::succeeded << false << s("标题") << s("2/2");
        // unknown counts as done. Without a failure, and short of all successes, the batch is
        // settled.
        QTest::newRow("unknown and success are done, settled")
            << QList<TaskInfo>{task("a", "b", "unknown"), task("b", "b", "success")} << Standing::settled << false
            << s("标题") << s("2/2");
        // A paused task counts as done too, so this batch is settled at 2/2.
        QTest::newRow("interrupted and an other status")
            << QList<TaskInfo>{task("a", "b", "interrupted"), task("b", "b", "paused")} << Standing::settled << false
            << s("标题") << s("2/2");
        QTest::newRow("no status is done, settled")
            << QList<TaskInfo>{task("a", "b", "")} << Standing::settled << false << s("标题") << s("1/1");
        // One failure makes the whole batch failed even when every task has finished.
        QTest::newRow("failed among successes")
            << QList<TaskInfo>{task("a", "b", "success"), task("b", "b", "failed"), task("c", "b", "success")}
            << Standing::failed << false << s("标题") << s("3/3");
        // Title and kind come from the first task, not the last.
        QTest::newRow("the first task names the batch")
            << QList<TaskInfo>{task("a", "b", "success", "publish", "一"), task("b", "b", "success", "check", "二")}
            << Standing::succeeded << false << s("一") << s("2/2");
        // A login task with no title gets a fixed label instead.
        QTest::newRow("login with empty title") << QList<TaskInfo>{task("a", "b", "failed", "login", "")}
                                                << Standing::failed << false << s("扫码登录") << s("1/1");
        // Other kinds with no title show their kind text as the title.
        QTest::newRow("other kind with empty title shows the kind")
            << QList<TaskInfo>{task("a", "b", "success", "check", "")} << Standing::succeeded << false << s("check")
            << s("1/1");
    }
    void summary()
    {
        QFETCH(QList<TaskInfo>, tasks);
        QFETCH(Standing, standing);
        QFETCH(bool, underWay);
        QFETCH(QString, title);
        QFETCH(QString, done);
        const TaskBatchSummary got = TaskBatchSummary::of(tasks);
        QCOMPARE(got.standing, standing);
        QCOMPARE(got.underWay, underWay);
        QCOMPARE(got.title, title);
        QCOMPARE(QString::number(got.done) + u'/' + QString::number(got.total), done);
        // Kind, platform and creation time are all taken from the first task.
        QCOMPARE(got.kind, tasks.first().kind);
        QCOMPARE(got.platform, tasks.first().platform);
        QCOMPARE(got.createdAt, tasks.first().createdAt);
        if (tasks.size() > 1)
            QVERIFY(tasks.first().createdAt != tasks.last().createdAt); // the fixture tells them apart
    }
};

LZ_TEST_GUILESS_MAIN(TestTaskBatches)
} // namespace tst_task_batches
#include "tst_task_batches.moc"
