#include "core/bridge_server.h"

#include <QRegularExpression>

std::optional<QString> BridgeServer::parseTicket(const QString &link)
{
    if (link.isEmpty())
        return std::nullopt;
    static const QRegularExpression re(QStringLiteral("[?&]t(?:icket)?=([a-f0-9]{32})"));
    const auto m = re.match(link);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}
