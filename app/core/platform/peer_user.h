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
#endif

// True only when there is a socket listening on port (on any address, IPv4 or IPv6) and every one is known
// to belong to this process's user: the end of a connection that such a socket has not accepted yet.
bool listenerIsSameUser(unsigned short port);

// Who answers on a connection this process made to a loopback port: the owner of the socket at its other end.
// pending while the system does not list that socket as held by a program yet (the handshake or the accept is
// still under way): ask again a moment later. Another user's socket, or one whose owner cannot be told, is other.
enum class Answerer { same, other, pending };
Answerer answererOf(const Connection &connection);

} // namespace peer_user
