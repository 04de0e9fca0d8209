/*
 * Fetches the release manifest from the built-in origin, reads its products.desktop entry into
 * UpdateInfo, and compares version strings with the client's own. check sends the request and
 * turns timeouts and transport failures into error texts, and readManifest turns the HTTP answer
 * into exactly one of desktop or error. UpdateInfo's methods then decide whether the installer
 * address and digest allow a one-click install.
 */
#include "core/update_checker.h"

#include "start/core/config.h"
#include "core/http_call.h"
#include "start/core/json_read.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrlQuery>

#include <limits>

namespace {

// Splits a version into numbers: a leading v is dropped, anything from "+" on is ignored, and
// pieces split at ".", "_" or "-" keep only their digits. For example "v1.2.3-beta+7" gives 1, 2,
// 3, 0, and "3rc1" gives 31.
QList<qint64> versionNumbers(const QString &version)
{
    QString v = version.trimmed();
    if (v.startsWith(u'v') || v.startsWith(u'V'))
        v.remove(0, 1);
    const qsizetype plus = v.indexOf(u'+');
    if (plus >= 0)
        v.truncate(plus);
    static const QRegularExpression separators(QStringLiteral("[._-]"));
    QList<qint64> out;
    for (const QString &piece : v.split(separators)) {
        QString digits;
        for (QChar c : piece)
            if (c >= u'0' && c <= u'9')
                digits += c;
        // Absurdly long numbers saturate instead of wrapping.
        bool ok = false;
        const qint64 n = digits.toLongLong(&ok);
        // A piece with no digits counts as 0.
        out.append(digits.isEmpty() ? 0 : ok ? n : std::numeric_limits<qint64>::max());
    }
    return out;
}

UpdateCheck checkFailure(const QString &text)
{
    UpdateCheck c;
    c.error = text;
    return c;
}

// Reads one answer to the manifest request.
UpdateCheck readManifest(int status, const QByteArray &body)
{
    if (status != 200)
        return checkFailure(QStringLiteral("服务器返回 %1").arg(status));
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    // The body did not parse; wrapping it in brackets tells a lone scalar such as 42 (a
    // one-element list) from text that is not JSON at all, which is reported as an unreachable
    // server.
    if (err.error != QJsonParseError::NoError) {
        // A JSON value that is not an object or a list still is a manifest of the wrong shape.
        const QJsonDocument wrapped = QJsonDocument::fromJson("[" + body + "]", &err);
        if (err.error == QJsonParseError::NoError && wrapped.array().size() == 1)
            return checkFailure(QStringLiteral("版本清单格式不对"));
        return checkFailure(QStringLiteral("连不上更新服务器"));
    }
    if (!doc.isObject())
        return checkFailure(QStringLiteral("版本清单格式不对"));
    const QJsonValue products = doc.object().value(QStringLiteral("products"));
    if (!products.isObject())
        return checkFailure(QStringLiteral("版本清单里没有产品信息"));
    const QJsonValue desktop = products.toObject().value(QStringLiteral("desktop"));
    if (!desktop.isObject())
        return checkFailure(QStringLiteral("清单里还没有桌面端版本，可能刚发布中"));
    UpdateInfo info = UpdateInfo::fromJson(desktop.toObject());
    // A desktop entry without a version text is an error, so a set desktop always has a non-empty
    // version.
    if (info.version.isEmpty())
        return checkFailure(QStringLiteral("版本号缺失"));
    UpdateCheck c;
    c.desktop = std::move(info);
    return c;
}

} // namespace

UpdateInfo UpdateInfo::fromJson(const QJsonObject &desktop)
{
    UpdateInfo info;
    info.version = JsonLenient::text(desktop.value(QStringLiteral("version")));
    info.date = JsonLenient::text(desktop.value(QStringLiteral("date")));
    info.sizeText = JsonLenient::text(desktop.value(QStringLiteral("size_text")));
    const QJsonValue notes = desktop.value(QStringLiteral("notes"));
    if (notes.isArray())
        for (const QJsonValue &n : notes.toArray())
            info.notes.append(JsonLenient::text(n));
    info.installerUrl = JsonLenient::text(desktop.value(QStringLiteral("installer_url")));
    info.installerSha256 = JsonLenient::text(desktop.value(QStringLiteral("installer_sha256")));
    return info;
}

QUrl UpdateInfo::absoluteInstallerUrl() const
{
    if (installerUrl.isEmpty())
        return {};
    const QUrl given(installerUrl);
    if (!given.isValid())
        return {};
    if (!given.isRelative())
        return given;
    // The origin gets a trailing slash so that a relative "files/setup.exe" resolves below the
    // origin's root; an empty or invalid address gives an empty QUrl above.
    return QUrl(Config::builtinOrigin() + u'/').resolved(given);
}

QString UpdateInfo::expectedSha256() const
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    // Surrounding blanks are trimmed and upper-case digits accepted; anything but exactly 64 hex
    // digits gives an empty string.
    const QString digest = installerSha256.trimmed().toLower();
    return hex.match(digest).hasMatch() ? digest : QString();
}

bool UpdateInfo::canOneClick() const
{
    // The digest is checked first; a plain http address is accepted only when it is on the
    // built-in origin, and any other scheme is refused.
    if (installerUrl.isEmpty() || expectedSha256().isEmpty())
        return false;
    const QUrl url = absoluteInstallerUrl();
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && sameOrigin(url, QUrl(Config::builtinOrigin()));
}

bool UpdateCheck::hasNew() const
{
    // Needs a successful check and a strictly newer version; an equal or older one is not new.
    return !error && desktop && compareVersion(desktop->version) == 1;
}

QCoro::Task<UpdateCheck> UpdateChecker::check(std::chrono::milliseconds limit)
{
    // Always the built-in origin, whatever origin the session was signed in to.
    QUrl url(Config::builtinOrigin() + QStringLiteral("/download/releases.json"));
    QUrlQuery query;
    // The current time as parameter t makes each request address different, so no cache on the way
    // can answer with an earlier manifest.
    query.addQueryItem(QStringLiteral("t"), QString::number(QDateTime::currentMSecsSinceEpoch()));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    // The manifest is asked for without anything of the user's: it may come from another origin.
    HttpOptions options;
    options.redirectsToOtherOrigins = true;
    const HttpResult r = co_await httpSend(request, "GET", {}, limit, options);
    if (r.timedOut)
        co_return checkFailure(QStringLiteral("连接超时，检查一下网络或代理"));
    if (r.transportFailed())
        co_return checkFailure(QStringLiteral("连不上更新服务器"));
    co_return readManifest(r.status, r.body);
}

int compareVersion(const QString &version)
{
    const QList<qint64> a = versionNumbers(version);
    const QList<qint64> b = versionNumbers(QString::fromUtf8(Config::kAppVersion));
    // Missing pieces count as 0, so "1.2" equals "1.2.0"; pieces compare as numbers, so "1.10" is
    // newer than "1.9".
    for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
        const qint64 x = i < a.size() ? a[i] : 0;
        const qint64 y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x > y ? 1 : -1;
    }
    return 0;
}
