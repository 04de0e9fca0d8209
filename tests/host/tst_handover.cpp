/*
 * Tests the host's synchronous hand-over of a deep link to a running client's bridge on the
 * loopback ports 18790 and 18791. PortPeer occupies a port either as refused or as a small server
 * that records each request head and answers as its Peer says. runHandOver calls handOverDeepLink
 * on a worker thread while this thread's event loop serves those peers. RecordingBridge is a real
 * BridgeServer that records the tickets it is handed. Each test holds every port it needs before
 * the hand-over starts and calls LZ_SKIP_UNLESS_CI when another program already has one.
 */
#include "handover.h"
#include "handover_request.h"
#include "host_args.h"

#include "core/bridge_server.h"
#include "host/refused_port.h"
#include "fakes/ci_skip.h"
#include "fakes/other_user.h"
#include "fakes/stranger_listener.h"
#include "fakes/test_env.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Thirty-two hex characters, so the log checks can tell whether the ticket itself was written
// anywhere.
const QString kTicket = QStringLiteral("0123456789abcdef0123456789abcdef");

// How a held port behaves: refused, a proper 200 or 404 answer, silence, a status line cut short,
// or a first line that is not an HTTP status line.
enum class Peer { absent, answers200, answers404, silent, cutShort, icy, versionless };

// One of the bridge's fixed ports, held for the test: refused (bound, not listening), or a server that
// records each request head and answers with a status or never.
class PortPeer : public QObject
{
public:
    // Returns false when the port cannot be taken. m_peer is set first, because the readyRead
    // handler reads it for every request.
    bool hold(quint16 port, Peer peer)
    {
        m_peer = peer;
        if (peer == Peer::absent) {
            // Bound but not listening, so a connect to it is refused at once instead of timing
            // out.
            m_holder = std::make_unique<QTcpSocket>();
            return holdRefusedPort(*m_holder, port);
        }
        m_server = std::make_unique<QTcpServer>();
        connect(m_server.get(), &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, since one newConnection signal can stand for
            // several.
            while (QTcpSocket *s = m_server->nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    // Bytes build up per socket until the blank line that ends a head. take() then
                    // removes the entry, so heads holds everything read so far for that request
                    // and the next read on the socket starts a fresh buffer.
                    m_buffer[s] += s->readAll();
                    if (!m_buffer[s].contains("\r\n\r\n"))
                        return;
                    heads << m_buffer.take(s);
                    // The early returns leave the socket as it is: silent stays open, while icy
                    // and versionless write their line and leave it open too.
                    if (m_peer == Peer::silent)
                        return; // keeps the connection open without a word
                    if (m_peer == Peer::cutShort) { // a status line that never ends
                        // No CRLF follows, so the client sees the stream end inside the status
                        // line.
                        s->write("HTTP/1.1 200 OK");
                        s->disconnectFromHost();
                        return;
                    }
                    if (m_peer == Peer::icy || m_peer == Peer::versionless) { // not an HTTP answer
                        s->write(m_peer == Peer::icy ? "ICY 200 OK\r\n\r\n" : "200 OK\r\n\r\n");
                        return;
                    }
                    const QByteArray status = m_peer == Peer::answers200 ? "200 OK" : "404 Not Found";
                    // The client hangs up first, so this port keeps no closing connection that would stop
                    // the next case from holding it.
                    s->write("HTTP/1.1 " + status + "\r\nContent-Length: 11\r\nConnection: close\r\n\r\n{\"ok\":true}");
                });
            }
        });
        return m_server->listen(QHostAddress::LocalHost, port);
    }

    // One entry per complete request head received; the tests compare its size with the expected
    // request count.
    QList<QByteArray> heads;

private:
    Peer m_peer = Peer::absent;
    std::unique_ptr<QTcpSocket> m_holder;
    std::unique_ptr<QTcpServer> m_server;
    // Keyed by socket pointer. Sockets stay children of the server and are not deleted here, so a
    // key never dangles while the server lives.
    QHash<QTcpSocket *, QByteArray> m_buffer;
};

// Runs the synchronous hand-over on a worker thread while this thread serves the peers.
struct HandOverRun
{
    bool result = false;
    qint64 elapsedMs = 0;
};

// handOverDeepLink blocks, so on this thread the fake peers could never answer. The loop pumps
// events every 10 ms for up to 15 s. wait() then blocks until the worker ends either way, which
// keeps the by-reference capture of run valid until return.
HandOverRun runHandOver(const QString &link)
{
    HandOverRun run;
    std::unique_ptr<QThread> worker(QThread::create([&run, link] {
        // Timed inside the worker, so the measured span covers only the hand-over call.
        QElapsedTimer clock;
        clock.start();
        run.result = handOverDeepLink(link);
        run.elapsedMs = clock.elapsed();
    }));
    worker->start();
    QDeadlineTimer limit(15000);
    while (!worker->isFinished() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker->wait();
    return run;
}

// The client's own bridge, noting each ticket it is handed with its origin.
struct RecordingBridge
{
    QStringList tickets;
    // The handler accepts every ticket with ok true and records it as "ticket|origin". The tests
    // expect the origin "deeplink".
    BridgeServer bridge{[this](QString ticket, QString origin) -> QCoro::Task<BridgeReply> {
                            tickets << ticket + QLatin1Char('|') + origin;
                            co_return BridgeReply{.ok = true, .error = std::nullopt};
                        },
                        QStringLiteral("1.0.0")};
};

QUrlQuery queryOf(const QByteArray &head)
{
    const QByteArray target = head.split(' ').value(1);
    return QUrlQuery(QString::fromLatin1(target.mid(target.indexOf('?') + 1)));
}

} // namespace

// Needed so that QTest::addColumn can hold these enum types.
Q_DECLARE_METATYPE(Peer)
Q_DECLARE_METATYPE(StrangerListener::Mode)

class TestHandOver : public QObject
{
    Q_OBJECT
private slots:
    // Letters, digits, "-._~" and ":/?" pass unchanged; every other byte becomes %XX in upper-case
    // hex. '=' and '&' are encoded so that the link's own query cannot split the bridge's query.
    // Each of the two CJK characters is three UTF-8 bytes, giving six escapes.
    void percentEncodeUrl_data()
    {
        QTest::addColumn<QByteArray>("link");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("plain link") << QByteArray("lanzo://open/page") << QByteArray("lanzo://open/page");
        QTest::newRow("ticket query") << ("lanzo://login?t=" + kTicket.toLatin1())
                                      << ("lanzo://login?t%3D" + kTicket.toLatin1());
        QTest::newRow("two values") << QByteArray("qor://a?x=1&y=2") << QByteArray("qor://a?x%3D1%26y%3D2");
        QTest::newRow("kept marks") << QByteArray("AZaz09-._~:/?") << QByteArray("AZaz09-._~:/?");
        QTest::newRow("percent plus hash blank") << QByteArray("%+# ") << QByteArray("%25%2B%23%20");
        QTest::newRow("other marks") << QByteArray("!*'();@$,[]") << QByteArray("%21%2A%27%28%29%3B%40%24%2C%5B%5D");
        QTest::newRow("UTF-8, upper-case hex") << QByteArray("lanzo://x?n=岚舟") << QByteArray("lanzo://x?n%3D%E5%B2%9A%E8%88%9F");
        QTest::newRow("control bytes") << QByteArray("a\tb\nc\x7f", 6) << QByteArray("a%09b%0Ac%7F");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void percentEncodeUrl()
    {
        QFETCH(QByteArray, link);
        QFETCH(QByteArray, encoded);
        // Checked both ways: first the exact encoding, then a full decode through QUrlQuery, which
        // must give back the original link.
        QCOMPARE(QByteArray::fromStdString(handover::percentEncodeUrl(link.toStdString())), encoded);
        // The bridge decodes it back to the link.
        const QString back = QUrlQuery(QStringLiteral("url=") + QString::fromLatin1(encoded))
                                 .queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
        QCOMPARE(back, QString::fromUtf8(link));
    }

    void handsOverOnTheFirstTwoPorts_data()
    {
        QTest::addColumn<Peer>("first");
        QTest::addColumn<Peer>("second");
        QTest::addColumn<bool>("handedOver");
        QTest::addColumn<int>("firstRequests");
        QTest::addColumn<int>("secondRequests");
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        // The request columns show which ports were asked. A 200 on 18790 ends the hand-over, so
        // 18791 gets no request. A 404 or a malformed answer counts as a failure and moves on to
        // 18791.
        QTest::newRow("18790 answers") << Peer::answers200 << Peer::answers200 << true << 1 << 0 << 0 << 1000;
        QTest::newRow("18790 absent, 18791 answers") << Peer::absent << Peer::answers200 << true << 0 << 1 << 0 << 1000;
        QTest::newRow("18790 says 404, 18791 answers") << Peer::answers404 << Peer::answers200 << true << 1 << 1 << 0 << 1000;
        QTest::newRow("both say 404") << Peer::answers404 << Peer::answers404 << false << 1 << 1 << 0 << 1000;
        QTest::newRow("18790 hangs up in the status line") << Peer::cutShort << Peer::answers404 << false << 1 << 1 << 0 << 1000;
        QTest::newRow("18790 answers ICY 200") << Peer::icy << Peer::answers404 << false << 1 << 1 << 0 << 1000;
        // ICY and versionless first lines count as failures even though they contain "200 OK".
        QTest::newRow("18790 answers 200 without a version") << Peer::versionless << Peer::answers404 << false << 1 << 1 << 0 << 1000;
        // Each attempt waits for the answer at most 900 ms; at most about 2.4 s per port in all.
        QTest::newRow("both accept and never answer") << Peer::silent << Peer::silent << false << 1 << 1 << 1700 << 4800;
        // A refused connection on the loopback address returns at once.
        QTest::newRow("both absent") << Peer::absent << Peer::absent << false << 0 << 0 << 0 << 300;
    }

    void handsOverOnTheFirstTwoPorts()
    {
        QFETCH(Peer, first);
        QFETCH(Peer, second);
        PortPeer a;
        PortPeer b;
        // Both ports are held before the run, so no real bridge of another program can take the
        // request.
        if (!a.hold(18790, first) || !b.hold(18791, second))
            LZ_SKIP_UNLESS_CI("port 18790 or 18791 is taken by another program");
        const QString link = QStringLiteral("lanzo://login?t=") + kTicket;

        const HandOverRun run = runHandOver(link);
        QTEST(run.result, "handedOver");
        QTEST(int(a.heads.size()), "firstRequests");
        QTEST(int(b.heads.size()), "secondRequests");
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        // On failure the elapsed milliseconds are printed.
        QVERIFY2(run.elapsedMs >= minMs && run.elapsedMs <= maxMs, qPrintable(QString::number(run.elapsedMs)));

        // Every recorded request must carry the encoded link in its request line, the fixed
        // User-Agent and a Host header naming its own port, and no Origin header. Its url value
        // must also decode back to the link.
        const auto check = [&link](const QByteArray &head, quint16 port) {
            QVERIFY2(head.startsWith("GET /deeplink?url=lanzo://login?t%3D" + kTicket.toLatin1() + " HTTP/1.1\r\n"),
                     head.constData());
            QVERIFY(head.contains("\r\nUser-Agent: LanzoClient/1.0\r\n"));
            QVERIFY(head.contains("\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n"));
            QVERIFY(!head.toLower().contains("\r\norigin:"));
            QCOMPARE(queryOf(head).queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded), link);
        };
        for (const QByteArray &head : a.heads)
            check(head, 18790);
        for (const QByteArray &head : b.heads)
            check(head, 18791);
    }

    void aBridgeOnTheThirdPortIsNotFound()
    {
        PortPeer a;
        PortPeer b;
        PortPeer c;
        // 18792 answers 200 yet must get no request: only the first two ports are tried.
        if (!a.hold(18790, Peer::absent) || !b.hold(18791, Peer::absent) || !c.hold(18792, Peer::answers200))
            LZ_SKIP_UNLESS_CI("port 18790, 18791 or 18792 is taken by another program");
        const HandOverRun run = runHandOver(QStringLiteral("lanzo://login?t=") + kTicket);
        QVERIFY(!run.result);
        QCOMPARE(c.heads.size(), 0);
    }

    // Another user's program that takes the connection to 127.0.0.1 on a bridge port (even that user's own
    // client) never gets this user's link: the host passes it over before sending anything, says so in the
    // log, and goes on to the next port. That user's sockets on other addresses of the port number are no
    // matter: the connection to 127.0.0.1 does not reach them.
    void anotherUsersBridgeGetsNoLink_data()
    {
        QTest::addColumn<QByteArray>("strangerAt");
        QTest::addColumn<StrangerListener::Mode>("stranger");
        QTest::addColumn<int>("oursOn"); // 0: no bridge of ours, 18791 refused
        QTest::addColumn<bool>("passedOver");
        const auto answers = StrangerListener::Mode::answer200;
        QTest::newRow("on 127.0.0.1, nothing else") << QByteArray("127.0.0.1") << answers << 0 << true;
        QTest::newRow("on 127.0.0.1, ours on 18791") << QByteArray("127.0.0.1") << answers << 18791 << true;
        QTest::newRow("on 127.0.0.1, never accepting, ours on 18791")
            << QByteArray("127.0.0.1") << StrangerListener::Mode::listenOnly << 18791 << true;
        QTest::newRow("on 127.0.0.2, ours on 127.0.0.1") << QByteArray("127.0.0.2") << answers << 18790 << false;
        QTest::newRow("on ::1, ours on 127.0.0.1") << QByteArray("::1") << answers << 18790 << false;
    }
    void anotherUsersBridgeGetsNoLink()
    {
        QFETCH(QByteArray, strangerAt);
        QFETCH(StrangerListener::Mode, stranger);
        QFETCH(int, oursOn);
        QFETCH(bool, passedOver);
        if (!OtherUser::possible())
            LZ_SKIP_UNLESS_CI("only root can run a peer as another user");
        TestHome home;
        StrangerListener other;
        if (!other.listen(strangerAt.constData(), 18790, stranger))
            LZ_SKIP_UNLESS_CI("another user's program could not listen on 18790");
        RecordingBridge ours;
        PortPeer refused;
        if (oursOn ? ours.bridge.start() != oursOn : !refused.hold(18791, Peer::absent))
            LZ_SKIP_UNLESS_CI("port 18790 or 18791 is taken by another program");

        const HandOverRun run = runHandOver(QStringLiteral("lanzo://login?t=") + kTicket);
        // The hand-over succeeds only when a bridge of ours is running.
        QCOMPARE(run.result, oursOn != 0);
        QCOMPARE(ours.tickets, oursOn ? QStringList{kTicket + QStringLiteral("|deeplink")} : QStringList());
        // The stranger's notes are printed if the check fails.
        QVERIFY2(!other.notes().contains('R'), other.notes().constData());
        const QString line = QStringLiteral("[W] handover: 127.0.0.1:18790 上接受连接的不是本用户的程序");
        QCOMPARE(home.logText().contains(line), passedOver);
        QVERIFY(!home.logText().contains(kTicket));
        ours.bridge.stop();
    }

    void theBridgeReadsTheLinkBack()
    {
        RecordingBridge b;
        if (b.bridge.start() != 18790)
            LZ_SKIP_UNLESS_CI("port 18790 is taken by another program");
        // The extra parameter with a space travels inside the encoded link; the bridge still
        // records only the ticket.
        const HandOverRun run = runHandOver(QStringLiteral("lanzo://login?t=") + kTicket + QStringLiteral("&from=web page"));
        QVERIFY(run.result);
        QCOMPARE(b.tickets, QStringList{kTicket + QStringLiteral("|deeplink")});
        b.bridge.stop();
    }

    // The longest link a start passes on reaches the running client: what the host keeps of an argument
    // fits what the bridge reads of a request.
    void theLongestLinkIsHandedOver()
    {
        RecordingBridge b;
        if (b.bridge.start() != 18790)
            LZ_SKIP_UNLESS_CI("port 18790 is taken by another program");
        // Past the ticket, every unit takes nine characters of the request.
        const QString link = QStringLiteral("lanzo://login?t=") + kTicket + QStringLiteral("&from=") + QString(40000, u'岚');
        const HostArgs args = HostArgs::parse({link});
        QCOMPARE(args.deepLink.size(), 32767);
        const HandOverRun run = runHandOver(args.deepLink);
        QVERIFY(run.result);
        QCOMPARE(b.tickets, QStringList{kTicket + QStringLiteral("|deeplink")});
        b.bridge.stop();
    }
};

// A QCoreApplication without a GUI is enough for the processEvents loop that serves the peers.
QTEST_GUILESS_MAIN(TestHandOver)
#include "tst_handover.moc"
