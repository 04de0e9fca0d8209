#pragma once

#include "core/engine_records.h"
#include "core/reply_gate.h"
#include "ui/lz_boundary.h"
#include "ui/lz_keyed_rows.h"
#include "ui/lz_tag.h"

#include <QHash>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class LzBodyState;
class LzBtn;
class LzCard;
class LzCardShadows;
class LzChip;
class LzEmpty;
class LzPage;
class LzSwitch;
class QVBoxLayout;
class TaskBatchCard;

// The engine's recent tasks grouped by batch, with each task's status, its log and a retry for
// failed ones; reloads itself every few seconds while auto refresh is on.
class TasksPage : public QWidget
{
    Q_OBJECT
public:
    explicit TasksPage(QWidget *parent = nullptr);
    ~TasksPage() override;

    struct Timings
    {
        std::chrono::milliseconds refresh{3000};
        std::chrono::milliseconds logPoll{2000};
    };
    static const Timings &timings();
    static void setTimingsForTest(Timings timings);

    QCoro::Task<> load();
    QCoro::Task<> retry(TaskInfo task);
    // Opens the task's log; finishes when the dialog closes.
    QCoro::Task<> showLog(TaskInfo task);

    const QList<TaskInfo> &tasks() const { return m_tasks; }
    bool loading() const { return m_loading; }
    bool autoRefresh() const { return m_auto; }
    void setAutoRefresh(bool on);
    QString filter() const { return m_filter; }
    void setFilter(const QString &filter);
    // The tasks that pass the filter, in list order.
    QList<TaskInfo> shown() const;


    // What the screen shows, for tests.
    LzPage *page() const { return m_page; }
    LzBodyState *body() const { return m_body; }
    QList<TaskBatchCard *> batchCards() const;
    QList<LzChip *> chips() const { return m_chips; }
    LzCard *emptyCard() const { return m_emptyCard; }
    LzEmpty *emptyBlock() const { return m_empty; }
    LzSwitch *autoSwitch() const { return m_switch; }
    QDialog *logDialog() const { return m_logDialog; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    void rebuild();
    void applyGroups(const QList<QList<TaskInfo>> &groups);
    // Moves the focus off a row whose task is not in groups, to the one that takes its place.
    void handFocusOn(const QList<QList<TaskInfo>> &groups);

    QList<TaskInfo> m_tasks;
    QTimer m_timer;
    bool m_loading = true;
    bool m_auto = true;
    QString m_filter = QStringLiteral("all");

    bool m_started = false;
    ReplyGate m_loads{ReplyGate::Mode::inOrder};
    LzPage *m_page;
    LzSwitch *m_switch;
    QList<LzChip *> m_chips;
    LzBodyState *m_body;
    QWidget *m_loadingView;
    LzCard *m_emptyCard;
    LzEmpty *m_empty;
    LzCardShadows *m_cardsHost;
    QVBoxLayout *m_cardsCol;
    LzRowKeeper<QList<TaskInfo>> m_cards; // by batch id
    QPointer<QDialog> m_logDialog;
};

class LzHoverTile;
class LzIconTile;
class LzText;
class QHBoxLayout;
class LzDot;
class TaskRow;
class LzSpinnerSlot;

// One batch: its tone, title, progress and one row per task. Rows are kept by task id across
// refreshes and updated only when their task changed.
class TaskBatchCard : public LzBoundary
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(const TaskInfo &)> retry;
        std::function<void(const TaskInfo &)> log;
    };
    TaskBatchCard(Actions actions, QWidget *parent = nullptr);

    void setTasks(const QList<TaskInfo> &tasks);
    const QList<TaskInfo> &tasks() const { return m_tasks; }

    QString title() const;
    QString subtitle() const;
    QString tagText() const; // empty without a tag
    LzTagTone tagTone() const;
    bool spinning() const;
    bool noteShown() const;
    QString icon() const { return m_iconName; }
    QRgb toneColor() const { return m_toneColor; }
    QList<TaskRow *> rows() const;
    TaskRow *row(const QString &taskId) const;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    void setTone(const QString &icon, QRgb tint, QRgb color);

    Actions m_actions;
    QList<TaskInfo> m_tasks;
    LzCard *m_card;
    QHBoxLayout *m_headRow;
    LzIconTile *m_tile = nullptr;
    QString m_iconName;
    QRgb m_toneColor = 0;
    LzText *m_title;
    LzText *m_sub;
    LzSpinnerSlot *m_spinner;
    LzTag *m_tag;
    QVBoxLayout *m_rowsCol;
    LzText *m_note;
    LzRowKeeper<TaskInfo> m_rows; // by task id
};

// One task of a batch: status dot, platform and account, status tag, message, "重发" and "日志".
class TaskRow : public LzBoundary
{
    Q_OBJECT
public:
    TaskRow(const TaskInfo &task, TaskBatchCard::Actions actions, QWidget *parent = nullptr);
    void setTask(const TaskInfo &task);
    const TaskInfo &task() const { return m_task; }
    LzHoverTile *tile() const { return m_tile; }
    QString who() const;
    LzTag *statusTag() const { return m_status; }
    LzText *messageText() const { return m_message; }
    LzBtn *retryButton() const { return m_retry; }
    LzBtn *logButton() const { return m_log; }
    QColor dotColor() const;

private:
    void fill();

    TaskInfo m_task;
    LzHoverTile *m_tile;
    LzDot *m_dot;
    LzText *m_who;
    LzTag *m_status;
    LzText *m_message;
    LzBtn *m_retry;
    LzBtn *m_log;
};

class QTextEdit;

// The body of a task's log dialog: the lines collected so far on a dark panel, and the loop that
// asks the engine for the lines after the last offset while the dialog is open.
class TaskLogView : public QWidget
{
    Q_OBJECT
public:
    explicit TaskLogView(QString taskId, QWidget *parent = nullptr);
    ~TaskLogView() override;

    // Starts the poll loop; it ends when stop() is called, the view goes or the engine client does.
    QCoro::Task<> run();
    void stop() { m_open = false; }
    bool running() const { return m_running; }
    qint64 offset() const { return m_offset; }
    const QStringList &lines() const { return m_lines; }
    // The text in the panel.
    QString shownText() const;
    QTextEdit *textView() const { return m_text; }

private:
    void append(const QStringList &lines, qint64 offset);

    QString m_taskId;
    qint64 m_offset = 0;
    QStringList m_lines;
    bool m_open = true;
    bool m_running = false;
    QTextEdit *m_text;
};
