#include "fakes/fake_service.h"

FakeService::FakeService(QObject *parent) : FakeHttpServer(parent) {}

void FakeService::scriptAction(const QString &endpoint, const QString &action, Reply reply)
{
    script("*", api(endpoint) + QStringLiteral("?action=") + action, std::move(reply));
}

void FakeService::scriptAction(const QString &endpoint, const QString &action, QList<Reply> replies)
{
    script("*", api(endpoint) + QStringLiteral("?action=") + action, std::move(replies));
}

QList<RecordedRequest> FakeService::actionRequests(const QString &endpoint, const QString &action) const
{
    QList<RecordedRequest> out;
    for (const auto &r : requests(api(endpoint)))
        if (r.queryValue(QStringLiteral("action")) == action)
            out.append(r);
    return out;
}

Reply FakeService::fallback(const RecordedRequest &request)
{
    if (request.path.startsWith(QLatin1String("/console/api/")))
        return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
    return FakeHttpServer::fallback(request);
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
    if (!username.isEmpty())
        o.insert(QStringLiteral("user"), QJsonObject{{QStringLiteral("username"), username}});
    return Reply::json(o);
}

Reply FakeService::refusal(const QString &error)
{
    return Reply::json(QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}});
}
