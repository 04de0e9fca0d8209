#include "host_app.h"
#include "host_tray.h"
#include "single_instance.h"

#include "start/core/app_paths.h"
#include "fakes/ci_skip.h"
#include "fakes/connection_flood.h"
#include "fakes/test_env.h"
#include "host/refused_port.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QTcpServer>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>


extern "C" void lanzo_app_report_exception(const char *what, const char *where);

namespace {

class Thrower : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("boom 渲染");
        return QObject::event(e);
    }
};

QString hostBinary() { return QStringLiteral(LANZO_BUILD_DIR "/qor_publish"); }

// How soon the running client drops a peer of its activation socket: at once, or when the peer's time is up.
constexpr int kAtOnceMs = 1000;
constexpr int kTimeUpMs = 5000;

// The bridge's two hand-over ports, bound without listening so that a hand-over is refused at once
// (and no bridge of another program answers it). False when another program has one of them.
struct RefusedBridgePorts
{
    bool hold()
    {
        return holdRefusedPort(first, 18790) && holdRefusedPort(second, 18791);
    }
    QTcpSocket first;
    QTcpSocket second;
};

// Answers every request on the first hand-over port with status 200 and the body given, as a running
// bridge does for a link it does not recognise.
class AnsweringBridge : public QTcpServer
{
public:
    explicit AnsweringBridge(QByteArray body) : m_body(std::move(body))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().isEmpty() && !m_answered.contains(s)) {
                        m_answered.insert(s);
                        ++requests;
                        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                 + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                        s->disconnectFromHost();
                    }
                });
            }
        });
    }
    int requests = 0;

private:
    QByteArray m_body;
    QSet<QTcpSocket *> m_answered;
};

// Runs the host to its end while this process's event loop goes on.
int runHost(const QStringList &arguments, qint64 *elapsedMs = nullptr, const QHash<QString, QString> &extraEnv = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it)
        env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(hostBinary(), arguments);
    if (!p.waitForStarted(10000))
        return -1;
    QDeadlineTimer limit(20000);
    while (p.state() != QProcess::NotRunning && !limit.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        p.waitForFinished(10);
    }
    if (elapsedMs)
        *elapsedMs = clock.elapsed();
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        return -2;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
}

} // namespace

class TestHost : public QObject
{
    Q_OBJECT
private slots:
    void exceptionInAnEventHandlerIsLogged()
    {
        TestHome home;
        auto *app = static_cast<HostApp *>(QCoreApplication::instance());
        app->setReporter(&lanzo_app_report_exception);
        Thrower t;
        t.setObjectName("thrower");
        QCoreApplication::postEvent(&t, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        const QString log = home.logText();
        QVERIFY2(log.contains(QStringLiteral("[W] ui: 渲染异常：boom 渲染")), qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("[W] ui: 位置：")));
        QVERIFY(log.contains(QStringLiteral("thrower")));
        app->setReporter(nullptr);
    }

    void missingModuleEndsWithCodeOne_data()
    {
        QTest::addColumn<QString>("data"); // what the data folder holds
        QTest::addColumn<QString>("body"); // the body module beside the start module, if any
        QTest::addColumn<QString>("said"); // a pattern of what the start says, in the log when it has one
        QTest::newRow("no data folder") << "" << "" << "";
        QTest::newRow("module that is not a library") << "broken" << "" << "";
        QTest::newRow("module cut short") << "cut" << "" << "ends";
        // Of full length, with zeros where a copy or an update that set the size first did not write.
        QTest::newRow("module with zeros in its tail") << "tail" << "" << "libapp.so: the file does not match its";
        QTest::newRow("module with zeros in its middle") << "middle" << "" << "libapp.so: the file does not match its";
        QTest::newRow("module without its digest") << "undigested" << "" << "libapp.so: its digest .* cannot be read";
        QTest::newRow("module without its body") << "module" << "" << "boot: 无法载入应用模块：";
        QTest::newRow("body cut short") << "module" << "cut" << "boot: 无法载入应用模块：";
        QTest::newRow("body with zeros in its tail") << "module" << "tail"
                                                     << "boot: 无法载入应用模块：.*body.so: the file does not match";
        QTest::newRow("body with zeros in its middle") << "module" << "middle"
                                                       << "boot: 无法载入应用模块：.*body.so: the file does not match";
        QTest::newRow("body without its digest") << "module" << "undigested"
                                                 << "boot: 无法载入应用模块：.*body.so: its digest .* cannot be read";
        QTest::newRow("foreign library with the entry") << "module" << "foreign" << "boot: 无法载入应用模块：";
        QTest::newRow("body of another version") << "module" << "other_version" << "version 0.0.1-other";
        QTest::newRow("body needing what the start lacks") << "module" << "unresolved" << "boot: 无法载入应用模块：";
    }

    void missingModuleEndsWithCodeOne()
    {
        QFETCH(QString, data);
        QFETCH(QString, body);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString copy = dir.filePath("qor_publish");
        QVERIFY(QFile::copy(hostBinary(), copy));
        QFile::setPermissions(copy, QFile::permissions(hostBinary()));
        if (!data.isEmpty())
            QDir(dir.path()).mkdir("data");
        // A copy of a built module with the digest the build wrote beside it, whole or damaged as an update
        // leaves it: its first half only ("cut"), its second half zeros ("tail"), its middle third zeros
        // ("middle"), or whole without its digest ("undigested").
        const auto place = [](const QString &from, const QString &to, const QString &damage) {
            QFile in(from);
            QFile out(to);
            if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
                return false;
            QByteArray bytes = in.readAll();
            const qsizetype size = bytes.size();
            if (damage == "cut")
                bytes.truncate(size / 2);
            else if (damage == "tail")
                std::fill(bytes.begin() + size / 2, bytes.end(), '\0');
            else if (damage == "middle")
                std::fill(bytes.begin() + size / 3, bytes.begin() + 2 * size / 3, '\0');
            const QString digest = QStringLiteral(".sha512");
            return out.write(bytes) == bytes.size()
                   && (damage == "undigested" || QFile::copy(from + digest, to + digest));
        };
        const QString start = QStringLiteral(LANZO_BUILD_DIR "/data/libapp.so");
        if (data == "broken") {
            QFile f(dir.filePath("data/libapp.so"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a library");
        } else if (!data.isEmpty()) {
            QVERIFY(place(start, dir.filePath("data/libapp.so"), data));
        }
        if (body == "cut" || body == "tail" || body == "middle" || body == "undigested")
            QVERIFY(place(QStringLiteral(LANZO_BUILD_DIR "/data/libapp_body.so"), dir.filePath("data/libapp_body.so"),
                          body));
        else if (!body.isEmpty())
            QVERIFY(place(QStringLiteral(LANZO_BUILD_DIR "/stubs/libstub_body_%1.so").arg(body),
                          dir.filePath("data/libapp_body.so"), QString()));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LOCALAPPDATA", dir.filePath("home"));
        p.setProcessEnvironment(env);
        p.start(copy, {});
        QVERIFY(p.waitForFinished(20000));
        const QByteArray err = p.readAllStandardError();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 1, qPrintable(QString::number(p.exitCode()) + u' ' + QString::fromUtf8(err)));
        QVERIFY2(err.contains("application module"), err.constData());
        if (!said.isEmpty()) {
            QFile log(dir.filePath("home/Lanzo Client/client.log"));
            const QString text = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
            const QRegularExpression pattern(said);
            QVERIFY2(text.contains(pattern) || QString::fromUtf8(err).contains(pattern), qPrintable(text + err));
        }
    }

    void aSecondStartBringsTheRunningWindowForward_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("bridgeAnswers"); // a running bridge takes the link and answers 200
        QTest::addColumn<bool>("otherTmpdir");   // the second start has a temporary folder of its own
        QTest::addColumn<bool>("longDataPath");  // too long a data folder for a socket address
        QTest::newRow("no arguments") << QStringList() << false << false << false;
        // The hand-over finds no bridge: the start activates the running window and drops the link.
        QTest::newRow("link not handed over") << QStringList{"lanzo://login?t=0123456789abcdef0123456789abcdef"}
                                              << false << false << false;
        // The bridge took the link but did not recognise it ("ok" false): the window comes forward too.
        QTest::newRow("link handed over, not recognised") << QStringList{"lanzo://login"} << true << false << false;
        QTest::newRow("minimized") << QStringList{"--minimized"} << false << false << false;
        QTest::newRow("another TMPDIR") << QStringList() << false << true << false;
        QTest::newRow("long data path") << QStringList() << false << false << true;
    }

    void aSecondStartBringsTheRunningWindowForward()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, bridgeAnswers);
        QFETCH(bool, otherTmpdir);
        QFETCH(bool, longDataPath);
        RefusedBridgePorts ports;
        AnsweringBridge bridge(R"({"ok":false,"error":"链接无法识别"})");
        if (bridgeAnswers) {
            if (!bridge.listen(QHostAddress::LocalHost, 18790))
                LZ_SKIP_UNLESS_CI("port 18790 is taken by another program");
        } else if (!arguments.isEmpty() && arguments[0].startsWith("lanzo://") && !ports.hold()) {
            LZ_SKIP_UNLESS_CI("port 18790 or 18791 is taken by another program");
        }
        TestHome home;
        QHash<QString, QString> env;
        QTemporaryDir tmp;
        if (otherTmpdir)
            env.insert("TMPDIR", tmp.path());
        QTemporaryDir longHome;
        if (longDataPath) {
            const QString deep = longHome.filePath(QString(60, u'd') + u'/' + QString(60, u'e'));
            QVERIFY(QDir().mkpath(deep));
            qputenv("LOCALAPPDATA", deep.toUtf8());
            env.insert("LOCALAPPDATA", deep);
            QVERIFY(QFile::encodeName(deep + "/Lanzo Client/instance.sock").size() > 108);
        }
        SingleInstance running;
        QVERIFY(running.acquire());
        QWidget window;
        HostTray tray(&window, [] {}, [] { return true; });
        connect(&running, &SingleInstance::activationRequested, &tray, &HostTray::showMainWindow);
        window.show();
        window.close(); // hidden in the tray
        QVERIFY(!window.isVisible());
        QSignalSpy activations(&running, &SingleInstance::activationRequested);

        qint64 elapsed = 0;
        QCOMPARE(runHost(arguments, &elapsed, env), 0);
        QTRY_COMPARE(activations.count(), 1);
        QVERIFY(window.isVisible());
        // Well before the 20 s the host is given: the second start does not wait out a limit.
        QVERIFY2(elapsed < 15000, qPrintable(QString::number(elapsed)));
        QCOMPARE(bridge.requests, bridgeAnswers ? 1 : 0);
    }

#ifndef Q_OS_WIN
    // The hand-over is one short line, "activate": a peer that sends more is dropped as soon as that
    // is clear, well before the 2 s after which a peer without a whole line is dropped, and what it sent
    // does not activate.
    void anOverlongActivationIsDropped_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("withinMs");
        QTest::newRow("8 MiB line") << QByteArray(8 << 20, 'a') + '\n' << kAtOnceMs;
        QTest::newRow("no line feed") << QByteArray(8 << 20, 'a') << kAtOnceMs;
        QTest::newRow("long line, no line feed") << QByteArray(100, 'a') << kAtOnceMs;
        QTest::newRow("65 bytes, no line feed") << QByteArray(65, 'a') << kAtOnceMs;
        QTest::newRow("activation after junk") << QByteArray(100, 'a') + "\nactivate\n" << kAtOnceMs;
        QTest::newRow("longer word") << QByteArray("activatex\n") << kAtOnceMs;
        // No whole line: dropped when its time is up.
        QTest::newRow("nothing") << QByteArray() << kTimeUpMs;
        QTest::newRow("64 bytes, no line feed") << QByteArray(64, 'a') << kTimeUpMs;
    }
    void anOverlongActivationIsDropped()
    {
        QFETCH(QByteArray, message);
        TestHome home;
        SingleInstance running;
        QVERIFY(running.acquire());
        QSignalSpy activations(&running, &SingleInstance::activationRequested);
        QLocalSocket peer;
        peer.connectToServer(home.clientDir() + "/instance.sock");
        QVERIFY(peer.waitForConnected(5000));
        peer.write(message);
        QFETCH(int, withinMs);
        QTRY_COMPARE_WITH_TIMEOUT(peer.state(), QLocalSocket::UnconnectedState, withinMs);
        QCOMPARE(activations.count(), 0);
        // A later start is still heard.
        QCOMPARE(runHost({}), 0);
        QTRY_COMPARE(activations.count(), 1);
    }

    // Peers that hold their connections open take only a few places: the oldest go at once to make room,
    // and a later start is heard.
    void waitingPeersAreCapped()
    {
        TestHome home;
        SingleInstance running;
        QVERIFY(running.acquire());
        QSignalSpy activations(&running, &SingleInstance::activationRequested);
        std::vector<std::unique_ptr<QLocalSocket>> idle;
        for (int i = 0; i < 40; ++i) {
            idle.push_back(std::make_unique<QLocalSocket>());
            idle.back()->connectToServer(home.clientDir() + "/instance.sock");
            QVERIFY(idle.back()->waitForConnected(5000));
        }
        // Well before the 2 s after which a silent peer is dropped.
        QTRY_COMPARE_WITH_TIMEOUT(idle.front()->state(), QLocalSocket::UnconnectedState, 1000);
        SingleInstance::activateRunning();
        QTRY_COMPARE_WITH_TIMEOUT(activations.count(), 1, 1000);
    }

    // Another program of the user's keeps re-making silent connections, a great many of them: later starts,
    // which send their line as they connect, are still heard, each soon.
    void laterStartsAreHeardThroughAFlood()
    {
        TestHome home;
        SingleInstance running;
        QVERIFY(running.acquire());
        QSignalSpy activations(&running, &SingleInstance::activationRequested);
        rlimit before{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &before), 0);
        rlimit more = before;
        more.rlim_cur = std::min<rlim_t>(before.rlim_max, 8192);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &more), 0);
        {
            ConnectionFlood flood(home.clientDir() + "/instance.sock", 1500);
            QTRY_VERIFY_WITH_TIMEOUT(flood.made() > 3000, 20000);
            for (int start = 1; start <= 3; ++start) {
                SingleInstance::activateRunning();
                QTRY_COMPARE_WITH_TIMEOUT(activations.count(), start, 3000);
            }
        }
        ::setrlimit(RLIMIT_NOFILE, &before);
    }

    // Out of descriptors, the running client stops taking connections for a moment instead of failing
    // the same accept at once again, and takes the waiting start once it can.
    void acceptingPausesWithoutDescriptors()
    {
        TestHome home;
        SingleInstance running;
        QVERIFY(running.acquire());
        QSignalSpy activations(&running, &SingleInstance::activationRequested);
        auto *notifier = running.findChild<QSocketNotifier *>(QStringLiteral("activation"));
        QVERIFY(notifier);
        const QByteArray path = QFile::encodeName(home.clientDir() + "/instance.sock");
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(path.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(peer >= 0);

        rlimit before{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &before), 0);
        rlimit few = before;
        few.rlim_cur = std::min<rlim_t>(before.rlim_cur, 4096);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &few), 0);
        std::vector<int> filler;
        for (int fd; (fd = ::dup(peer)) >= 0;)
            filler.push_back(fd);
        const bool exhausted = errno == EMFILE;
        const bool connected = ::connect(peer, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
                            && ::send(peer, "activate\n", 9, MSG_NOSIGNAL) == 9;
        const bool paused = QTest::qWaitFor([&] { return !notifier->isEnabled(); }, 2000);
        for (const int fd : filler)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &before);
        QVERIFY(exhausted);
        QVERIFY(connected);
        QVERIFY(paused);
        QTRY_COMPARE_WITH_TIMEOUT(activations.count(), 1, 2000);
        QVERIFY(notifier->isEnabled());
        ::close(peer);
    }
#endif

    void aClientThatDiedHoldsNothing()
    {
        TestHome home;
        QProcess first;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        first.setProcessEnvironment(env);
        first.start(hostBinary(), {});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.clientDir() + "/instance.lock"), 20000);
#ifndef Q_OS_WIN
        // It listens once its socket file beside the lock is there.
        const QString socketFile = home.clientDir() + QStringLiteral("/instance.sock");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socketFile), 20000);
#endif
        first.kill(); // its lock file and socket stay behind
        QVERIFY(first.waitForFinished(10000));

        SingleInstance next;
        QVERIFY(next.acquire());
        QSignalSpy activations(&next, &SingleInstance::activationRequested);
        QCOMPARE(runHost({}), 0);
        QTRY_COMPARE(activations.count(), 1);
    }

#ifndef Q_OS_WIN
    // The socket and the lock sit in the private data folder, open to their owner only; also a lock
    // file that an older client made open to others is made private.
    void theActivationSocketIsTheUsersOnly()
    {
        TestHome home;
        QVERIFY(QDir().mkpath(home.clientDir()));
        {
            QFile old(home.clientDir() + "/instance.lock");
            QVERIFY(old.open(QIODevice::WriteOnly));
            QVERIFY(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        auto running = std::make_unique<SingleInstance>();
        QVERIFY(running->acquire());
        const auto mode = [](const QString &path) {
            struct stat st{};
            return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : mode_t(0);
        };
        const QString socket = home.clientDir() + "/instance.sock";
        QVERIFY(S_ISSOCK(mode(socket)));
        QCOMPARE(mode(socket) & 07777, mode_t(0600));
        QCOMPARE(mode(home.clientDir() + "/instance.lock") & 07777, mode_t(0600));
        QCOMPARE(mode(home.clientDir()) & 07777, mode_t(0700));
        running.reset(); // a client that ends takes its socket along
        QVERIFY(!QFileInfo::exists(socket));
    }
#endif

    // What the start-up benchmark reads: the steps, then the first frame, and an end of its own.
    void theStartProbeEndsOnTheFirstFrame()
    {
        QTemporaryDir home;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LOCALAPPDATA", home.path());
        env.insert("LANZO_BENCH_FIRST_FRAME", "1");
        env.insert("ASAN_OPTIONS", "detect_leaks=0"); // it ends with the boot under way
        p.setProcessEnvironment(env);
        p.start(hostBinary(), {});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QByteArray out = p.readAllStandardOutput();
        QVERIFY2(out.contains("boot_step module-loaded ") && out.contains("boot_step shown "), out.constData());
        const QRegularExpression frame(QStringLiteral("first_frame_us=\\d+ rss_kb=\\d+"));
        QVERIFY2(frame.match(QString::fromLatin1(out)).hasMatch(), out.constData());
    }

    void startsWithADeepLinkAndLogsNoTicket()
    {
        // Nothing takes the hand-over, so the link reaches the application as an argument.
        RefusedBridgePorts ports;
        if (!ports.hold())
            LZ_SKIP_UNLESS_CI("port 18790 or 18791 is taken by another program");
        QTemporaryDir home;
        const QString ticket = QStringLiteral("89abcdef0123456789abcdef01234567");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LOCALAPPDATA", home.path());
        env.insert("LANZO_SERVICE_ORIGIN", "http://127.0.0.1:9");
        env.insert("ASAN_OPTIONS", "detect_leaks=0"); // it is stopped with the boot ticket's request under way
        p.setProcessEnvironment(env);
        p.start(hostBinary(), {QStringLiteral("qor://login?t=") + ticket, "--minimized"});
        QVERIFY(p.waitForStarted(10000));

        // The boot writes both lines once the first frame is on screen.
        QFile log(home.filePath("Lanzo Client/client.log"));
        QString text;
        const auto booted = [&] {
            if (log.open(QIODevice::ReadOnly)) {
                text = QString::fromUtf8(log.readAll());
                log.close();
            }
            return text.contains(QStringLiteral("[I] deeplink: "));
        };
        const bool done = QTest::qWaitFor(booted, 20000);
        p.kill();
        p.waitForFinished(10000);
        QVERIFY2(done, qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("[I] boot: 岚舟坊客户端 启动 v1.1.2  args=qor://login?t=")));
        QVERIFY(text.contains(QStringLiteral("[I] deeplink: url=qor://login?t=")));
        QVERIFY2(!text.contains(ticket), qPrintable(text));
        // Nothing else on disk holds the ticket either.
        QFile prefs(home.filePath("Lanzo Client/settings.ini"));
        if (prefs.open(QIODevice::ReadOnly))
            QVERIFY(!prefs.readAll().contains(ticket.toLatin1()));
    }
};

int main(int argc, char **argv)
{
    HostApp app(argc, argv);
    TestHost t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_host.moc"
