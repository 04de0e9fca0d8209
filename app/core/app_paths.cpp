/*
 * Works out the per-user data folder: LOCALAPPDATA when set, else Qt's generic data location, else
 * ~/.local/share. appDataDir creates the folder and throws when it cannot.
 */
#include "core/app_paths.h"

#include <QDir>
#include <QStandardPaths>
#include <stdexcept>

QString localDataBase()
{
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    if (!local.isEmpty())
        return QDir::cleanPath(local);
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base);
}

QString appDataPath()
{
    return localDataBase() + QStringLiteral("/Lanzo Client");
}

QString appDataDir()
{
    const QString dir = appDataPath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(dir))
        throw std::runtime_error(("无法创建数据目录：" + dir).toStdString());
    return dir;
}
