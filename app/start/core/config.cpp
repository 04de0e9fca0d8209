/*
 * Answers the client's settings from the environment, read anew at each call, falling back to the
 * origin fixed at build time.
 */
#include "start/core/config.h"

#include <QUrl>

namespace Config {

bool originOverridden()
{
    return !qEnvironmentVariable("LANZO_SERVICE_ORIGIN").trimmed().isEmpty();
}

QString builtinOrigin()
{
    QString origin = qEnvironmentVariable("LANZO_SERVICE_ORIGIN").trimmed();
    if (origin.isEmpty())
        origin = QString::fromUtf8(LANZO_BUILTIN_ORIGIN);
    while (origin.endsWith(u'/'))
        origin.chop(1);
    return origin;
}

QString serviceDomain()
{
    // Always the built-in origin, even when LANZO_SERVICE_ORIGIN overrides builtinOrigin().
    QString host = QUrl(QString::fromUtf8(LANZO_BUILTIN_ORIGIN)).host().toLower();
    if (host.startsWith(QLatin1String("www.")))
        host = host.mid(4);
    return host;
}

bool testMode()
{
    return qEnvironmentVariable("LANZO_TEST_MODE") == QLatin1String("true");
}

} // namespace Config
