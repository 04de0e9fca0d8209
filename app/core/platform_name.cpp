/*
 * Looks a platform key up among known platforms and returns its display name, falling back to the
 * key itself.
 */
#include "core/platform_name.h"

#include "core/gateway_state.h"

QString platformName(const QString &key) { return platformName(GatewayState::I().platforms(), key); }

// The first platform with an equal key wins, so with duplicate keys the earlier entry's name is
// shown; the match is exact and case-sensitive.
QString platformName(const QList<PlatformInfo> &platforms, const QString &key)
{
    for (const PlatformInfo &p : platforms)
        if (p.key == key)
            return p.name;
    return key;
}
