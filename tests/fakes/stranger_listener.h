#pragma once

// Another user's program listening on a loopback address (OtherUser: only root can make one). It tells the
// test on a pipe: 'L' once it listens, 'A' for each connection it accepts, 'B' each time bytes arrive on one,
// 'R' for each request it answers. stop() tells whether any byte reached it, taken or still queued.
// The child's body uses system calls only.

#include "fakes/other_user.h"

#include <QByteArray>
#include <QString>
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
        acceptAndHold, // accepts and keeps every connection open, reading what arrives, answering nothing
        answer200, // reads a request and answers status 200, then closes
    };

    StrangerListener() = default;
    StrangerListener(const StrangerListener &) = delete;
    StrangerListener &operator=(const StrangerListener &) = delete;
    ~StrangerListener()
    {
        for (int fd : {m_args.notes[0], m_args.notes[1], m_args.stop[0], m_args.stop[1]})
            if (fd >= 0)
                ::close(fd);
    }

    // Starts it on address ("127.0.0.1", "127.0.0.2", "::1"; an IPv6 socket takes IPv6 only) and port (0: one
    // the system picks, see port()), and waits until it listens. False when the child cannot be made or cannot
    // listen there.
    bool listen(const char *address, quint16 port, Mode mode)
    {
        m_args.port = port;
        m_args.mode = mode;
        m_args.family = ::inet_pton(AF_INET, address, m_args.address) == 1 ? AF_INET
            : ::inet_pton(AF_INET6, address, m_args.address) == 1        ? AF_INET6
                                                                         : AF_UNSPEC;
        if (m_args.family == AF_UNSPEC || ::pipe2(m_args.notes, O_CLOEXEC) != 0
            || ::pipe2(m_args.stop, O_CLOEXEC) != 0)
            return false;
        if (!m_child.start(&run, &m_args))
            return false;
        for (int *end : {&m_args.notes[1], &m_args.stop[0]}) {
            ::close(*end);
            *end = -1;
        }
        ::fcntl(m_args.notes[0], F_SETFL, O_NONBLOCK);
        return QTest::qWaitFor([this] { return notes().contains('L') || m_child.wait(0) >= 0; }, 5000)
            && m_notes.contains('L');
    }

    // The port it listens on, once it does.
    quint16 port() const { return m_port; }
    QString origin(const QString &host = QStringLiteral("127.0.0.1")) const
    {
        return QStringLiteral("http://%1:%2").arg(host).arg(m_port);
    }

    // Everything it has said so far.
    QByteArray notes()
    {
        unsigned char c;
        while (m_args.notes[0] >= 0 && ::read(m_args.notes[0], &c, 1) == 1) {
            if (m_portBytes > 0) { // the two bytes after 'L': the port, high byte first
                m_port = quint16(m_port << 8 | c);
                --m_portBytes;
            } else {
                m_notes += char(c);
                if (c == 'L')
                    m_portBytes = 2;
            }
        }
        return m_notes;
    }

    // Ends it; whether any byte reached it (on a connection it took or one still in its queue). One that
    // does not end counts as having heard.
    bool stop()
    {
        if (m_args.stop[1] >= 0) {
            ::close(m_args.stop[1]);
            m_args.stop[1] = -1;
        }
        const int end = m_child.wait();
        notes();
        return end != kHeardNothing || m_notes.contains('B');
    }

private:
    static constexpr int kHeardNothing = 0;
    static constexpr int kHeard = 1;
    static constexpr int kCannotListen = 2;
    static constexpr int kMaxHeld = 64;
    static constexpr int kIdleMs = 30000;

    struct Args
    {
        int family = AF_UNSPEC;
        unsigned char address[16]{};
        quint16 port = 0;
        Mode mode = Mode::listenOnly;
        int notes[2]{-1, -1};
        int stop[2]{-1, -1};
    };

    static void note(const Args *a, char c) { (void)!::write(a->notes[1], &c, 1); }

    // Reads what is waiting on a connection without blocking; whether there was any.
    static bool drain(int fd)
    {
        char buffer[4096];
        bool any = false;
        while (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0)
            any = true;
        return any;
    }

    static int run(Args *a)
    {
        ::close(a->notes[0]);
        ::close(a->stop[1]);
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
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&at), size) != 0 || ::listen(fd, 16) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&at), &size) != 0)
            return kCannotListen;
        const unsigned short port = ntohs(a->family == AF_INET ? reinterpret_cast<sockaddr_in *>(&at)->sin_port
                                                               : reinterpret_cast<sockaddr_in6 *>(&at)->sin6_port);
        const char listening[3] = {'L', char(port >> 8), char(port & 0xff)};
        if (::write(a->notes[1], listening, sizeof listening) != ssize_t(sizeof listening))
            return kCannotListen;
        ::fcntl(fd, F_SETFL, O_NONBLOCK);

        // [0] the listening socket (not watched when it never accepts), [1] the stop pipe, then connections;
        // a connection its peer has closed stays open, no longer watched (fd kept in held[]). After kIdleMs
        // with nothing arriving it lets go of the connections it holds, as a program that gave up would.
        pollfd fds[2 + kMaxHeld];
        int held[kMaxHeld];
        int taken = 0;
        bool heard = false;
        fds[0] = {a->mode == Mode::listenOnly ? -1 : fd, POLLIN, 0};
        fds[1] = {a->stop[0], POLLIN, 0};
        for (int ready; (ready = ::poll(fds, 2 + taken, kIdleMs)) >= 0 && !fds[1].revents;) {
            if (ready == 0) {
                for (int i = 0; i < taken; ++i) {
                    if (held[i] >= 0 && drain(held[i])) {
                        heard = true;
                        note(a, 'B');
                    }
                    if (held[i] >= 0)
                        ::close(held[i]);
                    held[i] = fds[2 + i].fd = -1;
                }
                continue;
            }
            for (int i = 0; i < taken; ++i) {
                if (fds[2 + i].fd < 0 || !fds[2 + i].revents)
                    continue;
                char buffer[4096];
                const ssize_t n = ::recv(fds[2 + i].fd, buffer, sizeof buffer, 0);
                if (n > 0) {
                    heard = true;
                    note(a, 'B');
                }
                if (n > 0 && a->mode == Mode::answer200) {
                    note(a, 'R');
                    static const char answer[] =
                        "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                    (void)!::send(fds[2 + i].fd, answer, sizeof answer - 1, MSG_NOSIGNAL);
                }
                if (a->mode == Mode::answer200) {
                    ::close(held[i]);
                    held[i] = -1;
                }
                if (n <= 0 || a->mode == Mode::answer200)
                    fds[2 + i].fd = -1;
            }
            if (fds[0].revents & POLLIN) {
                const int peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (peer >= 0)
                    note(a, 'A');
                if (peer >= 0 && taken < kMaxHeld) {
                    held[taken] = peer;
                    fds[2 + taken++] = {peer, POLLIN, 0};
                } // past that, held unread until the child ends
            }
        }
        // Told to stop: what is still waiting, on connections taken or in the queue, counts too.
        for (int i = 0; i < taken; ++i)
            if (held[i] >= 0)
                heard = drain(held[i]) || heard;
        for (int queued; (queued = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;)
            heard = drain(queued) || heard;
        return heard ? kHeard : kHeardNothing;
    }

    Args m_args;
    OtherUser m_child;
    QByteArray m_notes;
    quint16 m_port = 0;
    int m_portBytes = 0;
};
