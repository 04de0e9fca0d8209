/*
 * Takes the last link argument and the last "--page=" value from the command line; mid(7) skips
 * the seven-character prefix.
 */
#include "start/core/launch_args.h"

LaunchArgs LaunchArgs::parse(const QStringList &arguments)
{
    LaunchArgs out;
    for (const QString &arg : arguments) {
        if (arg.startsWith(QLatin1String("lanzo://")) || arg.startsWith(QLatin1String("qor://")))
            out.launchUrl = arg;
        else if (arg.startsWith(QLatin1String("--page=")))
            out.initialPage = arg.mid(7);
    }
    return out;
}
