/*
 * Implements the task centre's filters, groups tasks into batches and sums up each batch. The
 * filters all go through taskShown, and a batch's standing is reduced from its tasks' statuses as
 * TaskState reads them.
 */
#include "core/task_batches.h"

#include "core/task_state.h"

#include <QHash>

#include <algorithm>

bool taskShown(const TaskInfo &task, const QString &filter)
{
    if (filter == QLatin1String("all"))
        return true;
    if (filter == QLatin1String("running"))
        return task.running();
    if (filter == QLatin1String("success"))
        return TaskState(task.status).succeeded();
    if (filter == QLatin1String("failed"))
        return TaskState(task.status).failed();
    return false;
}

QList<TaskInfo> tasksShown(const QList<TaskInfo> &tasks, const QString &filter)
{
    QList<TaskInfo> out;
    for (const TaskInfo &t : tasks)
        if (taskShown(t, filter))
            out << t;
    return out;
}

int tasksCounted(const QList<TaskInfo> &tasks, const QString &filter)
{
    return int(std::count_if(tasks.begin(), tasks.end(), [&](const TaskInfo &t) { return taskShown(t, filter); }));
}

QList<QList<TaskInfo>> taskBatches(const QList<TaskInfo> &tasks)
{
    QList<QList<TaskInfo>> batches;
    // Maps each batch id to its position in batches, so a batch stays where its first task
    // appeared even when its tasks are spread through the list.
    QHash<QString, int> index;
    for (const TaskInfo &t : tasks) {
        auto it = index.find(t.batchId);
        if (it == index.end()) {
            it = index.insert(t.batchId, int(batches.size()));
            batches.append(QList<TaskInfo>());
        }
        batches[*it].append(t);
    }
    return batches;
}

TaskBatchSummary TaskBatchSummary::of(const QList<TaskInfo> &batch)
{
    // first() on an empty batch is undefined; taskBatches never yields one.
    const TaskInfo &first = batch.first();
    TaskBatchSummary s;
    s.kind = first.kind;
    s.title = first.title;
    if (s.title.isEmpty())
        s.title = first.kind == QLatin1String("login") ? QStringLiteral("扫码登录") : first.kind;
    s.createdAt = first.createdAt;
    s.platform = first.platform;
    s.total = int(batch.size());
    bool failed = false;
    bool allSucceeded = true;
    for (const TaskInfo &t : batch) {
        const TaskState state(t.status);
        failed |= state.failed();
        s.underWay |= state.underWay();
        allSucceeded &= state.succeeded();
        s.done += !state.underWay();
    }
    // The order of the tests decides ties: with one task failed and another still running, the
    // batch reads failed. With three tasks (succeeded, failed, running), done is 2 and underWay
    // stays true.
    s.standing = failed       ? Standing::failed
                 : s.underWay ? Standing::running
                 : allSucceeded ? Standing::succeeded
                                : Standing::settled;
    return s;
}
