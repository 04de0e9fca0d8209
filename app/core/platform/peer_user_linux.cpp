// The owners of TCP sockets, as the system lists them in /proc/net/tcp and /proc/net/tcp6 (a socket of IPv6
// connected to an IPv4 address is listed in tcp6 under its IPv4-mapped address).
#include "core/platform/peer_user.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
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

// Own when match picks at least one row and each is this user's own: a row of another user, or one whose
// owner cannot be told (a socket its program has closed has no inode; a time-wait entry even shows user 0),
// makes it other.
enum class Found { none, own, other };

template <typename Match>
Found judge(const std::vector<Row> &table, Match match)
{
    const long long self = ::geteuid();
    Found found = Found::none;
    for (const Row &r : table) {
        if (!match(r))
            continue;
        if (r.inode <= 0 || r.uid != self)
            return Found::other;
        found = Found::own;
    }
    return found;
}

constexpr long long kListening = 0x0A;

} // namespace

std::vector<bool> peer_user::sameUser(const std::vector<Connection> &connections)
{
    // A socket is listed in one of the two tables; each table costs a walk over every socket of the system,
    // so the second is read only for connections that the first does not list.
    std::vector<Found> found(connections.size(), Found::none);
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

bool peer_user::listenerIsSameUser(unsigned short port)
{
    if (port == 0)
        return false;
    // Listeners of both kinds may share the port: every one counts.
    Found all = Found::none;
    for (const char *path : kTables) {
        const Found f = judge(rows(path), [port](const Row &r) { return r.state == kListening && r.localPort == port; });
        if (f == Found::other)
            return false;
        if (f == Found::own)
            all = Found::own;
    }
    return all == Found::own;
}
