#include "core/bridge_server.h"

#include "start/core/config.h"
#include "core/http_wire.h"
#include "start/core/log.h"
#include "start/core/session.h"

#include "core/ordered_json.h"
#include "core/platform/peer_user.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <zlib.h>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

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

// RFC 9110 token characters, as in a method or a header name.
bool isTokenChar(char c)
{
    const auto b = static_cast<unsigned char>(c);
    if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'))
        return true;
    return b != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool isToken(const QByteArray &text)
{
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), isTokenChar);
}

// A field value: visible characters, blanks and tabs; bytes from 0x80 on pass as opaque text.
bool isFieldValue(const QByteArray &value)
{
    return std::all_of(value.cbegin(), value.cend(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b == '\t' || (b >= 0x20 && b != 0x7f);
    });
}

// An origin-form target: "/" and visible ASCII, no fragment. Browsers and the host percent-encode
// everything else.
bool isOriginForm(const QByteArray &target)
{
    return target.startsWith('/') && std::all_of(target.cbegin(), target.cend(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b > 0x20 && b < 0x7f && b != '#';
    });
}

bool isDigits(const QByteArray &text)
{
    return !text.isEmpty() && text.size() <= 18
        && std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; });
}

// The longest queue of connections not yet taken that the system allows: a burst of connects waits
// there instead of being tried again a second later.
int listenBacklog()
{
#ifdef Q_OS_LINUX
    QFile f(QStringLiteral("/proc/sys/net/core/somaxconn"));
    bool ok = false;
    const int most = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt(&ok) : 0;
    if (ok && most > 0)
        return most;
#endif
    return SOMAXCONN;
}

// A refused request as the log names it: its method and path, never its query (where a link's ticket is).
QString requestShape(const QByteArray &head)
{
    QByteArray line = head.left(128);
    for (const char stop : {'\r', '\n', '?'})
        if (const qsizetype at = line.indexOf(stop); at >= 0)
            line.truncate(at);
    const QList<QByteArray> parts = line.split(' ');
    QByteArray shape = parts.value(0);
    if (parts.size() > 1)
        shape += ' ' + parts[1];
    for (char &c : shape)
        if (c < 0x20 || c > 0x7e)
            c = '_';
    return QString::fromLatin1(shape);
}

OrderedJson bridgeFailure(const QString &error)
{
    return OrderedJson::object({{"ok", false}, {"error", error}});
}

} // namespace

// How one request is answered: its cross-origin headers and whether the client takes gzip.
struct BridgeServer::Answer
{
    HeaderList cors;
    bool gzip = false;

    void send(QTcpSocket *socket, int status, const std::optional<OrderedJson> &body = std::nullopt) const
    {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return;
        HeaderList headers = cors;
        QByteArray bytes;
        if (body) {
            bytes = body->toJson();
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

// One request as read off the wire: the request line's parts and the header fields.
struct BridgeServer::Request
{
    QByteArray method;
    QByteArray path; // as sent, up to the "?"
    QUrlQuery query;
    HeaderList headers;
    int hostCount = 0;
};

// One accepted connection: reads one request within the server's limits, then is answered.
class BridgeConnection : public QObject
{
public:
    BridgeConnection(BridgeServer *server, QTcpSocket *socket, const BridgeServer::Limits &limits)
        : QObject(socket), m_server(server), m_socket(socket), m_limits(limits)
    {
        m_socket->setReadBufferSize(64 * 1024);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { drop(); });
        m_timer.start(m_limits.requestTime);
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { read(); });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] { drop(); });
    }
    ~BridgeConnection() override
    {
        if (m_server)
            m_server->forget(this);
    }

    QTcpSocket *socket() const { return m_socket; }
    // Still reading its request: neither answered nor waiting for a deferred answer.
    bool reading() const { return m_state == State::Head || m_state == State::Body; }
    bool deferred() const { return m_state == State::Deferred; }
    void defer()
    {
        m_state = State::Deferred;
        m_timer.stop();
    }
    void answered()
    {
        m_state = State::Answered;
        // A client that never reads its answer does not hold the connection for long.
        m_timer.start(m_limits.requestTime);
    }
    void drop()
    {
        if (m_state == State::Dropped)
            return;
        m_state = State::Dropped;
        m_timer.stop();
        m_socket->abort();
        m_socket->deleteLater();
    }

private:
    enum class State { Head, Body, Deferred, Answered, Dropped };

    void read()
    {
        if (!reading()) {
            m_socket->readAll(); // nothing more is wanted from this client
            return;
        }
        while (m_socket->bytesAvailable() > 0 && reading()) {
            if (m_state == State::Head) {
                const qsizetype room = m_limits.headerBytes - m_head.size();
                m_head += m_socket->read(qMax<qsizetype>(room, 1) + 4);
                const qsizetype end = headEnd();
                if (end == kBadLineEnd) {
                    refuse(400, "bad request");
                    return;
                }
                if (end < 0) {
                    if (m_head.size() > m_limits.headerBytes)
                        refuseTooLarge(QStringLiteral("头部超过 %1 字节").arg(m_limits.headerBytes));
                    continue;
                }
                const QByteArray rest = m_head.mid(end);
                m_head.truncate(end);
                if (m_head.size() > m_limits.headerBytes) {
                    refuseTooLarge(QStringLiteral("头部超过 %1 字节").arg(m_limits.headerBytes));
                    return;
                }
                if (!parseHead())
                    return;
                m_state = State::Body;
                m_bodyLeft -= qMin<qint64>(m_bodyLeft, rest.size());
            } else {
                const QByteArray part = m_socket->read(qMin<qint64>(m_bodyLeft, 64 * 1024));
                m_bodyLeft -= part.size();
                if (part.isEmpty())
                    break;
            }
            if (m_state == State::Body && m_bodyLeft == 0) {
                m_timer.stop();
                m_state = State::Answered;
                m_server->handle(this, m_request);
                if (m_state == State::Answered)
                    answered();
            }
        }
    }

    static constexpr qsizetype kBadLineEnd = -2;

    // Where the header block ends (after its blank line), -1 while it has not, kBadLineEnd at a CR or an
    // LF that is not part of a CRLF. Only the bytes not yet looked at are scanned.
    qsizetype headEnd()
    {
        for (; m_scanned < m_head.size(); ++m_scanned) {
            const char c = m_head[m_scanned];
            if (c == '\r') {
                if (m_scanned + 1 == m_head.size())
                    return -1; // its LF may come with the next read
                if (m_head[m_scanned + 1] != '\n')
                    return kBadLineEnd;
            } else if (c == '\n') {
                if (m_scanned == 0 || m_head[m_scanned - 1] != '\r')
                    return kBadLineEnd;
                if (m_scanned >= 3 && m_head[m_scanned - 2] == '\n')
                    return m_scanned + 1;
            }
        }
        return -1;
    }

    bool parseHead()
    {
        // Every line ends with CRLF (headEnd checked); the block ends with an empty line.
        QList<QByteArray> lines = m_head.chopped(2).split('\n');
        lines.removeLast();
        for (QByteArray &l : lines)
            l.chop(1);
        const QList<QByteArray> start = lines.first().split(' ');
        if (start.size() != 3 || !isToken(start[0]) || !isOriginForm(start[1])
            || (start[2] != "HTTP/1.1" && start[2] != "HTTP/1.0"))
            return refuse(400, "bad request");
        m_request.method = start[0];
        // Routed by the path exactly as sent: no decoding, no dot segments, no authority.
        const QByteArray &target = start[1];
        const qsizetype question = target.indexOf('?');
        m_request.path = question < 0 ? target : target.left(question);
        if (question >= 0)
            m_request.query = QUrlQuery(QString::fromLatin1(target.mid(question + 1)));
        bool sawLength = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray &line = lines[i];
            const qsizetype colon = line.indexOf(':');
            // A folded line, a name that is not a token or no name at all: not a header this server reads.
            if (colon <= 0 || !isToken(line.left(colon)) || !isFieldValue(line.mid(colon + 1)))
                return refuse(400, "bad request");
            const QByteArray name = line.left(colon);
            const QByteArray value = line.mid(colon + 1).trimmed();
            m_request.headers.append({name, value});
            if (name.compare("Host", Qt::CaseInsensitive) == 0)
                ++m_request.hostCount;
            if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0)
                return refuse(400, "bad request");
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
                if (sawLength || !isDigits(value))
                    return refuse(400, "bad request");
                sawLength = true;
                m_bodyLeft = value.toLongLong();
            }
        }
        if (m_request.hostCount > 1)
            return refuse(400, "bad request");
        if (m_bodyLeft > m_limits.bodyBytes)
            return refuseTooLarge(QStringLiteral("内容 %1 字节，超过 %2 字节").arg(m_bodyLeft).arg(m_limits.bodyBytes));
        return true;
    }

    // Says in the log what was dropped: a link handed over too long must not just vanish.
    bool refuseTooLarge(const QString &detail)
    {
        if (m_server)
            m_server->m_tooLargeLog.w(QStringLiteral("请求太大，已丢弃：%1（%2）").arg(requestShape(m_head), detail));
        return refuse(413, "request too large");
    }

    bool refuse(int status, const char *error)
    {
        BridgeServer::Answer().send(m_socket, status, bridgeFailure(QString::fromLatin1(error)));
        answered();
        return false;
    }

    QPointer<BridgeServer> m_server; // null once the server is being destroyed
    QTcpSocket *m_socket;
    BridgeServer::Limits m_limits;
    QTimer m_timer;
    State m_state = State::Head;
    QByteArray m_head;
    qsizetype m_scanned = 0;
    qint64 m_bodyLeft = 0;
    BridgeServer::Request m_request;
};

BridgeServer::BridgeServer(TicketHandler onTicket, QString version, QObject *parent)
    : QObject(parent), m_onTicket(std::move(onTicket)), m_version(std::move(version)),
      m_tooLargeLog(QStringLiteral("bridge"), QStringLiteral("一分钟内又丢弃了 %1 个太大的请求")),
      m_strangerLog(QStringLiteral("bridge"), QStringLiteral("一分钟内又拒绝了 %1 个其他用户的连接"))
{
}

void BridgeServer::setLimitsForTest(Limits limits)
{
    m_limits = limits;
    m_tooLargeLog.setEvery(limits.logEvery);
    m_strangerLog.setEvery(limits.logEvery);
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
    const int backlog = listenBacklog();
    for (int i = 0; i < kPortCount; ++i) {
        const quint16 port = quint16(kFirstPort + i);
        auto *server = new QTcpServer(this);
        server->setListenBacklogSize(backlog);
        // Connections are taken up to 256 at a time, and the owners of their peers are judged together.
        server->setMaxPendingConnections(256);
        if (server->listen(QHostAddress::LocalHost, port)) {
            // The server signals each connection as it takes it: one later call takes all those taken
            // meanwhile, and judges them together.
            connect(server, &QTcpServer::newConnection, this, [this] {
                if (m_acceptQueued)
                    return;
                m_acceptQueued = true;
                QMetaObject::invokeMethod(this, [this] {
                    m_acceptQueued = false;
                    accept();
                }, Qt::QueuedConnection);
            });
            // Out of descriptors: stop asking for a moment instead of failing the same accept again and again.
            connect(server, &QTcpServer::acceptError, server, [server] {
                server->pauseAccepting();
                QTimer::singleShot(200, server, [server] { server->resumeAccepting(); });
            });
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
    m_connections.clear();
    // Open connections are the server's children.
    for (QTcpSocket *socket : server->findChildren<QTcpSocket *>())
        socket->abort();
    server->deleteLater();
}

void BridgeServer::accept()
{
    QTcpServer *server = m_server;
    QList<QTcpSocket *> incoming;
    while (server && server->hasPendingConnections())
        incoming.append(server->nextPendingConnection());
    if (incoming.isEmpty())
        return;
    // Loopback ports are open to every user of the computer: another user's program gets nothing. All
    // taken at once are judged together.
    std::vector<peer_user::Connection> ends;
    for (const QTcpSocket *socket : std::as_const(incoming))
        ends.push_back({socket->localPort(), socket->peerPort(), socket->localAddress().toIPv4Address(),
                        socket->peerAddress().toIPv4Address()});
    const std::vector<bool> own = peer_user::sameUser(ends);
    for (qsizetype i = 0; i < incoming.size(); ++i) {
        QTcpSocket *socket = incoming[i];
        if (!own[size_t(i)]) {
            m_strangerLog.w(QStringLiteral("拒绝了其他用户的连接（端口 %1）").arg(socket->peerPort()));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (int(m_connections.size()) >= m_limits.connections) {
            // Full: the oldest connection not waiting for a deferred answer makes room. The deferred ones
            // are fewer than the limit, so there is one unless the limits leave no room at all.
            BridgeConnection *oldest = nullptr;
            for (BridgeConnection *c : std::as_const(m_connections))
                if (!c->deferred()) {
                    oldest = c;
                    break;
                }
            if (!oldest) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            forget(oldest);
            oldest->drop();
        }
        m_connections.append(new BridgeConnection(this, socket, m_limits));
    }
}

void BridgeServer::forget(BridgeConnection *connection)
{
    m_connections.removeOne(connection);
}

int BridgeServer::deferredCount() const
{
    return int(std::count_if(m_connections.cbegin(), m_connections.cend(),
                             [](const BridgeConnection *c) { return c->deferred(); }));
}

bool BridgeServer::deferIfRoom(BridgeConnection *connection, const Answer &answer)
{
    if (deferredCount() >= m_limits.deferred) {
        answer.send(connection->socket(), 503, bridgeFailure(QStringLiteral("too many waiting requests")));
        return false;
    }
    connection->defer();
    return true;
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
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return false;
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    const QString domain = Config::serviceDomain();
    if (host == domain || host == QStringLiteral("www.") + domain || host.endsWith(u'.' + domain))
        return true;
    // A page on this computer: every user's programs can serve one there, so only a server of this user
    // counts, wherever the browser may have reached it (localhost is 127.0.0.1 or ::1).
    const bool localhost = host == QLatin1String("localhost");
    if (!localhost && host != QLatin1String("127.0.0.1"))
        return false;
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    if (port <= 0 || port > 65535)
        return false;
    return peer_user::listenerOwner(quint16(port), localhost ? peer_user::Loopback::either : peer_user::Loopback::v4)
        == peer_user::Owner::same;
}

void BridgeServer::handle(BridgeConnection *connection, const Request &request)
{
    const HeaderList &headers = request.headers;
    const QByteArray &path = request.path;
    const QUrlQuery &query = request.query;
    const QString origin = QString::fromUtf8(headerValue(headers, "Origin"));
    QPointer<QTcpSocket> guard(connection->socket());

    Answer answer;
    answer.gzip = acceptsGzip(headerValue(headers, "Accept-Encoding"));

    if (!hostAllowed(headerValue(headers, "Host"), m_port)) {
        answer.send(guard, 403, bridgeFailure(QStringLiteral("host not allowed")));
        return;
    }
    const bool allowed = origin.isEmpty() ? !sentByWebPage(headerValue(headers, "Sec-Fetch-Site"))
                                          : originAllowed(origin);
    if (!allowed) {
        answer.send(guard, 403, bridgeFailure(QStringLiteral("origin not allowed")));
        return;
    }
    if (!origin.isEmpty()) {
        answer.cors = {{"Access-Control-Allow-Origin", origin.toUtf8()},
                       {"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
                       {"Access-Control-Allow-Headers", "Content-Type"},
                       {"Access-Control-Allow-Credentials", "true"},
                       {"Vary", "Origin"}};
    }
    if (request.method == "OPTIONS") {
        answer.send(guard, 204);
        return;
    }

    const Session &session = Session::I();
    const auto value = [&query](const QString &key) { return query.queryItemValue(key, QUrl::FullyDecoded); };

    if (path == "/ping") {
        const auto user = session.user();
        answer.send(guard, 200,
                    OrderedJson::object({{"ok", true},
                                         {"app", "QOR Client"},
                                         {"version", m_version},
                                         {"logged_in", session.loggedIn()},
                                         {"username", user ? user->username : QString()},
                                         {"port", m_port}}));
    } else if (path == "/status") {
        const auto user = session.user();
        answer.send(guard, 200,
                    OrderedJson::object({{"ok", true},
                                         {"logged_in", session.loggedIn()},
                                         {"user", user ? QJsonValue(user->toJson()) : QJsonValue()}}));
    } else if (path == "/login") {
        static const QRegularExpression ticketFormat(QStringLiteral("^[a-f0-9]{32}$"));
        const QString ticket = value(QStringLiteral("ticket"));
        const QString askingOrigin =
            query.hasQueryItem(QStringLiteral("origin")) ? value(QStringLiteral("origin")) : origin;
        if (!ticketFormat.match(ticket).hasMatch())
            answer.send(guard, 200, bridgeFailure(QStringLiteral("票据格式不正确")));
        else if (!session.loggedIn())
            answer.send(guard, 200, bridgeFailure(QStringLiteral("客户端尚未登录，请先在客户端登录")));
        else if (deferIfRoom(connection, answer))
            answerTicket(guard, answer, ticket, askingOrigin, false);
    } else if (path == "/deeplink") {
        const auto ticket = parseTicket(value(QStringLiteral("url")));
        if (!ticket)
            answer.send(guard, 200, bridgeFailure(QStringLiteral("链接无法识别")));
        else if (deferIfRoom(connection, answer))
            answerTicket(guard, answer, *ticket, QStringLiteral("deeplink"), true);
    } else {
        answer.send(guard, 404, bridgeFailure(QStringLiteral("not found")));
    }
}

QCoro::Task<> BridgeServer::answerTicket(QPointer<QTcpSocket> socket, Answer answer, QString ticket, QString origin,
                                         bool fromLink)
{
    // The bridge may be gone when the callback finishes: nothing of it is used after the wait.
    const TicketHandler handler = m_onTicket;
    OrderedJson body;
    try {
        const BridgeReply reply = co_await handler(ticket, origin);
        if (fromLink)
            body = OrderedJson::object({{"ok", reply.ok}, {"error", reply.error ? QJsonValue(*reply.error) : QJsonValue()}});
        else if (reply.ok)
            body = OrderedJson::object({{"ok", true}, {"action", "confirming"}});
        else
            body = bridgeFailure(reply.error.value_or(QStringLiteral("用户取消")));
    } catch (const std::exception &e) {
        body = bridgeFailure(QString::fromUtf8(e.what()));
    } catch (...) {
        body = bridgeFailure(QStringLiteral("未知错误"));
    }
    // A client that hung up meanwhile is simply not answered.
    answer.send(socket, 200, body);
}
