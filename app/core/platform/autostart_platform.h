#pragma once

#include <QString>

// How this platform starts the client when the user signs in. Each platform has its own file; every
// call answers an error text for the user, empty on success.
namespace AutostartPlatform {

// What is stored to start program, with "--minimized" when minimized; empty when program cannot be
// written down so that it starts as itself.
QString command(const QString &program, bool minimized);
// The stored command, trimmed; empty when there is none.
QString read(QString &command);
QString write(const QString &command);
// Succeeds also when nothing is stored.
QString remove();

} // namespace AutostartPlatform
