#pragma once

// Waiting until the client is quiet: no request in flight, no engine refresh, no platform store load.

#include "core/gateway_state.h"
#include "core/http_call.h"
#include "core/platform_store.h"

#include <QCoreApplication>
#include <QTest>

// Quiet, and quiet again once what the last answers queued has run; false when it is not, within ms
// each time.
inline bool settle(int ms = 15000)
{
    const auto quiet = [] {
        return httpCallsInFlight() == 0 && !GatewayState::I().busy() && !PlatformStore::I().loading();
    };
    if (!QTest::qWaitFor(quiet, ms))
        return false;
    QCoreApplication::processEvents();
    return QTest::qWaitFor(quiet, ms);
}
