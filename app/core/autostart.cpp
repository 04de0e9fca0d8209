/*
 * Switches starting at sign-in on and off through AutostartPlatform and checks each change by
 * reading the stored command back with rawValue, since a write or a removal can report success and
 * still not stick. Each outcome is logged and returned as a text for the user, empty on success.
 * Tests swap in the program path and the removal through two file-local globals.
 */
#include "core/autostart.h"

#include "start/core/log.h"
#include "core/platform/autostart_platform.h"
#include "core/tray_prefs.h"

#include <QCoreApplication>
#include <QDir>

namespace {

const QString kAutostartTag = QStringLiteral("autostart");

// Empty means no override, and program() then falls back to the running executable.
QString g_program;
std::function<QString()> g_remove;

} // namespace

QString Autostart::program()
{
    if (!g_program.isEmpty())
        return g_program;
    return QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
}

void Autostart::setProgramForTest(const QString &program)
{
    g_program = program;
}

void Autostart::setRemoveForTest(std::function<QString()> remove)
{
    g_remove = std::move(remove);
}

QCoro::Task<QString> Autostart::rawValue()
{
    QString command;
    // A failed read is logged and treated as no entry, so isEnabled reports off.
    const QString error = AutostartPlatform::read(command);
    if (!error.isEmpty()) {
        Log::w(kAutostartTag, QStringLiteral("读取失败：") + error);
        co_return QString();
    }
    co_return command;
}

QCoro::Task<bool> Autostart::isEnabled()
{
    co_return !(co_await rawValue()).isEmpty();
}

QCoro::Task<QString> Autostart::setEnabled(bool enable)
{
    if (!enable) {
        // A removal error is only logged here: if the read-back finds the entry gone, the result
        // is still success.
        const QString error = g_remove ? g_remove() : AutostartPlatform::remove();
        if (!error.isEmpty())
            Log::w(kAutostartTag, QStringLiteral("设置失败：") + error);
        if (co_await isEnabled())
            co_return error.isEmpty() ? QStringLiteral("删除后仍在，可能被安全软件拦了") : error;
        Log::i(kAutostartTag, QStringLiteral("已取消开机自启"));
        co_return QString();
    }

    const QString path = program();
    const bool minimized = TrayPrefs::startMinimized;
    const QString command = AutostartPlatform::command(path, minimized);
    // An empty command means the path cannot be put into one, so nothing is written.
    if (command.isEmpty()) {
        const QString error = QStringLiteral("程序路径里有引号，写不进启动项");
        Log::w(kAutostartTag, QStringLiteral("设置失败：") + error);
        co_return error;
    }
    const QString error = AutostartPlatform::write(command);
    if (!error.isEmpty()) {
        Log::w(kAutostartTag, QStringLiteral("设置失败：") + error);
        co_return error;
    }
    // The write reporting success is not enough; the entry must also read back non-empty.
    if (co_await isEnabled()) {
        Log::i(kAutostartTag, QStringLiteral("已设置开机自启：") + path + QLatin1Char(' ')
                         + (minimized ? QStringLiteral("--minimized") : QString()));
        co_return QString();
    }
    co_return QStringLiteral("写入后读不回来，可能被安全软件拦了");
}
