#pragma once

#include "fakes/fake_http_server.h"

// The local automation engine's REST interface under "/api/".
class FakeEngine : public FakeHttpServer
{
    Q_OBJECT
public:
    explicit FakeEngine(QObject *parent = nullptr);

protected:
    Reply fallback(const RecordedRequest &request) override;
};
