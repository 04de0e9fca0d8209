/*
 * Reads the arguments in one pass: each is checked and cut to the length limit, kept in all, then
 * tested for the minimized flag and, until a link is found, for a link prefix.
 */
#include "host_args.h"

#include "core/deep_link_limits.h"

#include <array>

HostArgs HostArgs::parse(const QStringList &arguments)
{
    static const std::array<QString, 4> kPrefixes{QStringLiteral("lanzo://"), QStringLiteral("LANZO://"),
                                                  QStringLiteral("qor://"), QStringLiteral("QOR://")};
    HostArgs args;
    for (const QString &raw : arguments) {
        // An invalid argument stays in all as an empty string, so later arguments keep their
        // positions.
        QString a = raw.isValidUtf16() ? raw.left(deep_link_limits::kArgumentUnits) : QString();
        if (a.size() < raw.size() && !a.isEmpty() && a.back().isHighSurrogate())
            a.chop(1); // its low half was cut off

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
