// The hand-over's request on WinHTTP, received by a loopback server of this program.
#include "check.h"
#include "handover_win.h"

#include "core/platform/peer_user.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>
#include <thread>

namespace {

// A TCP socket bound to a free loopback port, not listening yet.
SOCKET boundLoopbackSocket(unsigned short &port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    int size = sizeof(address);
    getsockname(s, reinterpret_cast<sockaddr *>(&address), &size);
    port = ntohs(address.sin_port);
    return s;
}

// Accepts one connection, keeps its request head, answers with status (none when 0).
class OneShotServer
{
public:
    explicit OneShotServer(int status) : m_status(status)
    {
        m_listener = boundLoopbackSocket(m_port);
        listen(m_listener, 4);
        m_thread = std::thread([this] { serve(); });
    }
    ~OneShotServer()
    {
        closesocket(m_listener);
        m_thread.join();
    }
    unsigned short port() const { return m_port; }
    std::string head()
    {
        m_thread.join();
        m_thread = std::thread([] {});
        return m_head;
    }

private:
    void serve()
    {
        SOCKET client = accept(m_listener, nullptr, nullptr);
        if (client == INVALID_SOCKET)
            return;
        char buffer[4096];
        while (m_head.find("\r\n\r\n") == std::string::npos) {
            const int n = recv(client, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            m_head.append(buffer, n);
        }
        if (m_status) {
            const std::string reply = "HTTP/1.1 " + std::to_string(m_status)
                                      + " X\r\nContent-Type: application/json\r\nContent-Length: 11\r\n"
                                        "Connection: close\r\n\r\n{\"ok\":true}";
            send(client, reply.data(), int(reply.size()), 0);
        } else {
            Sleep(1500); // silent, but holds the connection open
        }
        shutdown(client, SD_BOTH);
        closesocket(client);
    }

    int m_status;
    SOCKET m_listener;
    unsigned short m_port = 0;
    std::thread m_thread;
    std::string m_head;
};

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The listener's owner is run_peer_user's matter: here every listener counts as this user's, or none.
bool anyListener(unsigned short) { return true; }
bool noListener(unsigned short) { return false; }
// The host's own check: the sockets that take a connection to 127.0.0.1.
bool ownListener(unsigned short port)
{
    return peer_user::listenerOwner(port, peer_user::Loopback::v4) == peer_user::Owner::same;
}

// Wine lists sockets without their owning processes (wine 8: process 0 for every row).
bool underWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// Whether a connection waits on listener, without taking it.
bool connectionWaits(SOCKET listener)
{
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(listener, &ready);
    timeval none{0, 0};
    return select(0, &ready, nullptr, nullptr, &none) == 1;
}

} // namespace

int main()
{
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    const std::string link = "lanzo://login?t=0123456789abcdef0123456789abcdef&x=a b+%#";
    const handover::Limits limits;

    {
        OneShotServer server(200);
        CHECK(handover::handOverDeepLinkWin(link, {server.port()}, limits, &anyListener));
        const std::string head = server.head();
        CHECK(head.rfind("GET /deeplink?url=lanzo://login?t%3D0123456789abcdef0123456789abcdef%26x%3Da%20b%2B%25%23 "
                         "HTTP/1.1\r\n",
                         0)
              == 0);
        CHECK(has(head, "\r\nUser-Agent: LanzoClient/1.0\r\n"));
        CHECK(has(head, "\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"));
        CHECK(!has(head, "Origin:"));
        if (g_failures)
            std::printf("request head:\n%s\n", head.c_str());
    }
    {
        // Another status than 200 is no hand-over.
        OneShotServer server(404);
        CHECK(!handover::handOverDeepLinkWin(link, {server.port()}, limits, &anyListener));
    }
    {
        // A refused first port: the second one takes it.
        // A port that refuses: bound, never listening.
        unsigned short refused = 0;
        SOCKET holder = boundLoopbackSocket(refused);
        OneShotServer server(200);
        CHECK(handover::handOverDeepLinkWin(link, {refused, server.port()}, limits, &anyListener));
        CHECK(has(server.head(), "GET /deeplink?url="));
        closesocket(holder);
    }
    {
        // The longest link the host passes on goes out whole: 32,767 units, nearly all of them three
        // UTF-8 bytes and nine characters of the request.
        std::string longest = "lanzo://login?t=0123456789abcdef0123456789abcdef&x=";
        for (size_t units = longest.size(); units < 32767; ++units)
            longest += "\xE5\xB2\x9A";
        OneShotServer server(200);
        CHECK(handover::handOverDeepLinkWin(longest, {server.port()}, limits, &anyListener));
        const std::string head = server.head();
        CHECK(head.rfind("GET " + handover::requestPath(longest) + " HTTP/1.1\r\n", 0) == 0);
        if (g_failures)
            std::printf("longest link: a head of %zu bytes arrived\n", head.size());
    }
    {
        // A server that never answers: each attempt ends at the receive limit.
        OneShotServer silent(0);
        const ULONGLONG start = GetTickCount64();
        CHECK(!handover::handOverDeepLinkWin(link, {silent.port()}, handover::Limits{500, 500, 500, 300}, &anyListener));
        const ULONGLONG took = GetTickCount64() - start;
        CHECK(took >= 250 && took < 1400);
        if (g_failures)
            std::printf("silent server: %llu ms\n", took);
    }
    {
        // A listener not known as this user's is not even connected to; the next port is asked.
        unsigned short port = 0;
        SOCKET stranger = boundLoopbackSocket(port);
        listen(stranger, 4);
        CHECK(!handover::handOverDeepLinkWin(link, {port}, limits, &noListener));
        CHECK(!connectionWaits(stranger));
        if (underWine()) {
            // No owners to tell: the system's check passes every port over.
            CHECK(!handover::handOverDeepLinkWin(link, {port}, limits, &ownListener));
            CHECK(!connectionWaits(stranger));
        } else {
            // This program's own listener is this user's.
            OneShotServer server(200);
            CHECK(handover::handOverDeepLinkWin(link, {server.port()}, limits, &ownListener));
        }
        closesocket(stranger);
    }
    WSACleanup();
    return finish("hand-over");
}
