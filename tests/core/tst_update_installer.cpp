/*
 * Tests the update installer singleton end to end against a fake HTTP service. Each test builds a
 * Fixture that points the temporary folder and the service origin at private locations, resets the
 * singleton, and swaps its process start and application quit for recorders. A test then calls
 * start() with release info that carries an installer URL and a SHA-256 digest. It waits for the
 * asynchronous work to end, through the quit counter, the failed signal or running() turning
 * false. It then checks the recorded stage and progress sequence, the started path, arguments and
 * bytes, the requests the service saw, the log, and what remains in the temporary folder.
 */
#include "core/update_installer.h"

#include "fakes/fake_service.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_update_installer {

namespace {

// A path on the fake service rather than a full address; release() uses it as the installer URL
// unless a test passes another.
const QString kPath = QStringLiteral("/download/lanzo-setup.exe");

// Deterministic bytes with a varied pattern, so a truncated or altered download changes the
// digest; for example, byte 7 is (7*131 + 7/7) & 0xff = 918 & 255 = 150.
QByteArray payload(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 131 + i / 7) & 0xff);
    return b;
}

// Lower-case hex of the digest; downloadWithProgress upper-cases it to show that the comparison
// ignores case.
QString sha256(const QByteArray &b)
{
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

// What the recording starter saw for one start; the file is read at the moment of the start, so
// its bytes can be compared even if the file is removed later.
struct Started
{
    QString path;
    QStringList arguments;
    QByteArray content;
};

// A private temporary folder, a fake service as the built-in origin, and an installer whose start and
// application exit are recorded instead of done.
struct Fixture
{
    TestHome home;
    QTemporaryDir tmp;
    // Saved before the constructor overrides TMPDIR, so the destructor can put the old value back.
    QByteArray oldTmp = qgetenv("TMPDIR");
    FakeService service;
    QList<Started> started;
    int quits = 0;
    // Cleared by the failures test to make the starter report an error instead of success.
    bool startSucceeds = true;
    // One distinct observation of the installer's state; an empty progress means the bar is
    // indeterminate.
    struct Step
    {
        QString stage;
        std::optional<double> progress;
    };
    QList<Step> steps;

    // The environment is set before the singleton is reset, so the reset state and the next start
    // see the private folder and the fake origin.
    Fixture()
    {
        qputenv("TMPDIR", tmp.path().toUtf8());
        qputenv("LANZO_SERVICE_ORIGIN", service.origin().toUtf8());
        UpdateInstaller &in = UpdateInstaller::I();
        in.resetForTest();
        in.setStarter([this](const QString &path, const QStringList &args, QString *error) {
            QFile f(path);
            // The starter reads the file at the path it was handed; an unreadable file is recorded
            // as empty bytes, which fails the content comparisons.
            started.append({path, args, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray()});
            if (!startSucceeds)
                *error = QStringLiteral("安装程序启动失败");
            return startSucceeds;
        });
        in.setQuit([this] { ++quits; });
        // The service is the connection's context object, so Qt drops the connection when the
        // fixture's service is destroyed.
        QObject::connect(&in, &UpdateInstaller::changed, &service, [this] {
            const UpdateInstaller &in = UpdateInstaller::I();
            // Only a change of stage text or progress is kept, so repeated changed signals with
            // the same state collapse into one step.
            if (steps.isEmpty() || steps.last().stage != in.stage() || steps.last().progress != in.progress())
                steps.append({in.stage(), in.progress()});
        });
    }
    ~Fixture()
    {
        // Runs before the members are destroyed, so the singleton is reset while the service and
        // the temporary folder still exist.
        UpdateInstaller::I().resetForTest();
        qunsetenv("LANZO_SERVICE_ORIGIN");
        qputenv("TMPDIR", oldTmp);
    }

    // The digest always matches the given body; a test that wants a mismatch serves different
    // bytes instead.
    UpdateInfo release(const QByteArray &body, const QString &path = kPath)
    {
        UpdateInfo info;
        info.version = QStringLiteral("1.2.0");
        info.installerUrl = path;
        info.installerSha256 = sha256(body);
        return info;
    }

    // Every file left under the temporary folder, relative to it.
    QStringList leftFiles() const
    {
        QStringList out;
        // Lists files only, so an empty leftover folder does not show here; the failures test
        // checks for folders separately.
        QDirIterator it(tmp.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(tmp.path()).relativeFilePath(it.next());
        return out;
    }

    // Collapses only consecutive steps with equal text, such as a progress change that keeps the
    // same stage.
    QStringList stages() const
    {
        QStringList out;
        for (const auto &s : steps)
            if (out.isEmpty() || out.last() != s.stage)
                out << s.stage;
        return out;
    }
};

bool waitIdle(int ms = 10000)
{
    // Returns false on timeout, so QVERIFY fails rather than the test hanging.
    return QTest::qWaitFor([] { return !UpdateInstaller::I().running(); }, ms);
}

} // namespace

class TestUpdateInstaller : public QObject
{
    Q_OBJECT
private slots:
    // The rows show what a version keeps in the file name: ASCII letters, digits, '.', '_' and
    // '-'. Slashes, backslashes, '+', ':', '*', '?', blanks and non-ASCII text are dropped, so
    // "v1.2_rc-1+14" loses only the '+'. A version with nothing left still gets the prefix and
    // ".exe".
    void fileName_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "1.1.3" << "lanzo-client-setup-1.1.3.exe";
        QTest::newRow("build suffix") << "v1.2_rc-1+14" << "lanzo-client-setup-v1.2_rc-114.exe";
        QTest::newRow("path parts") << "../../1.2/x\\y" << "lanzo-client-setup-....1.2xy.exe";
        QTest::newRow("other scripts") << "版本 1.3：正式" << "lanzo-client-setup-1.3.exe";
        QTest::newRow("nothing left") << "/:*?" << "lanzo-client-setup-.exe";
    }

    void fileName()
    {
        QFETCH(QString, version);
        QTEST(UpdateInstaller::installerFileName(version), "name");
    }

    // The digest given in upper case still matches; the installer starts silently and the application ends.
    void downloadWithProgress()
    {
        Fixture f;
        const QByteArray body = payload(2 * 1048576);
        f.service.serveInstaller(kPath, {body, true, 4, 60});
        UpdateInfo info = f.release(body);
        // An upper-case digest still has to match the lower-case hex of the body.
        info.installerSha256 = info.installerSha256.toUpper();

        QVERIFY(UpdateInstaller::I().start(info));
        QVERIFY(UpdateInstaller::I().running());
        QCOMPARE(UpdateInstaller::I().version(), QStringLiteral("1.2.0"));
        // Quit is the last step of a successful run, so this waits for the whole flow; waitIdle
        // then confirms that running() has cleared too.
        QTRY_COMPARE_WITH_TIMEOUT(f.quits, 1, 10000);
        QVERIFY(waitIdle());

        QCOMPARE(f.started.size(), 1);
        const Started &s = f.started.first();
        QCOMPARE(s.arguments, (QStringList{"/SILENT", "/NORESTART", "/CLOSEAPPLICATIONS"}));
        QCOMPARE(QFileInfo(s.path).fileName(), QStringLiteral("lanzo-client-setup-1.2.0.exe"));
        const QFileInfo folder(QFileInfo(s.path).path());
        QVERIFY(folder.fileName().startsWith(QLatin1String("lanzo-update")));
        // Compared against the canonical path because the folder the installer creates is reported
        // with symbolic links resolved.
        QCOMPARE(folder.path(), QDir(f.tmp.path()).canonicalPath());
        QVERIFY(s.content == body);
        QCOMPARE(f.service.installerRequests(kPath).size(), 1);
        // The installer asks for identity encoding, so the bytes it receives are the file's bytes
        // that get hashed.
        QCOMPARE(f.service.installerRequests(kPath).first().header("Accept-Encoding"), QByteArray("identity"));

        const QStringList stages = f.stages();
        QCOMPARE(stages.first(), QStringLiteral("连接服务器…"));
        // The body is 2 * 1048576 bytes and is shown as "2.0 / 2.0 MB", so an MB here is 1048576
        // bytes.
        QVERIFY2(stages.contains(QStringLiteral("下载中 2.0 / 2.0 MB")), qPrintable(stages.join(u'|')));
        // A successful run ends with the check, then the launch, then an empty stage once the
        // installer has been started.
        QCOMPARE(stages.mid(stages.size() - 3),
                 (QStringList{"校验文件完整性…", "启动安装程序…", ""}));
        // Across the downloading stages, progress must never go down, stays within 0 to 1, ends at
        // exactly 1.0 and is seen at least twice.
        double last = 0;
        int downloading = 0;
        for (const auto &step : f.steps) {
            if (!step.stage.startsWith(QStringLiteral("下载中")))
                continue;
            ++downloading;
            QVERIFY(step.progress);
            QVERIFY(*step.progress >= last && *step.progress <= 1.0);
            last = *step.progress;
        }
        QVERIFY2(downloading >= 2, qPrintable(stages.join(u'|')));
        QCOMPARE(last, 1.0);
        QVERIFY(f.home.logText().contains(QStringLiteral("[I] update: 运行静默安装 v1.2.0")));
    }

    // Without a content length the bar stays indeterminate until the check.
    void noLength()
    {
        Fixture f;
        const QByteArray body = payload(300000);
        f.service.serveInstaller(kPath, {body, false, 3, 30});
        QVERIFY(UpdateInstaller::I().start(f.release(body)));
        QTRY_COMPARE_WITH_TIMEOUT(f.quits, 1, 10000);
        // With no known length, no downloading stage with sizes appears at all: the run goes
        // straight from connecting to the check.
        QCOMPARE(f.stages(), (QStringList{"连接服务器…", "校验文件完整性…", "启动安装程序…", ""}));
        for (const auto &step : f.steps)
            QVERIFY(!step.progress);
        QVERIFY(f.started.first().content == body);
    }

    void followsRedirect()
    {
        Fixture f;
        const QByteArray body = payload(1000);
        // The installer itself sits at kPath; the release points at /download/latest, which
        // answers 302 with a Location of kPath.
        f.service.serveInstaller(kPath, {body});
        Reply moved = Reply::text("", 302);
        moved.headers.append({"Location", kPath.toUtf8()});
        f.service.script("GET", "/download/latest", moved);
        QVERIFY(UpdateInstaller::I().start(f.release(body, QStringLiteral("/download/latest"))));
        QTRY_COMPARE_WITH_TIMEOUT(f.quits, 1, 10000);
        QVERIFY(f.started.first().content == body);
    }

    void failures_data()
    {
        // "missing" serves nothing at kPath, so the fake service answers 404.
        QTest::addColumn<QString>("serve"); // "mismatch", "missing", "stall", "refused"
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("fileLeft");
        QTest::newRow("digest mismatch") << "mismatch" << "文件校验不对，可能下载不完整" << false;
        // A failed download leaves no partial file and no folder behind.
        QTest::newRow("not found") << "missing" << "服务器返回 404" << false;
        QTest::newRow("stalled") << "stall" << "下载超时：很久没有收到数据" << false;
        // Only here does the download succeed and pass the check, so the verified file stays
        // behind and the starter is called once.
        QTest::newRow("start refused") << "refused" << "安装程序启动失败" << true;
    }

    void failures()
    {
        QFETCH(QString, serve);
        QFETCH(QString, message);
        QFETCH(bool, fileLeft);
        Fixture f;
        const QByteArray body = payload(100000);
        UpdateInfo info = f.release(body);
        // Same length as the body with the last byte changed, so only the digest check can catch
        // it.
        if (serve == QLatin1String("mismatch"))
            f.service.serveInstaller(kPath, {body.left(99999) + 'x'});
        else if (serve == QLatin1String("stall"))
            f.service.serveInstaller(kPath, {body, true, 1, 0, 5000});
        else if (serve == QLatin1String("refused"))
            f.service.serveInstaller(kPath, {body});
        // The starter reports failure only for the "refused" row.
        f.startSucceeds = serve != QLatin1String("refused");
        // A 400 ms stall limit lets the stalled row fail well inside the 10 s wait below.
        if (serve == QLatin1String("stall"))
            UpdateInstaller::I().setStallLimit(std::chrono::milliseconds(400));

        // The spy exists before start(), so a failure emitted early is not missed.
        QSignalSpy failed(&UpdateInstaller::I(), &UpdateInstaller::failed);
        QVERIFY(UpdateInstaller::I().start(info));
        QVERIFY(failed.wait(10000));
        QCOMPARE(failed.first().first().toString(), message);
        QVERIFY(!UpdateInstaller::I().running());
        // After a failure, stage and progress are cleared, just as running() is.
        QCOMPARE(UpdateInstaller::I().stage(), QString());
        QVERIFY(!UpdateInstaller::I().progress());
        QCOMPARE(f.started.size(), serve == QLatin1String("refused") ? 1 : 0);
        // Gives any queued quit the chance to run before asserting that none came.
        QTest::qWait(50); // no quit follows
        QCOMPARE(f.quits, 0);
        QVERIFY(f.home.logText().contains(QStringLiteral("[E] update: 一键升级失败：") + message));
        const QStringList left = f.leftFiles();
        // For every row but "refused", the temporary folder holds neither files nor empty
        // subfolders.
        QCOMPARE(left.size(), fileLeft ? 1 : 0);
        if (!fileLeft)
            QCOMPARE(QDir(f.tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // One attempt for the whole process: a second start finds the running one and leaves it alone.
    void oneAtATime()
    {
        // The service is given a slower response here, so the first download is still in progress
        // when the second start arrives.
        Fixture f;
        const QByteArray body = payload(400000);
        f.service.serveInstaller(kPath, {body, true, 4, 150});
        const UpdateInfo info = f.release(body);
        QVERIFY(UpdateInstaller::I().start(info));
        // Waiting for a known progress makes sure the first download has begun before the second
        // start is tried.
        QTRY_VERIFY(UpdateInstaller::I().progress().has_value());
        QVERIFY(!UpdateInstaller::I().start(info));
        QVERIFY(UpdateInstaller::I().running());
        QTRY_COMPARE_WITH_TIMEOUT(f.quits, 1, 10000);
        // A single request and a single start show that the refused second call did not begin a
        // download of its own.
        QCOMPARE(f.service.installerRequests(kPath).size(), 1);
        QCOMPARE(f.started.size(), 1);
    }

    void refusedWithoutDigestOrSafeAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("digest");
        QTest::newRow("no digest") << kPath << false;
        // A full plain-http address on another host, with a valid digest, is refused just as a
        // missing digest is.
        QTest::newRow("plain http elsewhere") << "http://127.0.0.1:1/a.exe" << true;
    }

    void refusedWithoutDigestOrSafeAddress()
    {
        QFETCH(QString, url);
        QFETCH(bool, digest);
        Fixture f;
        UpdateInfo info = f.release("x", url);
        if (!digest)
            info.installerSha256.clear();
        // The refusal is synchronous: start() returns false and running() never turns true.
        QVERIFY(!UpdateInstaller::I().start(info));
        QVERIFY(!UpdateInstaller::I().running());
        // Gives a wrongly started download time to reach the service before the request count is
        // checked.
        QTest::qWait(50); // no download starts
        QCOMPARE(f.service.installerRequests(kPath).size(), 0);
        QVERIFY(f.leftFiles().isEmpty());
    }

#ifdef Q_OS_LINUX
    // The platform's start: the downloaded file itself runs with the three arguments.
    void startsTheDownloadedFile()
    {
        Fixture f;
        // A null starter makes the installer use its own platform start instead of the recorder.
        UpdateInstaller::I().setStarter(nullptr);
        // The served shell script writes its arguments, one per line, to a file named after itself
        // with ".args" added.
        const QByteArray script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n";
        f.service.serveInstaller(kPath, {script});
        QVERIFY(UpdateInstaller::I().start(f.release(script)));
        QTRY_COMPARE_WITH_TIMEOUT(f.quits, 1, 10000);
        QString args;
        // Polls the temporary folder until the arguments file appears and ends with a newline,
        // which shows the script has finished writing it.
        QVERIFY(QTest::qWaitFor([&] {
            const QStringList files = f.leftFiles().filter(QStringLiteral(".args"));
            if (files.isEmpty())
                return false;
            QFile a(QDir(f.tmp.path()).filePath(files.first()));
            args = a.open(QIODevice::ReadOnly) ? QString::fromUtf8(a.readAll()) : QString();
            return args.endsWith(u'\n');
        }, 5000));
        QCOMPARE(args, QStringLiteral("/SILENT\n/NORESTART\n/CLOSEAPPLICATIONS\n"));
    }
#endif
};

LZ_TEST_GUILESS_MAIN(TestUpdateInstaller)
} // namespace tst_update_installer
#include "tst_update_installer.moc"
