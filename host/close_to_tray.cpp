#include "close_to_tray.h"

#include "start/core/app_paths.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

bool isCloseToTrayEnabled(const QString &file)
{
    // Only a regular file is opened: a pipe there would block the close.
    QFile f(file);
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly))
        return true;
    QByteArray text = f.read(511);
    text.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    return !text.contains("\"close_to_tray\":false");
}

bool isCloseToTrayEnabled()
{
    try {
        appDataDir(); // made private, as the application makes it; a failure shows as a file not opened
    } catch (const std::runtime_error &) {
    }
    return isCloseToTrayEnabled(windowPrefsFile());
}
