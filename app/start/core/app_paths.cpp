#include "start/core/app_paths.h"

#include <QDir>
#include <QFile>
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

QString windowPrefsFile()
{
    return appDataPath() + QStringLiteral("/window.json");
}

QString appDataDir()
{
    const QString dir = appDataPath();
    if (!QDir().mkpath(dir))
        throw std::runtime_error(("无法创建数据目录：" + dir).toStdString());
#ifndef Q_OS_WIN
    // The folder holds the log and the preferences: the user's alone.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#endif
    return dir;
}
