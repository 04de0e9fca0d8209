#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

// Runs the event loop until done() holds or ms have passed; whether it holds.
template <typename Condition>
bool waitFor(Condition done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}
