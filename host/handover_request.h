#pragma once

// The request a second start sends to the running client's bridge; Qt-free, shared by every platform's form.
#include "core/deep_link_limits.h"

#include <array>
#include <string>
#include <string_view>

namespace handover {

// Only the bridge's first two ports are tried, in this order.
inline constexpr std::array<unsigned short, 2> kPorts{deep_link_limits::kBridgeFirstPort,
                                                     deep_link_limits::kBridgeFirstPort + 1};
inline constexpr char kUserAgent[] = "LanzoClient/1.0";

// Time limits of one attempt, in milliseconds.
struct Limits
{
    int resolveMs = 500;
    int connectMs = 500;
    int sendMs = 500;
    int receiveMs = 900;
};

// Byte by byte: A-Z, a-z, 0-9 and "-._~:/?" stay, every other byte becomes %XX (upper-case hex).
std::string percentEncodeUrl(std::string_view utf8);

// "/deeplink?url=" followed by the encoded link.
std::string requestPath(std::string_view utf8Link);

} // namespace handover
