#include "core/platform_name.h"

#include "core/gateway_state.h"

QString platformName(const QString &key)
{
    for (const PlatformInfo &p : GatewayState::I().platforms())
        if (p.key == key)
            return p.name;
    return key;
}
