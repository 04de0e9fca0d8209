#pragma once

#include "start_export.h"

#include <QString>
#include <QStringList>
#include <optional>

// What the application takes from its command line.
struct LANZO_START_EXPORT LaunchArgs
{
    std::optional<QString> launchUrl;   // a "lanzo://" or "qor://" link (exact case)
    std::optional<QString> initialPage; // the key after "--page=", possibly empty

    // A later match replaces an earlier one; other arguments are ignored.
    static LaunchArgs parse(const QStringList &arguments);
};
