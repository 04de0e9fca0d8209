// The loopback bridge held by many idle connections: how long a new "/ping" waits for its answer while
// the bridge takes the held ones (at most its limit kept, each judged for its owner) before it.
//
//   bench_bridge_ping [held=1000] [rounds=11]
#include "core/bridge_server.h"
#include "wait_for.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Milliseconds from the connect to the whole answer of "/ping"; -1 without one.
double ping(int port)
{
    // The clock starts before the connect, so the figure covers connecting, waiting behind the
    // held connections and reading the whole reply.
    QElapsedTimer clock;
    clock.start();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    // Each wait is capped at 30 s; a timeout counts as no answer.
    if (!waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 30000))
        return -1;
    socket.write("GET /ping HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n");
    QByteArray answer;
    // Reading continues until the server closes the connection, so the time includes the full
    // reply. Only a reply starting with "HTTP/1.1 200" counts.
    if (!waitFor([&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        }, 30000))
        return -1;
    return answer.startsWith("HTTP/1.1 200") ? double(clock.nsecsElapsed()) / 1e6 : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int held = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 11;
    // The handler always answers true with no value, so the timings reflect the bridge's own
    // connection handling.
    BridgeServer bridge([](QString, QString) -> QCoro::Task<BridgeReply> { co_return BridgeReply{true, std::nullopt}; },
                        QStringLiteral("1.0.0"));
    const int port = bridge.start();
    // Port 0 from start means no bridge port could be bound.
    if (port == 0) {
        std::printf("bridge ping: no free bridge port\n");
        return 1;
    }
    std::vector<double> ms;
    // Each round opens the held sockets, waits until none is still connecting, then times one ping
    // alongside them.
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < held; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QHostAddress::LocalHost, quint16(port));
        }
        waitFor([&] {
            return std::all_of(idle.begin(), idle.end(), [](const auto &s) { return s->state() != QAbstractSocket::ConnectingState; });
        }, 30000);
        const double t = ping(port);
        if (t < 0) {
            std::printf("bridge ping: no answer in round %d\n", round);
            return 1;
        }
        ms.push_back(t);
        // Dropping the idle sockets and waiting until the bridge holds no connections lets every
        // round start from an empty bridge.
        idle.clear();
        waitFor([&] { return bridge.connectionCount() == 0; }, 30000);
    }
    std::sort(ms.begin(), ms.end());
    // This takes the middle sample of the sorted times. Example: 11 rounds uses index 5.
    const double median = ms[ms.size() / 2];
    const double most = ms.back();
    // The run passes only if the slowest ping is under 1000 ms; otherwise it exits with 1.
    const bool pass = most < 1000;
    std::printf("bridge ping: %d idle connections held, %d rounds: /ping answered in median %.1f ms, max %.1f ms "
                "(target: max < 1000 ms)\n",
                held, rounds, median, most);
    std::printf("bridge ping: %s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
