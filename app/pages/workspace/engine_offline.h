#pragma once

#include "ui/lz_offline.h"

#include <QString>
#include <QStringList>

#include <functional>

// The engine-offline panel of a screen that reads from the engine: its own title, message,
// features and reconnect action; the three fixed steps, start = start the engine, settings =
// the engine settings page.
LzOfflineOptions engineOffline(const QString &title, const QString &message, const QStringList &features,
                               std::function<void()> onRetry, bool starting);
