/*
 * Drives the local HTTP bridge end to end. Most tests build a Fixture, which starts a BridgeServer
 * on the first free port of 18790 to 18794 with a scripted ticket callback. They then send
 * requests either through the client's own HTTP stack (fetch) or as exact bytes on a socket (raw),
 * and check the status, headers, JSON body, log lines and which tickets reached the callback. The
 * session's sign-in state decides what /ping, /status and /login answer. Gate holds a callback
 * while it runs, so tests can watch deferred requests, hang-ups and stops while an answer is
 * pending. Other cases use plain system sockets, or a child running as another user, to hold
 * connections, leave answers unread or knock from outside this user.
 */
#include "core/bridge_server.h"
#include "start/core/config.h"
#include "core/http_call.h"
#include "start/core/session.h"

#include "fakes/ci_skip.h"
#include "fakes/other_user.h"
#include "fakes/stranger_listener.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>

#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tst_bridge_server {

namespace {

// 32 lower-case hex characters: parseTicket accepts exactly this shape, refuses 31 characters or
// upper case, and takes only the first 32 of a longer run.
const QString kTicket = QStringLiteral("0123456789abcdef0123456789abcdef");

// One answer as a client received it.
struct Fetched
{
    // Stays 0 when no response head arrived; raw returns this for a connection closed without a
    // head, and nextPortWhenTaken expects fetch to give 0 once nothing listens.
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Header names are matched without regard to case, as HTTP treats them; the first match wins
    // and a missing header gives an empty array.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
    bool hasHeader(const QByteArray &name) const
    {
        return std::any_of(headers.cbegin(), headers.cend(),
                           [&name](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    }
    // A body that is not a JSON object gives an empty object, which no expected reply in these
    // tests equals.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

// Through the client's own HTTP stack (which asks for gzip and unpacks it).
Fetched fetch(int port, const QByteArray &method, const QString &pathAndQuery, const Headers &headers = {})
{
    // pathAndQuery goes into the URL unchanged after the port, so it must start with a slash.
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(pathAndQuery)));
    for (const auto &h : headers)
        request.setRawHeader(h.first, h.second);
    // Waits up to 10 s with an empty request body; the result's headers and body are those the
    // HTTP stack hands back, already unpacked.
    const HttpResult r = QCoro::waitFor(httpSend(request, method, {}, std::chrono::seconds(10)));
    return {r.status, r.headers, r.body};
}

// Exactly the bytes given, read until the bridge closes the connection.
Fetched raw(int port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    // An empty Fetched, with status 0, when no connection is made within 20 s.
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 20000))
        return {};
    socket.write(request);
    QByteArray all;
    // Reads until the bridge closes, since the bridge is expected to close after each answer; a
    // connection still open after 20 s only warns and the bytes so far are parsed.
    const bool closed = QTest::qWaitFor([&] {
        all += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    }, 20000);
    if (!closed)
        qWarning("the bridge kept the connection open");
    all += socket.readAll();

    Fetched f;
    // The head ends at the first blank line; without one the result keeps status 0, no headers and
    // no body.
    const qsizetype end = all.indexOf("\r\n\r\n");
    if (end < 0)
        return f;
    const QList<QByteArray> lines = all.left(end).split('\n');
    // Worked example: "HTTP/1.1 403 Forbidden" split on blanks gives 403 as its second word; a
    // line with no second word gives 0.
    f.status = lines.first().split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Lines were split on LF alone, so trimming removes the trailing CR and any blanks.
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        f.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    // Everything after CRLF CRLF is the body as sent, not unpacked even when the request asked for
    // gzip.
    f.body = all.mid(end + 4);
    return f;
}

QByteArray get(int port, const QByteArray &path, const QByteArray &extra = {})
{
    // A minimal GET whose Host names the bound port; extra header lines, each ending in CRLF, go
    // before the blank line that closes the head.
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n" + extra + "\r\n";
}

// The ports the service's web pages try, in their order; written out, not taken from the bridge.
const QList<quint16> kBridgePorts{18790, 18791, 18792, 18793, 18794};

// The bridge ports that nobody listens on right now.
QList<quint16> freeBridgePorts()
{
    // Each probe server is destroyed at the end of its iteration, freeing the port again. The list
    // is only a snapshot, which is why its callers retry when other programs change ports
    // meanwhile.
    QList<quint16> out;
    for (const quint16 port : kBridgePorts) {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            out << probe.serverPort();
    }
    return out;
}

// A connection made with the system's sockets alone, without this thread's event loop: it connects
// without waiting and reads nothing unless asked.
class PlainClient
{
public:
    explicit PlainClient(int port, int receiveBuffer = 0)
    {
        // Non-blocking, so connect returns at once while the handshake goes on in the kernel;
        // connected() reports the outcome later.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // A small receive buffer (4096 bytes in these tests) lets this side hold little of a large
        // answer, so the rest stays queued with the bridge.
        if (receiveBuffer > 0)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(quint16(port));
        ::connect(m_fd, reinterpret_cast<const sockaddr *>(&a), sizeof a);
    }
    // Closes the descriptor; copying is deleted so two objects cannot close the same one.
    ~PlainClient() { ::close(m_fd); }
    int fd() const { return m_fd; }
    PlainClient(const PlainClient &) = delete;
    PlainClient &operator=(const PlainClient &) = delete;

    // The handshake is done: the system answered for the server.
    bool connected() const
    {
        // A poll with zero timeout: writable means the connect has finished, and SO_ERROR of 0
        // means it succeeded rather than failed.
        pollfd p{m_fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        return ::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT)
            && ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; true only when the
    // whole buffer went out in this one call.
    bool send(const QByteArray &bytes) { return ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size(); }
    // Bytes that arrived and were not read.
    int unread() const
    {
        int n = 0;
        // FIONREAD gives the bytes waiting in the receive buffer; a failing ioctl reads as 0.
        return ::ioctl(m_fd, FIONREAD, &n) == 0 ? n : 0;
    }

private:
    int m_fd = -1;
};

// This process's resident memory.
qint64 residentBytes()
{
    // The second field of /proc/self/statm is the resident page count, multiplied here by pages of
    // 4096 bytes; 0 when the file cannot be opened.
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().split(' ').value(1).toLongLong() * 4096;
}

// A fixed user record; tests look for its email in a /status body to tell whether user data was
// handed out.
QorUser user(const QString &name)
{
    QorUser u;
    u.id = 42;
    u.username = name;
    u.email = QStringLiteral("me@example.com");
    return u;
}

// Holds ticket callbacks until the test lets them go.
class Gate : public QObject
{
    Q_OBJECT
signals:
    // Emitting this resumes the callbacks that are awaiting it, each then answering with the
    // values it read at its start.
    void opened();
};

// A started bridge in a fresh per-user folder, with a scriptable ticket callback.
struct Fixture
{
    TestHome home;
    // Appended in arrival order, before any waiting, so a held callback is already counted.
    QList<QPair<QString, QString>> calls; // ticket, origin
    // What the callback returns: ok with no error text, unless a test changes it.
    BridgeReply answer{true, std::nullopt};
    bool throws = false;
    // When set, a callback that starts now waits for Gate::opened before answering.
    Gate *wait = nullptr;
    std::unique_ptr<BridgeServer> bridge;
    int port = 0;

    Fixture()
    {
        // The in-memory seal backend is installed before the bridge and the session are used, and
        // removed again in the destructor.
        Seal::setBackend(std::make_unique<MemorySealBackend>());
        bridge = std::make_unique<BridgeServer>(
            [this](QString ticket, QString origin) -> QCoro::Task<BridgeReply> {
                calls.append({ticket, origin});
                // answer, throws and wait are copied when the callback starts, so a test that
                // changes them while a call is held does not change that call's outcome.
                const BridgeReply reply = answer;
                const bool fail = throws;
                if (Gate *g = wait)
                    co_await qCoro(g, &Gate::opened);
                // The throw comes after the wait, and its message becomes the error the page
                // reads, as ticketAnswers expects.
                if (fail)
                    throw std::runtime_error("票据已过期");
                co_return reply;
            },
            QStringLiteral("1.0.0"));
        // 0 when none of the bridge ports could be taken; REQUIRE_PORT looks at this.
        port = bridge->start();
    }
    ~Fixture()
    {
        // The bridge is destroyed first, then the seal backend is cleared, reversing the order of
        // setup.
        bridge.reset();
        Seal::setBackend(nullptr);
    }
    void signIn(const QString &name)
    {
        // Blocks on the session's sign-in coroutine with a fixed token and a user with the given
        // name.
        QCoro::waitFor(Session::I().signIn(QStringLiteral("tok-secret"), user(name)));
    }
    // Sends a "/deeplink" request on client and waits until its callback runs (held at wait).
    bool sendHeldDeepLink(QTcpSocket &client)
    {
        client.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (!client.waitForConnected(5000))
            return false;
        client.write(get(port, "/deeplink?url=lanzo://x?t%3D" + kTicket.toLatin1()));
        // True once the callback has been entered; with wait set it then stays held until the gate
        // opens.
        return QTest::qWaitFor([this] { return calls.size() == 1; }, 5000);
    }
};

// What another user's program sends the bridge, and what it got: a child process runs it (system calls only).
struct StrangerRequest
{
    // Plain fields and a fixed 1024-byte buffer for the request bytes; length says how many of
    // them are used.
    quint16 port = 0;
    char request[1024]{};
    size_t length = 0;
    // The outcomes the child returns: closed without a byte, some bytes received, no connection
    // made, or nothing within 5 s.
    enum Result { closedUnanswered = 0, answered = 1, notConnected = 2, keptOpen = 3 };
};

int sendAsStranger(StrangerRequest *r)
{
    // A blocking socket and bare system calls, for use in the child process.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(r->port);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0)
        return StrangerRequest::notConnected;
    (void)!::send(fd, r->request, r->length, MSG_NOSIGNAL);
    // The send result is dropped on purpose; a failed send shows up through the poll and recv
    // below.
    pollfd p{fd, POLLIN, 0};
    // Waits up to 5 s for data or for the bridge to close.
    if (::poll(&p, 1, 5000) <= 0)
        return StrangerRequest::keptOpen;
    char buffer[256];
    // recv returning 0 means the bridge closed without sending anything.
    return ::recv(fd, buffer, sizeof buffer, 0) > 0 ? StrangerRequest::answered : StrangerRequest::closedUnanswered;
}

// The origin of one of the service's web pages.
QString servicePage()
{
    return QStringLiteral("https://www.") + Config::serviceDomain();
}

int countOf(const QString &text, const QString &part)
{
    return int(text.count(part));
}

// A Fixture whose port is 0 found every bridge port taken; the case then ends through
// LZ_SKIP_UNLESS_CI with this reason.
#define REQUIRE_PORT(f)                                                                                               \
    if ((f).port == 0)                                                                                                \
        LZ_SKIP_UNLESS_CI("every bridge port is taken on this machine");

} // namespace

class TestBridgeServer : public QObject
{
    Q_OBJECT
private slots:
    void parseTicket_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("ticket");
        const QString t = kTicket;
        QTest::newRow("t=") << "lanzo://login?t=" + t << t;
        // Either key, t or ticket, counts after ? or &, with other parameters around it.
        QTest::newRow("ticket= after &") << "qor://x?a=1&ticket=" + t + "&b=2" << t;
        // Only the first 32 characters of a longer hex run are taken.
        QTest::newRow("longer: first 32") << "lanzo://x?t=" + t + "ffff" << t;
        QTest::newRow("31 characters") << "lanzo://x?t=" + t.left(31) << QString();
        QTest::newRow("upper case") << "lanzo://x?t=" + t.toUpper() << QString();
        // The key must follow ? or &; after a slash in the path it is not a parameter.
        QTest::newRow("not after ? or &") << "lanzo://x/t=" + t << QString();
        // at= is not t=: the key has to start right after the separator.
        QTest::newRow("other key") << "lanzo://x?at=" + t << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void parseTicket()
    {
        QFETCH(QString, link);
        QFETCH(QString, ticket);
        // No ticket compares as an empty string through value_or.
        QCOMPARE(BridgeServer::parseTicket(link).value_or(QString()), ticket);
    }

    // Every path's exact reply, signed in and out. "port" -1 stands for the bound port.
    void paths_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("signedInAs"); // empty: signed out
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("callback");

        // The JSON the /status reply is expected to carry for the signed-in user.
        const QJsonObject signedInUser = user(QStringLiteral("小岚")).toJson();
        // port -1 in an expected reply is replaced by the bound port inside paths().
        QTest::newRow("ping signed out")
            << QByteArray("GET") << "/ping" << QString() << 200
            << QJsonObject{{"ok", true}, {"app", "QOR Client"}, {"version", "1.0.0"}, {"logged_in", false},
                           {"username", ""}, {"port", -1}}
            << false;
        QTest::newRow("ping signed in, Chinese name")
            << QByteArray("GET") << "/ping" << "小岚" << 200
            << QJsonObject{{"ok", true}, {"app", "QOR Client"}, {"version", "1.0.0"}, {"logged_in", true},
                           {"username", "小岚"}, {"port", -1}}
            << false;
        // /ping answers POST exactly as it answers GET.
        QTest::newRow("POST to ping")
            << QByteArray("POST") << "/ping" << QString() << 200
            << QJsonObject{{"ok", true}, {"app", "QOR Client"}, {"version", "1.0.0"}, {"logged_in", false},
                           {"username", ""}, {"port", -1}}
            << false;
        QTest::newRow("status signed out") << QByteArray("GET") << "/status" << QString() << 200
                                           << QJsonObject{{"ok", true}, {"logged_in", false}, {"user", QJsonValue()}}
                                           << false;
        QTest::newRow("status signed in") << QByteArray("GET") << "/status" << "小岚" << 200
                                          << QJsonObject{{"ok", true}, {"logged_in", true}, {"user", signedInUser}}
                                          << false;
        // Malformed tickets get the format error even while signed in, and the callback is not
        // called.
        QTest::newRow("login 31 characters") << QByteArray("GET") << "/login?ticket=" + kTicket.left(31) << "小岚"
                                             << 200 << QJsonObject{{"ok", false}, {"error", "票据格式不正确"}} << false;
        QTest::newRow("login upper case") << QByteArray("GET") << "/login?ticket=" + kTicket.toUpper() << "小岚" << 200
                                          << QJsonObject{{"ok", false}, {"error", "票据格式不正确"}} << false;
        QTest::newRow("login 33 characters") << QByteArray("GET") << "/login?ticket=" + kTicket + "a" << "小岚" << 200
                                             << QJsonObject{{"ok", false}, {"error", "票据格式不正确"}} << false;
        QTest::newRow("login without ticket") << QByteArray("GET") << "/login" << "小岚" << 200
                                              << QJsonObject{{"ok", false}, {"error", "票据格式不正确"}} << false;
        // A well-formed ticket while signed out gets the sign-in hint, again without the callback.
        QTest::newRow("login signed out")
            << QByteArray("GET") << "/login?ticket=" + kTicket << QString() << 200
            << QJsonObject{{"ok", false}, {"error", "客户端尚未登录，请先在客户端登录"}} << false;
        // Only this /login row reaches the callback; the reply says confirming rather than
        // carrying the callback's result.
        QTest::newRow("login signed in") << QByteArray("POST") << "/login?ticket=" + kTicket << "小岚" << 200
                                         << QJsonObject{{"ok", true}, {"action", "confirming"}} << true;
        QTest::newRow("deeplink without ticket") << QByteArray("GET") << "/deeplink?url=lanzo%3A%2F%2Fhome" << QString()
                                                 << 200 << QJsonObject{{"ok", false}, {"error", "链接无法识别"}}
                                                 << false;
        QTest::newRow("deeplink without url") << QByteArray("GET") << "/deeplink" << QString() << 200
                                              << QJsonObject{{"ok", false}, {"error", "链接无法识别"}} << false;
        // /deeplink calls back even when signed out; only the inner query of the url value is
        // encoded (%3D, %26), as the row name says the host sends it.
        QTest::newRow("deeplink signed out, as the host encodes it")
            << QByteArray("GET") << "/deeplink?url=lanzo://login?t%3D" + kTicket + "%26page%3Dtasks" << QString()
            << 200 << QJsonObject{{"ok", true}, {"error", QJsonValue()}} << true;
        // /pingx is not /ping: paths are matched exactly.
        QTest::newRow("unknown path") << QByteArray("GET") << "/pingx" << QString() << 404
                                      << QJsonObject{{"ok", false}, {"error", "not found"}} << false;
        QTest::newRow("root") << QByteArray("GET") << "/" << QString() << 404
                              << QJsonObject{{"ok", false}, {"error", "not found"}} << false;
    }

    void paths()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, signedInAs);
        QFETCH(int, status);
        QFETCH(QJsonObject, reply);
        QFETCH(bool, callback);

        Fixture f;
        REQUIRE_PORT(f);
        if (!signedInAs.isEmpty())
            f.signIn(signedInAs);
        // Substitutes the bound port, which is known only after the Fixture has started.
        if (reply.value("port") == QJsonValue(-1))
            reply.insert("port", f.port);

        const Fetched r = fetch(f.port, method, path);
        QCOMPARE(r.status, status);
        QCOMPARE(r.json(), reply);
        // Each reply is JSON, marked no-store, and carries no CORS header when the request had no
        // Origin.
        QVERIFY(r.header("Content-Type").startsWith("application/json"));
        QCOMPARE(r.header("Cache-Control"), QByteArray("no-store"));
        QVERIFY(!r.hasHeader("Access-Control-Allow-Origin"));
        // The callback count tells whether the request reached it, and when it did, with the full
        // ticket.
        QCOMPARE(f.calls.size(), callback ? 1 : 0);
        if (callback)
            QCOMPARE(f.calls.first().first, kTicket);
    }

    void origins_data()
    {
        QTest::addColumn<QByteArray>("origin");
        QTest::addColumn<QByteArray>("secFetchSite");
        QTest::addColumn<bool>("allowed");

        const QByteArray domain = Config::serviceDomain().toUtf8();
        // No Origin and no Sec-Fetch-Site: a caller that is not a web page, allowed.
        QTest::newRow("none") << QByteArray() << QByteArray() << true;
        QTest::newRow("www host") << "https://www." + domain << QByteArray("cross-site") << true;
        QTest::newRow("bare domain") << "https://" + domain << QByteArray() << true;
        // Any subdomain of the service domain counts, over http or https and with a port.
        QTest::newRow("subdomain with port") << "http://a.b." + domain + ":8443" << QByteArray() << true;
        // The host is compared without regard to case.
        QTest::newRow("upper-case host") << "https://WWW." + domain.toUpper() << QByteArray() << true;
        QTest::newRow("other domain") << QByteArray("https://evil.example") << QByteArray() << false;
        // The service domain must end the host after a dot: as a prefix of another name, or glued
        // to another label, it does not count.
        QTest::newRow("domain as prefix") << "https://" + domain + ".evil.example" << QByteArray() << false;
        QTest::newRow("domain as suffix without dot") << "https://evil" + domain << QByteArray() << false;
        // The literal origin "null" is refused.
        QTest::newRow("null") << QByteArray("null") << QByteArray() << false;
        QTest::newRow("not a URI") << QByteArray("http://exa mple.com:x") << QByteArray() << false;
        // Without an Origin, Sec-Fetch-Site decides: a request from a web page, cross-site or
        // same-site, is refused, while none, sent for what the user typed, is allowed.
        QTest::newRow("no origin, from a web page") << QByteArray() << QByteArray("cross-site") << false;
        QTest::newRow("no origin, same site") << QByteArray() << QByteArray("same-site") << false;
        QTest::newRow("no origin, typed by the user") << QByteArray() << QByteArray("none") << true;
        // Only the http and https schemes count, whatever the host.
        QTest::newRow("ftp scheme") << "ftp://www." + domain << QByteArray() << false;
        QTest::newRow("extension scheme") << QByteArray("chrome-extension://localhost") << QByteArray() << false;
        QTest::newRow("file scheme") << QByteArray("file://localhost") << QByteArray() << false;
    }

    void origins()
    {
        QFETCH(QByteArray, origin);
        QFETCH(QByteArray, secFetchSite);
        QFETCH(bool, allowed);

        Fixture f;
        REQUIRE_PORT(f);
        f.signIn(QStringLiteral("小岚"));
        Headers headers;
        if (!origin.isEmpty())
            headers.append({"Origin", origin});
        if (!secFetchSite.isEmpty())
            headers.append({"Sec-Fetch-Site", secFetchSite});

        // Both a plain path and one that reaches the callback are tried with the same headers.
        for (const QString &path : {QStringLiteral("/ping"), QStringLiteral("/login?ticket=") + kTicket}) {
            const Fetched r = fetch(f.port, "GET", path, headers);
            if (!allowed) {
                QCOMPARE(r.status, 403);
                QCOMPARE(r.json(), (QJsonObject{{"ok", false}, {"error", "origin not allowed"}}));
                // A refusal carries none of the CORS headers, so the browser keeps the page from
                // reading it.
                for (const QByteArray h : {"Access-Control-Allow-Origin", "Access-Control-Allow-Methods",
                                           "Access-Control-Allow-Headers", "Access-Control-Allow-Credentials", "Vary"})
                    QVERIFY2(!r.hasHeader(h), h.constData());
                continue;
            }
            QCOMPARE(r.status, 200);
            QCOMPARE(r.json().value("ok"), QJsonValue(true));
            if (origin.isEmpty()) {
                QVERIFY(!r.hasHeader("Access-Control-Allow-Origin"));
            } else {
                // An allowed origin is echoed back with credentials allowed and Vary: Origin, so
                // caches keep answers for different origins apart.
                QCOMPARE(r.header("Access-Control-Allow-Origin"), origin);
                QCOMPARE(r.header("Access-Control-Allow-Methods"), QByteArray("GET, POST, OPTIONS"));
                QCOMPARE(r.header("Access-Control-Allow-Headers"), QByteArray("Content-Type"));
                QCOMPARE(r.header("Access-Control-Allow-Credentials"), QByteArray("true"));
                QCOMPARE(r.header("Vary"), QByteArray("Origin"));
            }
        }
        // A denied request never reaches the callback.
        QCOMPARE(f.calls.size(), allowed ? 1 : 0);
    }

    // A page on this computer may be another user's: its origin counts only where the server that the
    // browser reached on that port is sure to be this user's. Nothing there, or a server of another user
    // at the address the name stands for (localhost: 127.0.0.1 and ::1), and the page is denied.
    void localOrigins_data()
    {
        QTest::addColumn<QByteArray>("origin"); // "%p" stands for the port of the servers below
        QTest::addColumn<QByteArrayList>("ours"); // addresses of this user's servers on the port
        QTest::addColumn<QByteArrayList>("theirs"); // and of another user's
        QTest::addColumn<bool>("allowed");
        const QByteArray localhost = "http://localhost:%p";
        const QByteArray numeric = "http://127.0.0.1:%p";
        const QByteArrayList v4{"127.0.0.1"};
        QTest::newRow("localhost, ours on 127.0.0.1") << localhost << v4 << QByteArrayList{} << true;
        QTest::newRow("127.0.0.1, ours on 127.0.0.1") << numeric << v4 << QByteArrayList{} << true;
        QTest::newRow("localhost, ours on ::1") << localhost << QByteArrayList{"::1"} << QByteArrayList{} << true;
        QTest::newRow("127.0.0.1, ours on ::1 only") << numeric << QByteArrayList{"::1"} << QByteArrayList{} << false;
        QTest::newRow("localhost, nothing there") << localhost << QByteArrayList{} << QByteArrayList{} << false;
        QTest::newRow("127.0.0.1, nothing there") << numeric << QByteArrayList{} << QByteArrayList{} << false;
        QTest::newRow("localhost without a port, nothing on 80")
            << QByteArray("http://localhost") << QByteArrayList{} << QByteArrayList{} << false;
        QTest::newRow("localhost, another user's on 127.0.0.1")
            << localhost << QByteArrayList{} << QByteArrayList{"127.0.0.1"} << false;
        QTest::newRow("127.0.0.1, another user's on 127.0.0.1")
            << numeric << QByteArrayList{} << QByteArrayList{"127.0.0.1"} << false;
        QTest::newRow("localhost, ours on 127.0.0.1, another user's on ::1")
            << localhost << v4 << QByteArrayList{"::1"} << false;
        QTest::newRow("127.0.0.1, ours on 127.0.0.1, another user's on ::1")
            << numeric << v4 << QByteArrayList{"::1"} << true;
        QTest::newRow("localhost, ours on 127.0.0.1, another user's on 127.0.0.2")
            << localhost << v4 << QByteArrayList{"127.0.0.2"} << true;
    }
    void localOrigins()
    {
        QFETCH(QByteArray, origin);
        QFETCH(QByteArrayList, ours);
        QFETCH(QByteArrayList, theirs);
        QFETCH(bool, allowed);
        // Rows with another user's server need a peer run under another user id.
        if (!theirs.isEmpty() && !OtherUser::possible())
            LZ_SKIP_UNLESS_CI("only root can run a peer as another user");
        Fixture f;
        REQUIRE_PORT(f);
        f.signIn(QStringLiteral("小岚"));
        // A port nobody uses, for the servers of the case.
        quint16 port = 0;
        {
            // A port free at this moment; the probe is closed at the end of the block so the row's
            // servers can bind it.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        std::vector<std::unique_ptr<QTcpServer>> servers;
        for (const QByteArray &address : std::as_const(ours)) {
            servers.push_back(std::make_unique<QTcpServer>());
            // This process's servers on the row's addresses, all on that same port.
            QVERIFY2(servers.back()->listen(QHostAddress(QString::fromLatin1(address)), port), address.constData());
        }
        std::vector<std::unique_ptr<StrangerListener>> strangers;
        for (const QByteArray &address : std::as_const(theirs)) {
            strangers.push_back(std::make_unique<StrangerListener>());
            // StrangerListener in listenOnly mode stands for the other user's server on each
            // address in theirs.
            QVERIFY2(strangers.back()->listen(address.constData(), port, StrangerListener::Mode::listenOnly),
                     address.constData());
        }
        origin.replace("%p", QByteArray::number(port));
        // same-site, as a page served from this computer would send.
        const Headers headers{{"Origin", origin}, {"Sec-Fetch-Site", "same-site"}};

        const Fetched status = fetch(f.port, "GET", QStringLiteral("/status"), headers);
        const Fetched link = fetch(f.port, "GET", QStringLiteral("/deeplink?url=lanzo://x?t%3D") + kTicket, headers);
        // A read of user data and a ticket hand-over follow the same decision: 200 with the origin
        // echoed, or 403 without it.
        for (const Fetched &r : {status, link}) {
            QCOMPARE(r.status, allowed ? 200 : 403);
            QCOMPARE(r.header("Access-Control-Allow-Origin"), allowed ? origin : QByteArray());
        }
        // The user's email appears in /status only when the page was allowed.
        QCOMPARE(status.body.contains("me@example.com"), allowed);
        QCOMPARE(f.calls.size(), allowed ? 1 : 0);
    }

    void hosts_data()
    {
        QTest::addColumn<QByteArray>("hostLine"); // "%p" stands for the bound port
        QTest::addColumn<int>("status");
        QTest::newRow("127.0.0.1 with port") << QByteArray("Host: 127.0.0.1:%p\r\n") << 200;
        QTest::newRow("localhost with port") << QByteArray("Host: localhost:%p\r\n") << 200;
        QTest::newRow("LOCALHOST with port") << QByteArray("Host: LOCALHOST:%p\r\n") << 200;
        QTest::newRow("rebound name") << QByteArray("Host: evil.example:%p\r\n") << 403;
        // The Host must carry the bound port: without a port, or with another one, the request is
        // refused.
        QTest::newRow("without port") << QByteArray("Host: 127.0.0.1\r\n") << 403;
        QTest::newRow("another port") << QByteArray("Host: 127.0.0.1:1\r\n") << 403;
        QTest::newRow("no Host") << QByteArray() << 403;
        // Ambiguous framing is a 400 rather than a 403: two Host lines, a folded line, a chunked
        // body or two lengths.
        QTest::newRow("two Host lines") << QByteArray("Host: 127.0.0.1:%p\r\nHost: evil.example\r\n") << 400;
        QTest::newRow("folded header") << QByteArray("Host: 127.0.0.1:%p\r\nX-A: 1\r\n  Host: evil.example\r\n") << 400;
        QTest::newRow("chunked body") << QByteArray("Host: 127.0.0.1:%p\r\nTransfer-Encoding: chunked\r\n") << 400;
        QTest::newRow("two lengths") << QByteArray("Host: 127.0.0.1:%p\r\nContent-Length: 0\r\nContent-Length: 5\r\n") << 400;
        // Neither a browser nor the host's hand-over ends lines with LF alone.
        QTest::newRow("bare line feeds") << QByteArray("Host: 127.0.0.1:%p\n") << 400;
    }

    void hosts()
    {
        QFETCH(QByteArray, hostLine);
        QFETCH(int, status);
        Fixture f;
        REQUIRE_PORT(f);
        f.signIn(QStringLiteral("小岚"));
        hostLine.replace("%p", QByteArray::number(f.port));
        const QByteArray end = hostLine.endsWith("\r\n") || hostLine.isEmpty() ? "\r\n" : "\n";
        // Sent through raw so the bytes reach the bridge exactly as written.
        const Fetched r = raw(f.port, "GET /status HTTP/1.1\r\n" + hostLine + end);
        QCOMPARE(r.status, status);
        if (status == 400)
            QCOMPARE(r.json(), (QJsonObject{{"ok", false}, {"error", "bad request"}}));
        if (status == 403) {
            QCOMPARE(r.json(), (QJsonObject{{"ok", false}, {"error", "host not allowed"}}));
            // A refused Host gets nothing of the signed-in user.
            QVERIFY(!r.body.contains("小岚"));
        }
    }

    // The path is matched exactly as sent; a target a strict parser would refuse is a 400.
    void targets_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        const QByteArray t = kTicket.toLatin1();
        QTest::newRow("ping") << QByteArray("/ping") << 200;
        QTest::newRow("ping with a query") << QByteArray("/ping?x=1") << 200;
        QTest::newRow("login") << "/login?ticket=" + t << 200;
        // A leading // is not read as an authority: the path is not /login, so 404.
        QTest::newRow("authority in the path") << "//x/login?ticket=" + t << 404;
        // Percent escapes are not decoded before matching, so this is no /ping.
        QTest::newRow("encoded letter") << QByteArray("/%70ing") << 404;
        // Dot segments are not resolved before matching.
        QTest::newRow("dot segment") << QByteArray("/x/../ping") << 404;
        QTest::newRow("absolute form") << QByteArray("http://127.0.0.1/ping") << 400;
        QTest::newRow("fragment") << QByteArray("/ping#frag") << 400;
        // The explicit length of 7 keeps the NUL and the x after it in the array.
        QTest::newRow("NUL") << QByteArray("/ping\0x", 7) << 400;
        QTest::newRow("control byte") << QByteArray("/ping\x01") << 400;
        QTest::newRow("DEL") << QByteArray("/ping\x7f") << 400;
        // Bytes above 0x7f in the target are refused.
        QTest::newRow("raw UTF-8") << QByteArray("/ping?q=岚") << 400;
    }

    void targets()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        Fixture f;
        REQUIRE_PORT(f);
        f.signIn(QStringLiteral("小岚"));
        const Fetched r = raw(f.port, get(f.port, target));
        QCOMPARE(r.status, status);
        // Only a /login answered 200 has the confirming reply and reaches the callback; /ping rows
        // are checked by their app field.
        if (status == 200 && target.startsWith("/login"))
            QCOMPARE(r.json(), (QJsonObject{{"ok", true}, {"action", "confirming"}}));
        if (status == 200 && target.startsWith("/ping"))
            QCOMPARE(r.json().value("app"), QJsonValue("QOR Client"));
        QCOMPARE(f.calls.size(), status == 200 && target.startsWith("/login") ? 1 : 0);
    }

    // Header lines a strict HTTP/1.1 parser refuses.
    void strictHeaders_data()
    {
        QTest::addColumn<QByteArray>("extra"); // header lines after Host, each with its line end
        QTest::addColumn<int>("status");
        QTest::newRow("plain") << QByteArray("X-A: 1\r\n") << 200;
        // A tab and bytes above 0x7f are allowed inside values.
        QTest::newRow("tab in a value") << QByteArray("X-A: a\tb\r\n") << 200;
        QTest::newRow("opaque bytes in a value") << QByteArray("X-A: 岚\r\n") << 200;
        // The explicit length of 10 keeps the NUL inside the value.
        QTest::newRow("NUL in a value") << QByteArray("X-A: a\0b\r\n", 10) << 400;
        // The literal is split after \x01 so the b is not read as part of the hex escape; the DEL
        // row is split the same way.
        QTest::newRow("control byte in a value") << QByteArray("X-A: a\x01" "b\r\n") << 400;
        QTest::newRow("DEL in a value") << QByteArray("X-A: a\x7f" "b\r\n") << 400;
        // A CR not followed by LF is refused, inside a value or as a line end.
        QTest::newRow("bare CR in a value") << QByteArray("X-A: a\rb\r\n") << 400;
        QTest::newRow("bare CR as line end") << QByteArray("X-A: 1\rX-B: 2\r\n") << 400;
        QTest::newRow("bare LF inside") << QByteArray("X-A: 1\nX-B: 2\r\n") << 400;
        QTest::newRow("NUL in a name") << QByteArray("X\0A: 1\r\n", 8) << 400;
        // Names must be token characters: parentheses, quotes, NUL and non-ASCII bytes are
        // refused.
        QTest::newRow("parenthesis in a name") << QByteArray("X(A): 1\r\n") << 400;
        QTest::newRow("quote in a name") << QByteArray("X\"A: 1\r\n") << 400;
        QTest::newRow("non-ASCII name") << QByteArray("X-岚: 1\r\n") << 400;
        QTest::newRow("length 0") << QByteArray("Content-Length: 0\r\n") << 200;
        // Content-Length takes plain ASCII digits only: a sign, hex, an inner blank or fullwidth
        // digits are refused.
        QTest::newRow("length with a sign") << QByteArray("Content-Length: +0\r\n") << 400;
        QTest::newRow("length negative zero") << QByteArray("Content-Length: -0\r\n") << 400;
        QTest::newRow("length in hex") << QByteArray("Content-Length: 0x0\r\n") << 400;
        QTest::newRow("length with a blank inside") << QByteArray("Content-Length: 0 0\r\n") << 400;
        QTest::newRow("length in other digits") << QByteArray("Content-Length: ０\r\n") << 400;
        // Values too large to be a length are refused: 20 digits, and 9223372036854775808, one
        // more than the largest signed 64-bit integer.
        QTest::newRow("length of 20 digits") << QByteArray("Content-Length: 12345678901234567890\r\n") << 400;
        QTest::newRow("length beyond 64 bits") << QByteArray("Content-Length: 9223372036854775808\r\n") << 400;
    }

    void strictHeaders()
    {
        QFETCH(QByteArray, extra);
        QFETCH(int, status);
        Fixture f;
        REQUIRE_PORT(f);
        const Fetched r = raw(f.port, get(f.port, "/ping", extra));
        QCOMPARE(r.status, status);
        if (status == 400)
            QCOMPARE(r.json(), (QJsonObject{{"ok", false}, {"error", "bad request"}}));
    }

    void options_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("origin");
        QTest::addColumn<int>("status");
        const QByteArray allowed = "https://www." + Config::serviceDomain().toUtf8();
        // A preflight from an allowed origin is answered 204 even for a path that does not exist.
        QTest::newRow("login") << "/login" << allowed << 204;
        QTest::newRow("unknown path") << "/nothing" << allowed << 204;
        // No origin: 204, with no Allow-Origin and no Allow-Methods.
        QTest::newRow("no origin") << "/ping" << QByteArray() << 204;
        // A denied origin gets 403 as it would on any other request.
        QTest::newRow("denied origin") << "/login" << QByteArray("https://evil.example") << 403;
    }

    void options()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, origin);
        QFETCH(int, status);
        Fixture f;
        REQUIRE_PORT(f);
        f.signIn(QStringLiteral("小岚"));
        Headers headers{{"Access-Control-Request-Method", "GET"}};
        if (!origin.isEmpty())
            headers.append({"Origin", origin});
        const Fetched r = fetch(f.port, "OPTIONS", path, headers);
        QCOMPARE(r.status, status);
        if (status == 204) {
            QVERIFY(r.body.isEmpty());
            // Allow-Origin echoes the request's origin, and is empty when it sent none.
            QCOMPARE(r.header("Access-Control-Allow-Origin"), origin);
            QCOMPARE(r.hasHeader("Access-Control-Allow-Methods"), !origin.isEmpty());
        }
        // None of these preflights reaches the callback.
        QVERIFY(f.calls.isEmpty());
    }

    void gzip_data()
    {
        QTest::addColumn<QByteArray>("acceptEncoding");
        QTest::addColumn<bool>("packed");
        QTest::newRow("gzip") << QByteArray("gzip") << true;
        // gzip anywhere in the list with a non-zero weight gets a packed answer.
        QTest::newRow("in a list") << QByteArray("deflate, gzip;q=0.8, br") << true;
        // * accepts gzip too.
        QTest::newRow("any") << QByteArray("*") << true;
        // A weight of 0 refuses gzip.
        QTest::newRow("refused") << QByteArray("gzip;q=0") << false;
        QTest::newRow("others only") << QByteArray("br, deflate") << false;
        QTest::newRow("none") << QByteArray() << false;
    }

    void gzip()
    {
        QFETCH(QByteArray, acceptEncoding);
        QFETCH(bool, packed);
        Fixture f;
        REQUIRE_PORT(f);
        f.signIn(QStringLiteral("小岚"));
        const QByteArray extra = acceptEncoding.isEmpty() ? QByteArray() : "Accept-Encoding: " + acceptEncoding + "\r\n";
        const Fetched r = raw(f.port, get(f.port, "/status", extra));
        QCOMPARE(r.status, 200);
        // Content-Length matches the bytes on the wire, packed or not.
        QCOMPARE(r.header("Content-Length").toLongLong(), r.body.size());
        if (packed) {
            QCOMPARE(r.header("Content-Encoding"), QByteArray("gzip"));
            // 0x1f 0x8b is the gzip magic number.
            QVERIFY(r.body.startsWith("\x1f\x8b"));
        } else {
            QVERIFY(!r.hasHeader("Content-Encoding"));
            QCOMPARE(r.json().value("user").toObject().value("username"), QJsonValue("小岚"));
        }
    }

    void gzipUnpacksToTheSameJson()
    {
        Fixture f;
        REQUIRE_PORT(f);
        f.signIn(QStringLiteral("小岚"));
        // The client's HTTP stack asks for gzip itself and unpacks it.
        const Fetched r = fetch(f.port, "GET", QStringLiteral("/status"));
        // raw asks for no encoding, so its body is plain JSON to compare against.
        const Fetched plain = raw(f.port, get(f.port, "/status"));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json(), plain.json());
        QVERIFY(!r.json().isEmpty());
        // The header still says gzip though fetch's body came back as plain JSON, so packing did
        // happen on the wire.
        QCOMPARE(r.header("Content-Encoding"), QByteArray("gzip"));
    }

    // Other programs on a shared machine may take or free bridge ports meanwhile: a few tries.
    void nextPortWhenTaken()
    {
        TestHome home;
        for (int attempt = 0; attempt < 5; ++attempt) {
            // Free ports are read fresh on each try, since other programs may change them.
            const QList<quint16> free = freeBridgePorts();
            if (free.size() < 2)
                LZ_SKIP_UNLESS_CI("fewer than two bridge ports are free on this machine");
            // Taking the first free port leaves the bridge the next free one (18791 when all are free).
            QTcpServer taken;
            QVERIFY(taken.listen(QHostAddress::LocalHost, free[0]));
            // A null callback: this test only asks for /ping, which does not call back.
            BridgeServer bridge(nullptr, QStringLiteral("1.0.0"));
            const int port = bridge.start();
            // Another program took or freed a port meanwhile; try again.
            if (port != int(free[1]))
                continue;
            QCOMPARE(bridge.port(), port);
            // Starting a bridge that already runs keeps its port.
            QCOMPARE(bridge.start(), port);
            // /ping reports the port it was reached on.
            QCOMPARE(fetch(port, "GET", QStringLiteral("/ping")).json().value("port"), QJsonValue(port));

            bridge.stop();
            // After stop the port reads 0 and nothing answers there, so fetch gets status 0.
            QCOMPARE(bridge.port(), 0);
            QCOMPARE(fetch(port, "GET", QStringLiteral("/ping")).status, 0);
            return;
        }
        // Five disturbed tries in a row count as a failure.
        QFAIL("the bridge did not take the next free port");
    }

    // The bridge tries 18790 to 18794 in turn: with the ports before one taken, it takes that one.
    void portsInOrder()
    {
        TestHome home;
        for (int i = 0; i < kBridgePorts.size(); ++i) {
            bool taken = false;
            for (int attempt = 0; attempt < 5 && !taken; ++attempt) {
                // Each round needs all five ports free; otherwise the case ends through
                // LZ_SKIP_UNLESS_CI.
                if (freeBridgePorts() != kBridgePorts)
                    LZ_SKIP_UNLESS_CI("a bridge port is in use on this machine");
                QList<std::shared_ptr<QTcpServer>> busy;
                // Worked example: i = 2 takes 18790 and 18791, so the bridge must land on 18792.
                for (int j = 0; j < i; ++j) {
                    busy << std::make_shared<QTcpServer>();
                    QVERIFY(busy.last()->listen(QHostAddress::LocalHost, kBridgePorts[j]));
                }
                // The busy servers and the bridge are destroyed at the end of each try, freeing
                // the ports for the next.
                BridgeServer bridge(nullptr, QStringLiteral("1.0.0"));
                taken = bridge.start() == int(kBridgePorts[i]);
            }
            QVERIFY2(taken, qPrintable(QStringLiteral("port %1 was not taken").arg(kBridgePorts[i])));
        }
    }

    void noPortFree()
    {
        TestHome home;
        for (int attempt = 0; attempt < 5; ++attempt) {
            QList<std::shared_ptr<QTcpServer>> taken;
            // Takes each bridge port that is free right now; one that is lost to another program
            // meanwhile is simply left out.
            for (const quint16 p : freeBridgePorts()) {
                auto s = std::make_shared<QTcpServer>();
                if (s->listen(QHostAddress::LocalHost, p))
                    taken << s;
            }
            BridgeServer bridge(nullptr, QStringLiteral("1.0.0"));
            // start returns 0 when no port is left; a non-zero port means one was freed meanwhile.
            if (bridge.start() != 0)
                continue; // a port was freed meanwhile
            // port() stays 0 after a failed start.
            QCOMPARE(bridge.port(), 0);
            return;
        }
        QFAIL("the bridge kept finding a free port");
    }

    void listensOnLoopbackOnly()
    {
        Fixture f;
        REQUIRE_PORT(f);
        QVERIFY(kBridgePorts.contains(quint16(f.port)));
        const auto servers = f.bridge->findChildren<QTcpServer *>();
        QCOMPARE(servers.size(), 1);
        QCOMPARE(servers.first()->serverAddress(), QHostAddress(QHostAddress::LocalHost));
    }

    // What the callback answers, as the web page reads it.
    void ticketAnswers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error"); // "-": none
        QTest::addColumn<bool>("throws");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QJsonObject>("reply");

        const QString login = QStringLiteral("/login?ticket=") + kTicket;
        const QString link = QStringLiteral("/deeplink?url=qor://x?ticket%3D") + kTicket;
        const QString page = servicePage();
        // An origin parameter in the query is what the callback gets as its origin, in place of
        // the Origin header.
        QTest::newRow("login ok, origin from the query")
            << login + "&origin=https%3A%2F%2Fweb.example" << true << "-" << false << "https://web.example"
            << QJsonObject{{"ok", true}, {"action", "confirming"}};
        // The callback's error text is passed on to the page.
        QTest::newRow("login refused") << login << false << "已在客户端取消" << false << page
                                       << QJsonObject{{"ok", false}, {"error", "已在客户端取消"}};
        // A refusal without text gets the bridge's default error.
        QTest::newRow("login refused without text") << login << false << "-" << false << page
                                                    << QJsonObject{{"ok", false}, {"error", "用户取消"}};
        // A throwing callback turns its exception message into the error, even with ok set.
        QTest::newRow("login callback fails") << login << true << "-" << true << page
                                              << QJsonObject{{"ok", false}, {"error", "票据已过期"}};
        // Deep links hand the callback the fixed origin "deeplink" rather than the page's origin.
        QTest::newRow("deeplink ok") << link << true << "-" << false << "deeplink"
                                     << QJsonObject{{"ok", true}, {"error", QJsonValue()}};
        QTest::newRow("deeplink refused") << link << false << "客户端尚未登录，请先在客户端登录后重试" << false
                                          << "deeplink"
                                          << QJsonObject{{"ok", false},
                                                         {"error", "客户端尚未登录，请先在客户端登录后重试"}};
        QTest::newRow("deeplink callback fails") << link << true << "-" << true << "deeplink"
                                                 << QJsonObject{{"ok", false}, {"error", "票据已过期"}};
    }

    void ticketAnswers()
    {
        QFETCH(QString, path);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QFETCH(bool, throws);
        QFETCH(QString, origin);
        QFETCH(QJsonObject, reply);
        Fixture f;
        REQUIRE_PORT(f);
        f.signIn(QStringLiteral("小岚"));
        // "-" in the row means no error text.
        f.answer = BridgeReply{ok, error == QLatin1String("-") ? std::nullopt : std::optional<QString>(error)};
        f.throws = throws;
        const Fetched r = fetch(f.port, "GET", path, {{"Origin", servicePage().toUtf8()}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json(), reply);
        QCOMPARE(f.calls.size(), 1);
        QCOMPARE(f.calls.first(), qMakePair(kTicket, origin));
    }

    // The hand-over gives up after 900 ms; the answer that comes later must not hurt.
    void clientHangsUpBeforeTheAnswer()
    {
        Fixture f;
        REQUIRE_PORT(f);
        Gate gate;
        f.wait = &gate;
        {
            QTcpSocket client;
            QVERIFY(f.sendHeldDeepLink(client));
            // abort drops the connection at once, while the callback is still held.
            client.abort();
        }
        // The gate stays closed until the bridge has dropped the connection on its side.
        QTRY_COMPARE(f.bridge->connectionCount(), 0); // the bridge has seen the hang-up
        // The callback now finishes, and its answer has no connection left to go to.
        emit gate.opened();
        QTest::qWait(50); // the late answer hurts nothing meanwhile
        // Still serving.
        f.wait = nullptr;
        // With wait cleared, a new request is served as before.
        QCOMPARE(fetch(f.port, "GET", QStringLiteral("/ping")).status, 200);
    }

    // Replies are written with their keys in the order the pages read them.
    void replyKeyOrder()
    {
        Fixture f;
        REQUIRE_PORT(f);
        f.signIn(QStringLiteral("小岚"));
        const Fetched r = raw(f.port, get(f.port, "/ping"));
        // Exact bytes: compact JSON with no blanks, and the name as raw UTF-8 rather than escapes.
        QCOMPARE(r.body, "{\"ok\":true,\"app\":\"QOR Client\",\"version\":\"1.0.0\",\"logged_in\":true,\"username\":\"小岚\",\"port\":"
                             + QByteArray::number(f.port) + "}");
        // An unknown path gets a two-key error object.
        QCOMPARE(raw(f.port, get(f.port, "/nope")).body, QByteArray("{\"ok\":false,\"error\":\"not found\"}"));
        // A deep link's success carries an explicit null error.
        QCOMPARE(raw(f.port, get(f.port, "/deeplink?url=lanzo://x?t%3D" + kTicket.toLatin1())).body,
                 QByteArray("{\"ok\":true,\"error\":null}"));
    }

    // A request larger than its bounds is refused as soon as that is known; memory does not grow
    // with what the peer sends.
    void oversizedRequests_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("stream"); // bytes sent after the head, as fast as they are taken
        // A declared 1 GiB body; the Origin is also one that is refused, so the answer may be 413
        // or 403.
        QTest::newRow("1 GiB body") << QByteArray("POST /ping HTTP/1.1\r\nHost: 127.0.0.1:%p\r\nOrigin: https://evil.example\r\nContent-Length: 1073741824\r\n\r\n")
                                    << qint64(1024);
        // A header line that never ends: one 1 MiB chunk of a follows.
        QTest::newRow("1 MiB header line") << QByteArray("GET /ping HTTP/1.1\r\nHost: 127.0.0.1:%p\r\nX-Big: ") << qint64(1);
        // No Host and no end to the head: up to 256 MiB follows.
        QTest::newRow("endless header") << QByteArray("GET /ping HTTP/1.1\r\n") << qint64(256);
    }
    void oversizedRequests()
    {
        QFETCH(QByteArray, head);
        QFETCH(qint64, stream);
        Fixture f;
        REQUIRE_PORT(f);
        // Puts the bound port into the Host line, where a row has one.
        head.replace("%p", QByteArray::number(f.port));
        const qint64 before = residentBytes();
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, quint16(f.port));
        QVERIFY(client.waitForConnected(5000));
        client.write(head);
        const QByteArray chunk(1 << 20, 'a');
        qint64 sent = 0;
        QByteArray answer;
        QElapsedTimer clock;
        clock.start();
        // Keep sending (at most stream MiB) until the bridge closes the connection.
        while (client.state() == QAbstractSocket::ConnectedState && sent < stream * chunk.size() && clock.elapsed() < 20000) {
            // Keeps under 4 MiB queued in the socket, so the test's own memory stays small.
            if (client.bytesToWrite() < 4 * chunk.size()) {
                client.write(chunk);
                sent += chunk.size();
            }
            // Lets the socket write and read; the bridge runs in this thread's event loop too, so
            // it is served here as well.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (client.isOpen())
                answer += client.readAll();
        }
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::UnconnectedState, 5000);
        if (client.isOpen())
            answer += client.readAll();
        // The bridge may close before an answer gets through; if one did arrive, it is 413 or 403.
        if (!answer.isEmpty())
            QVERIFY2(answer.startsWith("HTTP/1.1 413") || answer.startsWith("HTTP/1.1 403"), answer.left(40).constData());
        // Resident memory may grow by at most 8 MiB, however much was offered.
        QVERIFY2(residentBytes() - before <= 8 * 1024 * 1024,
                 qPrintable(QStringLiteral("grew %1 bytes").arg(residentBytes() - before)));
        // Still serving.
        QCOMPARE(fetch(f.port, "GET", QStringLiteral("/ping")).status, 200);
    }

    // Held connections cannot take the bridge: it keeps at most its limit open, the oldest one still
    // reading making room, and answers a new request. (How long that request waits: bench_bridge_ping.)
    void heldConnections()
    {
        Fixture f;
        REQUIRE_PORT(f);
        std::vector<std::unique_ptr<QTcpSocket>> held;
        // 1000 connects that never send a byte.
        for (int i = 0; i < 1000; ++i) {
            held.push_back(std::make_unique<QTcpSocket>());
            held.back()->connectToHost(QHostAddress::LocalHost, quint16(f.port));
        }
        // Waits until each has connected or failed.
        QVERIFY(QTest::qWaitFor([&] {
            return std::all_of(held.begin(), held.end(), [](const auto &s) {
                return s->state() != QAbstractSocket::ConnectingState && s->state() != QAbstractSocket::HostLookupState;
            });
        }, 10000));
        QTest::qWait(100); // the bridge takes no more than its limit meanwhile
        // The bridge holds no more than 64 connections at a time.
        QVERIFY(f.bridge->connectionCount() <= 64);
        // A new request is still answered, because an older connection that is still reading gives
        // way.
        const Fetched r = raw(f.port, get(f.port, "/ping"));
        QCOMPARE(r.status, 200);
        QVERIFY(f.bridge->connectionCount() <= 64);
    }

    // Requests waiting for their deferred answer take only a few places: beyond them one is refused at
    // once, and a short request is answered however many of them any local program holds.
    void heldDeferredRequests()
    {
        Fixture f;
        REQUIRE_PORT(f);
        f.signIn(QStringLiteral("小岚"));
        Gate gate;
        f.wait = &gate;
        const QByteArray t = kTicket.toLatin1();
        std::vector<std::unique_ptr<QTcpSocket>> held;
        for (int i = 0; i < 64; ++i) {
            held.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket *socket = held.back().get();
            // Odd sockets send /login, even ones /deeplink; both kinds wait for the held callback.
            const QByteArray request = get(f.port, i % 2 ? "/login?ticket=" + t : "/deeplink?url=lanzo://x?t%3D" + t);
            // Each socket writes its request as soon as it connects, so all 64 go out without this
            // thread blocking.
            connect(socket, &QTcpSocket::connected, socket, [socket, request] { socket->write(request); });
            socket->connectToHost(QHostAddress::LocalHost, quint16(f.port));
        }
        // The bridge's default number of places for requests waiting on a deferred answer.
        const int allowance = BridgeServer::Limits().deferred;
        // The rest are refused with 503 and closed.
        const auto refused = [&] {
            return std::count_if(held.begin(), held.end(), [](const auto &s) {
                return s->state() == QAbstractSocket::UnconnectedState;
            });
        };
        // Those beyond the allowance are refused: 64 - allowance sockets end unconnected, while
        // the callback runs exactly allowance times.
        QTRY_COMPARE_WITH_TIMEOUT(int(refused()), 64 - allowance, 10000);
        QCOMPARE(f.calls.size(), allowance);
        QCOMPARE(f.bridge->deferredCount(), allowance);
        // Each refused socket read a 503 before the close.
        for (const auto &s : held)
            if (s->state() == QAbstractSocket::UnconnectedState)
                QVERIFY(s->readAll().startsWith("HTTP/1.1 503"));

        QElapsedTimer clock;
        clock.start();
        const Fetched r = raw(f.port, get(f.port, "/ping"));
        qInfo("/ping with 64 deferred requests sent, %d of them held: %lld ms", allowance, qint64(clock.elapsed()));
        QCOMPARE(r.status, 200);
        // Also when the table is full of connections that send nothing.
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        // 64 idle connects fill the table up to the bridge's connection limit.
        for (int i = 0; i < 64; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QHostAddress::LocalHost, quint16(f.port));
        }
        QVERIFY(QTest::qWaitFor([&] { return f.bridge->connectionCount() == 64; }, 5000));
        // /ping is still answered, and the deferred places are untouched.
        QCOMPARE(raw(f.port, get(f.port, "/ping")).status, 200);
        QCOMPARE(f.bridge->deferredCount(), allowance);

        // The held ones still get their answers.
        emit gate.opened();
        int answered = 0;
        // After the gate opens, each held socket either has bytes or has closed; the refused ones
        // count as closed.
        QVERIFY(QTest::qWaitFor([&] {
            answered = 0;
            for (const auto &s : held)
                if (s->bytesAvailable() > 0 || s->state() != QAbstractSocket::ConnectedState)
                    ++answered;
            return answered == 64;
        }, 5000));
    }

    // Connections that got their answer but leave it unread make room too: with the rest of a full
    // table waiting for deferred answers, a new request is let in at once.
    void answeredUnreadConnectionsMakeRoom()
    {
        Fixture f;
        REQUIRE_PORT(f);
        // 8 connections, of which 3 may wait for deferred answers, with 10 minutes of request time
        // so no timeout frees a place. The username of 4 << 20 = 4,194,304 characters then makes
        // each /ping reply several MiB.
        const int connections = 8;
        const int deferred = 3;
        // No request time runs out meanwhile, however slowly this goes: the unread ones stay until pushed out.
        f.bridge->setLimitsForTest(
            {.requestTime = std::chrono::minutes(10), .connections = connections, .deferred = deferred});
        // An answer far larger than what the system buffers for a peer that reads nothing: it stays
        // with the bridge.
        f.signIn(QString(4 << 20, u'a'));
        // The gate holds the 3 deep links sent below in the deferred places.
        Gate gate;
        f.wait = &gate;
        std::vector<std::unique_ptr<QTcpSocket>> held;
        for (int i = 0; i < deferred; ++i) {
            held.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket *socket = held.back().get();
            connect(socket, &QTcpSocket::connected, socket,
                    [socket, port = f.port] { socket->write(get(port, "/deeplink?url=lanzo://x?t%3D" + kTicket.toLatin1())); });
            socket->connectToHost(QHostAddress::LocalHost, quint16(f.port));
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.bridge->deferredCount(), deferred, 20000);
        std::vector<std::unique_ptr<PlainClient>> unread;
        // The other 5 places: clients with a 4096-byte receive buffer that send /ping and then
        // read nothing.
        for (int i = 0; i < connections - deferred; ++i) {
            unread.push_back(std::make_unique<PlainClient>(f.port, 4096));
            QVERIFY(QTest::qWaitFor([&] { return unread.back()->connected(); }, 20000));
            QVERIFY(unread.back()->send(get(f.port, "/ping")));
        }
        // Each has the start of its answer, and the bridge still holds them all.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(unread.begin(), unread.end(), [](const auto &c) { return c->unread() > 0; }),
                                 20000);
        // Each unread client has bytes waiting, and the bridge still counts 3 + 5 = 8 connections.
        QCOMPARE(f.bridge->connectionCount(), connections);

        // With the table full, a new /ping is still answered, and the deferred count stays at 3,
        // so it was an answered-but-unread connection that gave way.
        const Fetched r = raw(f.port, get(f.port, "/ping"));
        QCOMPARE(r.status, 200);
        QCOMPARE(f.bridge->deferredCount(), deferred);
        emit gate.opened();
        // Once released, the deferred answers finish and their places empty.
        QTRY_COMPARE_WITH_TIMEOUT(f.bridge->deferredCount(), 0, 20000);
    }

    // A burst of connects while the bridge is busy waits in the system's queue, all of it: none is left
    // for the system to try again a second later.
    void aBurstOfConnectsWaitsInTheQueue()
    {
        Fixture f;
        REQUIRE_PORT(f);
        QFile limit(QStringLiteral("/proc/sys/net/core/somaxconn"));
        // The kernel's cap on a listen queue; 0 when it cannot be read.
        const int most = limit.open(QIODevice::ReadOnly) ? limit.readAll().trimmed().toInt() : 0;
        // Worked example: with somaxconn 4096 the burst is 200, with 128 it is 128, and at 64 or
        // below the case is skipped.
        const int burst = qMin(200, most);
        if (burst <= 64)
            LZ_SKIP_UNLESS_CI("the system's connection queue is too short to tell");
        // This thread does not return to the event loop meanwhile: the bridge accepts none of them.
        std::vector<std::unique_ptr<PlainClient>> clients;
        // Non-blocking connects; the bridge accepts none of them, since this thread does not run
        // its event loop here.
        for (int i = 0; i < burst; ++i)
            clients.push_back(std::make_unique<PlainClient>(f.port));
        const auto connected = [&] {
            return int(std::count_if(clients.begin(), clients.end(), [](const auto &c) { return c->connected(); }));
        };
        QDeadlineTimer deadline(5000);
        std::vector<pollfd> waiting;
        for (const auto &c : clients)
            waiting.push_back({c->fd(), POLLOUT, 0});
        // Waits for each connect to finish, dropping each descriptor that reported an event; stops
        // on a poll error or after 5 s.
        while (!waiting.empty() && !deadline.hasExpired()) {
            if (::poll(waiting.data(), nfds_t(waiting.size()), int(deadline.remainingTime())) < 0)
                break;
            std::erase_if(waiting, [](const pollfd &p) { return p.revents != 0; });
        }
        // Each connect finished successfully, so the queue held the whole burst.
        QCOMPARE(connected(), burst);
        // Closes them all; /ping is still answered afterwards.
        clients.clear();
        QCOMPARE(raw(f.port, get(f.port, "/ping")).status, 200);
    }

    // A link too long for the bridge is not dropped unnoticed: the log names the request, without its
    // query, where the ticket is.
    void anOversizedRequestIsLogged()
    {
        Fixture f;
        REQUIRE_PORT(f);
        // Only the header limit changes, to 1024 bytes.
        f.bridge->setLimitsForTest({.headerBytes = 1024});
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, quint16(f.port));
        QVERIFY(client.waitForConnected(5000));
        // Over 2000 bytes with no line end, so the head passes the limit before the request line
        // even ends.
        client.write("GET /deeplink?url=lanzo://x?t%3D" + kTicket.toLatin1() + "%26pad%3D" + QByteArray(2000, 'a'));
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::UnconnectedState, 5000);
        const QString log = f.home.logText();
        // The log gives the method and the path without its query, and the limit.
        QVERIFY2(log.contains(QStringLiteral("[W] bridge: 请求太大，已丢弃：GET /deeplink（头部超过 1024 字节）")),
                 qPrintable(log));
        // Not even the first 8 characters of the ticket reach the log.
        QVERIFY(!log.contains(kTicket.left(8)));
    }

    // A request not complete in time is dropped; a connection waiting for its deferred answer is not.
    void slowRequestsDropped()
    {
        Fixture f;
        REQUIRE_PORT(f);
        // 300 ms to complete a request.
        f.bridge->setLimitsForTest({.requestTime = std::chrono::milliseconds(300)});
        QTcpSocket slow;
        slow.connectToHost(QHostAddress::LocalHost, quint16(f.port));
        QVERIFY(slow.waitForConnected(5000));
        // The head never ends: no blank line follows.
        slow.write("GET /ping HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(f.port) + "\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(slow.state(), QAbstractSocket::UnconnectedState, 3000);
        // Dropped with no answer at all.
        QVERIFY(slow.readAll().isEmpty());

        Gate gate;
        f.wait = &gate;
        QTcpSocket held;
        QVERIFY(f.sendHeldDeepLink(held));
        QTest::qWait(600); // longer than the request time: a deferred answer is not dropped meanwhile
        QCOMPARE(held.state(), QAbstractSocket::ConnectedState);
        emit gate.opened();
        QByteArray answer;
        QTRY_VERIFY_WITH_TIMEOUT((answer += held.readAll()).contains("\"ok\":true"), 3000);
    }

    // Another user's program on the same computer reaches the loopback port too: it gets nothing, none of
    // its tickets reaches the callback, and the log says so in one line.
    void anotherUsersProgramIsNotServed_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("ping") << QByteArray("/ping") << false;
        QTest::newRow("deep link with a ticket") << "/deeplink?url=lanzo://x?t%3D" + kTicket.toLatin1() << false;
        QTest::newRow("sign-in ticket while signed in") << "/login?ticket=" + kTicket.toLatin1() << true;
    }
    void anotherUsersProgramIsNotServed()
    {
        QFETCH(QByteArray, target);
        QFETCH(bool, signedIn);
        if (!OtherUser::possible())
            LZ_SKIP_UNLESS_CI("only root can run a peer as another user");
        Fixture f;
        REQUIRE_PORT(f);
        if (signedIn)
            f.signIn(QStringLiteral("小岚"));
        StrangerRequest request;
        request.port = quint16(f.port);
        const QByteArray bytes = get(f.port, target);
        // The request must fit the fixed 1024-byte buffer.
        QVERIFY(size_t(bytes.size()) < sizeof request.request);
        std::memcpy(request.request, bytes.constData(), size_t(bytes.size()));
        request.length = size_t(bytes.size());

        OtherUser stranger;
        // sendAsStranger runs in the child under another user, with the request copied above.
        QVERIFY(stranger.start(&sendAsStranger, &request));
        const int result = stranger.wait();
        // kCannotSwitch: the child could not change to the other user; the case then ends through
        // LZ_SKIP_UNLESS_CI.
        if (result == OtherUser::kCannotSwitch)
            LZ_SKIP_UNLESS_CI("the child could not switch to another user");
        // The bridge closed without sending a byte.
        QCOMPARE(result, int(StrangerRequest::closedUnanswered));
        QVERIFY(f.calls.isEmpty());
        // One warning line for the refused connection, waited for since the log may be written
        // later.
        QTRY_COMPARE(countOf(f.home.logText(), QStringLiteral("[W] bridge: 拒绝了其他用户的连接")), 1);
        // This user's programs are served as before.
        QCOMPARE(raw(f.port, get(f.port, target)).status, 200);
    }

    // A refusal that any program can cause again and again is logged a few times, then counted.
    void repeatedRefusalsAreCounted()
    {
        Fixture f;
        REQUIRE_PORT(f);
        // A 256-byte header limit and a counting period of 1 s.
        f.bridge->setLimitsForTest({.headerBytes = 256, .logEvery = std::chrono::milliseconds(1000)});
        const int more = 3;
        // All at once, well within the time between two counts.
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        // LogLimiter::kFirst + 3 requests, each padded with 400 bytes so it passes the 256-byte
        // limit.
        for (int i = 0; i < LogLimiter::kFirst + more; ++i) {
            clients.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket *socket = clients.back().get();
            const QByteArray request = get(f.port, "/ping", "X-Pad: " + QByteArray(400, 'a') + "\r\n");
            connect(socket, &QTcpSocket::connected, socket, [socket, request] { socket->write(request); });
            socket->connectToHost(QHostAddress::LocalHost, quint16(f.port));
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(clients.begin(), clients.end(),
                                             [](const auto &c) { return c->state() == QAbstractSocket::UnconnectedState; }),
                                 5000);
        // Only the first kFirst refusals are logged one by one.
        QCOMPARE(countOf(f.home.logText(), QStringLiteral("[W] bridge: 请求太大，已丢弃")), LogLimiter::kFirst);
        const QString counted = QStringLiteral("[W] bridge: 一分钟内又丢弃了 %1 个太大的请求").arg(more);
        // The other 3 are reported in one counted line once the period has passed.
        QTRY_VERIFY_WITH_TIMEOUT(f.home.logText().contains(counted), 5000);
        // No further single lines appeared while counting.
        QCOMPARE(countOf(f.home.logText(), QStringLiteral("[W] bridge: 请求太大，已丢弃")), LogLimiter::kFirst);
    }

    // An answered connection whose client reads nothing is let go after the request time, not held until
    // other connections push it out.
    void anUnreadAnswerIsLetGo()
    {
        Fixture f;
        REQUIRE_PORT(f);
        // 300 ms of request time; no other connection is opened to push this one out.
        f.bridge->setLimitsForTest({.requestTime = std::chrono::milliseconds(300)});
        // An answer far larger than what the system buffers for a peer that reads nothing.
        f.signIn(QString(4 << 20, u'a'));
        // A 4096-byte receive buffer that is never read, so most of the several-MiB answer stays
        // with the bridge.
        PlainClient client(f.port, 4096);
        QVERIFY(QTest::qWaitFor([&] { return client.connected(); }, 5000));
        QVERIFY(client.send(get(f.port, "/ping")));
        // Part of the answer has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(client.unread() > 0, 5000);
        // The bridge lets the connection go within 3 s though nothing pushed it out.
        QTRY_COMPARE_WITH_TIMEOUT(f.bridge->connectionCount(), 0, 3000);
    }

    // The header limit is the largest head taken: one byte more is refused.
    void headAtTheLimit_data()
    {
        QTest::addColumn<int>("overLimit");
        QTest::addColumn<int>("status");
        QTest::newRow("limit - 1") << -1 << 200;
        QTest::newRow("limit") << 0 << 200;
        QTest::newRow("limit + 1") << 1 << 413;
    }
    void headAtTheLimit()
    {
        QFETCH(int, overLimit);
        Fixture f;
        REQUIRE_PORT(f);
        const qsizetype limit = 1024;
        f.bridge->setLimitsForTest({.headerBytes = limit});
        // bare is the head with an empty X-Pad value.
        const QByteArray bare = get(f.port, "/ping", "X-Pad: \r\n");
        // The padding only adds to that empty value, so the whole head is limit + overLimit bytes;
        // if bare were 60 bytes, the limit row would pad 964 characters.
        const QByteArray head = get(f.port, "/ping", "X-Pad: " + QByteArray(limit + overLimit - bare.size(), 'a') + "\r\n");
        QCOMPARE(head.size(), limit + overLimit);
        // Heads of 1023 and 1024 bytes are taken; 1025 is refused with 413.
        QTEST(raw(f.port, head).status, "status");
    }

    void stopDropsWaitingConnections()
    {
        Fixture f;
        REQUIRE_PORT(f);
        Gate gate;
        f.wait = &gate;
        QTcpSocket client;
        QVERIFY(f.sendHeldDeepLink(client));
        // stop closes the held connection without writing anything to it.
        f.bridge->stop();
        QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);
        QVERIFY(client.readAll().isEmpty());
        // The callback finishing after the bridge is gone writes nothing anywhere.
        f.bridge.reset();
        // The bridge is destroyed while its callback is still held, and the callback finishes only
        // after that.
        emit gate.opened();
        QTest::qWait(20); // and nothing happens after
    }
};

LZ_TEST_GUILESS_MAIN(TestBridgeServer)
} // namespace tst_bridge_server
#include "tst_bridge_server.moc"
