#pragma once

// What suites of engine screens share: the engine state connected to a fake engine, and put back as at
// start.

#include "core/gateway_state.h"
#include "core/platform_store.h"
#include "fakes/await.h"
#include "fakes/fake_engine.h"
#include "fakes/settle.h"

// Points the engine state at the fake and refreshes it; true when a client came of it.
inline bool connectEngine(FakeEngine &fake)
{
    outcome(GatewayState::I().save(fake.origin(), {}));
    return settle() && GatewayState::I().api().has_value();
}

// The engine state and the platform store as at start (before and after each case).
inline void resetEngineState()
{
    GatewayState::I().resetForTest();
    PlatformStore::I().resetForTest();
}

