// A lock file in the client's folder plus a local socket on which later starts ask for the window.
#include "single_instance.h"

#include "core/app_paths.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <stdexcept>

namespace {

constexpr char kActivate[] = "activate\n";
constexpr int kLimitMs = 500;

// Per user and per data folder, so clients of different folders do not see each other.
QString serverName()
{
    const QByteArray key = QCryptographicHash::hash(appDataPath().toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("lanzo-client-") + QString::fromLatin1(key.toHex().left(24));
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
    std::unique_ptr<QLockFile> lock;
    QLocalServer server;
};

SingleInstance::SingleInstance(QObject *parent) : QObject(parent), d(std::make_unique<Platform>()) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire()
{
    try {
        appDataDir(); // made private, as the application makes it; a failure shows as a file not opened
    } catch (const std::runtime_error &) {
    }
    d->lock = std::make_unique<QLockFile>(appDataPath() + QStringLiteral("/instance.lock"));
    d->lock->setStaleLockTime(0); // stale only when its process is gone
    if (!d->lock->tryLock(0)) {
        if (d->lock->error() == QLockFile::LockFailedError) {
            askRunning();
            return false;
        }
        // The test itself failed: go on as the running client.
        return true;
    }

    d->server.setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(serverName()); // a socket left by a client that crashed; the lock is ours
    if (!d->server.listen(serverName()))
        return true;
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
