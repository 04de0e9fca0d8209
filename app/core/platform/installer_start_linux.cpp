// Linux: the file is started directly.
#include "core/platform/installer_start.h"

#include <QFile>
#include <QProcess>

bool startInstaller(const QString &path, const QStringList &arguments, QString *error)
{
    QFile file(path);
    if (!file.exists()) {
        *error = QStringLiteral("安装程序不见了");
        return false;
    }
    // The owner needs execute and read rights to start the file; the existing permissions are kept
    // and only widened.
    if (!file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ReadOwner)) {
        *error = QStringLiteral("无法把安装程序设为可执行");
        return false;
    }
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    // The installer reads from the null device, so it never waits on input from the client's
    // terminal.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        *error = QStringLiteral("安装程序启动失败");
        return false;
    }
    return true;
}
