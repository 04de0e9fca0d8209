#pragma once

// An engine port held by a program of another user: a child run as that user (OtherUser) that listens on the
// loopback address, takes every connection and counts the bytes that arrive, until the test stops it. Only root
// can make one.

#include "fakes/other_user.h"

#include <QString>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class OtherUserEngine
{
public:
    // What the child ends with. A connection reset before the child took it may never reach it: either way
    // nothing arrived.
    enum Heard { nothing = 0, bytes = 1, cannotListen = 3 };

    OtherUserEngine() = default;
    OtherUserEngine(const OtherUserEngine &) = delete;
    OtherUserEngine &operator=(const OtherUserEngine &) = delete;
    ~OtherUserEngine()
    {
        for (int fd : {m_pipes.portRead, m_pipes.portWrite, m_pipes.stopRead, m_pipes.stopWrite})
            if (fd >= 0)
                ::close(fd);
    }

    // Starts the child and waits for its port; false when it cannot run or listen.
    bool start()
    {
        int portPipe[2];
        int stopPipe[2];
        if (::pipe2(portPipe, O_CLOEXEC) != 0 || ::pipe2(stopPipe, O_CLOEXEC) != 0)
            return false;
        m_pipes = {portPipe[0], portPipe[1], stopPipe[0], stopPipe[1]};
        if (!m_child.start(&OtherUserEngine::listenAndCount, &m_pipes))
            return false;
        pollfd ready{m_pipes.portRead, POLLIN, 0};
        unsigned short port = 0;
        if (::poll(&ready, 1, 10000) != 1 || ::read(m_pipes.portRead, &port, sizeof port) != ssize_t(sizeof port))
            return false;
        m_port = port;
        return m_port != 0;
    }

    quint16 port() const { return m_port; }
    QString origin(const QString &host = QStringLiteral("127.0.0.1")) const
    {
        return QStringLiteral("http://%1:%2").arg(host).arg(m_port);
    }

    // Tells the child to end; what it heard.
    int stop()
    {
        const char byte = 's';
        (void)!::write(m_pipes.stopWrite, &byte, 1);
        return m_child.wait();
    }

private:
    struct Pipes
    {
        int portRead = -1;
        int portWrite = -1;
        int stopRead = -1;
        int stopWrite = -1;
    };

    // The child: system calls only.
    static int listenAndCount(Pipes *pipes)
    {
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (server < 0 || ::bind(server, reinterpret_cast<sockaddr *>(&a), size) != 0 || ::listen(server, 16) != 0
            || ::getsockname(server, reinterpret_cast<sockaddr *>(&a), &size) != 0)
            return cannotListen;
        const unsigned short port = ntohs(a.sin_port);
        if (::write(pipes->portWrite, &port, sizeof port) != ssize_t(sizeof port))
            return cannotListen;
        constexpr int kMax = 16;
        pollfd fds[2 + kMax];
        int taken = 0;
        long heard = 0;
        fds[0] = {server, POLLIN, 0};
        fds[1] = {pipes->stopRead, POLLIN, 0};
        for (int i = 0; i < kMax; ++i)
            fds[2 + i] = {-1, POLLIN, 0};
        while (::poll(fds, 2 + kMax, 30000) > 0 && !(fds[1].revents & POLLIN)) {
            if (fds[0].revents & POLLIN) {
                const int c = ::accept(server, nullptr, nullptr);
                if (c >= 0 && taken < kMax)
                    fds[2 + taken++].fd = c;
                else if (c >= 0)
                    ::close(c);
            }
            for (int i = 0; i < taken; ++i) {
                if (fds[2 + i].fd < 0 || !fds[2 + i].revents)
                    continue;
                char chunk[4096];
                const ssize_t n = ::read(fds[2 + i].fd, chunk, sizeof chunk);
                if (n > 0) {
                    heard += n;
                } else {
                    ::close(fds[2 + i].fd);
                    fds[2 + i].fd = -1;
                }
            }
        }
        return heard > 0 ? bytes : nothing;
    }

    OtherUser m_child;
    Pipes m_pipes;
    quint16 m_port = 0;
};
