#pragma once

#include <QByteArray>
#include <QString>

// The freedesktop autostart entry that starts the client when the user signs in.
namespace DesktopEntry {

// $XDG_CONFIG_HOME/autostart/LanzoClient.desktop, with ~/.config when the variable is unset or relative.
QString path();
// One Exec argument: quoted, with its quoting escapes and "%" doubled.
QString quoted(const QString &argument);
// An Exec value running program, then " --minimized"; a path holding "%" goes through "sh -c", since
// GLib cannot find such a program itself.
QString exec(const QString &program, bool minimized);
// The whole file for an Exec value.
QByteArray text(const QString &exec);
// The Exec value of the main group of a file, empty when it has none.
QString readExec(const QByteArray &text);
// The desktop's own start-up settings turned the entry off (Hidden=true, X-GNOME-Autostart-enabled=false).
bool turnedOff(const QByteArray &text);

} // namespace DesktopEntry
