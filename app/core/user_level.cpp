/*
 * Maps vip, svip and staff to their labels; any other level, empty included, reads as the ordinary
 * member label.
 */
#include "core/user_level.h"

QString levelLabel(const QString &level)
{
    if (level == QLatin1String("vip"))
        return QStringLiteral("VIP 会员");
    if (level == QLatin1String("svip"))
        return QStringLiteral("SVIP 会员");
    if (level == QLatin1String("staff"))
        return QStringLiteral("运营");
    return QStringLiteral("普通会员");
}
