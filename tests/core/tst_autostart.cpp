/*
 * Checks how autostart is turned on and off: the quoted Run command built for Windows, the desktop
 * entry built, written, parsed and removed on Linux, and the limits on reading window.json. The
 * pure builders (runkey::command, DesktopEntry::exec, text and readExec) are checked through data
 * tables. The Autostart calls are coroutines driven to completion with QCoro::waitFor and checked
 * against the files and log lines they leave. Linux cases point XDG_CONFIG_HOME at a temporary
 * folder through XdgHome and read the log through TestHome. TrayPrefs::startMinimized is static
 * state that picks the --minimized option, so init and cleanup reset it around each test, together
 * with the program and removal overrides.
 */
#include "core/autostart.h"
#include "core/platform/autostart_win.h"
#include "core/platform/desktop_entry.h"
#include "core/tray_prefs.h"

#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "fakes/test_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <qcoro/qcorotask.h>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace tst_autostart {

namespace {

// A fresh XDG config folder for one test.
struct XdgHome
{
    // Declared first, so the folder exists before the constructor body points the variable at it.
    // Members are destroyed after the destructor body, so the folder is removed only once the old
    // value is back.
    QTemporaryDir dir;
    // Both saved values are taken in member order, before the constructor body overwrites the
    // variable. had tells an unset variable apart from an empty one, so the destructor can unset
    // it instead of leaving it set to empty.
    QByteArray old = qgetenv("XDG_CONFIG_HOME");
    bool had = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    XdgHome() { qputenv("XDG_CONFIG_HOME", dir.path().toUtf8()); }
    ~XdgHome()
    {
        if (had)
            qputenv("XDG_CONFIG_HOME", old);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    // The exact path where the tests expect the entry: the autostart subfolder of the temporary
    // config folder.
    QString entry() const { return dir.path() + QStringLiteral("/autostart/LanzoClient.desktop"); }
};

} // namespace

class TestAutostart : public QObject
{
    Q_OBJECT
private slots:
    // startMinimized is static and decides whether --minimized is appended, so a value set by one
    // test must not reach the next.
    void init() { TrayPrefs::startMinimized = false; }
    void cleanup()
    {
        TrayPrefs::startMinimized = false;
        // Both test hooks get an empty value again, so an override installed by one test does not
        // stay for the next.
        Autostart::setProgramForTest({});
        Autostart::setRemoveForTest({});
    }

    // The Run value's data: the path in double quotes whatever it holds, then the option.
    void runCommand_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<QString>("expected");
        // An apostrophe and blanks, neither of which needs escaping once the whole path sits
        // inside double quotes.
        const QString odd = QStringLiteral("C:\\Users\\O'Brien Li\\AppData\\Local\\Lanzo Client\\qor_publish.exe");
        QTest::newRow("quote and blank, minimized")
            << odd << true
            << QStringLiteral("\"C:\\Users\\O'Brien Li\\AppData\\Local\\Lanzo Client\\qor_publish.exe\" --minimized");
        QTest::newRow("quote and blank") << odd << false
                                         << QStringLiteral("\"C:\\Users\\O'Brien Li\\AppData\\Local\\Lanzo Client\\qor_publish.exe\"");
        // The shell syntax in this path stays plain text because the whole path is inside one pair
        // of double quotes.
        QTest::newRow("what a shell would read") << QStringLiteral("C:\\a'; Remove-Item x; '\\q.exe") << false
                                                 << QStringLiteral("\"C:\\a'; Remove-Item x; '\\q.exe\"");
        // A double quote would end the program name early: nothing is written.
        QTest::newRow("double quote") << QStringLiteral("C:\\a\" --evil \"\\q.exe") << true << QString();
        // No program path gives no command either.
        QTest::newRow("empty") << QString() << false << QString();
    }

    void runCommand()
    {
        QFETCH(QString, program);
        QFETCH(bool, minimized);
        QFETCH(QString, expected);
        // runkey::command works on std::wstring, so the row's strings are converted on the way in
        // and on the way back.
        QCOMPARE(QString::fromStdWString(runkey::command(program.toStdWString(), minimized)), expected);
    }

    // The Exec value quotes the path and escapes what the entry's quoting rules reserve.
    void desktopExec_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("minimized");
        // exec is the value the builder returns, and line is how text writes that value into the
        // file. For a path with a percent sign the expected exec is a sh -c wrapper whose script
        // runs exec "$0" "$@": the path arrives as $0, written with the percent doubled to %%, and
        // --minimized arrives through $@.
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("plain") << QStringLiteral("/opt/lanzo/qor_publish") << false
                               << QStringLiteral("\"/opt/lanzo/qor_publish\"")
                               << QByteArray("Exec=\"/opt/lanzo/qor_publish\"\n");
        // Worked example: a double quote in the path becomes \" in the Exec value, and the file
        // line doubles that backslash again, giving \\" on disk.
        QTest::newRow("quote and blank, minimized")
            << QStringLiteral("/home/o'brien li/my \"apps\"/qor_publish") << true
            << QStringLiteral("\"/home/o'brien li/my \\\"apps\\\"/qor_publish\" --minimized")
            << QByteArray("Exec=\"/home/o'brien li/my \\\\\"apps\\\\\"/qor_publish\" --minimized\n");
        // $, backtick and backslash each get a backslash in the Exec value, so a\b becomes a\\b;
        // the file line then doubles every backslash, giving a\\\\b.
        QTest::newRow("dollar, backtick, backslash")
            << QStringLiteral("/x/$HOME/`id`/a\\b/q") << false << QStringLiteral("\"/x/\\$HOME/\\`id\\`/a\\\\b/q\"")
            << QByteArray("Exec=\"/x/\\\\$HOME/\\\\`id\\\\`/a\\\\\\\\b/q\"" "\n");
        // GLib would look for "/x/50%%/q" itself: the shell starts it.
        QTest::newRow("percent, minimized")
            << QStringLiteral("/x/50%/q") << true
            << QStringLiteral("sh -c \"exec \\\"\\$0\\\" \\\"\\$@\\\"\" \"/x/50%%/q\" --minimized")
            << QByteArray("Exec=sh -c \"exec \\\\\"\\\\$0\\\\\" \\\\\"\\\\$@\\\\\"\" \"/x/50%%/q\" --minimized" "\n");
    }

    void desktopExec()
    {
        QFETCH(QString, program);
        QFETCH(bool, minimized);
        QFETCH(QString, exec);
        QFETCH(QByteArray, line);
        // Three checks per row: the builder's value, the exact line that text writes (matched
        // after a newline, so it starts a line), and readExec undoing the file escaping back to
        // the same value.
        QCOMPARE(DesktopEntry::exec(program, minimized), exec);
        const QByteArray text = DesktopEntry::text(exec);
        QVERIFY2(text.contains("\n" + line), text.constData());
        QCOMPARE(DesktopEntry::readExec(text), exec);
    }

    void readExec_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("exec");
        // Only the [Desktop Entry] group counts; an Exec in an action group before it is passed
        // over.
        QTest::newRow("other group first") << QByteArray("[Desktop Action x]\nExec=wrong\n[Desktop Entry]\nExec=right\n")
                                           << QStringLiteral("right");
        // Blanks around the key and around the value are dropped, while the quoting inside the
        // value is kept as written.
        QTest::newRow("blanks around") << QByteArray("[Desktop Entry]\n Exec = \"/a b\" --minimized \n")
                                       << QStringLiteral("\"/a b\" --minimized");
        QTest::newRow("no exec") << QByteArray("[Desktop Entry]\nName=x\n") << QString();
        // An Exec line before any group header belongs to no group and is not read.
        QTest::newRow("not in a group") << QByteArray("Exec=x\n") << QString();
        QTest::newRow("escapes") << QByteArray("[Desktop Entry]\nExec=a\\sb\\\\c\\td\n") << QStringLiteral("a b\\c\td");
    }

    void readExec()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, exec);
        QCOMPARE(DesktopEntry::readExec(text), exec);
    }

#ifdef Q_OS_LINUX
    // Written, read back and removed; the file holds exactly this.
    void entryRoundTrip()
    {
        // TestHome gives a fresh per-user folder whose log the test reads; XdgHome keeps the entry
        // inside a temporary folder.
        TestHome home;
        XdgHome xdg;
        const QString program = QCoreApplication::applicationFilePath();
        const QByteArray name = "岚舟坊客户端";
        // Before anything is written there is no Exec value and autostart reads as off.
        QCOMPARE(QCoro::waitFor(Autostart::rawValue()), QString());
        QCOMPARE(QCoro::waitFor(Autostart::isEnabled()), false);

        QCOMPARE(QCoro::waitFor(Autostart::setEnabled(true)), QString());
        // The whole file is compared byte for byte: group, type, name, the quoted program and
        // Terminal=false, in this order.
        const QByteArray plain = "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=\"" + program.toUtf8()
                                 + "\"\nTerminal=false\n";
        QCOMPARE(readAll(xdg.entry()), plain);
        // rawValue gives the Exec value as written in the file, quotes included.
        QCOMPARE(QCoro::waitFor(Autostart::rawValue()), QLatin1Char('"') + program + QLatin1Char('"'));
        QVERIFY(QCoro::waitFor(Autostart::isEnabled()));
        QVERIFY(home.logText().contains(QStringLiteral("[I] autostart: 已设置开机自启：") + program + QStringLiteral(" \n")));

        // Enabling again with start-minimized on rewrites the entry.
        TrayPrefs::startMinimized = true;
        // With startMinimized now true, the same call must rewrite the existing entry rather than
        // keep it.
        QCOMPARE(QCoro::waitFor(Autostart::setEnabled(true)), QString());
        const QByteArray minimized = "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=\"" + program.toUtf8()
                                     + "\" --minimized\nTerminal=false\n";
        QCOMPARE(readAll(xdg.entry()), minimized);
        QCOMPARE(QCoro::waitFor(Autostart::rawValue()), QLatin1Char('"') + program + QStringLiteral("\" --minimized"));
        // Hidden files are listed too, so a temporary file left behind by the rewrite would make
        // this list longer than one name.
        QCOMPARE(QDir(xdg.dir.path() + QStringLiteral("/autostart")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("LanzoClient.desktop")});

        // Turning off removes the file, after which rawValue is empty again and a success line is
        // logged.
        QCOMPARE(QCoro::waitFor(Autostart::setEnabled(false)), QString());
        QVERIFY(!QFile::exists(xdg.entry()));
        QCOMPARE(QCoro::waitFor(Autostart::rawValue()), QString());
        QVERIFY(home.logText().contains(QStringLiteral("[I] autostart: 已取消开机自启")));
        // Disabling when nothing is there succeeds too.
        QCOMPARE(QCoro::waitFor(Autostart::setEnabled(false)), QString());
    }

    // The entry as GLib-based desktops read it: `gio launch` starts the program, with its option, whatever
    // its path holds.
    void entryStartsOnGlibDesktops_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << QStringLiteral("lanzo");
        QTest::newRow("blank and apostrophe") << QStringLiteral("o'brien li");
        QTest::newRow("quote, dollar, backtick, backslash") << QStringLiteral("my \"a\" $HOME `id` a\\b");
        QTest::newRow("percent") << QStringLiteral("50%");
        QTest::newRow("field codes") << QStringLiteral("%f %u %%");
        QTest::newRow("Chinese") << QStringLiteral("岚舟坊 客户端");
    }
    void entryStartsOnGlibDesktops()
    {
        QFETCH(QString, folder);
        // Without gio the case cannot run: it fails when CI is set to true, and is skipped
        // elsewhere.
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        if (gio.isEmpty()) {
            if (qgetenv("CI") == "true")
                QFAIL("gio is missing (libglib2.0-bin, scripts/setup.sh)");
            QSKIP("gio is missing (libglib2.0-bin)");
        }
        TestHome home;
        XdgHome xdg;
        QTemporaryDir tmp;
        QVERIFY(QDir().mkpath(tmp.filePath(folder)));
        // A shell script stands at a path built from the row's folder name, so the entry has to
        // start exactly that path.
        const QString program = tmp.filePath(folder + QStringLiteral("/qor_publish"));
        const QString marker = tmp.filePath(QStringLiteral("started"));
        {
            QFile script(program);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The script writes each argument it gets on its own line into the marker file, so the
            // marker shows what the launch passed.
            script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(marker) + "'\n");
        }
        // Owner read, write and execute, so gio can run the script.
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The entry is written for the script instead of this test binary, with start-minimized
        // on.
        Autostart::setProgramForTest(program);
        TrayPrefs::startMinimized = true;
        QCOMPARE(QCoro::waitFor(Autostart::setEnabled(true)), QString());

        QProcess launch;
        // gio launch reads the entry the way GLib-based desktops do and runs its Exec line.
        launch.start(gio, {QStringLiteral("launch"), xdg.entry()});
        QVERIFY(launch.waitForFinished(10000));
        QVERIFY2(launch.exitCode() == 0, launch.readAllStandardError().constData());
        // The script may finish after gio returns, so the marker is polled for up to 10 s. It must
        // hold --minimized and nothing else, so the path was started intact and with exactly one
        // argument.
        QTRY_COMPARE_WITH_TIMEOUT(readAll(marker), QByteArray("--minimized\n"), 10000);
    }

    // An entry that the desktop's start-up settings turned off starts nothing: it reads as off, and
    // turning autostart on writes an entry that is on.
    void turnedOffEntry_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("on");
        // Entries are written as if by the desktop's own start-up settings: the row's extra line
        // follows the Exec line.
        QTest::newRow("Hidden") << QByteArray("Hidden=true\n") << false;
        QTest::newRow("Hidden as 1") << QByteArray("Hidden=1\n") << false;
        // True with a capital T is no boolean as GLib reads them, so this entry still counts as
        // on.
        QTest::newRow("Hidden as True, no boolean to GLib") << QByteArray("Hidden=True\n") << true;
        QTest::newRow("GNOME switch off") << QByteArray("X-GNOME-Autostart-enabled=false\n") << false;
        QTest::newRow("GNOME switch off as 0") << QByteArray("X-GNOME-Autostart-enabled = 0\n") << false;
        QTest::newRow("not hidden") << QByteArray("Hidden=false\n") << true;
        QTest::newRow("GNOME switch on") << QByteArray("X-GNOME-Autostart-enabled=true\n") << true;
        // A Hidden key in an action group does not turn off the [Desktop Entry] group.
        QTest::newRow("hidden action only") << QByteArray("[Desktop Action x]\nHidden=true\n") << true;
    }
    void turnedOffEntry()
    {
        QFETCH(QByteArray, extra);
        QFETCH(bool, on);
        TestHome home;
        XdgHome xdg;
        QVERIFY(QDir().mkpath(xdg.dir.path() + QStringLiteral("/autostart")));
        {
            QFile f(xdg.entry());
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A file the client did not write, with the row's extra line appended after Exec.
            f.write("[Desktop Entry]\nType=Application\nName=x\nExec=\"/opt/q\"\n" + extra);
        }
        // A turned-off entry reads as off and its raw value as empty; otherwise rawValue is the
        // Exec value.
        QCOMPARE(QCoro::waitFor(Autostart::isEnabled()), on);
        QCOMPARE(QCoro::waitFor(Autostart::rawValue()), on ? QStringLiteral("\"/opt/q\"") : QString());
        // Turning autostart on rewrites the entry so that turnedOff no longer holds, whatever
        // extra line was there before.
        QCOMPARE(QCoro::waitFor(Autostart::setEnabled(true)), QString());
        QVERIFY(QCoro::waitFor(Autostart::isEnabled()));
        QVERIFY(!DesktopEntry::turnedOff(readAll(xdg.entry())));
    }

    // A removal that leaves the entry in place is not reported as done.
    void removalThatLeavesTheEntry_data()
    {
        QTest::addColumn<QString>("removal"); // what the removal answers while the entry stays
        QTest::addColumn<QString>("error");
        // An empty answer from the removal while the file stays gets the fixed error text shown in
        // the row.
        QTest::newRow("silently blocked") << QString() << QStringLiteral("删除后仍在，可能被安全软件拦了");
        // A removal that reports its own error passes that text through unchanged.
        QTest::newRow("refused") << QStringLiteral("删除启动项失败：权限不够") << QStringLiteral("删除启动项失败：权限不够");
    }
    void removalThatLeavesTheEntry()
    {
        QFETCH(QString, removal);
        QFETCH(QString, error);
        TestHome home;
        XdgHome xdg;
        QCOMPARE(QCoro::waitFor(Autostart::setEnabled(true)), QString());
        // The removal is replaced by a lambda that returns the row's text and deletes nothing.
        Autostart::setRemoveForTest([removal] { return removal; });
        // setEnabled(false) checks the file after the removal, so the entry still being there
        // turns into the error.
        QCOMPARE(QCoro::waitFor(Autostart::setEnabled(false)), error);
        QVERIFY(QFile::exists(xdg.entry()));
        QVERIFY(QCoro::waitFor(Autostart::isEnabled()));
        // No success line is logged for a removal that left the entry in place.
        QVERIFY(!home.logText().contains(QStringLiteral("已取消开机自启")));
    }

    // Without XDG_CONFIG_HOME the entry goes under ~/.config.
    void entryUnderHome()
    {
        // HOME is pointed at a temporary folder, and the old HOME and XDG_CONFIG_HOME are saved so
        // both can be restored at the end.
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
        const bool hadXdg = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(DesktopEntry::path(), home.path() + QStringLiteral("/.config/autostart/LanzoClient.desktop"));
        // A relative XDG_CONFIG_HOME is ignored: the path falls back to HOME/.config, as with no
        // variable.
        qputenv("XDG_CONFIG_HOME", "relative/folder");
        QCOMPARE(DesktopEntry::path(), home.path() + QStringLiteral("/.config/autostart/LanzoClient.desktop"));
        // Restore the environment; XDG_CONFIG_HOME is unset again if it was unset before.
        qputenv("HOME", oldHome);
        if (hadXdg)
            qputenv("XDG_CONFIG_HOME", oldXdg);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    // A folder that cannot be made is reported as text and logged; nothing claims success.
    void writeFailure()
    {
        TestHome home;
        XdgHome xdg;
        // The config folder is a file: no autostart folder can be made in it.
        QFile blocker(xdg.dir.path() + QStringLiteral("/file"));
        // The file only has to exist; closing it leaves an empty regular file at that path.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The config folder now names that file, so no autostart folder can be made under it.
        // XdgHome's destructor still restores the value it saved first.
        qputenv("XDG_CONFIG_HOME", blocker.fileName().toUtf8());
        const QString error = QCoro::waitFor(Autostart::setEnabled(true));
        // The error text starts with the write-failure prefix, and the same text appears in the
        // log as a warning.
        QVERIFY2(error.startsWith(QStringLiteral("写入启动项失败：")), qPrintable(error));
        QVERIFY(home.logText().contains(QStringLiteral("[W] autostart: 设置失败：写入启动项失败：")));
    }
#endif

#ifndef Q_OS_WIN
    // A window.json that is not a small regular file is refused without being read whole, or opened
    // where opening could block (a pipe nobody writes to): both flags keep their values.
    void windowPrefsThatAreNoSmallFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("pipe") << QStringLiteral("fifo") << QStringLiteral("不是普通文件");
        QTest::newRow("link to an endless device") << QStringLiteral("zero") << QStringLiteral("不是普通文件");
        QTest::newRow("folder") << QStringLiteral("dir") << QStringLiteral("不是普通文件");
        QTest::newRow("1 MiB file") << QStringLiteral("big") << QStringLiteral("文件过大");
    }
    void windowPrefsThatAreNoSmallFile()
    {
        QFETCH(QString, kind);
        TestHome home;
        // TrayPrefs::file lies in the client folder, which must exist before anything can be made
        // at that path.
        QVERIFY(QDir().mkpath(home.clientDir()));
        const QString path = TrayPrefs::file();
        if (kind == QLatin1String("fifo")) {
            // A FIFO with no writer: opening it for reading would wait, so load has to refuse it
            // before opening.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("zero")) {
            // A symlink to /dev/zero, which would never end if read whole.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == QLatin1String("dir")) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Valid JSON that would turn both flags on, followed by 1 MiB of blanks, so the file
            // is over the size limit.
            f.write("{\"close_to_tray\":true,\"start_minimized\":true}" + QByteArray(1 << 20, ' '));
        }
        // Both flags start false; had load taken any of these files, they would end true.
        TrayPrefs::closeToTray = false;
        TrayPrefs::startMinimized = false;
        QCoro::waitFor(TrayPrefs::load());
        QCOMPARE(TrayPrefs::closeToTray, false);
        QCOMPARE(TrayPrefs::startMinimized, false);
        QFETCH(QString, why);
        // The warning names the reason given in the row, and the full log is printed if it does
        // not.
        QVERIFY2(home.logText().contains(QStringLiteral("[W] tray: 读取窗口偏好失败：") + why), qPrintable(home.logText()));
        // Resets TrayPrefs state so later tests start from its defaults.
        TrayPrefs::resetForTest();
    }
#endif
};

LZ_TEST_GUILESS_MAIN(TestAutostart)
} // namespace tst_autostart
#include "tst_autostart.moc"
