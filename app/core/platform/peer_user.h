#pragma once

// Who owns the other end of a loopback TCP connection. Loopback ports are shared by every user of the
// computer, so the bridge and the host each make sure they talk to a program of their own user. Qt-free:
// the host uses it too. Each platform has its own file. Whatever cannot be told counts as another user.
#include <optional>
#include <vector>

namespace peer_user {

// The connection from localPort to peerPort (both on the loopback address, seen from this side): true only
// when the program at the other end, which holds its socket open, is known to run as this process's user.
bool sameUser(unsigned short localPort, unsigned short peerPort);

struct Connection
{
    unsigned short localPort = 0;
    unsigned short peerPort = 0;
    // The two ends' IPv4 addresses in host order, 0 where not known. With them Linux asks the system about
    // the one socket instead of reading the tables of every socket.
    unsigned int localAddress = 0;
    unsigned int peerAddress = 0;
};
// The same for several connections, from at most one reading of the system's tables: one answer each, in order.
std::vector<bool> sameUser(const std::vector<Connection> &connections);

#ifdef __linux__
// The system's answer for each connection by its two ends alone, without the tables: nullopt where it cannot
// tell (no addresses, no such socket, no socket diagnostics). sameUser asks it first.
std::vector<std::optional<bool>> lookUpSameUser(const std::vector<Connection> &connections);

// answererOf, waiting up to waitMs while it is pending: true only for this process's user.
bool connectedToSameUser(const Connection &made, int waitMs);
#endif

// Where a connection to the loopback address arrives: 127.0.0.1, ::1, or either of them (a name such as
// "localhost", which a browser may resolve to both).
enum class Loopback { v4 = 1, v6 = 2, either = 3 };
enum class Owner { none, same, other };

// The owner of the sockets listening on port where a connection to that loopback address may arrive: bound
// to the address itself, or to the wildcard address of IPv4 or IPv6 (which may take IPv4 as well). Sockets on
// other addresses (127.0.0.2, another interface) are not counted. none: no such socket; same: every one is
// known to belong to this process's user; other: any one is another user's, or its owner cannot be told.
Owner listenerOwner(unsigned short port, Loopback to);

// Who answers on a connection this process made to a loopback port: the owner of the socket at its other end
// (until its program accepts it, the listener's owner). pending while the handshake is still under way: ask
// again a moment later. Another user's socket, or one whose owner cannot be told, is other.
enum class Answerer { same, other, pending };
Answerer answererOf(const Connection &connection);

} // namespace peer_user
