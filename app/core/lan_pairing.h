#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What a phone needs to use this computer's engine over the local network.
namespace LanPairing {

// 192.168.*, 10.* or 172.16.* to 172.31.*, as text.
bool isPrivate(const QString &address);
// The private IPv4 addresses among addresses, in their order, without loopback and link-local ones.
QStringList privateAddresses(const QList<QHostAddress> &addresses);
// This computer's private IPv4 addresses, in the order the system lists its interfaces.
QStringList scan();
// "lan_token.txt" beside the client's log; the engine's network start script writes it.
QString tokenFile();
// The file's text trimmed; empty when it is missing or unreadable.
QString readToken();
// "lanzo-pair://?url=http://" + address (or "192.168.1.10") + ":" + port + "&token=" + token, unescaped.
QString pairString(const QString &address, int port, const QString &token);

// Tests: the machine's addresses as the scan sees them; an empty function restores the system's.
using AddressSource = std::function<QList<QHostAddress>()>;
void setAddressSourceForTest(AddressSource source);

} // namespace LanPairing
