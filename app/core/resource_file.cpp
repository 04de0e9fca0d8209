#include "core/resource_file.h"

#include "core/http_call.h"
#include "core/web_address.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QNetworkRequest>
#include <QTemporaryFile>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace ResourceFile {

namespace {
int g_stallMs = 60000;
} // namespace

int stallLimitMs() { return g_stallMs; }
void setStallLimitForTest(int ms) { g_stallMs = ms > 0 ? ms : 60000; }

QString folder()
{
    QString base = qEnvironmentVariable("USERPROFILE");
    if (base.isEmpty())
        base = qEnvironmentVariable("HOME");
    if (base.isEmpty())
        base = QStringLiteral(".");
    const QString dir = base + QStringLiteral("/Downloads/岚舟坊资源");
    if (!QDir().mkpath(dir))
        throw ResourceFailure(QStringLiteral("无法创建下载文件夹：") + dir);
    return dir;
}

namespace {

// Bytes of a file name on disk; the file system allows 255, and the temporary file a download is
// written to first adds a suffix of its own.
constexpr qsizetype kNameBytes = 255 - 16;
// Windows counts UTF-16 units instead.
constexpr qsizetype kNameUnits = 255 - 16;

bool replaced(char32_t c)
{
    if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0))
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Format:      // direction overrides and other invisible marks
    case QChar::Other_Surrogate:   // half of a pair
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        break;
    }
    return c < 0x80 && std::strchr("\\/:*?\"<>|", int(c)) != nullptr;
}

// Device names Windows opens instead of a file, whatever the extension.
bool reservedOnWindows(const QString &name)
{
    static const QStringList kDevices{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                      QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    QString stem = name.section(u'.', 0, 0);
    while (stem.endsWith(u' '))
        stem.chop(1);
    stem = stem.toUpper();
    if (kDevices.contains(stem))
        return true;
    if (stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))) {
        const QChar d = stem[3];
        return (d >= u'1' && d <= u'9') || d == u'¹' || d == u'²' || d == u'³';
    }
    return false;
}

qsizetype nameBytes(const QString &s)
{
    return QFile::encodeName(s).size();
}

// The longest start of text, whole characters only, within the given bytes and units.
QString cut(const QString &text, qsizetype bytes, qsizetype units)
{
    QString out;
    qsizetype used = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        const qsizetype b = nameBytes(ch);
        if (used + b > bytes || out.size() + n > units)
            break;
        out += ch;
        used += b;
        i += n;
    }
    return out;
}

} // namespace

QString safeName(const QString &name, const QString &ext)
{
    QString out;
    out.reserve(name.size());
    for (const char32_t c : name.toUcs4())
        out += replaced(c) ? QString(u'_') : QString::fromUcs4(&c, 1);
    while (out.startsWith(u'.'))
        out.remove(0, 1);

    // The extension from the list: ASCII letters and digits in dot-separated parts ("tar.gz").
    QStringList parts;
    QString part;
    for (const QChar c : ext + u'.') {
        if (c == u'.') {
            if (!part.isEmpty())
                parts << part;
            part.clear();
        } else if (c.unicode() < 128 && c.isLetterOrNumber()) {
            part += c;
        }
    }
    QString e = parts.join(u'.').left(16);
    while (e.endsWith(u'.'))
        e.chop(1);
    const QString suffix = e.isEmpty() ? QString() : u'.' + e;

    const auto trimEnd = [](QString s) {
        while (!s.isEmpty() && (s.endsWith(u'.') || s.endsWith(u' ')))
            s.chop(1);
        return s;
    };
    // The name cut to what is left beside the extension and room more units (and bytes).
    const auto fit = [&](qsizetype room) {
        return trimEnd(cut(out, kNameBytes - nameBytes(suffix) - room, kNameUnits - suffix.size() - room));
    };
    QString kept = fit(0);
    if (kept.trimmed().isEmpty())
        kept = QStringLiteral("download");
    else if (reservedOnWindows(kept + suffix))
        kept = u'_' + fit(1); // still the device's name: it is at most 7 long
    return kept + suffix;
}

std::optional<QString> inside(const QString &dir, const QString &fileName)
{
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(u'\\') || fileName == u"."
        || fileName == u"..")
        return std::nullopt;
    const QString root = QFileInfo(dir).absoluteFilePath();
    const QString path = root + u'/' + fileName;
    const QFileInfo info(path);
    if (QDir::cleanPath(info.absolutePath()) != QDir::cleanPath(root))
        return std::nullopt;
    return path;
}

namespace {

// The scheme that starts text ("https" of "https://h/f"), or empty when text has none.
QString schemeOf(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u':')
            return text.left(i);
        const bool alpha = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool more = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!alpha && (i == 0 || !more))
            break;
    }
    return {};
}

} // namespace

std::optional<QUrl> address(const QString &origin, const QString &url)
{
    // A control character anywhere but a tab or a line break (which a browser drops) is refused: a
    // reading that cuts the host there would fetch another one.
    for (const QChar c : url)
        if ((c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c.unicode() == 0x7f)
            return std::nullopt;
    QString text = url;
    text.removeIf([](QChar c) { return c == u'\t' || c == u'\n' || c == u'\r'; });
    while (text.startsWith(u' '))
        text.remove(0, 1);
    while (text.endsWith(u' '))
        text.chop(1);
    if (text.isEmpty())
        return std::nullopt;

    std::optional<WebAddress> read;
    const QString scheme = schemeOf(text).toLower();
    if (scheme.isEmpty()) {
        // Relative: the origin in front, as text, so that a path of the origin is kept.
        const bool slash = text.startsWith(u'/') || text.startsWith(u'\\');
        QString base = origin;
        if (slash && base.endsWith(u'/'))
            base.chop(1);
        else if (!slash && !base.endsWith(u'/'))
            base += u'/';
        read = WebAddress::parse(base + text);
    } else if (scheme == u"http" || scheme == u"https") {
        read = WebAddress::parse(text, WebAddress::parse(origin));
    }
    if (!read)
        return std::nullopt;

    // Qt keeps valid escapes as they are, but escapes every "%" of an address that holds a stray one:
    // only the stray ones are escaped here.
    const QString href = read->href();
    QString written;
    written.reserve(href.size());
    const auto hex = [](QChar c) { return std::isxdigit(static_cast<unsigned char>(c.toLatin1())) != 0; };
    for (qsizetype i = 0; i < href.size(); ++i) {
        written += href[i];
        if (href[i] == u'%' && !(i + 2 < href.size() && hex(href[i + 1]) && hex(href[i + 2])))
            written += QStringLiteral("25");
    }
    const QUrl u(written, QUrl::TolerantMode);
    if (!u.isValid() || u.host().isEmpty())
        return std::nullopt;
    return u;
}

// Puts from in place of to, replacing whatever has that name (a link included) and never following it.
bool replaceName(const QString &from, const QString &to, QString &error)
{
#ifdef Q_OS_WIN
    const std::filesystem::path source(from.toStdWString()), target(to.toStdWString());
#else
    const std::filesystem::path source(QFile::encodeName(from).toStdString());
    const std::filesystem::path target(QFile::encodeName(to).toStdString());
#endif
    std::error_code ec;
    std::filesystem::rename(source, target, ec);
    if (ec)
        error = QString::fromLocal8Bit(ec.message());
    return !ec;
}

QCoro::Task<> fetch(QUrl url, QString path, std::function<void(qint64, qint64)> progress)
{
    // Written to a new file beside the target, then renamed over the name: a link of that name is
    // replaced, not written through.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open())
        throw ResourceFailure(QStringLiteral("保存文件失败：") + file.errorString());
    QNetworkRequest request(url);
    const HttpResult r = co_await httpDownload(request, &file, progress, std::chrono::milliseconds(g_stallMs));
    if (r.transportFailed())
        throw ResourceFailure(r.timedOut ? QStringLiteral("文件下载超时") : r.errorText);
    if (r.status != 200)
        throw ResourceFailure(QStringLiteral("文件下载失败（HTTP %1）").arg(r.status));
    if (!file.flush())
        throw ResourceFailure(QStringLiteral("保存文件失败：") + file.errorString());
    file.close();
    QString error;
    if (!replaceName(file.fileName(), path, error))
        throw ResourceFailure(QStringLiteral("保存文件失败：") + error);
    file.setAutoRemove(false);
}

} // namespace ResourceFile
