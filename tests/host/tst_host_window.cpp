/*
 * Checks the host's handling of its main window: HostArgs command-line parsing, DPI scaling and
 * fitting of the window rectangle, the close_to_tray key of window.json, and HostTray's icon,
 * menu, show and quit paths. Most tray checks build a Shell, show and close its window, then read
 * visibility, the quit count and whether the icon was added. TestHome gives each test a fresh
 * home, so window.json and the client folder are absent unless a test writes them. The
 * virtual-screen check reruns this executable as a child that takes the early branch of main,
 * places one window and prints its rectangles.
 */
#include "close_to_tray.h"
#include "host_args.h"
#include "host_tray.h"
#include "host_window.h"

#include "core/tray_prefs.h"
#include "fakes/ci_skip.h"
#include "fakes/test_env.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <qcoro/qcorotask.h>

#include <cstdio>
#include <memory>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

// A main window with the tray behaviour around it, counting quits.
struct Shell
{
    // The tray gets the window's address in its initializer. window is declared before tray, so
    // the window is constructed first and destroyed last, and quits is already zero before any
    // quit callback can run. The availability callback returns the value fixed here, so a Shell
    // either always has a tray or never has one.
    explicit Shell(bool trayAvailable)
        : tray(&window, [this] { ++quits; }, [trayAvailable] { return trayAvailable; })
    {
    }
    QWidget window;
    int quits = 0;
    HostTray tray;
};

// Writes bytes to path. The running test fails if the file cannot be opened for writing or if
// fewer than all the bytes are written.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Formats a rectangle as x,y,width,height; for example QRect(10, 10, 1440, 940) gives
// "10,10,1440,940". The child process prints in this form and the parent compares against it.
QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Returns the first action of the tray menu whose text equals text exactly, or null when none
// does.
QAction *menuAction(HostTray &tray, const QString &text)
{
    for (QAction *a : tray.menu().actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace

class TestHostWindow : public QObject
{
    Q_OBJECT
private slots:
    // The minimized option matches only as a whole argument in lower case. A link is the first
    // argument that starts with one of the two prefixes written either all lower or all upper
    // case. A mixed-case prefix, another scheme or an argument that is not valid UTF-16 gives no
    // link.
    void readsTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<QString>("link");
        QTest::newRow("none") << QStringList() << false << QString();
        QTest::newRow("minimized") << QStringList{"--minimized"} << true << QString();
        QTest::newRow("upper-case option") << QStringList{"--MINIMIZED"} << false << QString();
        QTest::newRow("option inside an argument") << QStringList{"--minimized=1", "x--minimized"} << false << QString();
        QTest::newRow("first link wins") << QStringList{"--minimized", "qor://a?t=1", "lanzo://b"} << true
                                         << QStringLiteral("qor://a?t=1");
        QTest::newRow("upper-case prefixes") << QStringList{"LANZO://X"} << false << QStringLiteral("LANZO://X");
        QTest::newRow("QOR prefix") << QStringList{"QOR://y"} << false << QStringLiteral("QOR://y");
        QTest::newRow("mixed-case prefix is no link") << QStringList{"Lanzo://a", "qOr://b"} << false << QString();
        QTest::newRow("other scheme") << QStringList{"https://lanzo.example/"} << false << QString();
        // A lone high surrogate in front of the prefix makes the argument invalid UTF-16, so it is
        // not taken as a link even though the prefix follows.
        QTest::newRow("not valid UTF-16") << QStringList{QString(QChar(0xD800)) + QStringLiteral("lanzo://x")} << false
                                          << QString();
    }

    void readsTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        const HostArgs args = HostArgs::parse(arguments);
        QTEST(args.startMinimized, "minimized");
        QTEST(args.deepLink, "link");
        // Whatever is recognised, every argument is also kept in all, one entry per input.
        QCOMPARE(args.all.size(), arguments.size());
    }

    void everyArgumentReachesTheApplication()
    {
        const QString longOne(40000, QLatin1Char('a'));
        const HostArgs args = HostArgs::parse({"--minimized", "lanzo://x?t=1", QString(QChar(0xDC00)), longOne});
        // The lone low surrogate arrives as an empty string, while the two ordinary arguments pass
        // unchanged.
        QCOMPARE(args.all.mid(0, 3), (QStringList{"--minimized", "lanzo://x?t=1", QString()}));
        // The 40000-unit argument is cut to 32767 units.
        QCOMPARE(args.all.at(3).size(), 32767);
    }

    // The cut at 32,767 units never splits a character of two units: the link stays valid text.
    void aLongLinkIsCutBetweenCharacters_data()
    {
        QTest::addColumn<int>("before"); // units of "lanzo://" and ASCII before the emoji run
        QTest::addColumn<int>("kept");
        // 8 + 32758 = 32766 ASCII units, so the first emoji fills units 32766 and 32767. A cut at
        // 32767 would keep only its first half, so the link stops at 32766.
        QTest::newRow("pair across the cut") << 32766 - 8 << 32766;
        // 8 + 32757 = 32765 ASCII units, so the first emoji fills units 32765 and 32766 and ends
        // exactly at 32767; all 32767 units stay.
        QTest::newRow("pair ends at the cut") << 32765 - 8 << 32767;
    }
    void aLongLinkIsCutBetweenCharacters()
    {
        QFETCH(int, before);
        QFETCH(int, kept);
        QString link = QStringLiteral("lanzo://") + QString(before, QLatin1Char('a'));
        for (int i = 0; i < 10; ++i)
            link += QStringLiteral("😀");
        const HostArgs args = HostArgs::parse({link});
        QCOMPARE(args.deepLink.size(), kept);
        QVERIFY(args.deepLink.isValidUtf16());
        // The cut link is also what all holds for that argument, so both views of the command line
        // agree.
        QCOMPARE(args.all.first(), args.deepLink);
    }

    // The expected rows are position and size times dpi / 96 with fractions dropped. At 120 dpi
    // the factor is 1.25: 940 * 1.25 = 1175 and 10 * 1.25 = 12.5 → 12. At 168 dpi the factor is
    // 1.75: 10 * 1.75 = 17.5 → 17.
    void scalesTheWindowForTheScreen_data()
    {
        QTest::addColumn<qreal>("dpi");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("96") << 96.0 << QRect(10, 10, 1440, 940);
        QTest::newRow("120") << 120.0 << QRect(12, 12, 1800, 1175);
        QTest::newRow("144") << 144.0 << QRect(15, 15, 2160, 1410);
        QTest::newRow("168, truncated") << 168.0 << QRect(17, 17, 2520, 1645);
        QTest::newRow("192") << 192.0 << QRect(20, 20, 2880, 1880);
    }

    void scalesTheWindowForTheScreen()
    {
        QFETCH(qreal, dpi);
        QTEST(scaledWindowRect(QPoint(10, 10), QSize(1440, 940), dpi), "rect");
    }

    // The window as the host places it where the screen's free area holds it, else shrunk and moved onto it.
    void fitsTheWindowIntoTheFreeArea_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("fitted");
        const QRect part(10, 10, 1440, 940);
        QTest::newRow("large screen") << QRect(0, 0, 1920, 1040) << part;
        QTest::newRow("exactly the free area") << part << part;
        // When the free area is smaller than the window in both directions, the result is the free
        // area itself.
        QTest::newRow("1366x768, taskbar below") << QRect(0, 0, 1366, 728) << QRect(0, 0, 1366, 728);
        QTest::newRow("1920x1080 at 150 %") << QRect(0, 0, 1280, 688) << QRect(0, 0, 1280, 688);
        // Only the height is short: it shrinks to 700 and moves to y 0, while x 10 and width 1440
        // stay.
        QTest::newRow("wide, too short") << QRect(0, 0, 2560, 700) << QRect(10, 0, 1440, 700);
        QTest::newRow("tall, too narrow") << QRect(0, 0, 1300, 1400) << QRect(0, 10, 1300, 940);
        // The size fits but not at offset 10, since 10 + 1440 passes 1445. The window shifts left
        // and up to 5 and keeps its size.
        QTest::newRow("room only without the offset") << QRect(0, 0, 1445, 945) << QRect(5, 5, 1440, 940);
        QTest::newRow("taskbar above") << QRect(0, 40, 1920, 1040) << QRect(10, 40, 1440, 940);
        QTest::newRow("taskbar at the left") << QRect(60, 0, 1860, 1080) << QRect(60, 10, 1440, 940);
        QTest::newRow("screen left of the primary") << QRect(-1366, 0, 1366, 728) << QRect(-1366, 0, 1366, 728);
        // An empty free area leaves the wanted rectangle unchanged.
        QTest::newRow("no free area known") << QRect() << part;
    }

    void fitsTheWindowIntoTheFreeArea()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, fitted);
        QRect wanted(10, 10, 1440, 940);
        // For a screen left of the primary, the wanted rectangle is first moved onto that screen,
        // to x -1356. The fitted result is then that screen's whole free area.
        if (available.x() < 0)
            wanted.moveLeft(available.x() + 10);
        QCOMPARE(fittedWindowRect(wanted, available), fitted);
    }

    // Each row is one virtual screen in pixels plus a Qt scale factor. At 1920x1080 and 1.5 the
    // screen is 1280x720 in Qt's pixels, too small for 1440x940, so the window fills it from 0,0.
    // At 3840x2160 and 1.5 the screen is 2560x1440, and the window keeps its place and size.
    void placesTheWindowOnVirtualScreens_data()
    {
        QTest::addColumn<QSize>("screen"); // pixels
        QTest::addColumn<QByteArray>("scale");
        QTest::addColumn<QRect>("window"); // in Qt's pixels (pixels / scale)
        QTest::newRow("1366x768") << QSize(1366, 768) << QByteArray("1") << QRect(0, 0, 1366, 768);
        QTest::newRow("1920x1080 at 150 %") << QSize(1920, 1080) << QByteArray("1.5") << QRect(0, 0, 1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QByteArray("1") << QRect(10, 10, 1440, 940);
        QTest::newRow("3840x2160 at 150 %") << QSize(3840, 2160) << QByteArray("1.5") << QRect(10, 10, 1440, 940);
        QTest::newRow("2560x1440 at 200 %") << QSize(2560, 1440) << QByteArray("2") << QRect(0, 0, 1280, 720);
    }

    void placesTheWindowOnVirtualScreens()
    {
        QFETCH(QSize, screen);
        QFETCH(QByteArray, scale);
        QFETCH(QRect, window);
        // The child runs this same executable with the offscreen platform reading a one-screen
        // config, the scale in QT_SCALE_FACTOR and the placement variable set, so it takes the
        // early branch in main.
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("screens.json"));
        writeFile(config, QStringLiteral(R"({"screens":[{"name":"s","x":0,"y":0,"width":%1,"height":%2}]})")
                              .arg(screen.width())
                              .arg(screen.height())
                              .toUtf8());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
        env.insert(QStringLiteral("LANZO_PLACE_WINDOW"), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath());
        // The child gets up to 60 seconds. If it does not exit normally with code 0, its standard
        // error becomes the failure message.
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAllStandardError().constData());
        // The child prints two rectangles separated by a space: the window's frame, then the
        // screen's free area. The free area is expected to be the whole screen divided by the
        // scale, e.g. 1920x1080 / 1.5 = 1280x720.
        const QStringList rects = output.split(u' ');
        QCOMPARE(rects.size(), 2);
        QCOMPARE(rects[0], rectText(window));
        QCOMPARE(rects[1], rectText(QRect(QPoint(0, 0), screen / scale.toDouble())));
    }

    // Only the literal JSON false under close_to_tray turns hiding off. The value 0, False, the
    // string "false", a different key, malformed or empty content and a missing file all keep
    // hiding on.
    void closingReadsWindowJson_data()
    {
        QTest::addColumn<QByteArray>("content"); // "-" for no file
        QTest::addColumn<bool>("hides");
        const QByteArray pad(600, ' ');
        QTest::newRow("no file") << QByteArray("-") << true;
        QTest::newRow("written off") << QByteArray("{\"close_to_tray\":false,\"start_minimized\":false}") << false;
        QTest::newRow("written on") << QByteArray("{\"close_to_tray\":true,\"start_minimized\":true}") << true;
        QTest::newRow("off with blanks and line ends") << QByteArray("{\r\n\t\"close_to_tray\" :  false\n}") << false;
        QTest::newRow("zero is not off") << QByteArray("{\"close_to_tray\":0}") << true;
        QTest::newRow("capital False") << QByteArray("{\"close_to_tray\":False}") << true;
        QTest::newRow("string false") << QByteArray("{\"close_to_tray\":\"false\"}") << true;
        QTest::newRow("other key false") << QByteArray("{\"start_minimized\":false}") << true;
        QTest::newRow("malformed") << QByteArray("[1, 2") << true;
        QTest::newRow("empty") << QByteArray("") << true;
        // The prefix {"x":" is 6 bytes, so 520 filler bytes put the key wholly past byte 511, and
        // it is not seen.
        QTest::newRow("key after byte 511") << QByteArray("{\"x\":\"" + QByteArray(520, 'x') + "\",\"close_to_tray\":false}") << true;
        // With 495 filler bytes the key starts at byte 503 and runs past 511, so it is cut and not
        // seen.
        QTest::newRow("key across byte 511")
            << QByteArray("{\"x\":\"" + QByteArray(495, 'x') + "\",\"close_to_tray\":false}") << true;
        // Blanks are dropped after the first 511 bytes are cut, not before.
        QTest::newRow("blanks push the key out") << QByteArray("{" + pad + "\"close_to_tray\":false}") << true;
        // 6 bytes of prefix + 482 of filler + 23 for the rest of the string, the comma, the key
        // and false make exactly 511, so the key is fully read. The expected result is off even
        // though the closing brace is missing.
        QTest::newRow("key ending at byte 511")
            << QByteArray("{\"x\":\"" + QByteArray(511 - 29, 'x') + "\",\"close_to_tray\":false") << false;
    }

    void closingReadsWindowJson()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, hides);
        // Each row starts from an empty home; the "-" row writes nothing, so the file stays
        // absent.
        TestHome home;
        if (content != "-") {
            QVERIFY(QDir().mkpath(home.clientDir()));
            writeFile(home.clientDir() + "/window.json", content);
        }
        // The setting is checked directly first, then through a real close of a shown window.
        QCOMPARE(isCloseToTrayEnabled(), hides);

        Shell shell(true);
        shell.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell.window));
        shell.window.close();
        QCOMPARE(shell.window.isVisible(), false);
        // Hiding leaves the quit count at 0 and adds the tray icon; with hiding off, the close
        // quits once. The poll lets the quit arrive after close() returns.
        QTRY_COMPARE(shell.quits, hides ? 0 : 1);
        QCOMPARE(shell.tray.iconAdded(), hides);
    }

#ifndef Q_OS_WIN
    // Only a regular file is read: a pipe there, which no one writes to, would block the close.
    void windowJsonThatIsAPipeLeavesItOn()
    {
        TestHome home;
        QVERIFY(QDir().mkpath(home.clientDir()));
        // A FIFO with owner-only rights takes the place of the file. The check must still return,
        // and report hiding on.
        QCOMPARE(::mkfifo(QFile::encodeName(home.clientDir() + "/window.json").constData(), 0600), 0);
        QVERIFY(isCloseToTrayEnabled());
    }
#endif

    void aCloseMakesTheFolderPrivateAsTheApplicationDoes()
    {
        TestHome home;
        // The client folder is absent at the start; the check itself creates it.
        QVERIFY(!QFileInfo::exists(home.clientDir()));
        QVERIFY(isCloseToTrayEnabled());
        QVERIFY(QFileInfo(home.clientDir()).isDir());
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // No group or other permission bit may be set on the folder it created.
        QCOMPARE(QFile::permissions(home.clientDir()) & others, QFileDevice::Permissions());
    }

    void readsBackWhatTheApplicationWrote_data()
    {
        QTest::addColumn<bool>("closeToTray");
        QTest::addColumn<bool>("startMinimized");
        // All four combinations of the two saved flags.
        for (const bool close : {false, true})
            for (const bool minimized : {false, true})
                QTest::addRow("close_to_tray=%d start_minimized=%d", close, minimized) << close << minimized;
    }

    void readsBackWhatTheApplicationWrote()
    {
        QFETCH(bool, closeToTray);
        QFETCH(bool, startMinimized);
        TestHome home;
        TrayPrefs::closeToTray = closeToTray;
        TrayPrefs::startMinimized = startMinimized;
        // TrayPrefs::save is a coroutine; waitFor runs it to completion before the file is looked
        // for.
        QCoro::waitFor(TrayPrefs::save());
        QVERIFY(QFile::exists(home.clientDir() + "/window.json"));
        // Only closeToTray decides the result, whatever startMinimized was saved as.
        QCOMPARE(isCloseToTrayEnabled(), closeToTray);
        // TrayPrefs holds static values shared by every test. They are set back to true and false
        // here so the later rows and tests start from those.
        TrayPrefs::closeToTray = true;
        TrayPrefs::startMinimized = false;
    }

    void withoutATrayClosingQuits()
    {
        TestHome home;
        // The availability callback returns false, so closing quits once and no icon is added,
        // even though the absent window.json means hiding is on.
        Shell shell(false);
        shell.window.show();
        shell.window.close();
        QTRY_COMPARE(shell.quits, 1);
        QVERIFY(!shell.tray.iconAdded());
    }

    void aClosedWindowThatRefusesStaysAndDoesNotQuit()
    {
        TestHome home;
        QVERIFY(QDir().mkpath(home.clientDir()));
        // Even with close_to_tray off, a window whose closeEvent ignores the event stays visible,
        // and the quit callback is not called.
        writeFile(home.clientDir() + "/window.json", "{\"close_to_tray\":false}");
        struct Refusing : QWidget
        {
            void closeEvent(QCloseEvent *e) override { e->ignore(); }
        } window;
        int quits = 0;
        HostTray tray(&window, [&quits] { ++quits; }, [] { return true; });
        window.show();
        window.close();
        QTest::qWait(20); // nothing ends it meanwhile
        QVERIFY(window.isVisible());
        QCOMPARE(quits, 0);
    }

    // start(minimized) leaves the window hidden only when a tray exists and a minimized start is
    // asked. Without a tray, a minimized start still shows the window.
    void minimizedStart_data()
    {
        QTest::addColumn<bool>("trayAvailable");
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<bool>("shown");
        QTest::newRow("minimized with a tray") << true << true << false;
        QTest::newRow("minimized without a tray") << false << true << true;
        QTest::newRow("normal with a tray") << true << false << true;
    }

    void minimizedStart()
    {
        QFETCH(bool, trayAvailable);
        QFETCH(bool, minimized);
        QFETCH(bool, shown);
        TestHome home;
        Shell shell(trayAvailable);
        shell.tray.start(minimized);
        QTest::qWait(20); // and nothing changes meanwhile
        QCOMPARE(shell.window.isVisible(), shown);
        // The icon is added at start only in the minimized-with-tray case, and no row quits.
        QCOMPARE(shell.tray.iconAdded(), trayAvailable && minimized);
        QCOMPARE(shell.quits, 0);
    }

    void theIconHasItsTipAndMenu()
    {
        TestHome home;
        Shell shell(true);
        // After addTrayIcon, the icon has a fixed tooltip, a non-null image and the tray's own
        // menu as its context menu. That menu holds the show entry, a separator and the quit
        // entry, in that order.
        shell.tray.addTrayIcon();
        QVERIFY(shell.tray.iconAdded());
        QCOMPARE(shell.tray.icon().toolTip(), QStringLiteral("岚舟坊客户端"));
        QVERIFY(!shell.tray.icon().icon().isNull());
        QCOMPARE(shell.tray.icon().contextMenu(), &shell.tray.menu());
        const QList<QAction *> actions = shell.tray.menu().actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions[0]->text(), QStringLiteral("显示主界面"));
        QVERIFY(actions[1]->isSeparator());
        QCOMPARE(actions[2]->text(), QStringLiteral("退出岚舟坊"));
    }

    // These ways all show the window again: the show entry, a single or double click on the icon,
    // and showMainWindow on a minimized window. A middle click does not.
    void theTrayShowsTheWindowAgain_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("shows");
        QTest::newRow("menu entry") << QStringLiteral("menu") << true;
        QTest::newRow("click") << QStringLiteral("click") << true;
        QTest::newRow("double click") << QStringLiteral("double") << true;
        QTest::newRow("middle click") << QStringLiteral("middle") << false;
        QTest::newRow("from minimised") << QStringLiteral("minimized") << true;
    }

    void theTrayShowsTheWindowAgain()
    {
        QFETCH(QString, how);
        TestHome home;
        Shell shell(true);
        shell.window.show();
        shell.window.close(); // hidden to the tray
        QVERIFY(!shell.window.isVisible());
        QVERIFY(shell.tray.iconAdded());
        if (how == "menu")
            menuAction(shell.tray, QStringLiteral("显示主界面"))->trigger();
        else if (how == "click")
            emit shell.tray.icon().activated(QSystemTrayIcon::Trigger);
        else if (how == "double")
            emit shell.tray.icon().activated(QSystemTrayIcon::DoubleClick);
        else if (how == "middle")
            emit shell.tray.icon().activated(QSystemTrayIcon::MiddleClick);
        else if (how == "minimized") {
            shell.window.showMinimized();
            shell.tray.showMainWindow();
            // showMainWindow also clears the minimized state, not just the hidden one.
            QVERIFY(!(shell.window.windowState() & Qt::WindowMinimized));
        }
        QTEST(shell.window.isVisible(), "shows");
        // The icon stays once added.
        QVERIFY(shell.tray.iconAdded());
        QCOMPARE(shell.quits, 0);
    }

    void quitFromTheMenuQuitsWhateverWindowJsonSays()
    {
        // With hiding on, the quit entry still quits at once. The window is hidden and the icon
        // removed and made invisible, and the close that follows does not count a second quit.
        TestHome home; // no file: close-to-tray is on
        Shell shell(true);
        shell.window.show();
        shell.tray.addTrayIcon();
        menuAction(shell.tray, QStringLiteral("退出岚舟坊"))->trigger();
        QCOMPARE(shell.quits, 1);
        QVERIFY(!shell.window.isVisible());
        QVERIFY(!shell.tray.iconAdded());
        QVERIFY(!shell.tray.icon().isVisible());
        QTest::qWait(20); // the close quits no second time
        QCOMPARE(shell.quits, 1);
    }

    void quitFromTheMenuQuitsAWindowHiddenInTheTray()
    {
        TestHome home;
        Shell shell(true);
        shell.window.show();
        // The quit entry also works when an earlier close has already hidden the window to the
        // tray.
        shell.window.close();
        QVERIFY(!shell.window.isVisible());
        menuAction(shell.tray, QStringLiteral("退出岚舟坊"))->trigger();
        QCOMPARE(shell.quits, 1);
    }
};

// With LANZO_PLACE_WINDOW set: places and shows a window as the host does on the screen this process has,
// and prints its outer rectangle and the screen's free area (placesTheWindowOnVirtualScreens).
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("LANZO_PLACE_WINDOW")) {
        QWidget w;
        placeHostWindow(&w, QPoint(10, 10), QSize(1440, 940));
        w.show();
        // Exit code 2 marks a window that was never exposed. The parent treats any nonzero code as
        // failure and shows the child's standard error.
        if (!QTest::qWaitForWindowExposed(&w))
            return 2;
        std::printf("%s %s\n", qPrintable(rectText(w.frameGeometry())),
                    qPrintable(rectText(w.screen()->availableGeometry())));
        return 0;
    }
    // The test run proper uses 96 DPI font metrics whatever the machine's screen. The child branch
    // above returns before this line, so its placement sees the screen it was given.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestHostWindow tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_host_window.moc"
