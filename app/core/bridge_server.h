#pragma once

#include "core/deep_link_limits.h"
#include "core/log_limiter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class BridgeConnection;
class QTcpServer;
class QTcpSocket;

// What the ticket callback answers the bridge.
struct BridgeReply
{
    bool ok = false;
    std::optional<QString> error;
};

// The loopback bridge through which the service's web pages and a second host start reach the client.
// It listens on 127.0.0.1 only and answers only requests addressed to 127.0.0.1 or localhost on its own port.
// It reads requests itself, within fixed bounds: a request's size and time, and the connections held.
// It serves only programs of its own user: a connection from another user's program is closed unread.
class BridgeServer : public QObject
{
    Q_OBJECT
public:
    // Called for "/login" and "/deeplink" with the ticket and the asking origin.
    using TicketHandler = std::function<QCoro::Task<BridgeReply>(QString ticket, QString origin)>;

    BridgeServer(TicketHandler onTicket, QString version, QObject *parent = nullptr);
    ~BridgeServer() override;

    // Binds the first free one of kPortCount ports from kFirstPort; 0 when none is free. While started: the
    // current port.
    int start();
    // Closes the server and drops its open connections; replies still being prepared are dropped.
    void stop();
    // 0 while not started.
    int port() const { return m_port; }

    // The sign-in ticket in a link: 32 lower-case hexadecimal characters after "?t=", "&t=", "?ticket=" or "&ticket=".
    static std::optional<QString> parseTicket(const QString &link);
    // An empty origin, or an http or https origin whose host is the service's domain or one of its
    // subdomains (any port), or localhost or 127.0.0.1 on a port where only this user's programs listen.
    static bool originAllowed(const QString &origin);

    static constexpr quint16 kFirstPort = deep_link_limits::kBridgeFirstPort;
    static constexpr int kPortCount = 5;

    // What one request and the server may take.
    struct Limits
    {
        // The header fields, and a request line as long as that of the longest link a second start
        // hands over.
        qsizetype headerBytes = 16 * 1024 + deep_link_limits::kHandOverTarget;
        qsizetype bodyBytes = 64 * 1024;
        // From the connection on until the request is complete (a deferred answer is not counted).
        std::chrono::milliseconds requestTime{10000};
        int connections = 64;
        // Of those, how many may wait for a deferred answer; a further one is refused, so that a short
        // request always finds room.
        int deferred = 8;
        // Refusals that any local program can cause are logged a few at first, then counted this often.
        std::chrono::milliseconds logEvery = std::chrono::minutes(1);
    };
    // Tests shorten the limits; the server takes them at its next connection.
    void setLimitsForTest(Limits limits);
    // Connections now open.
    int connectionCount() const { return int(m_connections.size()); }
    // Connections waiting for a deferred answer.
    int deferredCount() const;

private:
    friend class BridgeConnection;
    struct Answer;
    struct Request;
    void accept();
    void handle(BridgeConnection *connection, const Request &request);
    void forget(BridgeConnection *connection);
    // Marks the connection as waiting for its answer, or answers 503 when too many wait already.
    bool deferIfRoom(BridgeConnection *connection, const Answer &answer);
    QCoro::Task<> answerTicket(QPointer<QTcpSocket> socket, Answer answer, QString ticket, QString origin,
                               bool fromLink);

    TicketHandler m_onTicket;
    QString m_version;
    QPointer<QTcpServer> m_server;
    int m_port = 0;
    Limits m_limits;
    QList<BridgeConnection *> m_connections; // oldest first
    bool m_acceptQueued = false;
    LogLimiter m_tooLargeLog;
    LogLimiter m_strangerLog;
};
