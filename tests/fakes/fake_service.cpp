/*
 * Specialises the fake server into the service back end. Installer downloads are intercepted
 * before normal routing and streamed raw, with optional splitting, pauses, stalls or cuts. They
 * are recorded apart from the other requests. Action scripts use the wildcard method and the
 * "path?action=name" route form that the base router tries first. Any /console/api/ path that no
 * script names answers {"ok": true}. Static builders produce the JSON shapes of the sign-in, poll
 * and refusal replies.
 */
#include "fakes/fake_service.h"

#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

FakeService::FakeService(QObject *parent) : FakeHttpServer(parent) {}

void FakeService::scriptAction(const QString &endpoint, const QString &action, Reply reply)
{
    // The "*" method makes the script answer GET and POST alike.
    script("*", api(endpoint) + QStringLiteral("?action=") + action, std::move(reply));
}

void FakeService::scriptAction(const QString &endpoint, const QString &action, QList<Reply> replies)
{
    script("*", api(endpoint) + QStringLiteral("?action=") + action, std::move(replies));
}

QList<RecordedRequest> FakeService::actionRequests(const QString &endpoint, const QString &action) const
{
    QList<RecordedRequest> out;
    // Matches either the plain action query or the module form. For example "posts/list" matches a
    // request carrying m=posts and a=list.
    for (const auto &r : requests(api(endpoint)))
        if (r.queryValue(QStringLiteral("action")) == action
            || r.queryValue(QStringLiteral("m")) + u'/' + r.queryValue(QStringLiteral("a")) == action)
            out.append(r);
    return out;
}

Reply FakeService::fallback(const RecordedRequest &request)
{
    // Applies to unscripted /console/api/ paths, which answer 200 with {"ok": true}. Everything
    // else gets the base 404.
    if (request.path.startsWith(QLatin1String("/console/api/")))
        return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
    return FakeHttpServer::fallback(request);
}

void FakeService::scriptManifest(const QJsonObject &desktop)
{
    scriptManifest(Reply::json(QJsonObject{{QStringLiteral("products"), QJsonObject{{QStringLiteral("desktop"), desktop}}}}));
}

void FakeService::scriptManifest(Reply reply)
{
    script("GET", manifestPath(), std::move(reply));
}

void FakeService::serveInstaller(const QString &path, FakeInstaller installer)
{
    m_installers.insert(path, std::move(installer));
}

QList<RecordedRequest> FakeService::installerRequests(const QString &path) const
{
    return onPath(m_installerRequests, path);
}

bool FakeService::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const auto it = m_installers.constFind(request.url().path());
    // Only GET requests on a served path are streamed. Other methods on that path go through
    // normal routing and are recorded in requests().
    if (it == m_installers.constEnd() || request.method() != QHttpServerRequest::Method::Get)
        return FakeHttpServer::handleRequest(request, socket);
    m_installerRequests.append(record(request));
    stream(socket, *it);
    return true;
}

void FakeService::stream(QTcpSocket *socket, const FakeInstaller &installer)
{
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    // Without a length, the client can only find the body's end when the connection closes.
    // Closing it is done after the last piece.
    if (installer.sendLength)
        head += "Content-Length: " + QByteArray::number(installer.body.size()) + "\r\n";
    else
        head += "Connection: close\r\n";
    head += "\r\n";
    socket->write(head);

    QByteArray body = installer.body;
    // The stall writes part of the body and leaves the socket open with nothing more to come, so
    // the client has to time out on its own.
    if (installer.stallAfter >= 0) {
        socket->write(body.left(installer.stallAfter));
        return;
    }
    if (installer.cutAfter >= 0) {
        socket->write(body.left(installer.cutAfter));
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    // The piece size rounds up, so a 10-byte body in 3 pieces is written as 4, 4 and 2 bytes.
    // pieces below 1 counts as one piece.
    const int pieces = qMax(1, installer.pieces);
    const qsizetype size = (body.size() + pieces - 1) / pieces;
    QPointer<QTcpSocket> guard(socket);
    const bool closeAtEnd = !installer.sendLength;
    for (int i = 0; i < pieces; ++i) {
        const QByteArray piece = body.mid(i * size, size);
        const bool last = i == pieces - 1;
        // Piece i is sent at i*gapMs. With gapMs 0 all pieces are queued for the next event-loop
        // turn and still go out in order. Each timer checks that the socket still exists and is
        // connected, so a client that hangs up midway gets no further writes.
        QTimer::singleShot(i * installer.gapMs, this, [guard, piece, last, closeAtEnd] {
            if (!guard || guard->state() != QAbstractSocket::ConnectedState)
                return;
            guard->write(piece);
            guard->flush();
            if (last && closeAtEnd)
                guard->disconnectFromHost();
        });
    }
}

QJsonObject FakeService::user(const QString &username, qint64 id)
{
    return {{QStringLiteral("id"), double(id)},
            {QStringLiteral("username"), username},
            {QStringLiteral("email"), username + QStringLiteral("@example.com")},
            {QStringLiteral("coin"), 12.5},
            {QStringLiteral("level"), QStringLiteral("vip")},
            {QStringLiteral("status"), QStringLiteral("active")}};
}

Reply FakeService::signedIn(const QString &token, const QString &username)
{
    return Reply::json(QJsonObject{{QStringLiteral("ok"), true},
                                   {QStringLiteral("token"), token},
                                   {QStringLiteral("user"), user(username)}});
}

Reply FakeService::pollStatus(const QString &status, const QString &username)
{
    QJsonObject o{{QStringLiteral("ok"), true}, {QStringLiteral("status"), status}};
    // "user" is left out entirely when no username is given.
    if (!username.isEmpty())
        o.insert(QStringLiteral("user"), QJsonObject{{QStringLiteral("username"), username}});
    return Reply::json(o);
}

Reply FakeService::refusal(const QString &error)
{
    return Reply::json(QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}});
}
