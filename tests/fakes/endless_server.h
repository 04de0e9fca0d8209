/*
 * Answers each connection on a system-chosen loopback port. The first readyRead sends a 200 head
 * framed per Framing, and more() then writes a body chunk. bytesWritten refills whenever under one
 * chunk is still queued, so output follows the client's reading pace. written sums the bytes
 * write() accepted, and closed turns true on any disconnect.
 */
#pragma once

// A loopback server that answers every request with a reply that never ends: a head, then body bytes as fast
// as the client takes them. It counts what it wrote and notes when the client closes.

#include <QByteArray>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

class EndlessServer : public QTcpServer
{
public:
    enum class Framing { toTheClose, chunked, hugeLength };

    explicit EndlessServer(Framing framing) : m_framing(framing)
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection())
                serve(s);
        });
    }

    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    qint64 written = 0;
    bool closed = false;

private:
    void serve(QTcpSocket *s)
    {
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            closed = true;
            s->deleteLater();
        });
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
            s->readAll();
            // The property marks a socket already answered; later request bytes are drained and
            // never start a second head.
            if (s->property("answering").toBool())
                return;
            s->setProperty("answering", true);
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
            switch (m_framing) {
            case Framing::toTheClose: head += "Connection: close\r\n"; break;
            case Framing::chunked: head += "Transfer-Encoding: chunked\r\n"; break;
            case Framing::hugeLength: head += "Content-Length: 1099511627776\r\n"; break;
            }
            s->write(head + "\r\n");
            more(s);
        });
        connect(s, &QTcpSocket::bytesWritten, s, [this, s] {
            // Refilling only below one queued chunk keeps the socket's write buffer bounded.
            if (s->bytesToWrite() < kChunk)
                more(s);
        });
    }

    void more(QTcpSocket *s)
    {
        static const QByteArray items = QByteArray("1,").repeated(kChunk / 2);
        const QByteArray chunk = m_framing == Framing::chunked
            ? QByteArray::number(items.size(), 16) + "\r\n" + items + "\r\n"
            : items;
        written += s->write(chunk);
    }

    static constexpr int kChunk = 64 * 1024;
    Framing m_framing;
};

Q_DECLARE_METATYPE(EndlessServer::Framing)
