#pragma once

#include <QString>
#include <optional>

// What the ticket callback answers the bridge.
struct BridgeReply
{
    bool ok = false;
    std::optional<QString> error;
};

// The loopback bridge through which the service's web pages and a second host start reach the client.
class BridgeServer
{
public:
    // The sign-in ticket in a link: 32 lower-case hexadecimal characters after "?t=", "&t=", "?ticket=" or "&ticket=".
    static std::optional<QString> parseTicket(const QString &link);
};
