#pragma once

#include "fakes/fake_http_server.h"

// A file the fake serves as a release installer, written in pieces so that progress can be seen.
struct FakeInstaller
{
    QByteArray body;
    bool sendLength = true; // false: no Content-Length; the connection closes after the body
    int pieces = 1;         // the body is split into this many writes...
    int gapMs = 0;          // ...with this pause between them
    qsizetype stallAfter = -1; // >= 0: send only this many bytes and then nothing more (the connection stays open)
    qsizetype cutAfter = -1;   // >= 0: send only this many bytes and then close the connection
};

// The service's web back end: "/console/api/*.php" with actions, the release manifest and downloads.
// Every endpoint answers {"ok": true} until scripted otherwise.
class FakeService : public FakeHttpServer
{
    Q_OBJECT
public:
    explicit FakeService(QObject *parent = nullptr);

    static QString api(const QString &endpoint) { return QStringLiteral("/console/api/") + endpoint; }

    // Scripts one action of an endpoint, e.g. scriptAction("publish_service.php", "status", ...);
    // the community endpoint's actions are named "module/action" ("posts/list").
    void scriptAction(const QString &endpoint, const QString &action, Reply reply);
    void scriptAction(const QString &endpoint, const QString &action, QList<Reply> replies);
    QList<RecordedRequest> actionRequests(const QString &endpoint, const QString &action) const;

    static QString manifestPath() { return QStringLiteral("/download/releases.json"); }
    // The release manifest: {"products": {"desktop": desktop}}, or any reply.
    void scriptManifest(const QJsonObject &desktop);
    void scriptManifest(Reply reply);

    // Serves installer at path (GET). Its requests are recorded in installerRequests(), not requests().
    void serveInstaller(const QString &path, FakeInstaller installer);
    QList<RecordedRequest> installerRequests(const QString &path) const;

    // A user object as "client_auth.php" sends it.
    static QJsonObject user(const QString &username, qint64 id = 7);
    // {"ok": true, "token": token, "user": user(username)}: the reply of "login" and "grant".
    static Reply signedIn(const QString &token, const QString &username);
    // {"ok": true, "status": status}, with "user"."username" when a name is given: the reply of "poll".
    static Reply pollStatus(const QString &status, const QString &username = {});
    // {"ok": false, "error": error}.
    static Reply refusal(const QString &error);

protected:
    Reply fallback(const RecordedRequest &request) override;
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void stream(QTcpSocket *socket, const FakeInstaller &installer);

    QHash<QString, FakeInstaller> m_installers;
    QList<RecordedRequest> m_installerRequests;
};
