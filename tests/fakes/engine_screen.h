#pragma once

// What suites of engine screens share: waiting for the engine client to go quiet, connecting the
// engine state to a fake engine, and screenshots when LANZO_SHOTS_DIR is set.

#include "core/gateway_state.h"
#include "core/http_call.h"
#include "fakes/await.h"
#include "fakes/fake_engine.h"
#include "fakes/shots.h"

#include <QDir>
#include <QWidget>
#include <QtTest>

// No request in flight and no engine refresh running.
inline bool engineSettled(int ms = 8000)
{
    return QTest::qWaitFor([] { return httpCallsInFlight() == 0 && !GatewayState::I().busy(); }, ms);
}

// Points the engine state at the fake and refreshes it; true when a client came of it.
inline bool connectEngine(FakeEngine &fake)
{
    outcome(GatewayState::I().save(fake.origin(), {}));
    return engineSettled() && GatewayState::I().api().has_value();
}

