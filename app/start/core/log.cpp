/*
 * Appends timestamped, level-tagged lines to a per-user log file, opening and closing the file for
 * each line. The first write or tail() calls ensure(), which settles once per process, or again
 * after reset(), whether logging is on. g_file holds the file when logging is on and stays empty
 * when the folder, the rotation or the file cannot be set up. Messages are masked with
 * maskLinkSecrets and have control characters escaped before they are written.
 */
#include "start/core/log.h"

#include "start/core/app_paths.h"
#include "start/core/redact.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>

namespace {

// Set before set-up is attempted, so a failed set-up is not retried on every line; only reset()
// clears it.
bool g_setUp = false;
QString g_file; // empty: logging is off

QString timestamp()
{
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    const qint64 us = duration_cast<microseconds>(now).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(us / 1000);
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Microseconds within the millisecond, appended only when they are non-zero: a time ending in
    // 123456 µs reads ".123456", while one ending in 123000 reads ".123".
    const int micros = int(us % 1000);
    if (micros != 0)
        text += QStringLiteral("%1").arg(micros, 3, 10, QChar(u'0'));
    return text;
}

// Control characters are written escaped, so a message can never start a line of its own.
QString escapeControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\n')
            out += QStringLiteral("\\n");
        else if (u == '\r')
            out += QStringLiteral("\\r");
        else if ((u < 0x20 && u != '\t') || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QChar(u'0'));
        else
            out += c;
    }
    return out;
}

bool appendBytes(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // A short write counts as a failure; the file is closed after each call, so nothing stays open
    // between lines.
    const bool ok = f.write(bytes) == bytes.size();
    f.flush();
    f.close();
    return ok;
}

} // namespace

QString Log::defaultPath()
{
    return appDataPath() + QStringLiteral("/client.log");
}

void Log::ensure()
{
    if (g_setUp)
        return;
    g_setUp = true;
    g_file.clear();

    QString dir;
    try {
        dir = appDataDir();
    } catch (const std::exception &) {
        return;
    }
    const QString file = dir + QStringLiteral("/client.log");

    const QString oldLog = localDataBase() + QStringLiteral("/QOR Client/client.log");
    // The copy happens only while the log file does not exist yet; once the heading line is
    // written the file exists, so later set-ups skip it.
    if (!QFileInfo::exists(file) && QFileInfo::exists(oldLog)) {
        if (appendBytes(file, QStringLiteral("（以下为旧版本日志，已迁移）\n").toUtf8())) {
            QFile old(oldLog);
            if (old.open(QIODevice::ReadOnly)) {
                // An old log may hold tickets in links: copied masked, like every new line.
                const QByteArray text = maskLinkSecrets(QString::fromUtf8(old.readAll())).toUtf8();
                appendBytes(file, text);
            }
        }
    }

    const QFileInfo info(file);
    // Above 512 KiB the log becomes client.old.log, replacing any earlier one; if either the
    // removal or the rename fails, logging stays off.
    if (info.exists() && info.size() > kRotateBytes) {
        const QString rotated = dir + QStringLiteral("/client.old.log");
        if (QFileInfo::exists(rotated) && !QFile::remove(rotated))
            return;
        if (!QFile::rename(file, rotated))
            return;
    }
    // An empty append creates the file and proves it is writable before logging is turned on.
    if (!appendBytes(file, {}))
        return;
#ifndef Q_OS_WIN
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
    g_file = file;
}

void Log::write(char level, const QString &tag, const QString &message)
{
    try {
        ensure();
        if (g_file.isEmpty())
            return;
        const QString line = timestamp() + QStringLiteral(" [") + QChar(level) + QStringLiteral("] ")
            + escapeControls(tag) + QStringLiteral(": ") + escapeControls(maskLinkSecrets(message))
            + u'\n';
        appendBytes(g_file, line.toUtf8());
    } catch (...) {
    }
}

void Log::i(const QString &tag, const QString &message) { write('I', tag, message); }
void Log::w(const QString &tag, const QString &message) { write('W', tag, message); }
void Log::e(const QString &tag, const QString &message) { write('E', tag, message); }

QString Log::path()
{
    return g_file.isEmpty() ? defaultPath() : g_file;
}

QStringList Log::tail()
{
    try {
        ensure();
        if (g_file.isEmpty())
            return {};
        QFile f(g_file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        // A final newline leaves an empty last piece, which is dropped here; with 100 lines,
        // mid(60) keeps the last 40.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        if (lines.size() > kTailLines)
            lines = lines.mid(lines.size() - kTailLines);
        return lines;
    } catch (...) {
        return {};
    }
}

void Log::reset()
{
    g_setUp = false;
    g_file.clear();
}
