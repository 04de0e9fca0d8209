#pragma once

#include "core/engine_records.h"

#include <QList>
#include <QString>

// The task centre's rules over the engine's tasks: what a filter shows, the batches and what a
// batch says as a whole.

// Whether the filter with this key shows the task: "all" every task, "running" the queued and
// running ones, "success" and "failed" the tasks of that status; any other key none.
bool taskShown(const TaskInfo &task, const QString &filter);
// The tasks the filter shows, in list order.
QList<TaskInfo> tasksShown(const QList<TaskInfo> &tasks, const QString &filter);
// How many of the tasks the filter shows.
int tasksCounted(const QList<TaskInfo> &tasks, const QString &filter);

// The tasks by batch id, "" being one batch too: each batch in list order, the batches in the order
// their first task comes.
QList<QList<TaskInfo>> taskBatches(const QList<TaskInfo> &tasks);

// A batch as a whole, read from its tasks; its first task names it.
struct TaskBatchSummary
{
    // How the batch stands, the first that holds: a task failed, a task is under way, every task
    // succeeded; settled otherwise (tasks ended as unknown, interrupted and the like).
    enum class Standing { failed, running, succeeded, settled };

    Standing standing = Standing::settled;
    bool underWay = false; // a task is queued or running, whatever the others did
    QString kind;          // the first task's
    QString title;         // the first task's; when it has none, "扫码登录" for a login, else the kind
    QString createdAt;     // the first task's
    QString platform;      // the first task's
    int done = 0;          // tasks no longer under way
    int total = 0;

    // The batch must hold a task.
    static TaskBatchSummary of(const QList<TaskInfo> &batch);
};
