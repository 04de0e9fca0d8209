#pragma once

#include <QString>

// A task's status, read once from the engine's text; the text is kept for display.
class TaskState
{
public:
    // missing: the engine gave no status; other: a text outside the known ones, which ends a task.
    enum class Kind { missing, queued, running, success, failed, unknown, interrupted, other };

    TaskState() = default;
    explicit TaskState(const QString &text);

    Kind kind() const { return m_kind; }
    const QString &text() const { return m_text; }
    // Queued or running: the task is still under way.
    bool underWay() const { return m_kind == Kind::queued || m_kind == Kind::running; }
    // The engine said the task is over, one way or another.
    bool ended() const { return m_kind != Kind::missing && !underWay(); }
    bool succeeded() const { return m_kind == Kind::success; }
    bool failed() const { return m_kind == Kind::failed; }
    bool operator==(const TaskState &) const = default;

private:
    Kind m_kind = Kind::missing;
    QString m_text;
};
