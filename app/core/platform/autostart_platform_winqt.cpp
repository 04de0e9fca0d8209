// Windows: the value "LanzoClient" under the current user's Run key.
#include "core/platform/autostart_platform.h"
#include "core/platform/autostart_win.h"

QString AutostartPlatform::command(const QString &program, bool minimized)
{
    // Empty when program is empty or holds a double quote; runkey::command decides this, not this
    // adapter.
    return QString::fromStdWString(runkey::command(program.toStdWString(), minimized));
}

QString AutostartPlatform::read(QString &command)
{
    std::wstring data;
    const std::wstring error = runkey::read(data);
    // Runs even on failure, when runkey::read has left data empty; the trimming matches the Linux
    // reading.
    command = QString::fromStdWString(data).trimmed();
    return QString::fromStdWString(error);
}

QString AutostartPlatform::write(const QString &command)
{
    return QString::fromStdWString(runkey::set(command.toStdWString()));
}

QString AutostartPlatform::remove()
{
    return QString::fromStdWString(runkey::remove());
}
