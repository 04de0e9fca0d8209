#pragma once

#include <QByteArray>
#include <QString>

// The freedesktop autostart entry that starts the client when the user signs in.
namespace DesktopEntry {

// $XDG_CONFIG_HOME/autostart/LanzoClient.desktop, with ~/.config when the variable is unset or relative.
QString path();
// An Exec value running program (quoted, with its quoting escapes and "%" doubled), then " --minimized".
QString exec(const QString &program, bool minimized);
// The whole file for an Exec value.
QByteArray text(const QString &exec);
// The Exec value of the main group of a file, empty when it has none.
QString readExec(const QByteArray &text);

} // namespace DesktopEntry
