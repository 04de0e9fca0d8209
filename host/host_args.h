#pragma once

#include <QString>
#include <QStringList>

// The host's command line, without the program.
struct HostArgs
{
    // Every argument, in order, as the application receives them.
    QStringList all;
    // Some argument is exactly "--minimized".
    bool startMinimized = false;
    // The first argument starting with "lanzo://", "LANZO://", "qor://" or "QOR://"; empty when none.
    QString deepLink;

    // An argument that is not valid UTF-16 becomes empty; longer ones are cut at 32,767 UTF-16
    // units, or one less where the cut would split a surrogate pair.
    static HostArgs parse(const QStringList &arguments);
};
