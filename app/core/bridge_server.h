#pragma once

#include <QAbstractHttpServer>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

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
class BridgeServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    // Called for "/login" and "/deeplink" with the ticket and the asking origin.
    using TicketHandler = std::function<QCoro::Task<BridgeReply>(QString ticket, QString origin)>;

    BridgeServer(TicketHandler onTicket, QString version, QObject *parent = nullptr);
    ~BridgeServer() override;

    // Binds the first free port of 18790 to 18794; 0 when none is free. While started: the current port.
    int start();
    // Closes the server and drops its open connections; replies still being prepared are dropped.
    void stop();
    // 0 while not started.
    int port() const { return m_port; }

    // The sign-in ticket in a link: 32 lower-case hexadecimal characters after "?t=", "&t=", "?ticket=" or "&ticket=".
    static std::optional<QString> parseTicket(const QString &link);
    // An empty origin, the service's domain and its subdomains, localhost and 127.0.0.1 (any scheme and port).
    static bool originAllowed(const QString &origin);

    static constexpr quint16 kFirstPort = 18790;
    static constexpr int kPortCount = 5;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Answer;
    QCoro::Task<> answerTicket(QPointer<QTcpSocket> socket, Answer answer, QString ticket, QString origin,
                               bool fromLink);

    TicketHandler m_onTicket;
    QString m_version;
    QPointer<QTcpServer> m_server;
    int m_port = 0;
};
