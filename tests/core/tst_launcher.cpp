/*
 * Exercises the launcher helpers: openInBrowser hands only http(s) addresses with a host to an
 * outside program and otherwise leaves the text on the clipboard, revealInExplorer opens the
 * containing folder or throws LaunchError, and appDataDir creates the per-user folder. Tests pass
 * true to FakePath where they expect a launch to run and false where they expect none, and drive
 * the coroutines to completion through wait.
 */
#include "start/core/app_paths.h"
#include "core/launcher.h"
#include "fakes/fake_launcher.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_launcher {

namespace {

template <class T>
T wait(QCoro::Task<T> task)
{
    // Blocks until the coroutine finishes, so slots can assert on its result directly.
    return QCoro::waitFor(std::move(task));
}

// Turns a LaunchError from revealInExplorer into its message; an empty string means the reveal
// succeeded.
QCoro::Task<QString> revealError(QString path)
{
    try {
        co_await revealInExplorer(path);
    } catch (const LaunchError &e) {
        co_return e.message();
    }
    co_return QString();
}

} // namespace

class TestLauncher : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Cleared before each test so clipboard checks see only what that test put there.
        QGuiApplication::clipboard()->clear();
    }

    void opensWholeAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("query with &") << QStringLiteral("https://www.example.com/console/index.php?a=1&b=two&c=%263");
        QTest::newRow("http") << QStringLiteral("http://example.com/x;y$z`w'");
    }

    // The launcher gets exactly one argument: the address.
    void opensWholeAddress()
    {
        QFETCH(QString, url);
        TestHome home;
        FakePath path(true);
        QVERIFY(wait(openInBrowser(url)));
        QTRY_VERIFY(path.ran());
        // The single argument must be the encoded form QUrl produces, so &, ;, $ and quotes reach
        // the program inside one argument.
        QCOMPARE(path.arguments(), QStringList{QString::fromUtf8(QUrl(url).toEncoded())});
        // A successful launch leaves the clipboard untouched.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    }

    void clipboardWithoutLauncher()
    {
        TestHome home;
        FakePath path(false);
        const QString url = QStringLiteral("https://www.example.com/download/?v=1&x=2");
        QVERIFY(!wait(openInBrowser(url)));
        QCOMPARE(QGuiApplication::clipboard()->text(), url);
    }

    void refusesOtherSchemes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd");
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)");
        QTest::newRow("custom scheme") << QStringLiteral("lanzo://login?ticket=abc");
        QTest::newRow("option-like") << QStringLiteral("--help");
        QTest::newRow("empty") << QString();
        QTest::newRow("no host") << QStringLiteral("https:///path");
    }

    // Nothing is started for anything but http(s); the text is still offered on the clipboard.
    void refusesOtherSchemes()
    {
        QFETCH(QString, url);
        TestHome home;
        FakePath path(true);
        QVERIFY(!wait(openInBrowser(url)));
        // Gives a wrongly started process time to show up before checking that none ran.
        QTest::qWait(300); // nothing is started meanwhile
        QVERIFY(!path.ran());
        QCOMPARE(QGuiApplication::clipboard()->text(), url);
    }

    // Without a file manager on the bus, the folder opens instead.
    void revealFallsBackToFolder()
    {
        TestHome home;
        FakePath path(true);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("视频 01.mp4"));
        // Creates the empty file; its name holds non-ASCII characters and a space.
        QFile(file).open(QIODevice::WriteOnly);
        QCOMPARE(wait(revealError(file)), QString());
        QTRY_VERIFY(path.ran());
        // The folder is passed, not the file, as an absolute path.
        QCOMPARE(path.arguments(), QStringList{QFileInfo(file).absolutePath()});
    }

    void revealFailureReachesCaller()
    {
        TestHome home;
        FakePath path(false);
        const QString message = wait(revealError(QStringLiteral("/tmp/none/file.txt")));
        // The failure reaches the caller as a LaunchError whose message starts with a fixed
        // prefix.
        QVERIFY(message.startsWith(QStringLiteral("无法打开文件夹：")));
    }

    void appDataDirMadeUnderLocalAppData()
    {
        TestHome home;
        // Removed first so the call must create it again.
        QDir(home.clientDir()).removeRecursively();
        QCOMPARE(appDataDir(), home.clientDir());
        QVERIFY(QFileInfo(home.clientDir()).isDir());
    }
};

LZ_TEST_MAIN(TestLauncher)
} // namespace tst_launcher
#include "tst_launcher.moc"
