#include "core/platform/peer_user.h"

#include "fakes/ci_skip.h"
#include "fakes/other_user.h"
#include "fakes/stranger_listener.h"
#include "fakes/suite.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tst_peer_user {

namespace {

// A descriptor closed with its holder.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

sockaddr_in loopback(quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

quint16 portOf(int fd)
{
    sockaddr_in a{};
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length);
    return ntohs(a.sin_port);
}

// A socket bound to the loopback address, listening when asked; the port may be shared (SO_REUSEPORT).
int bound(quint16 port, bool shared, bool listening)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    if (shared)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    const sockaddr_in a = loopback(port);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0 || (listening && ::listen(fd, 8) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool connectTo(int fd, quint16 port)
{
    const sockaddr_in a = loopback(port);
    return ::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
}

// The other user's program: it connects and holds its socket until the test's side closes.
int connectAndHold(quint16 *port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || !connectTo(fd, *port))
        return 1;
    char byte;
    (void)!::read(fd, &byte, 1);
    return 0;
}

// A socket of this process listening on address (IPv4 or IPv6, as written) and port; -1 when it cannot.
int listening(const char *address, quint16 port)
{
    sockaddr_storage at{};
    socklen_t size = 0;
    int family = AF_INET;
    if (auto *v4 = reinterpret_cast<sockaddr_in *>(&at); ::inet_pton(AF_INET, address, &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        size = sizeof *v4;
    } else if (auto *v6 = reinterpret_cast<sockaddr_in6 *>(&at); ::inet_pton(AF_INET6, address, &v6->sin6_addr) == 1) {
        family = v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        size = sizeof *v6;
    } else {
        return -1;
    }
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&at), size) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A loopback port that nothing uses at the moment.
quint16 freePort()
{
    Fd probe(bound(0, false, false));
    return probe.get() < 0 ? 0 : portOf(probe.get());
}

// Each socket of a case: whose it is and where it listens.
struct Listener
{
    bool stranger = false;
    const char *address = "127.0.0.1";
};

} // namespace

enum class Peer { ipv4, ipv6, stranger, closed, goneBesideListener };

class TestPeerUser : public QObject
{
    Q_OBJECT
private slots:
    // The owner of the peer's socket, told by the system's lookup of the two ends, and by the tables where
    // the ends' addresses are not known. Whatever is not a socket of this user that its program holds counts
    // as another user's.
    void ownerOfThePeer_data()
    {
        QTest::addColumn<Peer>("peer");
        QTest::addColumn<bool>("same");
        QTest::newRow("this user's, IPv4") << Peer::ipv4 << true;
        QTest::newRow("this user's, IPv6 to the mapped address") << Peer::ipv6 << true;
        QTest::newRow("another user's") << Peer::stranger << false;
        QTest::newRow("closed by its program") << Peer::closed << false;
        QTest::newRow("gone, this user's listener on its port") << Peer::goneBesideListener << false;
    }
    void ownerOfThePeer()
    {
        QFETCH(Peer, peer);
        QFETCH(bool, same);
        if (peer == Peer::stranger && !OtherUser::possible())
            LZ_SKIP_UNLESS_CI("only root can run a peer as another user");
        Fd server(bound(0, false, true));
        QVERIFY(server.get() >= 0);
        quint16 port = portOf(server.get());

        Fd client;
        Fd listener; // beside the client, on its port
        OtherUser stranger;
        switch (peer) {
        case Peer::ipv4:
        case Peer::closed:
            client.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
            QVERIFY(connectTo(client.get(), port));
            break;
        case Peer::ipv6: {
            client.reset(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_port = htons(port);
            QCOMPARE(::inet_pton(AF_INET6, "::ffff:127.0.0.1", &a.sin6_addr), 1);
            QVERIFY(::connect(client.get(), reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0);
            break;
        }
        case Peer::stranger:
            QVERIFY(stranger.start(&connectAndHold, &port));
            break;
        case Peer::goneBesideListener:
            client.reset(bound(0, true, false));
            listener.reset(bound(portOf(client.get()), true, true));
            QVERIFY(listener.get() >= 0);
            QVERIFY(connectTo(client.get(), port));
            break;
        }
        pollfd waiting{server.get(), POLLIN, 0};
        QVERIFY(::poll(&waiting, 1, 10000) == 1);
        Fd accepted(::accept4(server.get(), nullptr, nullptr, SOCK_CLOEXEC));
        QVERIFY(accepted.get() >= 0);
        sockaddr_in from{};
        socklen_t length = sizeof from;
        QVERIFY(::getpeername(accepted.get(), reinterpret_cast<sockaddr *>(&from), &length) == 0);
        const peer_user::Connection ends{port, ntohs(from.sin_port), INADDR_LOOPBACK, ntohl(from.sin_addr.s_addr)};

        if (peer == Peer::closed) {
            client.reset();
        } else if (peer == Peer::goneBesideListener) {
            // Reset instead of closed: no time-wait entry is left of it.
            const linger now{1, 0};
            ::setsockopt(client.get(), SOL_SOCKET, SO_LINGER, &now, sizeof now);
            client.reset();
            pollfd reset{accepted.get(), POLLIN, 0};
            QVERIFY(::poll(&reset, 1, 10000) == 1);
        }

        const std::optional<bool> told = peer_user::lookUpSameUser({ends}).front();
        QVERIFY(told.has_value());
        QCOMPARE(*told, same);
        QCOMPARE(peer_user::sameUser(std::vector<peer_user::Connection>{ends}).front(), same);
        QCOMPARE(peer_user::sameUser(ends.localPort, ends.peerPort), same);
        if (peer == Peer::stranger) {
            accepted.reset();
            QCOMPARE(stranger.wait(), 0);
        }
    }

    // The sockets that count for a connection to a loopback address on a port: only those where such a
    // connection may arrive, whoever holds sockets on other addresses of that port number.
    void listenerOwner_data()
    {
        using peer_user::Loopback;
        using peer_user::Owner;
        QTest::addColumn<QList<Listener>>("listeners");
        QTest::addColumn<Loopback>("to");
        QTest::addColumn<Owner>("owner");
        using List = QList<Listener>;
        const Listener ours4{false, "127.0.0.1"};
        const Listener ours6{false, "::1"};
        QTest::newRow("nothing") << List{} << Loopback::either << Owner::none;
        QTest::newRow("ours on 127.0.0.1") << List{ours4} << Loopback::v4 << Owner::same;
        QTest::newRow("ours on 127.0.0.1, asked for ::1") << List{ours4} << Loopback::v6 << Owner::none;
        QTest::newRow("ours on ::1, asked for either") << List{ours6} << Loopback::either << Owner::same;
        QTest::newRow("ours on ::1, asked for 127.0.0.1") << List{ours6} << Loopback::v4 << Owner::none;
        QTest::newRow("ours on every IPv4 address") << List{{false, "0.0.0.0"}} << Loopback::v4 << Owner::same;
        QTest::newRow("ours on every address") << List{{false, "::"}} << Loopback::either << Owner::same;
        QTest::newRow("ours on 127.0.0.2 only") << List{{false, "127.0.0.2"}} << Loopback::either << Owner::none;
        QTest::newRow("another user's on 127.0.0.1") << List{{true, "127.0.0.1"}} << Loopback::v4 << Owner::other;
        QTest::newRow("another user's on ::1, asked for either")
            << List{ours4, {true, "::1"}} << Loopback::either << Owner::other;
        QTest::newRow("another user's on ::1, asked for 127.0.0.1")
            << List{ours4, {true, "::1"}} << Loopback::v4 << Owner::same;
        QTest::newRow("another user's on 127.0.0.2") << List{ours4, {true, "127.0.0.2"}} << Loopback::either
                                                     << Owner::same;
        // Whether it takes IPv4 as well the tables do not say.
        QTest::newRow("another user's on every IPv6 address")
            << List{ours4, {true, "::"}} << Loopback::v4 << Owner::other;
    }
    void listenerOwner()
    {
        QFETCH(QList<Listener>, listeners);
        QFETCH(peer_user::Loopback, to);
        QFETCH(peer_user::Owner, owner);
        const bool strangers =
            std::any_of(listeners.cbegin(), listeners.cend(), [](const Listener &l) { return l.stranger; });
        if (strangers && !OtherUser::possible())
            LZ_SKIP_UNLESS_CI("only root can run a peer as another user");
        const quint16 port = freePort();
        QVERIFY(port != 0);
        std::vector<std::unique_ptr<Fd>> ours;
        std::vector<std::unique_ptr<StrangerListener>> theirs;
        for (const Listener &l : listeners) {
            if (l.stranger) {
                theirs.push_back(std::make_unique<StrangerListener>());
                QVERIFY2(theirs.back()->listen(l.address, port, StrangerListener::Mode::listenOnly), l.address);
            } else {
                ours.push_back(std::make_unique<Fd>(listening(l.address, port)));
                QVERIFY2(ours.back()->get() >= 0, l.address);
            }
        }
        QCOMPARE(peer_user::listenerOwner(port, to), owner);
    }

    // The socket at the other end of a connection this process made: this user's only when its program
    // is, whether it has taken the connection off its listening socket yet or not; a socket its program has
    // closed is no one's.
    void connectedToSameUser_data()
    {
        QTest::addColumn<bool>("stranger");
        QTest::addColumn<QString>("accepts"); // "yes", "not yet", "and closes"
        QTest::addColumn<bool>("same");
        QTest::newRow("ours, accepted") << false << "yes" << true;
        QTest::newRow("ours, not accepted yet") << false << "not yet" << true;
        QTest::newRow("ours, accepted and closed") << false << "and closes" << false;
        QTest::newRow("another user's, accepted") << true << "yes" << false;
        QTest::newRow("another user's, not accepted yet") << true << "not yet" << false;
    }
    void connectedToSameUser()
    {
        QFETCH(bool, stranger);
        QFETCH(QString, accepts);
        QFETCH(bool, same);
        if (stranger && !OtherUser::possible())
            LZ_SKIP_UNLESS_CI("only root can run a peer as another user");
        const quint16 port = freePort();
        QVERIFY(port != 0);
        Fd server;
        StrangerListener other;
        if (stranger) {
            const auto mode =
                accepts == "yes" ? StrangerListener::Mode::acceptAndHold : StrangerListener::Mode::listenOnly;
            QVERIFY(other.listen("127.0.0.1", port, mode));
        } else {
            server.reset(listening("127.0.0.1", port));
            QVERIFY(server.get() >= 0);
        }
        Fd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        QVERIFY(connectTo(client.get(), port));
        const peer_user::Connection made{portOf(client.get()), port, INADDR_LOOPBACK, INADDR_LOOPBACK};

        Fd accepted;
        if (stranger && accepts == "yes") {
            QTRY_VERIFY(other.notes().contains('A'));
        } else if (!stranger && accepts != "not yet") {
            accepted.reset(::accept4(server.get(), nullptr, nullptr, SOCK_CLOEXEC));
            QVERIFY(accepted.get() >= 0);
            if (accepts == "and closes")
                accepted.reset();
        }
        QCOMPARE(peer_user::connectedToSameUser(made, 1000), same);
        // No such connection.
        const peer_user::Connection none{quint16(made.localPort + 1), port, INADDR_LOOPBACK, INADDR_LOOPBACK};
        QVERIFY(!peer_user::connectedToSameUser(none, 0));
    }
};

LZ_TEST_GUILESS_MAIN(TestPeerUser)
} // namespace tst_peer_user
#include "tst_peer_user.moc"
