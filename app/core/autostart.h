#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

// Starting the client when the user signs in (the Run value on Windows, an autostart entry on
// Linux). Problems come back as texts for the user; the empty text means success.
class Autostart
{
public:
    // The stored command, trimmed; empty when there is none or it cannot be read.
    static QCoro::Task<QString> rawValue();
    static QCoro::Task<bool> isEnabled();
    // Writes the running program (with "--minimized" when TrayPrefs::startMinimized is on) or removes
    // it, then reads it back.
    static QCoro::Task<QString> setEnabled(bool enable);

    // The program that is written down: the running executable.
    static QString program();

    // Tests write down another program, and stand in for the removal (as a security program that
    // blocks it would, which a test running as root cannot arrange); empty restores the real ones.
    static void setProgramForTest(const QString &program);
    static void setRemoveForTest(std::function<QString()> remove);
};
