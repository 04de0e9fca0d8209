#include "core/bridge_server.h"

#include "core/config.h"
#include "core/http_wire.h"
#include "core/session.h"

#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>
#include <zlib.h>

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

namespace {

QByteArray headerValue(const HeaderList &headers, const QByteArray &name)
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

bool acceptsGzip(const QByteArray &acceptEncoding)
{
    for (const QByteArray &part : acceptEncoding.split(',')) {
        const QList<QByteArray> pieces = part.split(';');
        const QByteArray coding = pieces.first().trimmed().toLower();
        if (coding != "gzip" && coding != "*")
            continue;
        bool refused = false;
        for (qsizetype i = 1; i < pieces.size(); ++i) {
            const QByteArray param = pieces[i].trimmed().toLower();
            if (param.startsWith("q=")) {
                bool ok = false;
                const double q = param.mid(2).toDouble(&ok);
                refused = !ok || q <= 0;
            }
        }
        if (!refused)
            return true;
    }
    return false;
}

// Empty when compression fails; the body is then sent as it is.
QByteArray gzipped(const QByteArray &data)
{
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&zs, uLong(data.size()))) + 32, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return rc == Z_STREAM_END ? out : QByteArray();
}

bool hostAllowed(const QByteArray &host, int port)
{
    const QByteArray h = host.trimmed().toLower();
    const QByteArray suffix = ':' + QByteArray::number(port);
    return h == "127.0.0.1" + suffix || h == "localhost" + suffix;
}

// A browser marks what a web page makes it send; the host program and other local programs send none.
bool sentByWebPage(const QByteArray &secFetchSite)
{
    const QByteArray site = secFetchSite.trimmed().toLower();
    return !site.isEmpty() && site != "none";
}

QJsonObject failure(const QString &error)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
}

} // namespace

// How one request is answered: its cross-origin headers and whether the client takes gzip.
struct BridgeServer::Answer
{
    HeaderList cors;
    bool gzip = false;

    void send(QTcpSocket *socket, int status, const std::optional<QJsonObject> &body = std::nullopt) const
    {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return;
        HeaderList headers = cors;
        QByteArray bytes;
        if (body) {
            bytes = QJsonDocument(*body).toJson(QJsonDocument::Compact);
            headers.append({QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")});
            headers.append({QByteArray("Cache-Control"), QByteArray("no-store")});
            if (gzip) {
                const QByteArray packed = gzipped(bytes);
                if (!packed.isEmpty()) {
                    bytes = packed;
                    headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
                }
            }
        }
        headers.append({QByteArray("Connection"), QByteArray("close")});
        writeHttpResponse(socket, status, headers, bytes);
        socket->disconnectFromHost();
    }
};

BridgeServer::BridgeServer(TicketHandler onTicket, QString version, QObject *parent)
    : QAbstractHttpServer(parent), m_onTicket(std::move(onTicket)), m_version(std::move(version))
{
}

BridgeServer::~BridgeServer()
{
    stop();
}

int BridgeServer::start()
{
    if (m_server)
        return m_port;
    QString lastError;
    for (int i = 0; i < kPortCount; ++i) {
        const quint16 port = quint16(kFirstPort + i);
        auto *server = new QTcpServer(this);
        if (server->listen(QHostAddress::LocalHost, port)) {
            bind(server);
            m_server = server;
            m_port = port;
            return m_port;
        }
        lastError = server->errorString();
        delete server;
    }
    std::fprintf(stderr, "本地桥启动失败：%s\n", lastError.toUtf8().constData());
    return 0;
}

void BridgeServer::stop()
{
    if (!m_server)
        return;
    QTcpServer *server = m_server;
    m_server = nullptr;
    m_port = 0;
    server->close();
    // Open connections are the server's children.
    for (QTcpSocket *socket : server->findChildren<QTcpSocket *>())
        socket->abort();
    server->deleteLater();
}

std::optional<QString> BridgeServer::parseTicket(const QString &link)
{
    if (link.isEmpty())
        return std::nullopt;
    static const QRegularExpression re(QStringLiteral("[?&]t(?:icket)?=([a-f0-9]{32})"));
    const auto m = re.match(link);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

bool BridgeServer::originAllowed(const QString &origin)
{
    if (origin.isEmpty())
        return true;
    const QUrl url(origin, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    const QString domain = Config::serviceDomain();
    return host == domain || host == QStringLiteral("www.") + domain || host.endsWith(u'.' + domain)
        || host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1");
}

bool BridgeServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Everything needed is copied now: the request object belongs to the connection.
    const HeaderList headers = request.headers();
    const QString path = request.url().path();
    const QUrlQuery query = request.query();
    const QString origin = QString::fromUtf8(headerValue(headers, "Origin"));
    QPointer<QTcpSocket> guard(socket);

    Answer answer;
    answer.gzip = acceptsGzip(headerValue(headers, "Accept-Encoding"));

    if (!hostAllowed(headerValue(headers, "Host"), m_port)) {
        answer.send(guard, 403, failure(QStringLiteral("host not allowed")));
        return true;
    }
    const bool allowed = origin.isEmpty() ? !sentByWebPage(headerValue(headers, "Sec-Fetch-Site"))
                                          : originAllowed(origin);
    if (!allowed) {
        answer.send(guard, 403, failure(QStringLiteral("origin not allowed")));
        return true;
    }
    if (!origin.isEmpty()) {
        answer.cors = {{"Access-Control-Allow-Origin", origin.toUtf8()},
                       {"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
                       {"Access-Control-Allow-Headers", "Content-Type"},
                       {"Access-Control-Allow-Credentials", "true"},
                       {"Vary", "Origin"}};
    }
    if (request.method() == QHttpServerRequest::Method::Options) {
        answer.send(guard, 204);
        return true;
    }

    const Session &session = Session::I();
    const auto value = [&query](const QString &key) { return query.queryItemValue(key, QUrl::FullyDecoded); };

    if (path == QLatin1String("/ping")) {
        const auto user = session.user();
        answer.send(guard, 200,
                    QJsonObject{{QStringLiteral("ok"), true},
                                {QStringLiteral("app"), QStringLiteral("QOR Client")},
                                {QStringLiteral("version"), m_version},
                                {QStringLiteral("logged_in"), session.loggedIn()},
                                {QStringLiteral("username"), user ? user->username : QString()},
                                {QStringLiteral("port"), m_port}});
    } else if (path == QLatin1String("/status")) {
        const auto user = session.user();
        answer.send(guard, 200,
                    QJsonObject{{QStringLiteral("ok"), true},
                                {QStringLiteral("logged_in"), session.loggedIn()},
                                {QStringLiteral("user"), user ? QJsonValue(user->toJson()) : QJsonValue()}});
    } else if (path == QLatin1String("/login")) {
        static const QRegularExpression ticketFormat(QStringLiteral("^[a-f0-9]{32}$"));
        const QString ticket = value(QStringLiteral("ticket"));
        const QString askingOrigin =
            query.hasQueryItem(QStringLiteral("origin")) ? value(QStringLiteral("origin")) : origin;
        if (!ticketFormat.match(ticket).hasMatch())
            answer.send(guard, 200, failure(QStringLiteral("票据格式不正确")));
        else if (!session.loggedIn())
            answer.send(guard, 200, failure(QStringLiteral("客户端尚未登录，请先在客户端登录")));
        else
            answerTicket(guard, answer, ticket, askingOrigin, false);
    } else if (path == QLatin1String("/deeplink")) {
        const auto ticket = parseTicket(value(QStringLiteral("url")));
        if (!ticket)
            answer.send(guard, 200, failure(QStringLiteral("链接无法识别")));
        else
            answerTicket(guard, answer, *ticket, QStringLiteral("deeplink"), true);
    } else {
        answer.send(guard, 404, failure(QStringLiteral("not found")));
    }
    return true;
}

void BridgeServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    Answer().send(socket, 404, failure(QStringLiteral("not found")));
}

QCoro::Task<> BridgeServer::answerTicket(QPointer<QTcpSocket> socket, Answer answer, QString ticket, QString origin,
                                         bool fromLink)
{
    // The bridge may be gone when the callback finishes: nothing of it is used after the wait.
    const TicketHandler handler = m_onTicket;
    QJsonObject body;
    try {
        const BridgeReply reply = co_await handler(ticket, origin);
        if (fromLink)
            body = {{QStringLiteral("ok"), reply.ok},
                    {QStringLiteral("error"), reply.error ? QJsonValue(*reply.error) : QJsonValue()}};
        else if (reply.ok)
            body = {{QStringLiteral("ok"), true}, {QStringLiteral("action"), QStringLiteral("confirming")}};
        else
            body = failure(reply.error.value_or(QStringLiteral("用户取消")));
    } catch (const std::exception &e) {
        body = failure(QString::fromUtf8(e.what()));
    } catch (...) {
        body = failure(QStringLiteral("未知错误"));
    }
    // A client that hung up meanwhile is simply not answered.
    answer.send(socket, 200, body);
}
