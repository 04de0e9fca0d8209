// The owners of TCP sockets, as the system lists them in /proc/net/tcp and /proc/net/tcp6 (a socket of IPv6
// connected to an IPv4 address is listed in tcp6 under its IPv4-mapped address).
#include "core/platform/peer_user.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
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
    const std::string text(field);
    char *stop = nullptr;
    const long long value = std::strtoll(text.c_str(), &stop, base);
    return !text.empty() && *stop == '\0' ? value : -1;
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

// Every row of both tables.
std::vector<Row> rows()
{
    std::vector<Row> out;
    for (const char *path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        const std::string table = readAll(path);
        std::string_view rest(table);
        rest.remove_prefix(std::min(rest.size(), rest.find('\n') + 1)); // the heading
        while (!rest.empty()) {
            const size_t end = std::min(rest.find('\n'), rest.size());
            Row row = parse(rest.substr(0, end));
            rest.remove_prefix(std::min(rest.size(), end + 1));
            if (row.localPort >= 0)
                out.push_back(row);
        }
    }
    return out;
}

// True when match picks at least one row and each is this user's own: a row of another user, or one whose
// owner cannot be told (a socket its program has closed has no inode; a time-wait entry even shows user 0),
// makes it false.
template <typename Match>
bool allOwn(const std::vector<Row> &table, Match match)
{
    const long long self = ::geteuid();
    bool found = false;
    for (const Row &r : table) {
        if (!match(r))
            continue;
        if (r.inode <= 0 || r.uid != self)
            return false;
        found = true;
    }
    return found;
}

constexpr long long kListening = 0x0A;

} // namespace

std::vector<bool> peer_user::sameUser(const std::vector<Connection> &connections)
{
    const std::vector<Row> table = rows();
    std::vector<bool> out;
    for (const Connection &c : connections) {
        // The peer's socket: its local port is the peer's, its remote port ours.
        out.push_back(c.localPort != 0 && c.peerPort != 0 && allOwn(table, [&c](const Row &r) {
                          return r.localPort == c.peerPort && r.remotePort == c.localPort;
                      }));
    }
    return out;
}

bool peer_user::sameUser(unsigned short localPort, unsigned short peerPort)
{
    return sameUser(std::vector<Connection>{{localPort, peerPort}}).front();
}

bool peer_user::listenerIsSameUser(unsigned short port)
{
    return port != 0
        && allOwn(rows(), [port](const Row &r) { return r.state == kListening && r.localPort == port; });
}
