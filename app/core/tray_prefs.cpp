/*
 * Loads and saves the two window flags as a small JSON object in the window preferences file. load
 * keeps the current values whenever the file is absent, unreadable, not JSON or not an object, and
 * save logs any failure instead of passing it on.
 */
#include "core/tray_prefs.h"

#include "start/core/app_paths.h"
#include "start/core/log.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {
constexpr qint64 kMaxFileBytes = 4096; // the file holds two flags
}

QString TrayPrefs::file()
{
    return windowPrefsFile();
}

void TrayPrefs::resetForTest()
{
    closeToTray = true;
    startMinimized = false;
}

QCoro::Task<> TrayPrefs::load()
{
    const QString path = file();
    // A missing file is not an error: the flags keep their current values and nothing is logged.
    if (!QFileInfo::exists(path))
        co_return;
    QString why;
    const std::optional<QByteArray> bytes = readSmallFile(path, kMaxFileBytes, &why);
    if (!bytes) {
        Log::w(QStringLiteral("tray"), QStringLiteral("读取窗口偏好失败：") + why);
        co_return;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        Log::w(QStringLiteral("tray"), QStringLiteral("读取窗口偏好失败：") + error.errorString());
        co_return;
    }
    if (!doc.isObject())
        co_return;
    const QJsonObject o = doc.object();
    const QJsonValue close = o.value(QStringLiteral("close_to_tray"));
    // Only an explicit JSON false turns close-to-tray off; a missing key, null or a string such as
    // "false" leaves it on.
    closeToTray = !(close.isBool() && !close.toBool());
    const QJsonValue minimized = o.value(QStringLiteral("start_minimized"));
    // The opposite default: only an explicit JSON true starts minimized.
    startMinimized = minimized.isBool() && minimized.toBool();
}

QCoro::Task<> TrayPrefs::save()
{
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    try {
        // Any std::exception thrown in this block, from here on, is logged rather than passed on.
        appDataDir();
        // Exact bytes: the host reads this file.
        const QByteArray bytes = QStringLiteral("{\"close_to_tray\":%1,\"start_minimized\":%2}")
                                     .arg(flag(closeToTray), flag(startMinimized))
                                     .toUtf8();
        // QSaveFile writes beside the target and replaces it only on commit, so a failed write
        // leaves the previous file in place.
        QSaveFile f(file());
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
            throw std::runtime_error(f.errorString().toStdString());
        Log::i(QStringLiteral("tray"), QStringLiteral("窗口偏好已保存 close_to_tray=%1 start_minimized=%2")
                                           .arg(flag(closeToTray), flag(startMinimized)));
    } catch (const std::exception &e) {
        Log::w(QStringLiteral("tray"), QStringLiteral("写入窗口偏好失败：") + QString::fromUtf8(e.what()));
    }
    co_return;
}
