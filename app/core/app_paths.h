#pragma once

#include <QString>

// Base of every per-user file: LOCALAPPDATA when set, else the platform's per-user data folder.
QString localDataBase();

// base + "/Lanzo Client", created with missing parents. Throws std::runtime_error when it cannot be made.
QString appDataDir();
