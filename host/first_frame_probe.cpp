#include "first_frame_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {

long long wallClockUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

class Probe : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_fired) {
            m_fired = true;
            // The window's backing store is made and its background filled by now; its own drawing follows.
            markBootStep("painting");
            // Read once the event loop is back: the window and its children are painted and flushed by then.
            QTimer::singleShot(0, [] {
                std::printf("first_frame_us=%lld rss_kb=%ld\n", wallClockUs(), residentKb());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool m_fired = false;
};

} // namespace

void installFirstFrameProbe(QWidget *window)
{
    if (qEnvironmentVariableIsEmpty("LANZO_BENCH_FIRST_FRAME"))
        return;
    window->installEventFilter(new Probe(window));
}

void markBootStep(const char *name)
{
    static const bool on = !qEnvironmentVariableIsEmpty("LANZO_BENCH_FIRST_FRAME");
    if (on)
        std::printf("boot_step %s %lld\n", name, wallClockUs());
}
