/*
 * Fills the engine-offline panel options from the caller's title, message, features, retry action
 * and starting flag, adding the standard steps, an engine start action and a jump to the settings
 * page.
 */
#include "pages/workspace/engine_offline.h"

#include "core/gateway_state.h"
#include "core/navigation.h"

LzOfflineOptions engineOffline(const QString &title, const QString &message, const QStringList &features,
                               std::function<void()> onRetry, bool starting)
{
    return {.title = title,
            .message = message,
            .steps = LzOffline::standardSteps(),
            .features = features,
            .onRetry = std::move(onRetry),
            .onStart = [] { GatewayState::I().startEngine(); },
            .onSettings = [] { shellNavigate().set(QStringLiteral("settings")); },
            .starting = starting};
}
