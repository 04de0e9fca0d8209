#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// An http or https address as a browser reads it (the WHATWG URL standard's reading of the special
// schemes http and https; every other scheme is refused).
struct WebAddress
{
    QString scheme;             // "http" or "https"
    QString username, password; // percent-encoded
    QString host;               // a domain in lower-case ASCII, a dotted IPv4 address, or "[IPv6]"
    int port = -1;              // -1: the scheme's default
    QStringList path;           // segments, percent-encoded
    std::optional<QString> query, fragment; // percent-encoded, without "?" and "#"

    // The address written out as a browser writes it ("href").
    QString href() const;

    // input read against base (a same-scheme "https:x" and a relative one need it). None where a
    // browser refuses the address, and for any scheme but http and https. Valid %XX escapes are kept
    // as they are; what a browser escapes is escaped as UTF-8.
    static std::optional<WebAddress> parse(const QString &input, const std::optional<WebAddress> &base = std::nullopt);
};
