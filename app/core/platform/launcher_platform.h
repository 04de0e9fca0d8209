#pragma once

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

// How this platform opens addresses and shows files. Each platform has its own file.
namespace LauncherPlatform {

// Starts program with an argument list (never a shell), then waits 200 ms. False when it could not
// start. nativeArguments replaces the list on Windows, for the one command that needs its own quoting.
QCoro::Task<bool> tryRun(QString program, QStringList arguments, QString nativeArguments = QString());

// Hands an http(s) address to the platform's launchers; false when none started.
QCoro::Task<bool> openUrl(QString address);

// Shows path in the file manager; throws LaunchError when nothing started.
QCoro::Task<> reveal(QString path);

} // namespace LauncherPlatform
