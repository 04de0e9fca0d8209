#pragma once

#include "start_export.h"

#include <QString>

// Base of every per-user file: LOCALAPPDATA when set, else the platform's per-user data folder.
LANZO_START_EXPORT QString localDataBase();

// base + "/Lanzo Client", the folder of the client's own files; not created.
LANZO_START_EXPORT QString appDataPath();

// appDataPath() + "/window.json": the window preferences that the settings write and the host reads.
LANZO_START_EXPORT QString windowPrefsFile();

// appDataPath(), created with missing parents and (outside Windows) private to the user. Throws
// std::runtime_error when it cannot be made.
LANZO_START_EXPORT QString appDataDir();
