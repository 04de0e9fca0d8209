/*
 * Sends HTTP/1.1 requests over raw TCP sockets. loopbackSend refuses headers containing line
 * breaks, then loops over redirects, running oneCall for each hop. Each oneCall creates a
 * self-deleting Call whose QPromise resolves the future being awaited. A Call either reuses a
 * parked connection to the same host and port, or opens a new one and sends nothing until
 * peer_user says the other end belongs to the same user. ReplyReader parses the reply as bytes
 * arrive, and a reply allowing keep-alive leaves its socket parked in the idle table.
 */
#include "core/loopback_http.h"

#include "core/platform/peer_user.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QPromise>
#include <QTcpSocket>
#include <QTimer>
#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace loopback_wire {
namespace {

// A parked connection is dropped after 30 s without use.
constexpr int kIdleMs = 30000;
// A head, or a trailer section, that grows past 64 KiB without ending fails the reply.
constexpr qsizetype kMaxHead = 64 * 1024;
// hop counts from 0, so ten redirects are followed and the eleventh is refused.
constexpr int kMaxRedirects = 10;
// The delay between peer checks doubles up to this cap: 1, 2, 4, 8, 16, 32, 50, 50 ms.
constexpr int kMaxJudgeStepMs = 50;

// Parent of every connection and exchange: they go with the application object.
QObject *holder()
{
    static QPointer<QObject> h;
    // Recreated if the application object has deleted the previous one.
    if (!h)
        h = new QObject(QCoreApplication::instance());
    return h;
}

// Idle connections, each judged when it was made, by host and port. UI thread only.
QHash<QString, QList<QPointer<QTcpSocket>>> &idle()
{
    // Allocated once and never deleted, so it stays valid through static destruction.
    static auto *sockets = new QHash<QString, QList<QPointer<QTcpSocket>>>;
    return *sockets;
}

QString keyOf(const QUrl &url)
{
    // For example, "LocalHost" with no port gives "localhost|80"; the scheme is not part of the
    // key.
    return url.host().toLower() + u'|' + QString::number(url.port(80));
}

void drop(QTcpSocket *socket)
{
    // abort discards buffered data at once; deletion is deferred because drop runs from the
    // socket's own signals.
    socket->abort();
    socket->deleteLater();
}

// Keeps a connection for the next request; it goes when idle too long, closed, or when it says anything unasked.
void park(QTcpSocket *socket, const QString &key)
{
    // The watcher is a child of the socket, named "idle" so takeIdle can find it. Deleting the
    // watcher removes the timer and all three connections at once.
    auto *watch = new QObject(socket);
    watch->setObjectName(QStringLiteral("idle"));
    auto *timer = new QTimer(watch);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, watch, [socket] { drop(socket); });
    QObject::connect(socket, &QAbstractSocket::disconnected, watch, [socket] { drop(socket); });
    QObject::connect(socket, &QIODevice::readyRead, watch, [socket] { drop(socket); });
    timer->start(kIdleMs);
    // Appended last and taken from the end, so the most recently parked connection is reused
    // first.
    idle()[key].append(socket);
}

QTcpSocket *takeIdle(const QString &key)
{
    const auto it = idle().find(key);
    if (it == idle().end())
        return nullptr;
    while (!it->isEmpty()) {
        const QPointer<QTcpSocket> socket = it->takeLast();
        if (!socket)
            continue;
        // A socket that has closed, or holds unread bytes, is discarded rather than reused.
        if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesAvailable() > 0) {
            drop(socket);
            continue;
        }
        // Removes the park-time watcher so its handlers cannot drop the socket once a Call owns
        // it.
        delete socket->findChild<QObject *>(QStringLiteral("idle"), Qt::FindDirectChildrenOnly);
        return socket;
    }
    return nullptr;
}

bool holdsLineBreak(const QByteArray &value)
{
    // Any CR, LF or NUL would let a header end its line early and start another, so each one is
    // refused.
    return value.contains('\r') || value.contains('\n') || value.contains('\0');
}

bool hasToken(const QByteArray &list, const char *token)
{
    // Case-insensitive match within a comma list, so "keep-alive, Upgrade" holds "upgrade".
    for (const QByteArray &item : list.split(','))
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Reads one reply from the bytes of a connection: the head, then the body by its length, in chunks, or up to
// the close.
class ReplyReader
{
public:
    enum class Step { more, done, failed };

    ReplyReader(bool headRequest, qint64 maxBody) : m_headRequest(headRequest), m_maxBody(maxBody) {}

    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool keepAlive = false;
    bool tooLarge = false;
    // Tells Call whether a reused connection died before answering, which is the only case it
    // retries.
    bool anyByte = false;

    Step feed(const QByteArray &data)
    {
        if (!data.isEmpty())
            anyByte = true;
        m_buffer += data;
        // Each case either returns a step or breaks after changing m_part, so one buffer can carry
        // a whole reply through several parts.
        for (;;) {
            switch (m_part) {
            case Part::head: {
                const qsizetype end = m_buffer.indexOf("\r\n\r\n");
                if (end < 0)
                    return m_buffer.size() > kMaxHead ? Step::failed : Step::more;
                const QByteArray head = m_buffer.left(end);
                // The +4 also removes the blank line ending the head.
                m_buffer.remove(0, end + 4);
                if (!readHead(head))
                    return Step::failed;
                // A 1xx interim head leaves m_part at head, so the loop parses the next head from
                // the same buffer.
                break;
            }
            case Part::sized:
                if (!takeLeft())
                    return Step::more;
                return finished();
            case Part::chunkSize: {
                const qsizetype end = m_buffer.indexOf("\r\n");
                if (end < 0)
                    return m_buffer.size() > 1024 ? Step::failed : Step::more;
                QByteArray line = m_buffer.left(end);
                m_buffer.remove(0, end + 2);
                // Chunk extensions are ignored: "1a;x=y" gives 0x1a, which is 26 bytes.
                if (const qsizetype semicolon = line.indexOf(';'); semicolon >= 0)
                    line.truncate(semicolon);
                bool ok = false;
                const qint64 size = line.trimmed().toLongLong(&ok, 16);
                if (!ok || size < 0)
                    return Step::failed;
                if (size == 0) {
                    m_part = Part::trailers;
                } else if (body.size() + size > m_maxBody) {
                    tooLarge = true;
                    return Step::failed;
                } else {
                    m_left = size;
                    m_part = Part::chunkData;
                }
                break;
            }
            case Part::chunkData:
                if (!takeLeft())
                    return Step::more;
                m_part = Part::chunkEnd;
                break;
            case Part::chunkEnd:
                if (m_buffer.size() < 2)
                    return Step::more;
                // Each chunk's data must be followed by exactly CRLF.
                if (!m_buffer.startsWith("\r\n"))
                    return Step::failed;
                m_buffer.remove(0, 2);
                m_part = Part::chunkSize;
                break;
            case Part::trailers: {
                const qsizetype end = m_buffer.indexOf("\r\n");
                if (end < 0)
                    return m_buffer.size() > kMaxHead ? Step::failed : Step::more;
                m_buffer.remove(0, end + 2);
                // Trailer lines are discarded, and the first empty line (end == 0) ends the reply.
                if (end == 0)
                    return finished();
                break;
            }
            case Part::toClose:
                // A body read to the close grows until the limit is passed.
                if (body.size() + m_buffer.size() > m_maxBody) {
                    tooLarge = true;
                    return Step::failed;
                }
                body += m_buffer;
                m_buffer.clear();
                return Step::more;
            case Part::done:
                return Step::done;
            }
        }
    }

    // The connection has ended.
    Step end()
    {
        // Only a close-delimited body is complete at the close; in any other part the reply was
        // cut short.
        if (m_part == Part::toClose) {
            m_part = Part::done;
            return Step::done;
        }
        return m_part == Part::done ? Step::done : Step::failed;
    }


private:
    // Moves what has come of the m_left bytes still owed into the body; whether all of them have.
    bool takeLeft()
    {
        // For example, with 10 bytes owed and 4 buffered, it moves 4, leaves 6 owed and returns
        // false.
        const qint64 n = std::min<qint64>(m_left, m_buffer.size());
        body += m_buffer.left(n);
        m_buffer.remove(0, n);
        m_left -= n;
        return m_left == 0;
    }

    enum class Part { head, sized, chunkSize, chunkData, chunkEnd, trailers, toClose, done };

    Step finished()
    {
        m_part = Part::done;
        if (!m_buffer.isEmpty())
            keepAlive = false; // more than the reply: the connection cannot be trusted with another
        return Step::done;
    }

    bool readHead(const QByteArray &head)
    {
        // Lines are split on LF and trimmed, so both CRLF and bare-LF heads parse.
        const QList<QByteArray> lines = head.split('\n');
        const QByteArray first = lines.first().trimmed();
        const QList<QByteArray> words = first.split(' ');
        // Needs "HTTP/1." and a three-character code, as in "HTTP/1.1 200 OK"; the reason phrase
        // is optional.
        if (words.size() < 2 || !words[0].startsWith("HTTP/1.") || words[1].size() != 3)
            return false;
        bool ok = false;
        status = words[1].toInt(&ok);
        if (!ok || status < 100)
            return false;
        // A final head replaces the headers of any interim reply before it.
        headers.clear();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // Repeated headers are joined with commas, so "Content-Length: 5" given twice reads as
        // "5,5".
        auto header = [this](const char *name) {
            QByteArray all;
            for (const auto &h : std::as_const(headers))
                if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                    all += (all.isEmpty() ? "" : ",") + h.second;
            return all;
        };
        // Switching protocols cannot be read as a reply, so 101 fails.
        if (status == 101)
            return false;
        if (status < 200)
            return true; // an interim reply: the real one follows
        const QByteArray connection = header("Connection");
        // HTTP/1.1 keeps the connection unless "close" is listed; HTTP/1.0 keeps it only with
        // "keep-alive".
        keepAlive = words[0] == "HTTP/1.1" ? !hasToken(connection, "close") : hasToken(connection, "keep-alive");
        // HEAD, 204 and 304 replies end at the head, whatever length they declare.
        if (m_headRequest || status == 204 || status == 304) {
            m_part = Part::done;
            return true;
        }
        const QByteArray coding = header("Transfer-Encoding");
        if (!coding.isEmpty()) {
            // "gzip, chunked" is read as chunked; "gzip" alone fails.
            if (!coding.trimmed().toLower().endsWith("chunked"))
                return false;
            m_part = Part::chunkSize;
            return true;
        }
        const QByteArray length = header("Content-Length");
        if (length.isEmpty()) {
            // With no length, the body runs to the close, so the connection cannot be kept.
            keepAlive = false;
            m_part = Part::toClose;
            return true;
        }
        qint64 size = -1;
        // All listed lengths must agree: "5,5" gives 5, while "5,6" or "-1" fails.
        for (const QByteArray &item : length.split(',')) {
            const qint64 n = item.trimmed().toLongLong(&ok);
            if (!ok || n < 0 || (size >= 0 && n != size))
                return false;
            size = n;
        }
        // A declared size above the limit fails before any body byte is read.
        if (size > m_maxBody) {
            tooLarge = true;
            return false;
        }
        m_left = size;
        m_part = Part::sized;
        return true;
    }

    bool m_headRequest;
    qint64 m_maxBody;
    Part m_part = Part::head;
    QByteArray m_buffer;
    qint64 m_left = 0;
};

struct Request
{
    QByteArray verb;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

QByteArray wireForm(const Request &r)
{
    // Only the path and query are kept; an empty path becomes "/".
    QByteArray target = r.url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray host = r.url.host(QUrl::FullyEncoded).toLatin1();
    // An IPv6 literal is bracketed so its colons are not read as a port separator.
    if (host.contains(':'))
        host = '[' + host + ']';
    if (r.url.port() != -1)
        host += ':' + QByteArray::number(r.url.port());
    QByteArray out = r.verb + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto &[name, value] : r.headers)
        out += name + ": " + value + "\r\n";
    // POST, PUT and PATCH always state a length, even "Content-Length: 0".
    if (!r.body.isEmpty() || r.verb == "POST" || r.verb == "PUT" || r.verb == "PATCH")
        out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    out += "\r\n";
    return out + r.body;
}

QString socketText(QAbstractSocket::SocketError error, const QString &qtText)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return QStringLiteral("连接被拒绝");
    case QAbstractSocket::HostNotFoundError: return QStringLiteral("找不到主机");
    case QAbstractSocket::RemoteHostClosedError: return QStringLiteral("连接已断开");
    default: return qtText; // Qt's socket texts name no address
    }
}

QNetworkReply::NetworkError replyError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::HostNotFoundError: return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::RemoteHostClosedError: return QNetworkReply::RemoteHostClosedError;
    default: return QNetworkReply::UnknownNetworkError;
    }
}

// One request and its reply on one connection (a kept one, or a new one judged first), the reply delivered to
// the promise. It deletes itself when done.
class Call : public QObject
{
public:
    // m_key and m_reader are built from m_request, which works only because m_request is declared
    // before them.
    Call(Request request, QDeadlineTimer deadline, std::chrono::milliseconds connectLimit,
         QPromise<HttpResult> promise)
        : QObject(holder()), m_request(std::move(request)), m_key(keyOf(m_request.url)), m_deadline(deadline),
          m_connectLimit(connectLimit), m_promise(std::move(promise)),
          m_reader(m_request.verb == "HEAD", replyLimit())
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this,
                [this] { fail(QStringLiteral("请求超时"), QNetworkReply::TimeoutError, true); });
        m_connectTimer.setSingleShot(true);
        connect(&m_connectTimer, &QTimer::timeout, this,
                [this] { fail(QStringLiteral("连接超时"), QNetworkReply::TimeoutError, true); });
    }

    ~Call() override
    {
        if (!m_done) { // the application went first
            HttpResult r;
            r.errorText = QStringLiteral("请求已取消");
            r.error = QNetworkReply::OperationCanceledError;
            m_promise.addResult(r);
            m_promise.finish();
        }
        // The signal connections go before the socket, so no handler can reach a half-destroyed
        // Call.
        delete m_bound;
        if (m_socket)
            drop(m_socket);
    }

    void start()
    {
        m_promise.start();
        // The deadline is shared by every redirect hop, so each hop gets only what is left; an
        // expired deadline fires at once.
        m_timer.start(std::max<qint64>(0, m_deadline.remainingTime()));
        // A kept socket was judged when it was opened, so it is sent on at once.
        if (QTcpSocket *kept = takeIdle(m_key)) {
            m_reused = true;
            attach(kept);
            send();
        } else {
            open();
        }
    }

private:
    void attach(QTcpSocket *socket)
    {
        // Replacing m_bound cuts every connection to the previous socket.
        delete m_bound;
        m_socket = socket;
        m_bound = new QObject(this);
        connect(socket, &QIODevice::readyRead, m_bound, [this] { read(); });
        connect(socket, &QAbstractSocket::disconnected, m_bound, [this] { ended(); });
        // A remote close is left to the disconnected signal that follows it.
        connect(socket, &QAbstractSocket::errorOccurred, m_bound, [this](QAbstractSocket::SocketError e) {
            if (e != QAbstractSocket::RemoteHostClosedError)
                ended();
        });
    }

    void open()
    {
        auto *socket = new QTcpSocket(holder());
        attach(socket);
        connect(socket, &QAbstractSocket::connected, m_bound, [this] {
            // Each new connection starts its polling at 1 ms.
            m_judgeStepMs = 1;
            judge();
        });
        // While m_connecting is set, read ignores incoming bytes; they stay buffered until the
        // peer is judged.
        m_connecting = true;
        m_connectTimer.start(m_connectLimit);
        const QString host = m_request.url.host();
        const quint16 port = quint16(m_request.url.port(80));
        // Only "localhost" is resolved by name; any other host is taken as an IP literal.
        if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            socket->connectToHost(host, port);
        else
            socket->connectToHost(QHostAddress(host), port);
    }

    // Nothing goes out on a new connection before its other end is known to be this user's program.
    void judge()
    {
        const peer_user::Connection ends{m_socket->localPort(), m_socket->peerPort(),
                                         m_socket->localAddress().toIPv4Address(),
                                         m_socket->peerAddress().toIPv4Address()};
        switch (peer_user::answererOf(ends)) {
        case peer_user::Answerer::same:
            m_connecting = false;
            m_connectTimer.stop();
            send();
            return;
        case peer_user::Answerer::other: {
            HttpResult r;
            r.peerOfOtherUser = true;
            r.error = QNetworkReply::ConnectionRefusedError;
            r.errorText = otherUserPeerText(m_socket->peerPort());
            finish(r);
            return;
        }
        case peer_user::Answerer::pending:
            // Retried only while still connected. The timer's context is m_bound, so it dies when
            // the binding is replaced or deleted.
            QTimer::singleShot(m_judgeStepMs, m_bound, [this] {
                if (m_socket->state() == QAbstractSocket::ConnectedState)
                    judge();
            });
            m_judgeStepMs = std::min(m_judgeStepMs * 2, kMaxJudgeStepMs);
            return;
        }
    }

    void send()
    {
        m_socket->write(wireForm(m_request));
        read();
    }

    void read()
    {
        if (m_connecting || m_done)
            return;
        const QByteArray data = m_socket->readAll();
        if (data.isEmpty())
            return;
        switch (m_reader.feed(data)) {
        case ReplyReader::Step::more: return;
        case ReplyReader::Step::done: succeed(); return;
        case ReplyReader::Step::failed: invalid(); return;
        }
    }

    void ended()
    {
        if (m_done)
            return;
        // Buffered bytes are taken first, because they may complete the reply.
        if (!m_connecting && m_socket->bytesAvailable() > 0)
            read();
        if (m_done)
            return;
        const QAbstractSocket::SocketError error = m_socket->error();
        // A kept connection that the program closed as the request went out: once more on a new one.
        if (m_reused && !m_retried && !m_reader.anyByte) {
            m_retried = true;
            m_reused = false;
            delete m_bound;
            m_bound = nullptr;
            drop(m_socket);
            m_socket = nullptr;
            open();
            return;
        }
        // A close-delimited body is complete here.
        if (!m_connecting && m_reader.end() == ReplyReader::Step::done) {
            succeed();
            return;
        }
        // A socket error during connecting keeps its own kind; anything later counts as a dropped
        // connection.
        if (m_connecting && error != QAbstractSocket::RemoteHostClosedError)
            fail(socketText(error, m_socket->errorString()), replyError(error));
        else
            fail(QStringLiteral("连接已断开"), QNetworkReply::RemoteHostClosedError);
    }

    void invalid()
    {
        if (m_reader.tooLarge)
            fail(replyTooLargeText(replyLimit()), QNetworkReply::UnknownContentError);
        else
            fail(QStringLiteral("服务器的回复无效"), QNetworkReply::ProtocolFailure);
    }

    void succeed()
    {
        HttpResult r;
        r.status = m_reader.status;
        r.headers = m_reader.headers;
        r.body = std::move(m_reader.body);
        // The socket is parked only if it is still connected. m_socket is cleared so finish does
        // not drop it.
        if (m_reader.keepAlive && m_socket->state() == QAbstractSocket::ConnectedState) {
            delete m_bound;
            m_bound = nullptr;
            park(m_socket, m_key);
            m_socket = nullptr;
        }
        finish(r);
    }

    void fail(const QString &text, QNetworkReply::NetworkError error, bool timedOut = false)
    {
        HttpResult r;
        r.errorText = text;
        r.error = error;
        r.timedOut = timedOut;
        finish(r);
    }

    void finish(const HttpResult &r)
    {
        // Only the first result counts, so later timers or signals do nothing.
        if (m_done)
            return;
        m_done = true;
        m_timer.stop();
        m_connectTimer.stop();
        delete m_bound;
        m_bound = nullptr;
        if (m_socket) {
            drop(m_socket);
            m_socket = nullptr;
        }
        m_promise.addResult(r);
        m_promise.finish();
        // Deletion is deferred because finish runs inside socket or timer signals.
        deleteLater();
    }

    Request m_request;
    QString m_key;
    QDeadlineTimer m_deadline;
    std::chrono::milliseconds m_connectLimit;
    QPromise<HttpResult> m_promise;
    ReplyReader m_reader;
    QTimer m_timer;
    QTimer m_connectTimer;
    QTcpSocket *m_socket = nullptr;
    QObject *m_bound = nullptr; // the connections to the socket's signals
    bool m_connecting = false;
    bool m_reused = false;
    bool m_retried = false;
    bool m_done = false;
    int m_judgeStepMs = 1;
};

QCoro::Task<HttpResult> oneCall(Request request, QDeadlineTimer deadline, std::chrono::milliseconds connectLimit)
{
    QPromise<HttpResult> promise;
    QFuture<HttpResult> future = promise.future();
    // The Call owns the promise and deletes itself; only the future is kept here.
    auto *call = new Call(std::move(request), deadline, connectLimit, std::move(promise));
    call->start();
    co_return co_await future;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace
} // namespace loopback_wire

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

int loopbackIdleConnections()
{
    int n = 0;
    // Entries whose socket is already deleted remain in the lists but are not counted.
    for (const auto &list : std::as_const(loopback_wire::idle()))
        n += int(std::count_if(list.cbegin(), list.cend(), [](const QPointer<QTcpSocket> &s) { return !s.isNull(); }));
    return n;
}

QCoro::Task<HttpResult> loopbackSend(QByteArray verb, QUrl url, QList<QPair<QByteArray, QByteArray>> headers,
                                     QByteArray body, LoopbackOptions options)
{
    using namespace loopback_wire;
    // Held for the whole call, across every hop.
    const HttpCallInFlight inFlight;
    // Checked once before anything is sent; every redirect hop reuses these same headers.
    for (const auto &[name, value] : std::as_const(headers)) {
        if (holdsLineBreak(name) || holdsLineBreak(value)) {
            HttpResult refused;
            refused.errorText = QStringLiteral("请求头含有换行，未发送");
            refused.error = QNetworkReply::ProtocolInvalidOperationError;
            co_return refused;
        }
    }
    // One deadline covers connecting, sending and all hops together.
    const QDeadlineTimer deadline(options.limit);
    Request request{std::move(verb), url, std::move(headers), std::move(body)};
    for (int hop = 0;; ++hop) {
        HttpResult r = co_await oneCall(request, deadline, options.connectLimit);
        const QByteArray location = r.header("Location");
        if (!isRedirect(r.status) || location.isEmpty())
            co_return r;
        // A relative Location is resolved against the current hop's URL.
        const QUrl to = request.url.resolved(QUrl::fromEncoded(location));
        HttpResult refused;
        refused.error = QNetworkReply::ProtocolUnknownError;
        // Each target is compared with the first URL, not with the previous hop.
        if (!sameOrigin(url, to)) {
            refused.errorText = redirectRefusedText(r.status);
            co_return refused;
        }
        if (hop >= kMaxRedirects) {
            refused.errorText = QStringLiteral("重定向次数太多");
            refused.error = QNetworkReply::TooManyRedirectsError;
            co_return refused;
        }
        // 303 always becomes GET, while 301 and 302 do so only from POST, and each then drops the
        // body and Content-Type. 307 and 308 keep the verb and body; for example, POST then 302
        // gives a bodiless GET.
        if (r.status == 303 || ((r.status == 301 || r.status == 302) && request.verb == "POST")) {
            request.verb = "GET";
            request.body.clear();
            request.headers.removeIf(
                [](const auto &h) { return h.first.compare("Content-Type", Qt::CaseInsensitive) == 0; });
        }
        request.url = to;
    }
}
