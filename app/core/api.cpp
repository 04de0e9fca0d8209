/*
 * Api is the client of the local engine's REST interface. Each verb method builds a URL from the
 * base and a path and passes it to send. send calls exchange and decodes the reply as JSON.
 * exchange sends requests to a loopback host through loopbackSend, which checks the peer before
 * any header carrying the token goes out. It sends requests to every other host through one
 * QNetworkAccessManager per host, kept in a process-wide pool. Time limits come from the shared
 * g_limits, and every failure is thrown rather than returned.
 */
#include "core/api.h"

#include "core/http_call.h"
#include "core/curl_upload.h"
#include "core/loopback_http.h"
#include "start/core/json_read.h"
#include "core/net.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QPointer>

namespace {

// Read by each request at the moment it is sent, so setLimitsForTest changes the limits for every
// Api value at once.
ApiLimits g_limits;

// Local and private hosts go direct; every other host takes the proxy the environment names.
class EngineProxyFactory : public QNetworkProxyFactory
{
public:
    // Installed on each pooled client, so the proxy is chosen per request URL, not once per
    // client.
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        return Api::proxyFor(query.url());
    }
};

// Keyed by the host of the base URL alone, so Api values that differ only in port or scheme share
// one client. Entries are never removed here; an entry whose manager was destroyed holds a null
// QPointer.
QHash<QString, QPointer<QNetworkAccessManager>> &pool()
{
    // UI thread only. Each client goes with the application object, so that its network thread is stopped
    // before the application is gone; a client that went is made again.
    static auto *clients = new QHash<QString, QPointer<QNetworkAccessManager>>;
    return *clients;
}

} // namespace

// Returns a top-level object or array as it is. Only when the whole body fails to parse is it
// wrapped in brackets and read again. Example: a body of 5 fails, [5] parses to a single item, and
// that number is returned.
QJsonValue Api::decode(const QByteArray &body)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error == QJsonParseError::NoError)
        return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    // Qt's reader takes only an object or a list at the top; a bare value (null, true, "ok", 5) is
    // read as the one item of a list around it.
    QJsonParseError wrappedErr{};
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + body + ']', &wrappedErr);
    // The size check refuses a body like 1,2, which wraps into two items, and an empty body, which
    // wraps into an empty list, so both are thrown.
    if (wrappedErr.error == QJsonParseError::NoError && wrapped.array().size() == 1) {
        const QJsonValue value = wrapped.array().first();
        if (!value.isObject() && !value.isArray())
            return value;
    }
    // The error text comes from the first attempt, so it describes the body as received, not the
    // bracketed form.
    throw EngineError(QStringLiteral("引擎返回的内容无法解析：") + err.errorString());
}

EngineError::EngineError(const QString &message, int status)
    : std::runtime_error(message.toStdString()), m_status(status)
{
}

Api::Api(QString base, QString token) : m_base(std::move(base)), m_token(std::move(token))
{
    while (m_base.endsWith(u'/'))
        m_base.chop(1);
}

const ApiLimits &Api::limits() { return g_limits; }
void Api::setLimitsForTest(const ApiLimits &limits) { g_limits = limits; }

// Qt leaves only unreserved characters (letters, digits, '-', '.', '_', '~') unencoded, so '&',
// '=' or '/' inside a key or value cannot split the query or the path.
QString Api::encode(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// setQuery replaces any query already written in the path. Keys and values are encoded before
// joining. Example: the pair (q, "a b") becomes q=a%20b.
QUrl Api::url(const QString &path, const std::optional<ApiQuery> &query) const
{
    QUrl u(m_base + path);
    if (query) {
        QStringList pairs;
        for (const auto &[key, value] : *query)
            pairs.append(encode(key) + u'=' + encode(value));
        u.setQuery(pairs.join(u'&'), QUrl::StrictMode);
    }
    return u;
}

// A "detail" of any JSON type is turned into text. A body that is not an object, or has no detail
// or a null one, gives the status message. Example: a 404 with an empty body gives the text with
// 404.
QString Api::errorText(int status, const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject()) {
        const QJsonValue detail = doc.object().value(QStringLiteral("detail"));
        if (!detail.isUndefined() && !detail.isNull())
            return jsonTextForm(detail);
    }
    return QStringLiteral("请求失败（HTTP %1）").arg(status);
}

// Compares the host text only; no name is looked up, so a host name that resolves to a private
// address is not counted as local.
bool Api::isLocalHost(const QString &host)
{
    if (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1"))
        return true;
    if (host.startsWith(QLatin1String("192.168.")) || host.startsWith(QLatin1String("10.")))
        return true;
    if (host.startsWith(QLatin1String("172."))) {
        const qsizetype dot = host.indexOf(u'.', 4);
        if (dot < 0)
            return false;
        const QStringView second = QStringView(host).mid(4, dot - 4);
        bool ok = false;
        const int n = second.toInt(&ok);
        // Allows at most two plain digits, so "+20", " 20" or "020" are refused even when toInt
        // would read them as numbers.
        const bool plainDigits = !second.isEmpty() && second.size() <= 2
                                 && std::all_of(second.begin(), second.end(), [](QChar c) { return c.isDigit(); });
        return ok && plainDigits && n >= 16 && n <= 31;
    }
    return false;
}

// Non-local hosts get whatever Qt reports as the system proxy for that URL.
QList<QNetworkProxy> Api::proxyFor(const QUrl &url)
{
    if (isLocalHost(url.host()))
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    return QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
}

QString Api::fileNameOf(const QString &localPath)
{
    // When neither separator is present, both searches give -1, cut + 1 is 0, and the whole string
    // is returned. Example: "C:\a/b\c.txt" gives "c.txt".
    const qsizetype cut = std::max(localPath.lastIndexOf(u'/'), localPath.lastIndexOf(u'\\'));
    return localPath.mid(cut + 1);
}

QNetworkAccessManager &Api::client() const
{
    const QString host = QUrl(m_base).host();
    auto &clients = pool();
    // operator[] inserts a null entry on first lookup. A manager destroyed along with the
    // application leaves the QPointer null, so a new one is built on the next call.
    QPointer<QNetworkAccessManager> &nam = clients[host];
    if (!nam) {
        nam = new QNetworkAccessManager;
        keepWithApplication(nam);
        nam->setProxyFactory(new EngineProxyFactory);
    }
    return *nam;
}

// Counts host entries, including those whose manager has gone, because entries are never removed.
int Api::pooledClientCount() { return int(pool().size()); }

QNetworkRequest Api::request(const QUrl &url) const
{
    QNetworkRequest r(url);
    // The token goes out under two header names. An empty token sends neither header.
    if (!m_token.isEmpty()) {
        r.setRawHeader("X-Lanzo-Token", m_token.toUtf8());
        r.setRawHeader("X-QOR-Token", m_token.toUtf8());
    }
    // A kept-alive connection idle for 30 s is closed.
    r.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute, 30);
    return r;
}

// Failures are raised in a fixed order: a foreign loopback peer, then a transport failure, then a
// status of 400 or more as EngineError carrying that status.
QCoro::Task<HttpResult> Api::exchange(QByteArray verb, QUrl url, QByteArray body, bool json,
                                      std::chrono::milliseconds limit) const
{
    QNetworkRequest r = request(url);
    if (json)
        r.setRawHeader("Content-Type", "application/json");
    HttpResult reply;
    // Only loopback hosts take this branch. Private LAN hosts are local for the proxy choice but
    // still go through the pooled client.
    if (isLoopbackHost(url.host())) {
        // A loopback port may be another user's program: the connection is judged before the token goes out.
        QList<QPair<QByteArray, QByteArray>> headers;
        for (const QByteArray &name : r.rawHeaderList())
            headers.append({name, r.rawHeader(name)});
        LoopbackOptions options;
        options.limit = limit;
        options.connectLimit = g_limits.connect;
        reply = co_await loopbackSend(verb, url, std::move(headers), body, options);
        // Checked before transportFailed, so a connection refused as another user's program is
        // reported as OtherUserPeer rather than as a plain failure.
        if (reply.peerOfOtherUser)
            throw OtherUserPeer(reply.errorText);
        if (reply.transportFailed())
            throw HttpFailure(reply.errorText, reply.timedOut);
    } else {
        HttpOptions options;
        options.manager = &client();
        options.connectLimit = g_limits.connect;
        reply = co_await httpSendOrThrow(r, verb, body, limit, options);
    }
    // Statuses below 400, redirects included, are returned as success.
    if (reply.status >= 400)
        throw EngineError(errorText(reply.status, reply.body), reply.status);
    co_return reply;
}

// Only DELETE and PATCH with a 2xx status and a blank body give a null value. Any other empty
// reply goes to decode, which throws because "[]" has no item.
QCoro::Task<QJsonValue> Api::send(QByteArray verb, QUrl url, QByteArray body, bool json,
                                  std::chrono::milliseconds limit) const
{
    const HttpResult reply = co_await exchange(verb, std::move(url), std::move(body), json, limit);
    // Removing or changing something may well be answered with no content at all.
    if ((verb == "DELETE" || verb == "PATCH") && reply.status >= 200 && reply.status < 300
        && reply.body.trimmed().isEmpty())
        co_return QJsonValue();
    co_return decode(reply.body);
}

QCoro::Task<QJsonValue> Api::get(QString path, std::optional<ApiQuery> query) const
{
    co_return co_await send("GET", url(path, query), {}, false, g_limits.get);
}

QCoro::Task<QJsonValue> Api::post(QString path, QJsonObject body) const
{
    co_return co_await send("POST", url(path), QJsonDocument(body).toJson(QJsonDocument::Compact), true,
                            g_limits.post);
}

QCoro::Task<QJsonValue> Api::postOrdered(QString path, OrderedJson body) const
{
    co_return co_await send("POST", url(path), body.toJson(), true, g_limits.post);
}

QCoro::Task<QJsonValue> Api::patch(QString path, QJsonObject body, std::optional<ApiQuery> query) const
{
    co_return co_await send("PATCH", url(path, query), QJsonDocument(body).toJson(QJsonDocument::Compact), true,
                            g_limits.patch);
}

QCoro::Task<QJsonValue> Api::del(QString path) const
{
    co_return co_await send("DELETE", url(path), {}, false, g_limits.del);
}

// Calls exchange directly, so the body is returned raw and never decoded as JSON.
QCoro::Task<QByteArray> Api::bytes(ApiQuery query) const
{
    co_return (co_await exchange("GET", url(QStringLiteral("/api/qr"), query), {}, false, g_limits.bytes)).body;
}

QCoro::Task<QJsonObject> Api::uploadFile(QString localPath, std::function<void(qint64, qint64)> progress,
                                         QPointer<QObject> owner) const
{
    // The file is opened only to test that it can be read, then closed again, because the upload
    // reads it from its path. A directory is refused first, with its own message.
    QFile file(localPath);
    if (QFileInfo(localPath).isDir() || !file.open(QIODevice::ReadOnly))
        throw EngineError(QStringLiteral("无法读取文件：")
                          + (QFileInfo(localPath).isDir() ? QStringLiteral("这是一个文件夹") : file.errorString()));
    file.close();

    const QUrl target = url(QStringLiteral("/api/upload"));
    CurlUploadOptions options;
    options.limit = g_limits.upload;
    options.connectLimit = g_limits.connect;
    // A loopback engine is reached direct, so that the connection judged is the engine's own.
    options.ownPeerOnly = isLoopbackHost(target.host());
    options.proxies = options.ownPeerOnly ? QList<QNetworkProxy>{QNetworkProxy(QNetworkProxy::NoProxy)}
                                          : proxyFor(target);
    options.progress = std::move(progress);
    options.owner = owner;
    // Built with request(), so the token headers and the keep-alive limit match the other calls.
    const HttpResult reply = co_await curlUploadPart(request(target), QStringLiteral("file"), fileNameOf(localPath),
                                                     localPath, std::move(options));
    if (reply.peerOfOtherUser)
        throw OtherUserPeer(reply.errorText);
    if (reply.transportFailed())
        throw HttpFailure(reply.errorText, reply.timedOut);
    if (reply.status >= 400)
        throw EngineError(errorText(reply.status, reply.body), reply.status);
    const QJsonValue value = decode(reply.body);
    // The upload reply must be an object; a list or a bare value gives RecordError.
    if (!value.isObject())
        throw RecordError(QStringLiteral("上传的返回应为对象"));
    co_return value.toObject();
}
