/*
 * Works out the per-user folder and the paths of the log and preferences inside it, creates that
 * folder on demand, and reads small per-user files with a size limit. Every path is built from
 * localDataBase(), so the environment decides where everything lives. Only appDataDir() and
 * readSmallFile() touch the disk.
 */
#include "start/core/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <stdexcept>

QString localDataBase()
{
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    if (!local.isEmpty())
        return QDir::cleanPath(local);
    // Reached only when LOCALAPPDATA is unset or empty; if Qt reports no location either, the home
    // folder's .local/share is used.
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
    // mkpath also succeeds when the folder already exists, so this throws only when it truly
    // cannot be made; the message names the folder.
    if (!QDir().mkpath(dir))
        throw std::runtime_error(("无法创建数据目录：" + dir).toStdString());
#ifndef Q_OS_WIN
    // The folder holds the log and the preferences: the user's alone.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#endif
    return dir;
}

std::optional<QByteArray> readSmallFile(const QString &path, qint64 maxBytes, QString *why)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        *why = QStringLiteral("不是普通文件");
        return std::nullopt;
    }
    // Checked before opening, so an oversized file is refused without reading it; a size exactly
    // equal to maxBytes still passes.
    if (info.size() > maxBytes) {
        *why = QStringLiteral("文件过大（%1 字节）").arg(info.size());
        return std::nullopt;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = f.errorString();
        return std::nullopt;
    }
    // Read one byte past the limit: a file that grew since is refused as well.
    QByteArray bytes = f.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        *why = QStringLiteral("文件过大");
        return std::nullopt;
    }
    return bytes;
}
