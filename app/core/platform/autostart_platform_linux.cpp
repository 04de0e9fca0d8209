// Linux: a freedesktop autostart entry.
#include "core/platform/autostart_platform.h"
#include "core/platform/desktop_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// An empty program yields an empty command rather than an Exec value that quotes nothing.
QString AutostartPlatform::command(const QString &program, bool minimized)
{
    return program.isEmpty() ? QString() : DesktopEntry::exec(program, minimized);
}

QString AutostartPlatform::read(QString &command)
{
    command.clear();
    const QString path = DesktopEntry::path();
    // A missing file is no error: command stays empty and the result is success.
    if (!QFileInfo::exists(path))
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("读取启动项失败：") + f.errorString();
    const QByteArray text = f.readAll();
    if (!DesktopEntry::turnedOff(text)) // a turned-off entry starts nothing: it reads as none
        command = DesktopEntry::readExec(text).trimmed();
    return {};
}

QString AutostartPlatform::write(const QString &command)
{
    const QString path = DesktopEntry::path();
    // mkpath succeeds when the folder already exists and fails only when it cannot be made.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("写入启动项失败：建不了文件夹 ") + QFileInfo(path).absolutePath();
    const QByteArray bytes = DesktopEntry::text(command);
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves the old entry whole.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        return QStringLiteral("写入启动项失败：") + f.errorString();
    return {};
}

QString AutostartPlatform::remove()
{
    QFile f(DesktopEntry::path());
    // No file counts as removed already.
    if (!f.exists() || f.remove())
        return {};
    return QStringLiteral("删除启动项失败：") + f.errorString();
}
