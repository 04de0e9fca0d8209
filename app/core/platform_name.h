#pragma once

#include <QString>

// The name of the platform with this key in the engine's list; the key itself while the list has no such platform.
QString platformName(const QString &key);
