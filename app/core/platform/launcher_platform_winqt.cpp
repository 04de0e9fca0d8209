// Windows adapter of the launchers; the command texts are in launcher_platform_win.
#include "core/platform/launcher_platform.h"
#include "core/platform/launcher_platform_win.h"

#include "core/launcher.h"

#include <QDir>
#include <QFileInfo>

QCoro::Task<bool> LauncherPlatform::openUrl(QString address)
{
    QStringList arguments;
    arguments << QString::fromLatin1("url.dll,FileProtocolHandler") << address;
    if (co_await tryRun(QString::fromLatin1("rundll32.exe"), arguments))
        co_return true;
    // The address is percent-encoded: no quote or blank.
    const QString native = QString::fromStdWString(launcherwin::cmdStartArguments(address.toStdWString()));
    co_return co_await tryRun(QString::fromLatin1("cmd.exe"), QStringList(), native);
}

QCoro::Task<> LauncherPlatform::reveal(QString path)
{
    // Paths cannot hold a quote on Windows.
    const QString native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const QString arguments = QString::fromStdWString(launcherwin::explorerSelectArguments(native.toStdWString()));
    if (co_await tryRun(QString::fromLatin1("explorer.exe"), QStringList(), arguments))
        co_return;
    throw LaunchError(QString::fromUtf8("无法打开资源管理器：") + native);
}
