/*
 * Tests LzToast: a notice raised on a widget shows as a toast on that widget's top-level window,
 * and LzToast::current returns the one on screen. A plain notice replaces the current one at once.
 * A queued notice waits in the window's LzToastQueue until the toast on screen, plain or queued,
 * has gone. The display durations are static settings shared by every test, so init shortens them
 * before each test and cleanupTestCase sets them back.
 */
#include "start/lz.h"
#include "ui/lz_toast.h"

#include "fakes/suite.h"

#include <QVBoxLayout>
#include <QtTest>

namespace tst_toast {

namespace {

// Counts only direct children of the window, so a toast that is still fading out is counted too,
// unlike LzToast::current.
QList<LzToast *> toastsOn(QWidget *window)
{
    return window->findChildren<LzToast *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

class TestToast : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Plain notices stay 400 ms and error notices 800 ms; durations_data expects exactly these
        // values. The short times keep the waits below well inside their timeouts.
        LzToast::setDurations(400, 800);
        LzToast::setQueuedDuration(300);
    }

    void cleanupTestCase()
    {
        // Puts longer durations back so the short ones from init do not outlast this test case.
        LzToast::setDurations(3000, 5000);
        LzToast::setQueuedDuration(4000);
    }

    // Queued notices wait behind the one on screen, plain or queued, and show one at a time in order.
    void queuedWaitInTurn()
    {
        QWidget window;
        auto *page = new QWidget(&window);
        window.resize(900, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        lzToast(page, QStringLiteral("普通"));
        lzQueuedToast(page, QStringLiteral("一"));
        lzQueuedToast(page, QStringLiteral("二"));
        // The plain notice is current at once, while both queued ones wait behind it.
        QCOMPARE(LzToast::current(&window)->text(), QStringLiteral("普通"));
        QStringList seen;
        // Polls the current toast and records each new text once. With 400 + 300 + 300 ms of
        // display plus fades, all three arrive well within 5000 ms, and the order recorded is the
        // order shown.
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     if (LzToast *t = LzToast::current(&window); t && !seen.contains(t->text()))
                                         seen << t->text();
                                     return seen.size() == 3;
                                 }()),
                                 5000);
        QCOMPARE(seen, (QStringList{QStringLiteral("普通"), QStringLiteral("一"), QStringLiteral("二")}));
        // After the last queued notice has gone, no toast is left on the window and the queue is
        // empty.
        QTRY_COMPARE_WITH_TIMEOUT(toastsOn(&window).size(), 0, 5000);
        QCOMPARE(LzToastQueue::of(&window)->waiting(), 0);
    }

    // A hidden context queues nothing; a window that goes away takes its queue along.
    void queuedNeedsShownContext()
    {
        // Allocated on the heap so the window can be deleted while two notices are still queued
        // for it.
        auto *window = new QWidget;
        auto *page = new QWidget(window);
        page->hide();
        window->resize(900, 600);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The page is hidden, so nothing is queued and no toast appears.
        lzQueuedToast(page, QStringLiteral("看不见"));
        QVERIFY(!LzToast::current(window));
        page->show();
        lzQueuedToast(page, QStringLiteral("一"));
        lzQueuedToast(page, QStringLiteral("二"));
        // Deletes the window while the second queued notice is still waiting. The test passes if
        // the wait that follows runs without a crash.
        delete window;
        QTest::qWait(50); // the queued notices touch nothing of the gone window
    }

    void secondReplacesFirst()
    {
        QWidget window;
        auto *page = new QWidget(&window);
        window.resize(900, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        lzToast(page, QStringLiteral("第一条"));
        lzToast(page, QStringLiteral("第二条"));
        // The second notice is current immediately; it does not wait for the first to close.
        QCOMPARE(LzToast::current(&window)->text(), QStringLiteral("第二条"));
        // The first one closes with its animation and is gone after it.
        QTRY_COMPARE(toastsOn(&window).size(), 1);
        QCOMPARE(toastsOn(&window).first()->text(), QStringLiteral("第二条"));
    }

    void durations_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("stays");
        QTest::addColumn<QRgb>("colour");
        // Each row pairs the durations set in init with the colour the toast is expected to show
        // near its top edge.
        QTest::newRow("plain") << false << 400 << Lz::kDarkSurface;
        QTest::newRow("error") << true << 800 << Lz::kErrorNotice;
    }

    void durations()
    {
        QFETCH(bool, error);
        QFETCH(int, stays);
        QFETCH(QRgb, colour);
        QWidget window;
        window.resize(900, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QElapsedTimer clock;
        clock.start();
        // The third argument marks the notice as an error.
        lzToast(&window, QStringLiteral("已保存"), error);
        LzToast *toast = LzToast::current(&window);
        QVERIFY(toast);
        QCOMPARE(toast->isError(), error);
        // Once faded in (200 ms; longer on a loaded machine).
        QTRY_COMPARE_WITH_TIMEOUT(toast->grab().toImage().pixelColor(toast->width() / 2, 3).rgb(),
                                  QColor::fromRgba(colour).rgb(), 1000);
        QTRY_VERIFY_WITH_TIMEOUT(LzToast::current(&window) == nullptr, 2000);
        // Ends no earlier than the configured duration. The 1500 ms upper bound leaves room for
        // the fades and a loaded machine.
        QVERIFY2(clock.elapsed() >= stays, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(clock.elapsed() < stays + 1500);
        // The toast object itself is removed after its fade-out.
        QTRY_COMPARE(toastsOn(&window).size(), 0);
    }

    void fixedWidthAtBottom_data()
    {
        QTest::addColumn<int>("windowWidth");
        // Both rows expect the same width of 420, so the toast's width depends on neither the
        // window width nor the text length.
        QTest::newRow("narrow") << 500;
        QTest::newRow("wide") << 1600;
    }

    void fixedWidthAtBottom()
    {
        QFETCH(int, windowWidth);
        QWidget window;
        window.resize(windowWidth, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The text is repeated eight times so it is far wider than 420 px.
        lzToast(&window, QStringLiteral("一条很长的提示，") .repeated(8));
        LzToast *toast = LzToast::current(&window);
        QCOMPARE(toast->width(), 420);
        // QRect::bottom() is inclusive, hence the + 1; the toast ends 20 px above the window's
        // bottom, at 580 for a height of 600.
        QCOMPARE(toast->geometry().bottom() + 1, 600 - 20);
        // QRect::center() of an even width lies left of the true middle. For a width of 500 the
        // left edge is 40, and the centre is 40 + 209 = 249 = 500 / 2 - 1.
        QCOMPARE(toast->geometry().center().x(), windowWidth / 2 - 1 + (windowWidth % 2));
        window.resize(windowWidth, 400);
        // After the resize the toast follows the new bottom edge and ends at 380.
        QTRY_COMPARE(toast->geometry().bottom() + 1, 400 - 20);
    }

    // A notice for a screen that is no longer shown is dropped; one already shown outlives its screen.
    void contextRules()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *page = new QWidget;
        layout->addWidget(page);
        window.resize(900, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        lzToast(page, QStringLiteral("来自页面"));
        // The toast was placed on the window, not on the page, so it outlives the page.
        delete page; // a page switch
        QVERIFY(LzToast::current(&window));
        QCOMPARE(LzToast::current(&window)->text(), QStringLiteral("来自页面"));

        auto *hidden = new QWidget(&window);
        hidden->hide();
        // A hidden context raises nothing, so the earlier toast stays current.
        lzToast(hidden, QStringLiteral("不应出现"));
        QCOMPARE(LzToast::current(&window)->text(), QStringLiteral("来自页面"));
        // A null context makes no assertion; the call only has to return.
        lzToast(nullptr, QStringLiteral("无上下文"));
    }

    // A notice raised by a screen while it is being built shows once the screen is on its window,
    // plain or queued; a screen that was shown and is hidden, or hidden on purpose, raises none.
    void raisedWhileBuilt()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        window.resize(900, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *page = new QWidget;
        // The page has no window yet, so the toast is held back and nothing shows.
        lzToast(page, QStringLiteral("已套用"));
        QVERIFY(!LzToast::current(&window));
        // Adding the page to the shown window's layout gives the page a window and lets the held
        // notice show.
        layout->addWidget(page);
        QTRY_VERIFY(LzToast::current(&window));
        QCOMPARE(LzToast::current(&window)->text(), QStringLiteral("已套用"));
        // The toast belongs to the top-level window, not to the page that raised it.
        QCOMPARE(LzToast::current(&window)->parentWidget(), &window);

        auto *next = new QWidget;
        lzQueuedToast(next, QStringLiteral("排队"));
        layout->addWidget(next);
        // Longer timeout because the queued notice waits until the plain one has gone.
        QTRY_COMPARE_WITH_TIMEOUT(LzToast::current(&window) ? LzToast::current(&window)->text() : QString(),
                                  QStringLiteral("排队"), 5000);

        page->hide();
        // The page has been shown before and is now hidden, so this notice is dropped and does not
        // come back when the page is shown again.
        lzToast(page, QStringLiteral("旧页面"));
        auto *unwanted = new QWidget;
        // Hidden on purpose before it was ever shown, so its notice is dropped as well.
        unwanted->hide();
        lzToast(unwanted, QStringLiteral("藏起来的"));
        layout->addWidget(unwanted);
        page->show();
        unwanted->show();
        QTest::qWait(50); // nothing may show: a fixed wait that asserts an absence
        for (LzToast *t : toastsOn(&window))
            QVERIFY(t->text() != QStringLiteral("旧页面") && t->text() != QStringLiteral("藏起来的"));
    }

    void plainText()
    {
        QWidget window;
        window.resize(900, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Text that looks like markup comes back from text() exactly as given.
        lzToast(&window, QStringLiteral("<img src=x>失败"));
        QCOMPARE(LzToast::current(&window)->text(), QStringLiteral("<img src=x>失败"));
    }
};

LZ_TEST_MAIN(TestToast)
} // namespace tst_toast
#include "tst_toast.moc"
