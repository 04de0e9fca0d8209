// The owners of TCP sockets. The peer's end of a connection is looked up by its two ends through the system's
// socket diagnostics (netlink sock_diag), which costs the same however many sockets the system has. What that
// lookup cannot tell (ends without addresses, a socket already gone, a system without the diagnostics), and the
// listeners, are read from /proc/net/tcp and /proc/net/tcp6 (a socket of IPv6 connected to an IPv4 address is
// listed in tcp6 under its IPv4-mapped address).
#include "core/platform/peer_user.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

std::string readAll(const char *path)
{
    std::string text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0)
            break;
        text.append(chunk, size_t(n));
    }
    ::close(fd);
    return text;
}

// One line of a table: "sl local remote st tx:rx tr:when retransmits uid timeout inode ...".
struct Row
{
    long localPort = -1;
    long remotePort = -1;
    long long state = -1;
    long long uid = -1;
    long long inode = -1;
    // The local address as the system holds it (network order): 4 bytes in tcp, 16 in tcp6; 0 when unreadable.
    unsigned char localAddress[16]{};
    size_t localAddressSize = 0;
};

long long number(std::string_view field, int base)
{
    long long value = -1;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, base);
    return !field.empty() && error == std::errc() && end == field.data() + field.size() ? value : -1;
}

long portOf(std::string_view field)
{
    const size_t colon = field.find(':');
    return colon == std::string_view::npos ? -1 : long(number(field.substr(colon + 1), 16));
}

// "0100007F:4A36": the address is written as 32-bit words, each in the system's own byte order.
size_t addressOf(std::string_view field, unsigned char (&out)[16])
{
    const size_t colon = field.find(':');
    if (colon != 8 && colon != 32)
        return 0;
    for (size_t word = 0; word * 8 < colon; ++word) {
        const long long value = number(field.substr(word * 8, 8), 16);
        if (value < 0)
            return 0;
        const auto bits = static_cast<uint32_t>(value);
        std::memcpy(out + word * 4, &bits, 4);
    }
    return colon / 2;
}

Row parse(std::string_view line)
{
    std::string_view fields[10];
    size_t count = 0;
    size_t at = 0;
    while (count < 10) {
        at = line.find_first_not_of(' ', at);
        if (at == std::string_view::npos)
            break;
        const size_t end = std::min(line.find(' ', at), line.size());
        fields[count++] = line.substr(at, end - at);
        at = end;
    }
    Row row;
    if (count < 10)
        return row;
    row.localPort = portOf(fields[1]);
    row.localAddressSize = addressOf(fields[1], row.localAddress);
    row.remotePort = portOf(fields[2]);
    row.state = number(fields[3], 16);
    row.uid = number(fields[7], 10);
    row.inode = number(fields[9], 10);
    return row;
}

constexpr const char *kTables[] = {"/proc/net/tcp", "/proc/net/tcp6"};

// Every row of one table.
std::vector<Row> rows(const char *path)
{
    std::vector<Row> out;
    const std::string table = readAll(path);
    std::string_view rest(table);
    rest.remove_prefix(std::min(rest.size(), rest.find('\n') + 1)); // the heading
    while (!rest.empty()) {
        const size_t end = std::min(rest.find('\n'), rest.size());
        const Row row = parse(rest.substr(0, end));
        rest.remove_prefix(std::min(rest.size(), end + 1));
        if (row.localPort >= 0)
            out.push_back(row);
    }
    return out;
}

enum class Found { none, own, other };

// A socket is this user's own only when a program of this user holds it: a socket its program has closed
// has no inode, and a time-wait entry even shows user 0.
Found owner(long long uid, long long inode)
{
    return inode > 0 && uid == ::geteuid() ? Found::own : Found::other;
}

// Own when match picks at least one row and each is this user's own; a row of another user, or one whose
// owner cannot be told, makes it other.
template <typename Match>
Found judge(const std::vector<Row> &table, Match match)
{
    Found found = Found::none;
    for (const Row &r : table) {
        if (!match(r))
            continue;
        if (owner(r.uid, r.inode) == Found::other)
            return Found::other;
        found = Found::own;
    }
    return found;
}

constexpr long long kListening = 0x0A;

// Whether an address of the system's answer is the IPv4 address given (network order), plain or IPv4-mapped.
bool sameAddress(int family, const __be32 (&field)[4], __be32 address)
{
    if (family == AF_INET)
        return field[0] == address;
    return family == AF_INET6 && field[0] == 0 && field[1] == 0 && field[2] == htonl(0xffff) && field[3] == address;
}

// A netlink socket of the system's socket diagnostics. The system answers a request while it is sent.
class Diagnostics
{
public:
    Diagnostics() : m_fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}
    ~Diagnostics()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Diagnostics(const Diagnostics &) = delete;
    Diagnostics &operator=(const Diagnostics &) = delete;

    // What the system says of the peer's socket of c.
    struct Seen
    {
        bool asked = false; // the socket asked for; else one listening on the peer's port (the connection is gone)
        long long uid = -1;
        long long inode = -1;
        int state = -1;
    };
    // Nothing when the system does not say which socket that is.
    std::optional<Seen> look(const peer_user::Connection &c)
    {
        if (m_fd < 0 || c.localPort == 0 || c.peerPort == 0 || c.localAddress == 0 || c.peerAddress == 0)
            return std::nullopt;
        struct
        {
            nlmsghdr header;
            inet_diag_req_v2 request;
        } ask{};
        ask.header.nlmsg_len = sizeof ask;
        ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        ask.header.nlmsg_flags = NLM_F_REQUEST;
        ask.header.nlmsg_seq = ++m_sequence;
        ask.request.sdiag_family = AF_INET;
        ask.request.sdiag_protocol = IPPROTO_TCP;
        ask.request.idiag_states = ~0U;
        // The peer's socket: its source is the peer's end, its destination ours.
        const __be16 peerPort = htons(c.peerPort);
        const __be16 localPort = htons(c.localPort);
        const __be32 peerAddress = htonl(c.peerAddress);
        const __be32 localAddress = htonl(c.localAddress);
        ask.request.id.idiag_sport = peerPort;
        ask.request.id.idiag_dport = localPort;
        ask.request.id.idiag_src[0] = peerAddress;
        ask.request.id.idiag_dst[0] = localAddress;
        ask.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
        ask.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(m_fd, &ask, sizeof ask, 0, reinterpret_cast<const sockaddr *>(&kernel), sizeof kernel) !=
            ssize_t(sizeof ask))
            return std::nullopt;
        alignas(nlmsghdr) char buffer[8192];
        for (;;) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0)
                return std::nullopt;
            int left = int(n);
            for (auto *h = reinterpret_cast<const nlmsghdr *>(buffer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
                if (h->nlmsg_seq != m_sequence)
                    continue;
                // An error: no such socket, or no diagnostics for TCP on this system.
                if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                    return std::nullopt;
                const auto *m = static_cast<const inet_diag_msg *>(NLMSG_DATA(h));
                // Where the connection is gone the system may answer with a socket listening on the peer's port.
                Seen seen;
                seen.asked = m->id.idiag_sport == peerPort && m->id.idiag_dport == localPort
                    && sameAddress(m->idiag_family, m->id.idiag_src, peerAddress)
                    && sameAddress(m->idiag_family, m->id.idiag_dst, localAddress);
                seen.uid = m->idiag_uid;
                seen.inode = m->idiag_inode;
                seen.state = m->idiag_state;
                return seen;
            }
        }
    }

    // The owner of the peer's socket of c; none when the system does not say which socket that is.
    Found judge(const peer_user::Connection &c)
    {
        const std::optional<Seen> seen = look(c);
        if (!seen)
            return Found::none;
        return seen->asked ? owner(seen->uid, seen->inode) : Found::other;
    }

private:
    int m_fd;
    unsigned int m_sequence = 0;
};

std::vector<Found> lookUp(const std::vector<peer_user::Connection> &connections)
{
    Diagnostics diagnostics;
    std::vector<Found> found;
    for (const peer_user::Connection &c : connections)
        found.push_back(diagnostics.judge(c));
    return found;
}

} // namespace

std::vector<std::optional<bool>> peer_user::lookUpSameUser(const std::vector<Connection> &connections)
{
    std::vector<std::optional<bool>> out;
    for (const Found f : lookUp(connections))
        out.push_back(f == Found::none ? std::nullopt : std::optional<bool>(f == Found::own));
    return out;
}

std::vector<bool> peer_user::sameUser(const std::vector<Connection> &connections)
{
    // A socket is listed in one of the two tables; each table costs a walk over every socket of the system,
    // so the tables are read only for what the lookup could not tell, and the second only for connections
    // that the first does not list.
    std::vector<Found> found = lookUp(connections);
    for (const char *path : kTables) {
        if (std::none_of(found.begin(), found.end(), [](Found f) { return f == Found::none; }))
            break;
        const std::vector<Row> table = rows(path);
        for (size_t i = 0; i < connections.size(); ++i) {
            const Connection &c = connections[i];
            if (found[i] != Found::none || c.localPort == 0 || c.peerPort == 0)
                continue;
            // The peer's socket: its local port is the peer's, its remote port ours.
            found[i] = judge(table, [&c](const Row &r) { return r.localPort == c.peerPort && r.remotePort == c.localPort; });
        }
    }
    std::vector<bool> out;
    for (const Found f : found)
        out.push_back(f == Found::own);
    return out;
}

bool peer_user::sameUser(unsigned short localPort, unsigned short peerPort)
{
    return sameUser(std::vector<Connection>{{localPort, peerPort}}).front();
}

bool peer_user::connectedToSameUser(const Connection &made, int waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    for (;;) {
        const Answerer a = answererOf(made);
        if (a != Answerer::pending)
            return a == Answerer::same;
        if (std::chrono::steady_clock::now() >= deadline)
            return false; // still not connected
        ::usleep(1000);
    }
}

peer_user::Owner peer_user::listenerOwner(unsigned short port, Loopback to)
{
    if (port == 0)
        return Owner::none;
    const bool v4 = (int(to) & int(Loopback::v4)) != 0;
    const bool v6 = (int(to) & int(Loopback::v6)) != 0;
    static constexpr unsigned char kAny[16]{};
    static constexpr unsigned char kLoopback6[16]{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static constexpr unsigned char kMapped[12]{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    static constexpr unsigned char kLoopback4[4]{127, 0, 0, 1};
    // Where a connection to the address asked for arrives. An IPv6 socket on the wildcard address may take
    // IPv4 too (the tables do not say whether it is IPv6 only), and one on an IPv4-mapped address does.
    const auto takes = [&](const Row &r) {
        const unsigned char *a = r.localAddress;
        if (r.localAddressSize == 4)
            return v4 && (std::memcmp(a, kLoopback4, 4) == 0 || std::memcmp(a, kAny, 4) == 0);
        if (r.localAddressSize != 16)
            return true; // unreadable: counted, so that it cannot hide another user's socket
        if (std::memcmp(a, kAny, 16) == 0)
            return true;
        if (std::memcmp(a, kLoopback6, 16) == 0)
            return v6;
        return v4 && std::memcmp(a, kMapped, 12) == 0
            && (std::memcmp(a + 12, kLoopback4, 4) == 0 || std::memcmp(a + 12, kAny, 4) == 0);
    };
    Found all = Found::none;
    for (const char *path : kTables) {
        const Found f =
            judge(rows(path), [&](const Row &r) { return r.state == kListening && r.localPort == port && takes(r); });
        if (f == Found::other)
            return Owner::other;
        if (f == Found::own)
            all = Found::own;
    }
    return all == Found::own ? Owner::same : Owner::none;
}

namespace {

constexpr int kEstablished = 1;
constexpr int kSynReceived = 3;
constexpr int kCloseWait = 8;
constexpr int kNewSynReceived = 12; // a request not yet a socket, in the system's own listing

// The answerer by what the system lists of the peer's socket.
peer_user::Answerer answerer(long long uid, long long inode, long long state)
{
    using peer_user::Answerer;
    // The handshake is under way; the system's answer for it names no owner yet.
    if (state == kSynReceived || state == kNewSynReceived)
        return Answerer::pending;
    if (uid != ::geteuid())
        return Answerer::other;
    if (inode > 0)
        return Answerer::same;
    // A socket in the queue of a listener, not taken by its program yet, holds the listener's owner.
    return state == kEstablished || state == kCloseWait ? Answerer::same : Answerer::other;
}

} // namespace

peer_user::Answerer peer_user::answererOf(const Connection &c)
{
    if (c.localPort == 0 || c.peerPort == 0)
        return Answerer::other;
    {
        Diagnostics diagnostics;
        if (const std::optional<Diagnostics::Seen> seen = diagnostics.look(c))
            return seen->asked ? answerer(seen->uid, seen->inode, seen->state) : Answerer::other;
    }
    // Not told by its two ends: the tables. This side's socket is always listed; while the peer's is not, it is
    // not made yet. Where this side's is missing too, the tables tell nothing.
    bool ownListed = false;
    std::optional<Answerer> found;
    for (const char *path : kTables) {
        for (const Row &r : rows(path)) {
            if (r.localPort == c.localPort && r.remotePort == c.peerPort)
                ownListed = true;
            if (r.localPort != c.peerPort || r.remotePort != c.localPort)
                continue;
            const Answerer a = answerer(r.uid, r.inode, r.state);
            if (a == Answerer::other)
                return a;
            if (!found || a == Answerer::pending)
                found = a;
        }
    }
    if (found)
        return *found;
    return ownListed ? Answerer::pending : Answerer::other;
}
