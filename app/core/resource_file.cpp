#include "core/resource_file.h"

#include "core/http_call.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QSaveFile>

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

QString safeName(const QString &name, const QString &ext)
{
    static const QString kept = QStringLiteral(" -_.()[]");
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const bool ok = (c.isLetterOrNumber() || kept.contains(c)) && !c.isSurrogate();
        out += ok ? c : QChar(u'_');
    }
    while (out.startsWith(u'.'))
        out.remove(0, 1);
    out = out.left(120);
    while (!out.isEmpty() && (out.endsWith(u'.') || out.endsWith(u' ')))
        out.chop(1);
    if (out.trimmed().isEmpty())
        out = QStringLiteral("download");

    QString e;
    for (const QChar c : ext) {
        if (c.unicode() < 128 && (c.isLetterOrNumber()))
            e += c;
    }
    e = e.left(16);
    return e.isEmpty() ? out : out + u'.' + e;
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

std::optional<QUrl> address(const QString &origin, const QString &url)
{
    // Read as a browser reads an address: blanks and reserved characters are percent-encoded.
    QUrl u(url.trimmed(), QUrl::TolerantMode);
    if (!u.isValid())
        return std::nullopt;
    if (u.isRelative())
        u = QUrl(origin).resolved(u);
    const QString scheme = u.scheme().toLower();
    if ((scheme != u"http" && scheme != u"https") || u.host().isEmpty())
        return std::nullopt;
    return u;
}

QCoro::Task<> fetch(QUrl url, QString path, std::function<void(qint64, qint64)> progress)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ResourceFailure(QStringLiteral("保存文件失败：") + file.errorString());
    QNetworkRequest request(url);
    const HttpResult r = co_await httpDownload(request, &file, progress, std::chrono::milliseconds(g_stallMs));
    if (r.transportFailed()) {
        file.cancelWriting();
        throw ResourceFailure(r.timedOut ? QStringLiteral("文件下载超时") : r.errorText);
    }
    if (r.status != 200) {
        file.cancelWriting();
        throw ResourceFailure(QStringLiteral("文件下载失败（HTTP %1）").arg(r.status));
    }
    if (!file.commit())
        throw ResourceFailure(QStringLiteral("保存文件失败：") + file.errorString());
}

} // namespace ResourceFile
