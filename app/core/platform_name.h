#pragma once

#include "core/engine_records.h"

#include <QList>
#include <QString>

// The name of the platform with this key in the engine's list; the key itself while the list has no such platform.
QString platformName(const QString &key);
// The same in the list given.
QString platformName(const QList<PlatformInfo> &platforms, const QString &key);
