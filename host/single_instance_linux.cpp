// A lock file in the client's folder plus a local socket on which later starts ask for the window.
#include "single_instance.h"

#include "core/app_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kActivate[] = "activate\n";
constexpr int kLimitMs = 500;

// Per user and per data folder, so clients of different folders do not see each other.
QString serverName()
{
    const QByteArray key = QCryptographicHash::hash(appDataPath().toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("lanzo-client-") + QString::fromLatin1(key.toHex().left(24));
}

// The socket QLocalSocket finds by serverName(), open to this user only: it is made private before it
// listens, so no one else can reach it at any moment. -1 when that fails.
int listenPrivately()
{
    const QByteArray path = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + serverName());
    sockaddr_un address{};
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ::unlink(path.constData()); // a socket left by a client that crashed; the lock is ours
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0
        || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        ::unlink(path.constData()); // no socket of ours is left behind
        return -1;
    }
    return fd;
}

void askRunning()
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(kLimitMs))
        return;
    socket.write(kActivate);
    socket.waitForBytesWritten(kLimitMs);
    socket.disconnectFromServer();
}

} // namespace

struct SingleInstance::Platform
{
    // An advisory lock on the file, held while the descriptor is open: the system drops it with the
    // process, so a client that died holds nothing. (No sync to disk on the way to the first frame.)
    int lockFd = -1;
    QLocalServer server;
    ~Platform()
    {
        server.close(); // takes the socket file along while the lock is still held: no newer client's yet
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

    // Made here rather than by QLocalServer::listen(name), which costs a millisecond more on the way to
    // the first frame.
    const int listening = listenPrivately();
    if (listening < 0)
        return true;
    if (!d->server.listen(qintptr(listening))) {
        ::close(listening);
        QFile::remove(QDir::tempPath() + QLatin1Char('/') + serverName());
        return true;
    }
    connect(&d->server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = d->server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                while (socket->canReadLine()) {
                    if (socket->readLine(64) == kActivate)
                        emit activationRequested();
                }
            });
        }
    });
    return true;
}
