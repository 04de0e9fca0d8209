#pragma once

#include <QString>

// Whether closing the main window hides it in the notification area, read afresh from the window
// preferences: off only when the first 511 bytes, with blanks, tabs and line ends dropped, hold
// "close_to_tray":false exactly. A missing, unreadable or malformed file, or one that
// is not a regular file, leaves it on.
bool isCloseToTrayEnabled(const QString &file);

// The same for the file the application's settings write (its folder is created when missing).
bool isCloseToTrayEnabled();
