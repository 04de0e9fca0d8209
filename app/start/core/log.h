#pragma once

#include "start_export.h"

#include <QString>
#include <QStringList>

// The client's diagnostic log: one line per entry, appended synchronously; never fails.
class LANZO_START_EXPORT Log
{
public:
    static void i(const QString &tag, const QString &message);
    static void w(const QString &tag, const QString &message);
    static void e(const QString &tag, const QString &message);

    // The current log file, or the default path when logging is not set up or off.
    static QString path();
    // The last 40 lines; empty when there is no log or it cannot be read.
    static QStringList tail();

    // Forgets the set-up so that the next line sets the log up again, as in a new process.
    static void reset();

    static constexpr qint64 kRotateBytes = 524288;
    static constexpr int kTailLines = 40;

private:
    static void write(char level, const QString &tag, const QString &message);
    static void ensure();
    static QString defaultPath();
};
