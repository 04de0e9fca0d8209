/*
 * Tests the update dialog and its UpdatePanel. Fixture points the service origin at a FakeService,
 * moves TMPDIR to a temporary folder and resets the UpdateWatcher and UpdateInstaller singletons.
 * It also makes the installer count its process starts and application quits instead of doing
 * them. Each test opens the dialog with showUpdateDialog over the fixture's window, finds the
 * panel and clicks its buttons. Installer downloads come from the fake service, and their SHA-256
 * digests are computed from the same payload bytes. The fixture's destructor closes the dialog and
 * waits for the installer and all HTTP calls to finish before it resets the installer and the
 * environment.
 */
#include "core/http_call.h"
#include "core/update_installer.h"
#include "core/update_watcher.h"
#include "start/lz.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_dialog.h"
#include "ui/lz_text.h"
#include "ui/lz_tint_box.h"
#include "ui/update_dialog.h"

#include "fakes/fake_service.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "fakes/ui_find.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QAccessible>
#include <QtTest>

#include <memory>

namespace tst_update_dialog {

namespace {

// A path on the fake service; release() puts it into the installer address.
const QString kPath = QStringLiteral("/download/lanzo-setup.exe");

// Fills the buffer with bytes that depend only on the index, so the same size gives the same bytes
// and the same digest every time. For example, i = 5 gives 5 * 31 + 1 = 156.
QByteArray payload(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + i / 5) & 0xff);
    return b;
}

// A window to open the dialog over, a fake service as the built-in origin, and an installer whose start
// and the application's exit are only counted.
struct Fixture
{
    // Its log text is what failures reads back.
    TestHome home;
    QTemporaryDir tmp;
    // Member initialisers run before the constructor body, so this captures TMPDIR before the body
    // changes it; the destructor puts it back.
    QByteArray oldTmp = qgetenv("TMPDIR");
    FakeService service;
    QWidget window;
    // Replace a real installer launch and a real application exit, so tests can assert how often
    // each happened.
    int starts = 0;
    int quits = 0;

    Fixture()
    {
        qputenv("TMPDIR", tmp.path().toUtf8());
        qputenv("LANZO_SERVICE_ORIGIN", service.origin().toUtf8());
        // The singletons outlive each test. Resetting them keeps a dismissal or a running attempt
        // from carrying over to the next test.
        UpdateWatcher::I().resetForTest();
        UpdateInstaller &in = UpdateInstaller::I();
        in.resetForTest();
        // Reports a successful start, so the installer goes on to its quit step, which is counted
        // below.
        in.setStarter([this](const QString &, const QStringList &, QString *) {
            ++starts;
            return true;
        });
        in.setQuit([this] { ++quits; });
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    ~Fixture()
    {
        // Closes any dialog a test left open before waiting on the installer.
        if (LzDialog *d = openDialog())
            d->reject();
        // Waits up to 10 s for a running attempt and its HTTP calls to end. If they do not end, it
        // warns and continues with the reset anyway.
        if (!QTest::qWaitFor([] { return !UpdateInstaller::I().running() && httpCallsInFlight() == 0; }, 10000))
            qWarning("the installer was still running when the fixture went");
        // Deletes widgets scheduled with deleteLater now, so nothing of this test's dialog is left
        // for the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UpdateInstaller::I().resetForTest();
        qunsetenv("LANZO_SERVICE_ORIGIN");
        qputenv("TMPDIR", oldTmp);
    }

    // The digest is the lowercase hex SHA-256 of body, which is what the fake service serves in
    // the tests that download. With withInstaller false, the address and the digest stay empty.
    UpdateInfo release(const QByteArray &body, bool withInstaller = true)
    {
        UpdateInfo info;
        info.version = QStringLiteral("1.2.0");
        info.date = QStringLiteral("2026-12-01");
        info.sizeText = QStringLiteral("86 MB");
        info.notes = {QStringLiteral("更快的发布"), QStringLiteral("修复若干问题")};
        if (withInstaller) {
            info.installerUrl = kPath;
            info.installerSha256 = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
        }
        return info;
    }

    UpdatePanel *open(const UpdateInfo &info)
    {
        // The dialog may open after this call returns, so the code below polls for up to 3 s. If
        // no dialog opens, it returns null with a warning, and callers check the result.
        showUpdateDialog(&window, info);
        UpdatePanel *panel = nullptr;
        if (!QTest::qWaitFor([&] { return openDialog() && (panel = openDialog()->findChild<UpdatePanel *>()); }, 3000))
            qWarning("no update dialog opened");
        return panel;
    }
};

} // namespace

class TestUpdateDialog : public QObject
{
    Q_OBJECT
private slots:
    // Applies the application style once for the whole test case.
    void initTestCase() { Lz::apply(*qApp); }

    void showsTheRelease()
    {
        Fixture f;
        // The body "x" only feeds the digest; nothing is downloaded because no button is clicked.
        UpdatePanel *p = f.open(f.release("x"));
        QVERIFY(p);
        QStringList texts;
        for (LzText *t : p->findChildren<LzText *>())
            if (t->isVisibleTo(p))
                texts << t->text();
        QVERIFY(texts.contains(QStringLiteral("发现新版本 v1.2.0")));
        QVERIFY(texts.contains(QStringLiteral("当前 v1.1.2 · 86 MB · 2026-12-01")));
        // The dialog is named by its head, its second line describes it.
        QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(openDialog());
        QCOMPARE(dialog->text(QAccessible::Name), QStringLiteral("发现新版本 v1.2.0"));
        QCOMPARE(dialog->text(QAccessible::Description), QStringLiteral("当前 v1.1.2 · 86 MB · 2026-12-01"));
        QVERIFY(texts.contains(QStringLiteral("更快的发布")));
        QVERIFY(texts.contains(QStringLiteral("升级会自动替换旧版本，账号与平台登录态都存在本机，不会丢。")));
        QCOMPARE(p->mainButton()->text(), QStringLiteral("一键升级"));
        QCOMPARE(p->laterButton()->text(), QStringLiteral("稍后"));
        QVERIFY(!p->progressBar()->isVisible());

        UpdateInfo bare;
        bare.version = QStringLiteral("1.2.0");
        // With only a version set, the head line leaves out the empty size and date.
        QCOMPARE(UpdatePanel::headLine(bare), QStringLiteral("当前 v1.1.2"));
    }

    // The panel is a card (inset 14, at most 440 wide) over the default dimming, without the kit
    // dialog's title band and close button; each note's dot sits 5 below the note's top; the gap of
    // 10 above the buttons' gap stays while the note is hidden during a download.
    void cardOverDefaultDimming()
    {
        Fixture f;
        const QByteArray body = payload(2 * 1048576);
        f.service.serveInstaller(kPath, {body, true, 40, 200});
        UpdatePanel *p = f.open(f.release(body));
        QVERIFY(p);
        LzDialog *d = openDialog();
        // The kit dialog's close button is absent.
        QVERIFY(!d->closeButton());
        QCOMPARE(d->backdrop(), QColor::fromRgba(LzDialog::kDefaultBackdrop));
        auto *card = qobject_cast<LzCard *>(p->parentWidget());
        QVERIFY(card);
        QCOMPARE(card->body()->contentsMargins(), QMargins(14, 14, 14, 14));
        // The card is capped at 440 px even though the window is 900 px wide.
        QCOMPARE(d->frameRect().width(), 440);
        QCOMPARE(card->width(), 440);
        // Any text equal to the head must lie inside the panel, which would fail if the dialog
        // drew a title band of its own.
        for (const QString &title : {QStringLiteral("发现新版本 v1.2.0")})
            for (LzText *t : d->findChildren<LzText *>())
                QVERIFY(t->text() != title || p->isAncestorOf(t)); // no title band of its own

        int dots = 0;
        for (LzTintBox *dot : p->findChildren<LzTintBox *>()) {
            // Note dots are told apart from other tint boxes by their 5×5 size.
            if (dot->size() != QSize(5, 5))
                continue;
            ++dots;
            LzText *note = nullptr;
            // The first dot found is matched to the first note and the second dot to the second
            // note.
            for (LzText *t : p->findChildren<LzText *>())
                if (t->text() == (dots == 1 ? QStringLiteral("更快的发布") : QStringLiteral("修复若干问题")))
                    note = t;
            QVERIFY(note);
            QCOMPARE(dot->mapTo(p, QPoint(0, 0)).y() - note->mapTo(p, QPoint(0, 0)).y(), 5);
        }
        QCOMPARE(dots, 2);

        const QString dir = qEnvironmentVariable("LANZO_GALLERY_DIR");
        if (!dir.isEmpty())
            QVERIFY(d->grab().save(dir + QStringLiteral("/update_card.png")));
        click(p->mainButton());
        QTRY_VERIFY_WITH_TIMEOUT(p->progress().has_value(), 5000);
        // Waits for the layout to settle after the busy state appears, before measuring.
        QTRY_VERIFY(p->layout()->geometry().isValid());
        QWidget *busyBox = p->progressBar()->parentWidget();
        // 26 = the 10 px gap that is kept plus the buttons' gap of 16. It is measured from the
        // busy box's bottom edge (bottom() + 1, since QRect::bottom() is inclusive) to the main
        // button's top.
        QTRY_COMPARE(p->mainButton()->mapTo(p, QPoint(0, 0)).y() - (busyBox->geometry().bottom() + 1), 10 + 16);
        if (!dir.isEmpty())
            QVERIFY(d->grab().save(dir + QStringLiteral("/update_card_busy.png")));
    }

    // The bar fills as the file arrives and never goes past the end; the installer starts and the
    // application ends. Closing the dialog does not stop the download, and a dialog opened again
    // shows it running.
    void downloadWithProgress()
    {
        Fixture f;
        // 3 × 1048576 bytes, which the stage text shows as 3.0 MB.
        const QByteArray body = payload(3 * 1048576);
        f.service.serveInstaller(kPath, {body, true, 6, 120});
        const UpdateInfo info = f.release(body);
        UpdatePanel *p = f.open(info);
        click(p->mainButton());
        // The panel turns busy on the click itself, before any data has arrived.
        QVERIFY(p->busy());
        QCOMPARE(p->laterButton()->text(), QStringLiteral("后台下载中…"));
        QVERIFY(!p->laterButton()->isEnabled());
        QVERIFY(!p->mainButton()->active());
        QVERIFY(p->mainButton()->isLoading());
        QVERIFY(p->progressBar()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(p->progress().has_value(), 5000);
        QVERIFY(p->stage().startsWith(QStringLiteral("下载中 ")));
        QVERIFY(p->stage().endsWith(QStringLiteral(" / 3.0 MB")));
        // Progress is a fraction that is above 0 once data arrives and never goes past 1.
        QVERIFY(*p->progress() > 0 && *p->progress() <= 1.0);

        // Closed by the backdrop, opened again: the same attempt, no second download.
        QTest::mouseClick(openDialog(), Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_VERIFY(!openDialog());
        // Closing the dialog leaves the download running.
        QVERIFY(UpdateInstaller::I().running());
        UpdatePanel *again = f.open(info);
        QVERIFY(again->busy());
        QCOMPARE(again->laterButton()->text(), QStringLiteral("后台下载中…"));
        // The reopened dialog attached to the same attempt: one quit, one start and only one
        // request for the installer.
        QTRY_COMPARE_WITH_TIMEOUT(f.quits, 1, 10000);
        QCOMPARE(f.starts, 1);
        QCOMPARE(f.service.installerRequests(kPath).size(), 1);
    }

    void failures_data()
    {
        QTest::addColumn<int>("kind"); // 0 digest mismatch, 1 not found
        QTest::addColumn<QString>("message");
        QTest::newRow("digest mismatch") << 0 << "文件校验不对，可能下载不完整";
        QTest::newRow("404") << 1 << "服务器返回 404";
    }

    void failures()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        Fixture f;
        const QByteArray body = payload(200000);
        UpdateInfo info = f.release(body);
        if (kind == 0) {
            // Serves one byte more than the body the digest was computed from, so the check after
            // the download fails.
            f.service.serveInstaller(kPath, {payload(200001), true, 2, 10});
        } else {
            // This path is not served by the fake service, so the download gets a 404.
            info.installerUrl = QStringLiteral("/download/missing.exe");
        }
        UpdatePanel *p = f.open(info);
        click(p->mainButton());
        QTRY_VERIFY_WITH_TIMEOUT(!p->busy(), 10000);
        // The shown error is a fixed lead-in, the cause from the data row and a hint to use the
        // manual download.
        QCOMPARE(p->error(), QStringLiteral("一键升级没走完：") + message + QStringLiteral("\n可以先点「去下载」手动装。"));
        QVERIFY(p->errorLabel()->isVisible());
        QCOMPARE(p->errorLabel()->text(), p->error());
        // The box grows with the error: everything stays in view without scrolling.
        QTRY_COMPARE(openDialog()->scrollArea()->verticalScrollBar()->maximum(), 0);
        QCOMPARE(p->mainButton()->text(), QStringLiteral("去下载"));
        QVERIFY(p->mainButton()->isEnabled());
        QCOMPARE(p->laterButton()->text(), QStringLiteral("稍后"));
        QCOMPARE(f.starts, 0);
        QCOMPARE(f.quits, 0);
        // The failure is also written to the log, with the same cause text.
        QVERIFY(f.home.logText().contains(QStringLiteral("] update: 一键升级失败：") + message));

        // A new dialog offers one-click install again.
        openDialog()->reject();
        QTRY_VERIFY(!openDialog());
        QCOMPARE(f.open(info)->mainButton()->text(), QStringLiteral("一键升级"));
    }

    void withoutInstallerOnlyDownloadPage_data()
    {
        QTest::addColumn<int>("variant"); // 0 no address, 1 no digest, 2 plain http elsewhere
        QTest::newRow("no installer address") << 0;
        QTest::newRow("no digest") << 1;
        QTest::newRow("http on another host") << 2;
    }

    void withoutInstallerOnlyDownloadPage()
    {
        QFETCH(int, variant);
        Fixture f;
        // Variant 0 builds the release with neither an address nor a digest. The other variants
        // start complete and then remove or replace one part.
        UpdateInfo info = f.release("x", variant != 0);
        if (variant == 1)
            info.installerSha256.clear();
        if (variant == 2)
            info.installerUrl = QStringLiteral("http://downloads.example.invalid/setup.exe");
        UpdatePanel *p = f.open(info);
        // When one-click install is not possible, the main button only leads to the download page.
        QCOMPARE(p->mainButton()->text(), QStringLiteral("去下载"));
        QCOMPARE(p->mainButton()->options().icon, QStringLiteral("download"));
    }

    void laterDismisses()
    {
        Fixture f;
        UpdateInfo info = f.release("x");
        // The watcher has to hold this release, so that "later" can mark it as dismissed.
        UpdateWatcher::I().adopt(info);
        UpdatePanel *p = f.open(info);
        click(p->laterButton());
        QTRY_VERIFY(!openDialog());
        QVERIFY(UpdateWatcher::I().dismissed());
    }

    // A picture for a person to look at (when LANZO_GALLERY_DIR names a folder).
    void picture()
    {
        Fixture f;
        const QByteArray body = payload(2 * 1048576);
        f.service.serveInstaller(kPath, {body, true, 40, 200});
        UpdatePanel *p = f.open(f.release(body));
        const QString dir = qEnvironmentVariable("LANZO_GALLERY_DIR");
        // Pictures are saved only when the environment variable names a folder; otherwise the
        // steps still run.
        if (!dir.isEmpty())
            QVERIFY(f.window.grab().save(dir + QStringLiteral("/update_dialog.png")));
        // Starts a real download from the fake service. The fixture's destructor waits for it to
        // end.
        click(p->mainButton());
        QTRY_VERIFY_WITH_TIMEOUT(p->progress().has_value(), 5000);
        if (!dir.isEmpty())
            QVERIFY(openDialog()->grab().save(dir + QStringLiteral("/update_dialog_busy.png")));
    }
};

LZ_TEST_MAIN(TestUpdateDialog)
} // namespace tst_update_dialog
#include "tst_update_dialog.moc"
