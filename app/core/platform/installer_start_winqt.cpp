// Windows adapter: a shell start, which may ask the user for elevation (the start itself is in shell_start_win).
#include "core/platform/installer_start.h"
#include "core/platform/shell_start_win.h"

#include <QDir>

bool startInstaller(const QString &path, const QStringList &arguments, QString *error)
{
    std::vector<std::wstring> args;
    for (const QString &a : arguments)
        args.push_back(a.toStdWString());
    unsigned long code = 0;
    if (shellstart::start(QDir::toNativeSeparators(path).toStdWString(), args, code))
        return true;
    // ERROR_CANCELLED: the user declined the elevation prompt.
    *error = code == 1223 ? QStringLiteral("安装程序需要管理员权限，已被取消")
                          : QStringLiteral("安装程序启动失败（%1）").arg(code);
    return false;
}
