#include "close_to_tray.h"

#include "core/app_paths.h"

#include <QDir>
#include <QFile>

bool isCloseToTrayEnabled(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return true;
    QByteArray text = f.read(511);
    text.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    return !text.contains("\"close_to_tray\":false");
}

bool isCloseToTrayEnabled()
{
    QDir().mkpath(appDataPath());
    return isCloseToTrayEnabled(windowPrefsFile());
}
