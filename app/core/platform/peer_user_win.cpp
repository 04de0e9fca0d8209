#include "core/platform/peer_user.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>

#include <cstring>
#include <vector>

namespace peer_user {
namespace {

// The user's SID in a process's token; empty when the process or its token cannot be opened.
std::vector<unsigned char> userOf(DWORD pid)
{
    std::vector<unsigned char> sid;
    HANDLE process = pid == GetCurrentProcessId() ? GetCurrentProcess()
                                                  : OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return sid;
    HANDLE token = nullptr;
    if (OpenProcessToken(process, TOKEN_QUERY, &token)) {
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<unsigned char> info(size);
        if (size && GetTokenInformation(token, TokenUser, info.data(), size, &size)) {
            const PSID user = reinterpret_cast<TOKEN_USER *>(info.data())->User.Sid;
            if (IsValidSid(user)) {
                const auto *bytes = static_cast<const unsigned char *>(user);
                sid.assign(bytes, bytes + GetLengthSid(user));
            }
        }
        CloseHandle(token);
    }
    if (process != GetCurrentProcess())
        CloseHandle(process);
    return sid;
}

bool isOwnUser(DWORD pid)
{
    static const std::vector<unsigned char> self = userOf(GetCurrentProcessId());
    if (self.empty() || pid == 0) // process 0: a row without an owner (a closing connection)
        return false;
    return pid == GetCurrentProcessId() || userOf(pid) == self;
}

// One of the system's TCP tables with owning processes; empty when it cannot be read.
std::vector<unsigned char> table(ULONG family, TCP_TABLE_CLASS kind)
{
    std::vector<unsigned char> buffer;
    DWORD size = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD rc = GetExtendedTcpTable(buffer.empty() ? nullptr : buffer.data(), &size, FALSE, family, kind, 0);
        if (rc == NO_ERROR)
            return buffer;
        if (rc != ERROR_INSUFFICIENT_BUFFER)
            break;
        buffer.assign(size + 1024, 0); // room for sockets opened meanwhile
        size = DWORD(buffer.size());
    }
    return {};
}

enum class Found { none, same, other };

// Walks the rows of one table that match, judging each owner: a row of another user ends the walk.
template <typename Table, typename Match>
Found judge(const std::vector<unsigned char> &bytes, Match match)
{
    if (bytes.empty())
        return Found::none; // not known: the other table must tell
    const auto *t = reinterpret_cast<const Table *>(bytes.data());
    Found found = Found::none;
    for (DWORD i = 0; i < t->dwNumEntries; ++i) {
        if (!match(t->table[i]))
            continue;
        if (!isOwnUser(t->table[i].dwOwningPid))
            return Found::other;
        found = Found::same;
    }
    return found;
}

bool combine(Found v4, Found v6)
{
    return v4 != Found::other && v6 != Found::other && (v4 == Found::same || v6 == Found::same);
}

} // namespace

std::vector<bool> sameUser(const std::vector<Connection> &connections)
{
    const std::vector<unsigned char> v4table = table(AF_INET, TCP_TABLE_OWNER_PID_CONNECTIONS);
    const std::vector<unsigned char> v6table = table(AF_INET6, TCP_TABLE_OWNER_PID_CONNECTIONS);
    std::vector<bool> out;
    for (const Connection &c : connections) {
        if (c.localPort == 0 || c.peerPort == 0) {
            out.push_back(false);
            continue;
        }
        // The peer's socket: its local port is the peer's, its remote port ours (network order in the rows).
        const DWORD peer = htons(c.peerPort);
        const DWORD self = htons(c.localPort);
        const Found v4 = judge<MIB_TCPTABLE_OWNER_PID>(v4table, [&](const MIB_TCPROW_OWNER_PID &r) {
            return r.dwLocalPort == peer && r.dwRemotePort == self;
        });
        const Found v6 = judge<MIB_TCP6TABLE_OWNER_PID>(v6table, [&](const MIB_TCP6ROW_OWNER_PID &r) {
            return r.dwLocalPort == peer && r.dwRemotePort == self;
        });
        out.push_back(combine(v4, v6));
    }
    return out;
}

bool sameUser(unsigned short localPort, unsigned short peerPort)
{
    return sameUser(std::vector<Connection>{{localPort, peerPort}}).front();
}

Owner listenerOwner(unsigned short port, Loopback to)
{
    if (port == 0)
        return Owner::none;
    const bool v4 = (int(to) & int(Loopback::v4)) != 0;
    const bool v6 = (int(to) & int(Loopback::v6)) != 0;
    const DWORD p = htons(port);
    const DWORD loopback4 = htonl(INADDR_LOOPBACK);
    static const unsigned char any[16]{};
    static const unsigned char loopback6[16]{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static const unsigned char mapped[12]{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    // A table that cannot be read might hide another user's socket.
    const std::vector<unsigned char> v4table = table(AF_INET, TCP_TABLE_OWNER_PID_LISTENER);
    const std::vector<unsigned char> v6table = table(AF_INET6, TCP_TABLE_OWNER_PID_LISTENER);
    if (v4table.empty() || v6table.empty())
        return Owner::other;
    // Where a connection to the address asked for arrives: the address itself or a wildcard address. An
    // IPv6 socket on the wildcard address may take IPv4 too (the table does not say whether it is dual-stack),
    // and one on an IPv4-mapped address does.
    const Found found4 = judge<MIB_TCPTABLE_OWNER_PID>(v4table, [&](const MIB_TCPROW_OWNER_PID &r) {
        return v4 && r.dwLocalPort == p && (r.dwLocalAddr == loopback4 || r.dwLocalAddr == INADDR_ANY);
    });
    const Found found6 = judge<MIB_TCP6TABLE_OWNER_PID>(v6table, [&](const MIB_TCP6ROW_OWNER_PID &r) {
        if (r.dwLocalPort != p)
            return false;
        const unsigned char *a = r.ucLocalAddr;
        if (std::memcmp(a, any, 16) == 0)
            return true;
        if (std::memcmp(a, loopback6, 16) == 0)
            return v6;
        return v4 && std::memcmp(a, mapped, 12) == 0
            && (std::memcmp(a + 12, &loopback4, 4) == 0 || std::memcmp(a + 12, any, 4) == 0);
    });
    if (found4 == Found::other || found6 == Found::other)
        return Owner::other;
    return found4 == Found::same || found6 == Found::same ? Owner::same : Owner::none;
}

Answerer answererOf(const Connection &connection)
{
    // The system lists a connection that the listener has not accepted yet under the listener's process.
    return sameUser(std::vector<Connection>{connection}).front() ? Answerer::same : Answerer::other;
}

} // namespace peer_user
