#include "core/platform/launcher_platform.h"

#include "core/launcher.h"

#include <QDir>
#include <QFileInfo>

QCoro::Task<bool> LauncherPlatform::openUrl(QString address)
{
    QStringList arguments;
    arguments << QString::fromLatin1("url.dll,FileProtocolHandler") << address;
    if (co_await tryRun(QString::fromLatin1("rundll32.exe"), arguments))
        co_return true;
    // The address is percent-encoded (no quote or blank) and stands as one quoted argument, so "&"
    // and the like are not command operators.
    const QString native = QString::fromLatin1("/d /c start \"\" \"") + address + QLatin1Char('"');
    co_return co_await tryRun(QString::fromLatin1("cmd.exe"), QStringList(), native);
}

QCoro::Task<> LauncherPlatform::reveal(QString path)
{
    const QString native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    // Explorer wants "/select," and the path together; paths cannot hold a quote on Windows.
    const QString arguments = QString::fromLatin1("/select,\"") + native + QLatin1Char('"');
    if (co_await tryRun(QString::fromLatin1("explorer.exe"), QStringList(), arguments))
        co_return;
    throw LaunchError(QString::fromUtf8("无法打开资源管理器：") + native);
}
