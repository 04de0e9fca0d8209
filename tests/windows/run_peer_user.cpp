// The owners of loopback sockets, read from the system's TCP tables: this program's own sockets are its
// user's; a port nobody listens on and a connection nobody has are no one's. Every process under wine runs
// as the same user, so another user's socket cannot be made here; and wine (8) lists every socket without
// its owning process, so there the check can only show that an owner it cannot tell counts as a stranger.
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

SOCKET loopbackSocket()
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    return s;
}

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
    CHECK(peer_user::listenerIsSameUser(port) == owners);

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
    CHECK(!peer_user::listenerIsSameUser(portOf(bound)));

    closesocket(bound);
    closesocket(served);
    closesocket(client);
    closesocket(listener);
    WSACleanup();
    return finish("peer user");
}
