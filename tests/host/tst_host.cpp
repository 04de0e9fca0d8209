#include "host_app.h"

#include "fakes/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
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

    void startsWithADeepLinkAndLogsNoTicket()
    {
        QTemporaryDir home;
        const QString ticket = QStringLiteral("89abcdef0123456789abcdef01234567");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LOCALAPPDATA", home.path());
        env.insert("LANZO_BENCH_FIRST_FRAME", "1");
        env.insert("LANZO_SERVICE_ORIGIN", "http://127.0.0.1:9");
        // The probe quits on the first frame, with the boot ticket's request still under way.
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        p.setProcessEnvironment(env);
        p.start(hostBinary(), {QStringLiteral("qor://login?t=") + ticket, "--minimized"});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardOutput().contains("first_frame_us="));

        QFile log(home.filePath("Lanzo Client/client.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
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
