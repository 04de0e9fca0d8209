// A loopback HTTP sink for the upload benchmark: reads each request, throws the body away as it
// arrives and answers a small JSON object. Prints its port on the first line of its output.
#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

namespace {

// Parse state of one connection, made per socket and deleted when it disconnects.
struct Conn
{
    // Head bytes gathered so far; the last read can also bring the first body bytes with it.
    QByteArray head;
    qint64 remaining = -1; // body bytes still to come; -1 while reading the head
};

// A fixed 200 answer whose Content-Length is taken from the body, so the client knows where the
// answer ends while the connection stays open.
void answer(QTcpSocket *s)
{
    const QByteArray body = R"({"ok":true,"path":"/sink/upload.bin"})";
    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
             + "\r\n\r\n" + body);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 1;
    // Port 0 lets the system pick a free port; the flush gets the line to a reading pipe before
    // the event loop starts.
    std::printf("%u\n", server.serverPort());
    std::fflush(stdout);
    QObject::connect(&server, &QTcpServer::newConnection, [&server] {
        // One signal can stand for several waiting connections, so the queue is drained.
        while (QTcpSocket *s = server.nextPendingConnection()) {
            auto *c = new Conn;
            // Both lambdas have s as context, so they go away with the socket, and the state is
            // deleted with it.
            QObject::connect(s, &QTcpSocket::disconnected, s, [s, c] { delete c; s->deleteLater(); });
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, c] {
                char buffer[1 << 16];
                while (s->bytesAvailable() > 0) {
                    if (c->remaining < 0) {
                        c->head += s->read(4096);
                        const qsizetype end = c->head.indexOf("\r\n\r\n");
                        if (end < 0)
                            continue;
                        // Lower-cased so header names match in any case; 15 below is the length of
                        // "content-length:", and when that header is the last line, with no "\r\n"
                        // after it, the negative length makes mid take the rest.
                        const QByteArray lower = c->head.left(end).toLower();
                        qint64 length = 0;
                        const qsizetype at = lower.indexOf("content-length:");
                        if (at >= 0)
                            length = lower.mid(at + 15, lower.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
                        if (lower.contains("expect: 100-continue"))
                            s->write("HTTP/1.1 100 Continue\r\n\r\n");
                        // Body bytes that came with the head in the 4096-byte read: a head ending
                        // at 200 leaves 3892, so Content-Length 10000 leaves 6108 to read.
                        const qint64 already = c->head.size() - end - 4;
                        c->remaining = length - already;
                        c->head.clear();
                    } else {
                        // Reads no more than the body still owed, so bytes of a following request
                        // stay in the socket.
                        const qint64 n = s->read(buffer, std::min<qint64>(sizeof buffer, c->remaining > 0 ? c->remaining : sizeof buffer));
                        if (n <= 0)
                            break;
                        c->remaining -= n;
                    }
                    // A whole body, or a head with no Content-Length and nothing after it, is
                    // answered, and the state goes back to reading a head.
                    if (c->remaining == 0) {
                        answer(s);
                        c->remaining = -1;
                    }
                }
                if (c->remaining == 0) {
                    answer(s);
                    c->remaining = -1;
                }
            });
        }
    });
    return app.exec();
}
