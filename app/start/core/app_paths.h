#pragma once

#include "start_export.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Base of every per-user file: LOCALAPPDATA when set, else the platform's per-user data folder.
LANZO_START_EXPORT QString localDataBase();

// base + "/Lanzo Client", the folder of the client's own files; not created.
LANZO_START_EXPORT QString appDataPath();

// appDataPath() + "/window.json": the window preferences that the settings write and the host reads.
LANZO_START_EXPORT QString windowPrefsFile();

// appDataPath(), created with missing parents and (outside Windows) private to the user. Throws
// std::runtime_error when it cannot be made.
LANZO_START_EXPORT QString appDataDir();

// The bytes of a small per-user file: a regular file (after links) of at most maxBytes. Anything else
// (a folder, a pipe, a device, a larger file, one that cannot be read) gives nothing, and `why` says
// why. A pipe or a device is never opened, so nothing blocks or reads without end.
LANZO_START_EXPORT std::optional<QByteArray> readSmallFile(const QString &path, qint64 maxBytes, QString *why);
