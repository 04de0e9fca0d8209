// A lock file in the client's folder plus a local socket on which later starts ask for the window.
#include "single_instance.h"

#include "start/core/app_paths.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kActivate[] = "activate\n";
constexpr qsizetype kMaxMessage = 64; // the hand-over is one short line
constexpr int kLimitMs = 500;
constexpr int kPeerMs = 2000;     // a peer's time for its line
constexpr int kMaxPeers = 8;      // peers waiting at once; a newer one drops the oldest silent one
constexpr int kAcceptsPerWake = 64; // then the event loop runs: waiting peers are read between batches
constexpr int kFloodRestMs = 5;      // after a full batch: a flood of connections gets at most part of a core
constexpr int kAcceptRetryMs = 250; // while there are no descriptors to accept with
constexpr char kSocketName[] = "instance.sock";

// Where the activation socket lives: beside the lock in the private data folder, which only this user
// can write, so no one else can make the name first. A folder path too long for a socket address is
// reached through an open descriptor of the folder.
struct SocketAddress
{
    sockaddr_un address{};
    int dirFd = -1;
    bool valid = false;

    SocketAddress()
    {
        const QByteArray dir = QFile::encodeName(appDataPath());
        QByteArray path = dir + '/' + kSocketName;
        if (path.size() >= qsizetype(sizeof address.sun_path)) {
            dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dirFd < 0)
                return;
            path = "/proc/self/fd/" + QByteArray::number(dirFd) + '/' + kSocketName;
        }
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        valid = true;
    }
    ~SocketAddress()
    {
        if (dirFd >= 0)
            ::close(dirFd);
    }
    SocketAddress(const SocketAddress &) = delete;
    SocketAddress &operator=(const SocketAddress &) = delete;

    const sockaddr *get() const { return reinterpret_cast<const sockaddr *>(&address); }
    const char *path() const { return address.sun_path; }
};

// The activation socket, open to this user only: it is made private before it listens, so no one
// else can reach it at any moment. -1 when that fails.
int listenPrivately(const SocketAddress &at)
{
    if (!at.valid)
        return -1;
    ::unlink(at.path()); // a socket left by a client that crashed; the lock is ours
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (::bind(fd, at.get(), sizeof at.address) != 0 || ::chmod(at.path(), S_IRUSR | S_IWUSR) != 0
        || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        ::unlink(at.path()); // no socket of ours is left behind
        return -1;
    }
    return fd;
}

void askRunning()
{
    const SocketAddress at;
    if (!at.valid)
        return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    const timeval limit{0, kLimitMs * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(fd, at.get(), sizeof at.address) == 0)
        (void)!::send(fd, kActivate, sizeof kActivate - 1, MSG_NOSIGNAL);
    ::close(fd);
}

// One message per connection: a line of at most kMaxMessage bytes. A peer that sends more, or nothing
// for a while, is dropped. (Plain sockets: the host does without Qt's network module on its way to the
// first frame.)
class Peer : public QObject
{
public:
    Peer(int fd, SingleInstance *instance) : QObject(instance), m_fd(fd), m_readable(fd, QSocketNotifier::Read, this)
    {
        connect(&m_readable, &QSocketNotifier::activated, this, &Peer::read);
        QTimer::singleShot(kPeerMs, this, &Peer::drop);
    }
    ~Peer() override { ::close(m_fd); }

    bool waiting() const { return !m_dropped; }
    bool spoke() const { return !m_buffer.isEmpty(); }
    void drop()
    {
        m_dropped = true;
        m_readable.setEnabled(false);
        deleteLater();
    }

    // A later start sends its line as it connects: it is usually there when the peer is taken.
    void read()
    {
        char chunk[kMaxMessage + 1];
        const ssize_t n = ::recv(m_fd, chunk, size_t(kMaxMessage + 1 - m_buffer.size()), MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (n <= 0) { // closed, or failed, before a whole line
            drop();
            return;
        }
        m_buffer.append(chunk, n);
        const qsizetype end = m_buffer.indexOf('\n');
        if (end < 0 && m_buffer.size() <= kMaxMessage)
            return;
        const bool activate = m_buffer.left(end + 1) == kActivate;
        auto *instance = static_cast<SingleInstance *>(parent());
        drop();
        if (activate)
            emit instance->activationRequested();
    }

private:
    int m_fd;
    bool m_dropped = false;
    QSocketNotifier m_readable;
    QByteArray m_buffer;
};

} // namespace

struct SingleInstance::Platform
{
    // An advisory lock on the file, held while the descriptor is open: the system drops it with the
    // process, so a client that died holds nothing. (No sync to disk on the way to the first frame.)
    int lockFd = -1;
    std::unique_ptr<SocketAddress> socketAt;
    int listenFd = -1;
    std::unique_ptr<QSocketNotifier> incoming;
    QList<QPointer<Peer>> peers; // oldest first
    ~Platform()
    {
        // The socket file goes while the lock is still held: no newer client's yet.
        incoming.reset();
        if (listenFd >= 0)
            ::close(listenFd);
        if (socketAt)
            ::unlink(socketAt->path());
        if (lockFd >= 0)
            ::close(lockFd);
    }
};

SingleInstance::SingleInstance(QObject *parent) : QObject(parent), d(std::make_unique<Platform>()) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire()
{
    try {
        appDataDir(); // made private, as the application makes it; a failure shows as a file not opened
    } catch (const std::runtime_error &) {
    }
    const QByteArray path = QFile::encodeName(appDataPath() + QStringLiteral("/instance.lock"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true; // the test itself failed: go on as the running client
    ::fchmod(fd, S_IRUSR | S_IWUSR); // also a lock file an older client left open to others
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        if (held) {
            askRunning();
            return false;
        }
        return true;
    }
    d->lockFd = fd;

    auto at = std::make_unique<SocketAddress>();
    const int listening = listenPrivately(*at);
    if (listening < 0)
        return true;
    d->listenFd = listening;
    d->socketAt = std::move(at);
    d->incoming = std::make_unique<QSocketNotifier>(listening, QSocketNotifier::Read);
    d->incoming->setObjectName(QStringLiteral("activation")); // a test finds it paused
    d->incoming->setParent(this);
    connect(d->incoming.get(), &QSocketNotifier::activated, this, [this] {
        // A batch at a time, and a short rest after a full one: the peers taken are read in between,
        // and the window stays responsive while some program floods the socket.
        for (int taken = 0;; ++taken) {
            if (taken == kAcceptsPerWake) {
                d->incoming->setEnabled(false);
                QTimer::singleShot(kFloodRestMs, this, [this] { d->incoming->setEnabled(true); });
                return;
            }
            const int fd = ::accept4(d->listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    // The connection waits in the queue; asking again at once would fail the same way.
                    d->incoming->setEnabled(false);
                    QTimer::singleShot(kAcceptRetryMs, this, [this] { d->incoming->setEnabled(true); });
                }
                return;
            }
            QPointer<Peer> peer = new Peer(fd, this);
            peer->read();
            if (!peer || !peer->waiting())
                continue;
            d->peers.removeIf([](const QPointer<Peer> &p) { return !p || !p->waiting(); });
            if (d->peers.size() >= kMaxPeers) {
                // Room is made by the oldest peer that has sent nothing; one halfway through its line
                // goes only when every peer has spoken.
                const auto silent = std::find_if(d->peers.begin(), d->peers.end(),
                                                 [](const QPointer<Peer> &p) { return !p->spoke(); });
                (silent != d->peers.end() ? d->peers.takeAt(silent - d->peers.begin()) : d->peers.takeFirst())
                    ->drop();
            }
            d->peers.append(peer);
        }
    });
    return true;
}

void SingleInstance::activateRunning()
{
    askRunning();
}
