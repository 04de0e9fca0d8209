#include "host_app.h"
#include "host_tray.h"
#include "single_instance.h"

#include "core/app_paths.h"
#include "fakes/ci_skip.h"
#include "fakes/test_env.h"
#include "host/refused_port.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>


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

// Runs the host to its end while this process's event loop goes on.
int runHost(const QStringList &arguments, qint64 *elapsedMs = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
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
        QTest::addColumn<bool>("brokenModule");
        QTest::newRow("no data folder") << false;
        QTest::newRow("module that is not a library") << true;
    }

    void missingModuleEndsWithCodeOne()
    {
        QFETCH(bool, brokenModule);
        QTemporaryDir dir;
        const QString copy = dir.filePath("qor_publish");
        QVERIFY(QFile::copy(hostBinary(), copy));
        QFile::setPermissions(copy, QFile::permissions(hostBinary()));
        if (brokenModule) {
            QDir(dir.path()).mkdir("data");
            QFile f(dir.filePath("data/libapp.so"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a library");
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LOCALAPPDATA", dir.filePath("home"));
        p.setProcessEnvironment(env);
        p.start(copy, {});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(p.readAllStandardError().contains("application module"));
    }

    void aSecondStartBringsTheRunningWindowForward_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no arguments") << QStringList();
        // The hand-over finds no bridge: the start activates the running window and drops the link.
        QTest::newRow("link not handed over") << QStringList{"lanzo://login?t=0123456789abcdef0123456789abcdef"};
        QTest::newRow("minimized") << QStringList{"--minimized"};
    }

    void aSecondStartBringsTheRunningWindowForward()
    {
        QFETCH(QStringList, arguments);
        RefusedBridgePorts ports;
        if (!arguments.isEmpty() && arguments[0].startsWith("lanzo://") && !ports.hold())
            LZ_SKIP_UNLESS_CI("port 18790 or 18791 is taken by another program");
        TestHome home;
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
        QCOMPARE(runHost(arguments, &elapsed), 0);
        QTRY_COMPARE(activations.count(), 1);
        QVERIFY(window.isVisible());
        // Well before the 20 s the host is given: the second start does not wait out a limit.
        QVERIFY2(elapsed < 15000, qPrintable(QString::number(elapsed)));
    }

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
        // It listens once its socket file (named after the data folder) is there.
        const QString socketFile = QDir::tempPath() + QStringLiteral("/lanzo-client-")
            + QString::fromLatin1(QCryptographicHash::hash(appDataPath().toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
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
    void theActivationSocketIsTheUsersOnly()
    {
        const auto sockets = [] {
            const QStringList names =
                QDir(QDir::tempPath()).entryList({QStringLiteral("lanzo-client-*")}, QDir::System | QDir::Hidden);
            return QSet<QString>(names.begin(), names.end());
        };
        TestHome home;
        const QSet<QString> before = sockets();
        auto running = std::make_unique<SingleInstance>();
        QVERIFY(running->acquire());
        const QSet<QString> made = sockets() - before; // its name is its data folder's own
        QCOMPARE(made.size(), 1);
        const QFileInfo socket(QDir(QDir::tempPath()).filePath(*made.begin()));
        QCOMPARE(socket.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                          | QFile::WriteUser | QFile::ExeUser),
                 QFile::Permissions());
        running.reset(); // a client that ends takes its socket along
        QVERIFY(!QFileInfo::exists(socket.filePath()));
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
