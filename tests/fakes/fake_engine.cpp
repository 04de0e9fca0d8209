#include "fakes/fake_engine.h"

FakeEngine::FakeEngine(QObject *parent) : FakeHttpServer(parent) {}

Reply FakeEngine::fallback(const RecordedRequest &request)
{
    if (request.path == QLatin1String("/api/health"))
        return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
    return FakeHttpServer::fallback(request);
}
