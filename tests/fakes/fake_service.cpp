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
