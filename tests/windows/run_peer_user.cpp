// The owners of loopback sockets, read from the system's TCP tables: this program's own sockets are its
// user's; a port nobody listens on and a connection nobody has are no one's. Every process under wine runs
// as the same user, so another user's socket cannot be made here; and wine (8) lists every socket without
// its owning process, so there the check can only show that an owner it cannot tell counts as a stranger,
// and that sockets where a connection to 127.0.0.1 does not arrive are not counted.
#include "check.h"
#include "core/platform/peer_user.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>

namespace {

unsigned short portOf(SOCKET s)
{
    sockaddr_in address{};
    int size = sizeof(address);
    getsockname(s, reinterpret_cast<sockaddr *>(&address), &size);
    return ntohs(address.sin_port);
}

SOCKET loopbackSocket(unsigned long address4 = INADDR_LOOPBACK, unsigned short port = 0)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(address4);
    address.sin_port = htons(port);
    if (bind(s, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// A socket listening on [::1] at port (IPv6 only); INVALID_SOCKET when the system has no IPv6 loopback.
SOCKET loopback6Listener(unsigned short port)
{
    SOCKET s = socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    address.sin6_port = htons(port);
    if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
        || listen(s, 4) != 0) {
        if (s != INVALID_SOCKET)
            closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

using peer_user::Loopback;
using peer_user::Owner;

bool underWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

} // namespace

int main()
{
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET listener = loopbackSocket();
    listen(listener, 4);
    const unsigned short port = portOf(listener);
    const bool owners = !underWine();
    if (!owners)
        std::printf("peer user: wine lists no owning processes; only the refusals are checked\n");
    const Owner told = owners ? Owner::same : Owner::other;
    CHECK(peer_user::listenerOwner(port, Loopback::v4) == told);
    CHECK(peer_user::listenerOwner(port, Loopback::either) == told);
    // A connection to ::1 does not arrive at a socket on 127.0.0.1.
    CHECK(peer_user::listenerOwner(port, Loopback::v6) == Owner::none);

    SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    CHECK(connect(client, reinterpret_cast<sockaddr *>(&to), sizeof(to)) == 0);
    SOCKET served = accept(listener, nullptr, nullptr);
    CHECK(served != INVALID_SOCKET);
    const unsigned short clientPort = portOf(client);
    // Seen from the server's end: the client is this user's, and the other way round.
    CHECK(peer_user::sameUser(port, clientPort) == owners);
    CHECK(peer_user::sameUser(clientPort, port) == owners);
    // No such connection.
    CHECK(!peer_user::sameUser(port, static_cast<unsigned short>(clientPort + 1)));

    // A port bound without listening is nobody's listener.
    SOCKET bound = loopbackSocket();
    CHECK(peer_user::listenerOwner(portOf(bound), Loopback::either) == Owner::none);

    // Sockets on another address of the loopback network, or on ::1, do not take a connection to 127.0.0.1:
    // whoever holds them, they do not count for it.
    SOCKET aside = loopbackSocket(0x7f000002);
    CHECK(aside != INVALID_SOCKET);
    listen(aside, 4);
    const unsigned short asidePort = portOf(aside);
    CHECK(peer_user::listenerOwner(asidePort, Loopback::either) == Owner::none);
    SOCKET aside6 = loopback6Listener(asidePort);
    if (aside6 == INVALID_SOCKET) {
        std::printf("peer user: no IPv6 loopback; the ::1 cases are left out\n");
    } else {
        CHECK(peer_user::listenerOwner(asidePort, Loopback::v4) == Owner::none);
        CHECK(peer_user::listenerOwner(asidePort, Loopback::v6) == told);
        CHECK(peer_user::listenerOwner(asidePort, Loopback::either) == told);
        closesocket(aside6);
    }

    closesocket(aside);
    closesocket(bound);
    closesocket(served);
    closesocket(client);
    closesocket(listener);
    WSACleanup();
    return finish("peer user");
}
