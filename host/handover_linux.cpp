// The hand-over on Qt's sockets; the address is numeric, so there is no name to resolve.
#include "handover.h"
#include "handover_request.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>

namespace {

bool sendAll(QTcpSocket &socket, const QByteArray &request, int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    socket.write(request);
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    return true;
}

// The status code of the answer's status line; 0 when none arrived in time.
int readStatus(QTcpSocket &socket, int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    QByteArray head;
    while (!head.contains("\r\n")) {
        if (head.size() > 1024 || deadline.hasExpired())
            return 0;
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(int(deadline.remainingTime())))
            return 0;
        head += socket.read(1024 - head.size() + 1);
    }
    const QList<QByteArray> parts = head.left(head.indexOf("\r\n")).split(' ');
    if (parts.size() < 2 || !parts[0].startsWith("HTTP/1."))
        return 0;
    bool ok = false;
    const int status = parts[1].toInt(&ok);
    return ok ? status : 0;
}

bool askBridge(quint16 port, const QByteArray &path, const handover::Limits &limits)
{
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    if (!socket.waitForConnected(limits.connectMs))
        return false;
    const QByteArray request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
                               + "\r\nUser-Agent: " + handover::kUserAgent + "\r\nConnection: close\r\n\r\n";
    if (!sendAll(socket, request, limits.sendMs))
        return false;
    return readStatus(socket, limits.receiveMs) == 200;
}

} // namespace

bool handOverDeepLink(const QString &link)
{
    const QByteArray path = QByteArray::fromStdString(handover::requestPath(link.toStdString()));
    const handover::Limits limits;
    for (const quint16 port : handover::kPorts) {
        if (askBridge(port, path, limits))
            return true;
    }
    return false;
}
