// The hand-over on plain sockets, so the host does without Qt's network module on its way to the first
// frame; the address is numeric, so there is no name to resolve.
#include "handover.h"
#include "handover_request.h"

#include "core/platform/peer_user.h"
#include "start/core/log.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>

#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Socket
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Socket() = default;
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
};

// True once fd is ready for events (or has an error or hang-up to report) before the deadline.
bool waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            return false;
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool connectLocal(int fd, quint16 port, int limitMs)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0)
        return true;
    if (errno != EINPROGRESS || !waitFor(fd, POLLOUT, QDeadlineTimer(limitMs)))
        return false;
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

bool sendAll(int fd, const QByteArray &request, int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    qsizetype sent = 0;
    while (sent < request.size()) {
        const ssize_t n = ::send(fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (!waitFor(fd, POLLOUT, deadline))
            return false;
    }
    return true;
}

// The status code of the answer's status line; 0 when none arrived in time.
int readStatus(int fd, int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    QByteArray head;
    while (!head.contains("\r\n")) {
        if (head.size() > 1024)
            return 0;
        char chunk[1025];
        const ssize_t n = ::recv(fd, chunk, size_t(1024 - head.size() + 1), 0);
        if (n > 0) {
            head.append(chunk, n);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return 0; // closed or failed before a whole line
        if (!waitFor(fd, POLLIN, deadline))
            return 0;
    }
    const QList<QByteArray> parts = head.left(head.indexOf("\r\n")).split(' ');
    if (parts.size() < 2 || !parts[0].startsWith("HTTP/1."))
        return 0;
    bool ok = false;
    const int status = parts[1].toInt(&ok);
    return ok ? status : 0;
}

// The connection made on fd, seen from this side.
peer_user::Connection endsOf(int fd, quint16 port)
{
    sockaddr_in self{};
    socklen_t length = sizeof self;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&self), &length) != 0 || self.sin_family != AF_INET)
        return {};
    return {ntohs(self.sin_port), port, ntohl(self.sin_addr.s_addr), INADDR_LOOPBACK};
}

bool askBridge(quint16 port, const QByteArray &path, const handover::Limits &limits)
{
    const Socket socket;
    if (socket.fd < 0 || !connectLocal(socket.fd, port, limits.connectMs))
        return false;
    // The link goes only to a bridge of this user: another user's program may listen on the port. The
    // socket at the other end of this very connection is judged (the bridge may not have taken it yet: then
    // it is its listening socket's), not whatever else listens on the port number elsewhere. A wait for the
    // handshake counts against the time to send.
    const QDeadlineTimer sending(limits.sendMs);
    if (!peer_user::connectedToSameUser(endsOf(socket.fd, port), int(sending.remainingTime()))) {
        Log::w(QStringLiteral("handover"),
               QStringLiteral("127.0.0.1:%1 上接受连接的不是本用户的程序，链接未交给它").arg(port));
        return false;
    }
    const QByteArray request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
                               + "\r\nUser-Agent: " + handover::kUserAgent + "\r\nConnection: close\r\n\r\n";
    if (!sendAll(socket.fd, request, int(sending.remainingTime())))
        return false;
    return readStatus(socket.fd, limits.receiveMs) == 200;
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
