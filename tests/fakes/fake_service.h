#pragma once

#include "fakes/fake_http_server.h"

// The service's web back end: "/console/api/*.php" with actions, the release manifest and downloads.
// Every endpoint answers {"ok": true} until scripted otherwise.
class FakeService : public FakeHttpServer
{
    Q_OBJECT
public:
    explicit FakeService(QObject *parent = nullptr);

    static QString api(const QString &endpoint) { return QStringLiteral("/console/api/") + endpoint; }

    // Scripts one action of an endpoint, e.g. scriptAction("publish_service.php", "status", ...).
    void scriptAction(const QString &endpoint, const QString &action, Reply reply);
    void scriptAction(const QString &endpoint, const QString &action, QList<Reply> replies);
    QList<RecordedRequest> actionRequests(const QString &endpoint, const QString &action) const;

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
};
