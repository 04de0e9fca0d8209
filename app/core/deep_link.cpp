#include "core/deep_link.h"

#include "start/core/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString DeepLink::dir()
{
    return localDataBase() + QStringLiteral("/QOR Client");
}

QString DeepLink::pendingFile()
{
    return dir() + QStringLiteral("/pending_deeplink.txt");
}

QCoro::Task<> DeepLink::ensureDir()
{
    QDir().mkpath(dir());
    co_return;
}

QCoro::Task<std::optional<QString>> DeepLink::takePending()
{
    const QString path = pendingFile();
    if (!QFileInfo::exists(path))
        co_return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    const QString text = QString::fromUtf8(f.readAll()).trimmed();
    f.close();
    if (!QFile::remove(path))
        co_return std::nullopt;
    if (text.isEmpty())
        co_return std::nullopt;
    co_return text;
}
