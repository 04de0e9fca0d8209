#pragma once

#include "start_export.h"

#include <QString>

// Build-time facts and run-time switches of the client.
namespace Config {

inline constexpr const char *kAppVersion = LANZO_APP_VERSION;
inline constexpr const char *kBridgeVersion = "1.0.0";
inline constexpr const char *kProductName = "岚舟坊客户端";

// The service's built-in web origin without a trailing slash; LANZO_SERVICE_ORIGIN overrides it.
LANZO_START_EXPORT QString builtinOrigin();
// LANZO_SERVICE_ORIGIN is set: builtinOrigin() is this run's override, not the built one.
LANZO_START_EXPORT bool originOverridden();
// The service's domain (the built-in origin's host without a leading "www.").
LANZO_START_EXPORT QString serviceDomain();
// LANZO_TEST_MODE=true: no automatic engine start.
LANZO_START_EXPORT bool testMode();

} // namespace Config
