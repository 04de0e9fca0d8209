#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

// Window preferences shared with the host through "window.json".
class TrayPrefs
{
public:
    static inline bool closeToTray = true;
    static inline bool startMinimized = false;

    static QString file();
    // Neither fails; problems are logged.
    static QCoro::Task<> load();
    static QCoro::Task<> save();

    // Back to the values of a new process (tests).
    static void resetForTest();
};
