#pragma once

// Keeps `count` connections to a local socket open from a thread of its own, making a new one for each that
// the other end closes, until it is destroyed; none of them sends anything. A program of the user's that
// floods the activation socket.

#include <QFile>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class ConnectionFlood
{
public:
    ConnectionFlood(const QString &path, int count)
    {
        const QByteArray name = QFile::encodeName(path);
        m_address.sun_family = AF_UNIX;
        std::memcpy(m_address.sun_path, name.constData(),
                    size_t(std::min<qsizetype>(name.size(), sizeof m_address.sun_path - 1)));
        m_thread = std::thread([this, count] { run(count); });
    }
    ~ConnectionFlood()
    {
        m_stop = true;
        m_thread.join();
    }
    ConnectionFlood(const ConnectionFlood &) = delete;
    ConnectionFlood &operator=(const ConnectionFlood &) = delete;

    // Connections made so far.
    long made() const { return m_made; }

private:
    void run(int count)
    {
        std::vector<pollfd> fds(size_t(count), pollfd{-1, POLLIN, 0});
        while (!m_stop) {
            for (pollfd &p : fds) {
                if (p.fd >= 0)
                    continue;
                p.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                if (::connect(p.fd, reinterpret_cast<const sockaddr *>(&m_address), sizeof m_address) != 0) {
                    ::close(p.fd);
                    p.fd = -1;
                } else {
                    ++m_made;
                }
            }
            ::poll(fds.data(), fds.size(), 10);
            for (pollfd &p : fds) {
                if (p.fd >= 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
                    ::close(p.fd);
                    p.fd = -1;
                }
                p.revents = 0;
            }
        }
        for (const pollfd &p : fds)
            if (p.fd >= 0)
                ::close(p.fd);
    }

    sockaddr_un m_address{};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_made{0};
};
