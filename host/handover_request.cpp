/*
 * Builds the path a second start asks the bridge for: a fixed prefix, then the link's UTF-8 bytes,
 * percent-encoded one byte at a time.
 */
#include "handover_request.h"

#include "core/deep_link_limits.h"

namespace handover {

std::string percentEncodeUrl(std::string_view utf8)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-'
                           || b == '.' || b == '_' || b == '~' || b == ':' || b == '/' || b == '?';
        if (plain) {
            out += c;
        } else {
            out += '%';
            // High nibble, then low nibble: a space (0x20) becomes "%20".
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
    }
    return out;
}

std::string requestPath(std::string_view utf8Link)
{
    return deep_link_limits::kHandOverPrefix + percentEncodeUrl(utf8Link);
}

} // namespace handover
