/*
 * Opens addresses and reveals files on Linux desktops. reveal first asks the file manager over the
 * session D-Bus to show the item selected. When that fails, it opens the folder (the path itself
 * or its parent) with xdg-open, and throws LaunchError only when both fail. openUrl hands the
 * address straight to xdg-open through tryRun.
 */
#include "core/platform/launcher_platform.h"

#include "core/launcher.h"
#include "start/core/log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QUrl>
#include <qcoro/qcorosignal.h>

namespace {

constexpr int kDbusTimeoutMs = 2000;

QDBusMessage showItemsCall(const QString &path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id, which is left empty here.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    return call;
}

QString xdgOpen()
{
    return QStringLiteral("xdg-open");
}

LaunchError folderError(const QString &folder)
{
    Log::w(QStringLiteral("launch"), QStringLiteral("无法打开文件夹"));
    return LaunchError(QStringLiteral("无法打开文件夹：") + folder);
}

// Asks the desktop's file manager to show the item selected.
QCoro::Task<bool> showItems(QString path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    QDBusPendingCallWatcher watcher(bus.asyncCall(showItemsCall(path), kDbusTimeoutMs));
    // A reply that is already in needs no wait; a missing reply ends after kDbusTimeoutMs with an
    // error, which reads as false.
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    co_return !watcher.isError();
}

} // namespace

QCoro::Task<bool> LauncherPlatform::openUrl(QString address)
{
    QStringList arguments;
    arguments << address;
    co_return co_await tryRun(xdgOpen(), arguments);
}

QCoro::Task<> LauncherPlatform::reveal(QString path)
{
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
    if (co_await showItems(absolute))
        co_return;
    const QString folder = info.isDir() ? absolute : info.absolutePath();
    QStringList arguments;
    arguments << folder;
    if (co_await tryRun(xdgOpen(), arguments))
        co_return;
    throw folderError(folder);
}
