/*
 * Tests the file upload paths: Api::uploadFile through fake and raw local servers, and
 * curlUploadPart directly. The helpers set up particular peers. RawEngine reads one request by its
 * Content-Length and then writes a fixed answer, or aborts mid-body. FullListener has a backlog
 * that cannot take another connection. SlowSink reads a body slowly and can pause, so that a
 * cancelled upload's close can be timed. EnvFor sets proxy variables and puts them back. Upload
 * limits are process-wide, so init resets them before every test and cleanupTestCase resets them
 * at the end; most tests end by waiting for httpCallsInFlight() to reach 0.
 */
#include "core/api.h"
#include "core/curl_upload.h"

#include "fakes/await.h"
#include "fakes/fake_engine.h"
#include "fakes/suite.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

namespace tst_http_upload {

using namespace std::chrono_literals;

namespace {

// Each byte depends on its position, so a slice sent twice, dropped or out of order changes the
// content and the comparison fails.
QByteArray pattern(qint64 size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        out[i] = char((i * 131) ^ (i >> 9));
    return out;
}

// Returns an empty path when the file cannot be opened or not all of it is written, which the
// tests check with QVERIFY.
QString writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        return {};
    return path;
}

// Reads each request by its Content-Length and then writes `answer` as it stands (closing the
// connection when told), or hangs up once `hangUpAfter` bytes have arrived.
class RawEngine : public QTcpServer
{
public:
    // Written verbatim once the request body has fully arrived, so a test can send malformed or
    // unusual framing.
    QByteArray answer;
    bool closeAfterAnswer = false;
    // A value of -1 never hangs up; any other value aborts the socket as soon as that many bytes,
    // head included, have been read.
    qint64 hangUpAfter = -1;

    RawEngine()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // The loop takes every pending connection, since one newConnection signal can stand
            // for several.
            while (QTcpSocket *s = nextPendingConnection())
                serve(s);
        });
    }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

private:
    void serve(QTcpSocket *s)
    {
        // The three counters are shared by the readyRead lambda and live as long as it does; each
        // connection gets its own set.
        auto head = std::make_shared<QByteArray>();
        auto received = std::make_shared<qint64>(0);
        auto left = std::make_shared<qint64>(-1);
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, s, [this, s, head, received, left] {
            const QByteArray data = s->readAll();
            *received += data.size();
            if (hangUpAfter >= 0 && *received >= hangUpAfter) {
                s->abort();
                return;
            }
            // A negative left means the blank line ending the head has not been seen yet, so data
            // keeps piling into head.
            if (*left < 0) {
                *head += data;
                const qsizetype end = head->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QByteArray lower = head->left(end).toLower();
                const qsizetype at = lower.indexOf("content-length:");
                // "content-length:" is 15 characters, so the value starts at at + 15. For a head
                // ending in "Content-Length: 3" with "ab" already after the blank line, length is
                // 3 and left becomes 3 - 2 = 1.
                const qint64 length = lower.mid(at + 15, lower.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
                *left = length - (head->size() - end - 4);
            } else {
                *left -= data.size();
            }
            // Answering only once left hits exactly 0 means the whole body was read first.
            if (*left == 0) {
                s->write(answer);
                if (closeAfterAnswer)
                    s->disconnectFromHost();
            }
        });
    }
};

// A loopback port whose accept queue is full, so that a further connection is never made.
class FullListener
{
public:
    FullListener()
    {
        // A plain socket with a backlog of 0 is used so the kernel's accept queue fills; nothing
        // ever accepts from it.
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        // On any failure port stays 0, which the test checks before using it.
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&a), size) != 0 || ::listen(m_fd, 0) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &size) != 0)
            return;
        port = ntohs(a.sin_port);
        // Each filler takes a place in the queue; once it is full, a further connect gets no reply
        // and hits the client's connect limit.
        for (QTcpSocket &s : m_fillers) {
            s.connectToHost(QHostAddress::LocalHost, port);
            s.waitForConnected(200);
        }
    }
    ~FullListener() { ::close(m_fd); }
    quint16 port = 0;

private:
    int m_fd = -1;
    QTcpSocket m_fillers[3];
};

// Takes a request body slowly, a little at a time (nothing while paused), and notes when the client
// closes the connection.
class SlowSink : public QTcpServer
{
public:
    qint64 received = 0;
    bool closed = false;
    bool paused = false;

    SlowSink()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                m_socket = s;
                // Small buffers on both the Qt socket and the kernel make the client's writes
                // stall soon after reading pauses.
                s->setReadBufferSize(64 * 1024);
                s->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 * 1024);
                connect(s, &QTcpSocket::disconnected, this, [this] { closed = true; });
                auto *tick = new QTimer(s);
                // Every 10 ms up to 32 KiB is read, unless paused.
                connect(tick, &QTimer::timeout, s, [this, s] {
                    if (!paused)
                        received += s->read(32 * 1024).size();
                });
                tick->start(10);
            }
        });
    }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

    // The system has the close (a reset, or the end after the last byte), whether or not the bytes
    // before it were read.
    bool closeArrived() const
    {
        // Once the socket is gone or its descriptor is closed, only the disconnected flag is left
        // to go by.
        if (!m_socket || m_socket->socketDescriptor() < 0)
            return closed;
        // A zero timeout asks the kernel without waiting whether the peer's end or reset is
        // already queued, even while unread bytes sit before it.
        pollfd p{int(m_socket->socketDescriptor()), POLLRDHUP, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
    }
    // Every byte that reached this end: read, waiting in the socket and waiting in the system.
    qint64 arrived() const
    {
        // The total adds three places bytes can be: counted reads, Qt's read buffer and the kernel
        // receive queue from FIONREAD.
        int queued = 0;
        if (m_socket && m_socket->socketDescriptor() >= 0)
            ::ioctl(int(m_socket->socketDescriptor()), FIONREAD, &queued);
        return received + (m_socket ? m_socket->bytesAvailable() : 0) + queued;
    }
    // Drained means the close was seen and Qt holds no unread bytes.
    bool drained() const { return closed && (!m_socket || m_socket->bytesAvailable() == 0); }

private:
    // A QPointer, so a socket deleted after disconnect reads as null instead of dangling.
    QPointer<QTcpSocket> m_socket;
};

// Sets environment variables for one test.
struct EnvFor
{
    // Each entry holds a name and its value before the change, or nullopt if it was unset.
    QList<QPair<QByteArray, std::optional<QByteArray>>> old;
    void set(const QByteArray &name, const std::optional<QByteArray> &value)
    {
        old.append({name, qEnvironmentVariableIsSet(name.constData()) ? std::optional(qgetenv(name.constData()))
                                                                      : std::nullopt});
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
    ~EnvFor()
    {
        // Restored in reverse, so a name set twice ends at the value it had before the first
        // change.
        for (auto it = old.crbegin(); it != old.crend(); ++it) {
            if (it->second)
                qputenv(it->first.constData(), *it->second);
            else
                qunsetenv(it->first.constData());
        }
    }
};

} // namespace

class TestHttpUpload : public QObject
{
    Q_OBJECT

private slots:
    void init() { Api::setLimitsForTest(ApiLimits{}); }
    void cleanupTestCase() { Api::setLimitsForTest(ApiLimits{}); }

    void bodyArrivesIntact_data()
    {
        QTest::addColumn<QString>("localName");
        QTest::addColumn<QString>("sentName");
        QTest::addColumn<QString>("token");
        QTest::addColumn<qint64>("size");
        // The quote, CR and LF are sent percent-encoded in the filename, so the name cannot break
        // out of the part's headers.
        QTest::newRow("quote and line breaks, token") << "x\"y\r\nContent-Type: text-html\r\n.mp4"
                                                      << "x%22y%0D%0AContent-Type: text-html%0D%0A.mp4" << "tok" << 4000LL;
        QTest::newRow("CJK, no token") << "视频 素材.mp4"
                                       << "视频 素材.mp4" << "" << 1000LL;
        // 9 MiB plus 7 bytes, so the body spans several slices and ends on an odd size.
        QTest::newRow("many slices") << "big.bin"
                                     << "big.bin" << "tok" << (qint64(9) << 20) + 7;
        QTest::newRow("empty file") << "empty.bin"
                                    << "empty.bin" << "tok" << 0LL;
    }
    void bodyArrivesIntact()
    {
        QFETCH(QString, localName);
        QFETCH(QString, sentName);
        QFETCH(QString, token);
        QFETCH(qint64, size);
        QTemporaryDir dir;
        QByteArray content = pattern(size);
        // Lines that look like part delimiters must pass as content.
        if (size > 100)
            content.replace(10, 20, QByteArray("\r\n--lanzo-\r\n\r\n--\r\n"));
        const QString path = writeFile(dir.filePath(localName), content);
        QVERIFY(!path.isEmpty());
        FakeEngine fake;

        const auto r = outcome(Api(fake.origin(), token).uploadFile(path));
        QVERIFY2(!r.failed, qPrintable(r.error));
        // The fake engine answers with the uploaded path, which uses the sent name.
        QCOMPARE(r.value->value("path").toString(), QStringLiteral("/engine/uploads/") + sentName);
        QCOMPARE(fake.received.size(), 1);
        const FakeEngine::Upload &u = fake.received.first();
        QCOMPARE(u.disposition, "form-data; name=\"file\"; filename=\"" + sentName.toUtf8() + '"');
        QCOMPARE(u.contentType, QByteArray("application/octet-stream"));
        QVERIFY(u.content == content);

        const RecordedRequest req = *fake.last(QStringLiteral("/api/upload"));
        QCOMPARE(req.method, QByteArray("POST"));
        // The request declares its exact body length.
        QCOMPARE(req.header("Content-Length"), QByteArray::number(req.body.size()));
        QCOMPARE(req.header("Host"), QStringLiteral("127.0.0.1:%1").arg(fake.port()).toUtf8());
        QVERIFY(req.header("Content-Type").startsWith("multipart/form-data; boundary="));
        // Both token headers go out only with a token, and each carries it unchanged.
        QCOMPARE(req.hasHeader("X-Lanzo-Token"), !token.isEmpty());
        QCOMPARE(req.hasHeader("X-QOR-Token"), !token.isEmpty());
        QCOMPARE(req.header("X-Lanzo-Token"), token.toUtf8());
        QCOMPARE(req.header("X-QOR-Token"), token.toUtf8());
        // The upload's call must be counted out once it has ended.
        QTRY_COMPARE(httpCallsInFlight(), 0);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("peer"); // "refused", "hang-up", "slow", "detail"
        QTest::addColumn<QString>("error"); // empty: any text without the address
        QTest::addColumn<bool>("transport");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<int>("status");
        QTest::newRow("connection refused") << "refused" << "" << true << false << 0;
        QTest::newRow("hang-up mid-upload") << "hang-up" << "" << true << false << 0;
        QTest::newRow("no reply within the limit") << "slow" << "请求超时" << true << true << 0;
        QTest::newRow("error status with a detail") << "detail" << "文件太大" << false << false << 413;
    }
    void failures()
    {
        QFETCH(QString, peer);
        QFETCH(QString, error);
        QFETCH(bool, transport);
        QFETCH(bool, timedOut);
        QFETCH(int, status);
        QTemporaryDir dir;
        const QString path = writeFile(dir.filePath(QStringLiteral("a.mp4")), pattern(qint64(16) << 20));
        QVERIFY(!path.isEmpty());
        FakeEngine fake;
        RawEngine raw;
        // The raw server aborts after 1 MiB of a 16 MiB file, so the hang-up comes mid-body.
        raw.hangUpAfter = qint64(1) << 20;
        QString origin = fake.origin();
        if (peer == QLatin1String("refused"))
            origin = QStringLiteral("http://127.0.0.1:%1").arg(deadPort());
        else if (peer == QLatin1String("hang-up"))
            origin = raw.origin();
        else if (peer == QLatin1String("slow")) {
            ApiLimits limits;
            limits.upload = 300ms;
            // The 300 ms upload limit meets a reply delayed 2000 ms, so the call times out well
            // before the reply comes.
            Api::setLimitsForTest(limits);
            fake.failNext("POST", QStringLiteral("/api/upload"), Reply::json(QJsonObject{{"path", "/p"}}).after(2000));
        } else if (peer == QLatin1String("detail")) {
            // The failure's text is the detail the engine sent with its 413.
            fake.failNext("POST", QStringLiteral("/api/upload"), 413, QStringLiteral("文件太大"));
        }

        QElapsedTimer clock;
        clock.start();
        const auto r = outcome(Api(origin, QStringLiteral("tok")).uploadFile(path));
        QVERIFY(r.failed);
        QCOMPARE(r.transport, transport);
        QCOMPARE(r.timedOut, timedOut);
        QCOMPARE(r.status, status);
        QVERIFY(!r.error.isEmpty());
        if (!error.isEmpty())
            QCOMPARE(r.error, error);
        // Whatever the failure, its text quotes neither the upload path nor the host.
        QVERIFY2(!r.error.contains(QStringLiteral("/api/upload")) && !r.error.contains(QStringLiteral("127.0.0.1")),
                 qPrintable(r.error));
        if (timedOut)
            QVERIFY(clock.elapsed() < 1500);
        QTRY_COMPARE(httpCallsInFlight(), 0);
    }

    void connectionNotMade()
    {
        FullListener full;
        QVERIFY(full.port != 0);
        ApiLimits limits;
        // Only the connect limit is lowered; a connection that is never accepted must fail with
        // the connect-timeout text.
        limits.connect = 300ms;
        Api::setLimitsForTest(limits);
        QTemporaryDir dir;
        const QString path = writeFile(dir.filePath(QStringLiteral("a.mp4")), "abc");
        const auto r = outcome(Api(QStringLiteral("http://127.0.0.1:%1").arg(full.port), {}).uploadFile(path));
        QVERIFY(r.timedOut);
        QCOMPARE(r.error, QStringLiteral("连接超时"));
    }

    void replyFraming_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("close");
        QTest::addColumn<QString>("path"); // empty: a transport failure
        const QByteArray json = "Content-Type: application/json\r\n";
        // Thirteen bytes is the length of {"path":"/l"}; each row's JSON path is what a correct
        // reading of its framing yields.
        QTest::newRow("by length") << "HTTP/1.1 200 OK\r\n" + json + "Content-Length: 13\r\n\r\n{\"path\":\"/l\"}" << false
                                   << "/l";
        // The chunks are 5, 7 and 1 bytes, which together make the 13-byte JSON; the extension and
        // the trailer after the last chunk must be skipped.
        QTest::newRow("chunked, with an extension and a trailer")
            << "HTTP/1.1 200 OK\r\n" + json + "Transfer-Encoding: chunked\r\n\r\n5;x=1\r\n{\"pat\r\n7\r\nh\":\"/c\"\r\n1\r\n}\r\n0\r\nX-T: 1\r\n\r\n"
            << false << "/c";
        QTest::newRow("until the server closes") << "HTTP/1.0 200 OK\r\n" + json + "\r\n{\"path\":\"/u\"}" << true << "/u";
        // A 100 Continue comes first; the 201 that follows carries the real body.
        QTest::newRow("interim reply first")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 13\r\n\r\n{\"path\":\"/i\"}") << false << "/i";
        // 50 bytes are announced and 7 sent before the close, so the reply must fail.
        QTest::newRow("cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n{\"path\"") << true << "";
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-x\r\n\r\n") << true << "";
        // The head uses bare line feeds and is still read.
        QTest::newRow("bare line feeds") << "HTTP/1.1 200 OK\n" + QByteArray("Content-Length: 13\n\n{\"path\":\"/n\"}") << false << "/n";
        QTest::newRow("folded header") << QByteArray("HTTP/1.1 200 OK\r\nX-A: 1\r\n  more\r\nContent-Length: 13\r\n\r\n{\"path\":\"/f\"}")
                                       << false << "/f";
        // 0xd is 13, the length of the JSON; the extensions on both chunk lines are ignored.
        QTest::newRow("chunked with extensions") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                                               "d;name=\"v\";q\r\n{\"path\":\"/e\"}\r\n0;end\r\n\r\n")
                                                 << false << "/e";
        // An unknown transfer coding fails even though a Content-Length is present.
        QTest::newRow("not chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: notchunked\r\nContent-Length: 13\r\n\r\n{\"path\":\"/x\"}")
                                     << true << "";
    }
    // Headers and then nothing: the limit holds until the reply has ended.
    void silentAfterHeaders()
    {
        QTemporaryDir dir;
        const QString file = writeFile(dir.filePath(QStringLiteral("a.mp4")), "abc");
        RawEngine raw;
        // Fifty bytes are announced and one sent, and the connection stays open, so only the 400
        // ms limit can end the call.
        raw.answer = "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n{";
        ApiLimits limits;
        limits.upload = 400ms;
        Api::setLimitsForTest(limits);
        QElapsedTimer clock;
        clock.start();
        const auto r = outcome(Api(raw.origin(), {}).uploadFile(file));
        QVERIFY(r.timedOut);
        QCOMPARE(r.error, QStringLiteral("请求超时"));
        QVERIFY(clock.elapsed() < 3000);
    }

    void oversizedReply()
    {
        QTemporaryDir dir;
        const QString file = writeFile(dir.filePath(QStringLiteral("a.mp4")), "abc");
        RawEngine raw;
        // A 5 MiB body is beyond the limit in the expected text, so the reply fails as a transport
        // failure.
        const QByteArray big(5 * 1024 * 1024, 'x');
        raw.answer = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(big.size()) + "\r\n\r\n" + big;
        const auto r = outcome(Api(raw.origin(), {}).uploadFile(file));
        QVERIFY(r.transport);
        QCOMPARE(r.error, QStringLiteral("引擎的回复太大（超过 4 MB）"));
    }

    // Progress is heard on the calling thread and ends at the whole body.
    void reportsProgress()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir.filePath(QStringLiteral("a.mp4")), pattern(qint64(6) << 20));
        FakeEngine fake;
        QList<QPair<qint64, qint64>> seen;
        QThread *caller = QThread::currentThread();
        bool otherThread = false;
        // Progress is recorded along with whether any report came from another thread.
        const auto r = outcome(Api(fake.origin(), {}).uploadFile(path, [&](qint64 sent, qint64 total) {
            otherThread |= QThread::currentThread() != caller;
            seen.append({sent, total});
        }));
        QVERIFY2(!r.failed, qPrintable(r.error));
        // The last report may come after the result, so it is awaited until sent equals total.
        QTRY_VERIFY(!seen.isEmpty() && seen.last().first == seen.last().second);
        QVERIFY(!otherThread);
        // The total is above 6 MiB because the multipart framing adds bytes to the file.
        QVERIFY(seen.last().second > (qint64(6) << 20));
        // Pairs are sorted first by sent, so this shows the sent count never goes down.
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    }

    // A direct upload goes direct, whatever proxy the environment names (a refused port here).
    void directUploadIgnoresTheEnvironmentsProxy_data()
    {
        QTest::addColumn<bool>("throughApi"); // the engine client, or the upload itself told NoProxy
        QTest::newRow("engine client") << true;
        QTest::newRow("NoProxy") << false;
    }
    void directUploadIgnoresTheEnvironmentsProxy()
    {
        QFETCH(bool, throughApi);
        // A bound socket that does not listen refuses at once, so an upload wrongly sent through
        // the proxy fails fast.
        QTcpSocket refused; // bound, not listening: a proxy there refuses at once
        QVERIFY(refused.bind(QHostAddress::LocalHost, 0));
        const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(refused.localPort());
        EnvFor env;
        for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            env.set(name, proxy);
        // No-proxy lists are cleared so they cannot exempt the loopback address.
        env.set("no_proxy", std::nullopt);
        env.set("NO_PROXY", std::nullopt);
        QTemporaryDir dir;
        const QString path = writeFile(dir.filePath(QStringLiteral("a.mp4")), "abc");
        FakeEngine fake;
        if (throughApi) {
            const auto r = outcome(Api(fake.origin(), {}).uploadFile(path));
            QVERIFY2(!r.failed, qPrintable(r.error));
        } else {
            CurlUploadOptions options;
            // Told NoProxy, the upload must reach the fake engine directly.
            options.proxies = {QNetworkProxy(QNetworkProxy::NoProxy)};
            const HttpResult r = QCoro::waitFor(curlUploadPart(QNetworkRequest(QUrl(fake.origin() + "/api/upload")),
                                                               QStringLiteral("file"), QStringLiteral("a.mp4"), path,
                                                               options));
            QVERIFY2(r.status == 200, qPrintable(r.errorText));
        }
        QCOMPARE(fake.received.size(), 1);
    }

    // An upload whose owner (its page, its task) goes away stops at once: the engine sees the connection
    // end long before the body is through, even while it takes nothing, and no byte comes after the
    // end; the upload fails as cancelled.
    void abandonedUploadStops()
    {
        QTemporaryDir dir;
        // 64 MiB is far more than the sink takes before the owner goes, so an upload that kept
        // going would be seen.
        const qint64 size = qint64(64) << 20;
        const QString path = writeFile(dir.filePath(QStringLiteral("big.mp4")), QByteArray(size, 'x'));
        QVERIFY(!path.isEmpty());
        SlowSink sink;
        auto owner = std::make_unique<QObject>();
        // The upload is captured rather than awaited, so the test can act while it runs.
        auto upload = capture(Api(sink.origin(), {}).uploadFile(path, {}, owner.get()));
        // Waiting for 256 KiB shows the body is flowing before the sink stops reading.
        QTRY_VERIFY(sink.received > 256 * 1024);
        sink.paused = true; // the upload waits for the engine to take more
        QElapsedTimer clock;
        clock.start();
        // Deleting the owner must cancel the upload while its writes are blocked.
        owner.reset();
        // The close must reach the kernel within 500 ms, even with unread bytes ahead of it.
        QTRY_VERIFY_WITH_TIMEOUT(sink.closeArrived(), 500);
        qInfo("the close arrived %lld ms after the owner went", qint64(clock.elapsed()));
        // Everything that reached this end by the close is noted before reading resumes.
        const qint64 arrived = sink.arrived();
        sink.paused = false;
        QTRY_VERIFY(sink.drained());
        // Reading on after the close must not find more bytes than had arrived by then.
        QVERIFY2(sink.received <= arrived, qPrintable(QStringLiteral("%1 bytes after the end").arg(sink.received - arrived)));
        QVERIFY(sink.closed);
        // Less than half the file arrived, so the upload stopped early rather than finishing.
        QVERIFY2(sink.received < size / 2, qPrintable(QString::number(sink.received)));
        const auto r = QCoro::waitFor(std::move(upload));
        QVERIFY(r.failed);
        // The result carries the cancelled text.
        QCOMPARE(r.error, QStringLiteral("上传已取消"));
        QTRY_COMPARE(httpCallsInFlight(), 0);
    }

    void replyFraming()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, close);
        QFETCH(QString, path);
        QTemporaryDir dir;
        const QString file = writeFile(dir.filePath(QStringLiteral("a.mp4")), "abc");
        RawEngine raw;
        raw.answer = answer;
        raw.closeAfterAnswer = close;
        const auto r = outcome(Api(raw.origin(), {}).uploadFile(file));
        // An empty expected path marks a framing that must end as a transport failure with some
        // text.
        if (path.isEmpty()) {
            QVERIFY(r.transport);
            QVERIFY(!r.error.isEmpty());
        } else {
            QVERIFY2(!r.failed, qPrintable(r.error));
            QCOMPARE(r.value->value("path").toString(), path);
        }
    }
};

LZ_TEST_MAIN(TestHttpUpload)
} // namespace tst_http_upload
#include "tst_http_upload.moc"
