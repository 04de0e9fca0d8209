// The cost of judging the owner of a new engine connection on the loopback address: the system's answer for
// one connection (by its two ends, and from the tables while many other sockets are open), and a whole GET on a
// kept connection against one on a new connection each time.
//
//   bench_engine_connect [rounds=2000] [others=2000]
#include "core/api.h"
#include "wait_for.h"
#include "core/platform/peer_user.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <qcoro/qcorotask.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Answers each request with a small JSON object; with close set, closes the connection after it.
class Engine : public QTcpServer
{
public:
    explicit Engine(const QHostAddress &address, bool close) : m_close(close)
    {
        listen(address, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().contains("\r\n\r\n"))
                        return;
                    s->write(QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n")
                             + (m_close ? "Connection: close\r\n" : "") + "Content-Length: 11\r\n\r\n{\"ok\":true}");
                    if (m_close)
                        s->disconnectFromHost();
                });
            }
        });
    }

private:
    bool m_close;
};

// Microseconds per judgement of one connection to the server at address.
double judgeOnce(const QHostAddress &address, int rounds)
{
    Engine engine(address, false);
    QTcpSocket client;
    client.connectToHost(address, engine.serverPort());
    if (!waitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }, 10000))
        return -1;
    const peer_user::Connection ends{client.localPort(), client.peerPort(), client.localAddress().toIPv4Address(),
                                     client.peerAddress().toIPv4Address()};
    waitFor([&] { return peer_user::answererOf(ends) == peer_user::Answerer::same; }, 10000);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < rounds; ++i)
        if (peer_user::answererOf(ends) != peer_user::Answerer::same)
            return -1;
    return double(clock.nsecsElapsed()) / 1000.0 / rounds;
}

// Milliseconds per GET of the engine.
double gets(bool close, int rounds)
{
    Engine engine(QHostAddress::LocalHost, close);
    const Api api(QStringLiteral("http://127.0.0.1:%1").arg(engine.serverPort()), QStringLiteral("tok"));
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < rounds; ++i) {
        bool failed = false;
        QCoro::waitFor([&]() -> QCoro::Task<> {
            try {
                co_await api.get(QStringLiteral("/api/health"));
            } catch (...) {
                failed = true;
            }
        }());
        if (failed)
            return -1;
    }
    return double(clock.nsecsElapsed()) / 1e6 / rounds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int others = argc > 2 ? std::atoi(argv[2]) : 2000;

    std::printf("judgement, IPv4 (by its two ends): %.1f us\n", judgeOnce(QHostAddress::LocalHost, rounds));
    std::printf("judgement, IPv6 (from the tables): %.1f us\n", judgeOnce(QHostAddress::LocalHostIPv6, rounds / 10));
    {
        // Many other connections open: the tables grow, the lookup by two ends does not.
        Engine held(QHostAddress::LocalHost, false);
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = 0; i < others; ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            sockets.back()->connectToHost(QHostAddress::LocalHost, held.serverPort());
        }
        waitFor([&] {
            for (const auto &s : sockets)
                if (s->state() != QAbstractSocket::ConnectedState)
                    return false;
            return true;
        }, 30000);
        std::printf("judgement, IPv4, %d other connections: %.1f us\n", others,
                    judgeOnce(QHostAddress::LocalHost, rounds));
        std::printf("judgement, IPv6, %d other connections: %.1f us\n", others,
                    judgeOnce(QHostAddress::LocalHostIPv6, rounds / 10));
    }
    std::printf("GET on a kept connection: %.3f ms\n", gets(false, rounds));
    std::printf("GET on a new connection each time (judged each time): %.3f ms\n", gets(true, rounds / 4));
    return 0;
}
