#include "host_args.h"

#include <array>

HostArgs HostArgs::parse(const QStringList &arguments)
{
    static const std::array<QString, 4> kPrefixes{QStringLiteral("lanzo://"), QStringLiteral("LANZO://"),
                                                  QStringLiteral("qor://"), QStringLiteral("QOR://")};
    HostArgs args;
    for (const QString &raw : arguments) {
        const QString a = raw.isValidUtf16() ? raw.left(32767) : QString();
        args.all << a;
        if (a == QLatin1String("--minimized"))
            args.startMinimized = true;
        if (args.deepLink.isEmpty()) {
            for (const QString &prefix : kPrefixes) {
                if (a.startsWith(prefix, Qt::CaseSensitive)) {
                    args.deepLink = a;
                    break;
                }
            }
        }
    }
    return args;
}
