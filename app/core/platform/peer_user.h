#pragma once

// Who owns the other end of a loopback TCP connection. Loopback ports are shared by every user of the
// computer, so the bridge and the host each make sure they talk to a program of their own user. Qt-free:
// the host uses it too. Each platform has its own file. Whatever cannot be told counts as another user.
#include <vector>

namespace peer_user {

// The connection from localPort to peerPort (both on the loopback address, seen from this side): true only
// when the program at the other end, which holds its socket open, is known to run as this process's user.
bool sameUser(unsigned short localPort, unsigned short peerPort);

struct Connection
{
    unsigned short localPort = 0;
    unsigned short peerPort = 0;
};
// The same for several connections, from one reading of the system's tables: one answer each, in order.
std::vector<bool> sameUser(const std::vector<Connection> &connections);

// True only when there is a socket listening on port (on any address, IPv4 or IPv6) and every one is known
// to belong to this process's user: the end of a connection that such a socket has not accepted yet.
bool listenerIsSameUser(unsigned short port);

} // namespace peer_user
