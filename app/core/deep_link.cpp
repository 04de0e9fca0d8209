#include "core/deep_link.h"

#include "start/core/app_paths.h"
#include "start/core/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifndef Q_OS_WIN
// The folder's state as the system has it (a link to a folder is followed); false when it cannot be read.
bool folderState(const QString &path, struct stat &st)
{
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}
#endif

} // namespace

QString DeepLink::dir()
{
    return localDataBase() + QStringLiteral("/QOR Client");
}

QString DeepLink::pendingFile()
{
    return dir() + QStringLiteral("/pending_deeplink.txt");
}

QCoro::Task<bool> DeepLink::ensureDir()
{
    const QString path = dir();
#ifdef Q_OS_WIN
    co_return QDir().mkpath(path);
#else
    // Made private from the start: a link holds a sign-in ticket.
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(localDataBase());
        QDir().mkdir(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    struct stat st{};
    if (!folderState(path, st))
        co_return false;
    if (st.st_uid != ::geteuid()) {
        Log::w(QStringLiteral("deeplink"), QStringLiteral("链接文件夹不是本用户的，不写入：%1").arg(path));
        co_return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(QFile::encodeName(path).constData(), 0700) != 0)
        co_return false;
    co_return true;
#endif
}

QCoro::Task<std::optional<QString>> DeepLink::takePending()
{
    const QString path = pendingFile();
    if (!QFileInfo::exists(path))
        co_return std::nullopt;
#ifndef Q_OS_WIN
    // A link that another user could have put there would sign the client in as someone else.
    struct stat folder{};
    struct stat file{};
    if (!folderState(dir(), folder) || folder.st_uid != ::geteuid() || (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0
        || ::lstat(QFile::encodeName(path).constData(), &file) != 0 || !S_ISREG(file.st_mode)
        || file.st_uid != ::geteuid()) {
        Log::w(QStringLiteral("deeplink"), QStringLiteral("待处理链接不在本用户独有的文件夹里，未读取：%1").arg(path));
        co_return std::nullopt;
    }
#endif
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
