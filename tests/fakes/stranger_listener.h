#pragma once

// Another user's program listening on a loopback address (OtherUser: only root can make one). It tells the
// test on a pipe: 'L' once it listens, 'A' for each connection it accepts, 'R' for each request it answers.
// The child's body uses system calls only.

#include "fakes/other_user.h"

#include <QByteArray>
#include <QTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class StrangerListener
{
public:
    enum class Mode {
        listenOnly, // never accepts: connections wait in its queue
        acceptAndHold, // accepts and keeps every connection open, reading nothing
        answer200, // reads a request and answers status 200, then closes
    };

    StrangerListener() = default;
    StrangerListener(const StrangerListener &) = delete;
    StrangerListener &operator=(const StrangerListener &) = delete;
    ~StrangerListener()
    {
        if (m_args.pipe[0] >= 0)
            ::close(m_args.pipe[0]);
    }

    // Starts it on address ("127.0.0.2", "::1"; an IPv6 socket takes IPv6 only) and port, and waits until
    // it listens. False when the child cannot be made or cannot listen there.
    bool listen(const char *address, quint16 port, Mode mode)
    {
        m_args.port = port;
        m_args.mode = mode;
        m_args.family = ::inet_pton(AF_INET, address, m_args.address) == 1 ? AF_INET
            : ::inet_pton(AF_INET6, address, m_args.address) == 1        ? AF_INET6
                                                                         : AF_UNSPEC;
        if (m_args.family == AF_UNSPEC || ::pipe2(m_args.pipe, O_CLOEXEC) != 0)
            return false;
        if (!m_child.start(&run, &m_args))
            return false;
        ::close(m_args.pipe[1]);
        m_args.pipe[1] = -1;
        ::fcntl(m_args.pipe[0], F_SETFL, O_NONBLOCK);
        return QTest::qWaitFor([this] { return notes().contains('L') || m_child.wait(0) >= 0; }, 5000)
            && m_notes.contains('L');
    }

    // Everything it has said so far.
    QByteArray notes()
    {
        char c;
        while (m_args.pipe[0] >= 0 && ::read(m_args.pipe[0], &c, 1) == 1)
            m_notes += c;
        return m_notes;
    }

private:
    struct Args
    {
        int family = AF_UNSPEC;
        unsigned char address[16]{};
        quint16 port = 0;
        Mode mode = Mode::listenOnly;
        int pipe[2]{-1, -1};
    };

    static int run(Args *a)
    {
        ::close(a->pipe[0]);
        const int fd = ::socket(a->family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_storage at{};
        socklen_t size = 0;
        if (a->family == AF_INET) {
            auto *v4 = reinterpret_cast<sockaddr_in *>(&at);
            v4->sin_family = AF_INET;
            v4->sin_port = htons(a->port);
            __builtin_memcpy(&v4->sin_addr, a->address, 4);
            size = sizeof *v4;
        } else {
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
            auto *v6 = reinterpret_cast<sockaddr_in6 *>(&at);
            v6->sin6_family = AF_INET6;
            v6->sin6_port = htons(a->port);
            __builtin_memcpy(&v6->sin6_addr, a->address, 16);
            size = sizeof *v6;
        }
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&at), size) != 0 || ::listen(fd, 16) != 0)
            return 2;
        (void)!::write(a->pipe[1], "L", 1);
        for (;;) {
            if (a->mode == Mode::listenOnly) {
                ::pause();
                continue;
            }
            const int peer = ::accept(fd, nullptr, nullptr);
            if (peer < 0)
                return 3;
            (void)!::write(a->pipe[1], "A", 1);
            if (a->mode == Mode::acceptAndHold)
                continue; // held until the child is ended
            char buffer[4096];
            pollfd p{peer, POLLIN, 0};
            if (::poll(&p, 1, 2000) > 0 && ::recv(peer, buffer, sizeof buffer, 0) > 0) {
                (void)!::write(a->pipe[1], "R", 1);
                static const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                (void)!::send(peer, answer, sizeof answer - 1, MSG_NOSIGNAL);
            }
            ::close(peer);
        }
    }

    Args m_args;
    OtherUser m_child;
    QByteArray m_notes;
};
