/*
 * A watcher parented to the widget waits for its first paint and runs the job on the following
 * event-loop turn. A zero timer covers a widget that is not visible by then. Being the widget's
 * child, it is deleted with the widget.
 */
#include "start/behind_first_frame.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

// Watches its widget, whose child it is, until the job has run.
class FirstFrameWatch : public QObject
{
public:
    FirstFrameWatch(QWidget *widget, std::function<void()> job)
        : QObject(widget), m_widget(widget), m_job(std::move(job))
    {
        widget->installEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            if (!m_widget->isVisible())
                run();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // std::exchange lets only the first paint queue a run.
        if (watched == m_widget && e->type() == QEvent::Paint && !std::exchange(m_queued, true))
            QTimer::singleShot(0, this, [this] { run(); });
        return false;
    }

private:
    void run()
    {
        if (!m_job)
            return;
        // The job is taken out and cleanup is scheduled before the call, since the job may delete
        // the widget and this watcher.
        const std::function<void()> job = std::exchange(m_job, nullptr);
        m_widget->removeEventFilter(this);
        deleteLater();
        job(); // may delete the widget, and this with it
    }

    QWidget *m_widget;
    std::function<void()> m_job;
    bool m_queued = false;
};

} // namespace

void runBehindFirstFrame(QWidget *widget, std::function<void()> job)
{
    new FirstFrameWatch(widget, std::move(job));
}
