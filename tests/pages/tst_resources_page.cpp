// The resource centre against the fake service: the list request, the download that books points
// and saves the file into the user's download folder, file names that try to leave that folder,
// failed downloads, and leaving the page while calls wait.
#include "core/http_call.h"
#include "core/resource_file.h"
#include "pages/club/resources_page.h"
#include "ui/lz_banner.h"
#include "ui/lz_btn.h"
#include "ui/lz_search.h"
#include "ui/lz_toast.h"

#include "fakes/club_screen.h"
#include "fakes/fake_service.h"
#include "fakes/settle.h"
#include "fakes/shots.h"
#include "fakes/shown_page.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "fakes/test_text.h"
#include "fakes/toasts.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QJsonArray>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_resources_page {

namespace {
const QString kClub = u8("club.php");

QJsonObject item(qint64 id, const char *name, const char *ext, qint64 points = 0, bool downloaded = false)
{
    return QJsonObject{{u8("id"), id},           {u8("name"), u8(name)},         {u8("desc"), u8("一套好用的模板")},
                       {u8("category"), u8("模板")}, {u8("size"), u8("2.1 MB")},     {u8("ext"), u8(ext)},
                       {u8("uploader"), u8("岚舟")}, {u8("version"), u8("1.2")},     {u8("downloads"), 128},
                       {u8("points"), points},     {u8("downloaded"), downloaded}};
}

Reply list(const QList<QJsonObject> &items)
{
    QJsonArray a;
    for (const QJsonObject &o : items)
        a << o;
    return Reply::json(QJsonObject{{u8("ok"), true}, {u8("list"), a}});
}

Reply booked(const QString &name, const QString &url, qint64 cost = 0, double balance = 0)
{
    return Reply::json(QJsonObject{{u8("ok"), true}, {u8("name"), name}, {u8("url"), url}, {u8("cost"), cost},
                                   {u8("balance"), balance}});
}

// A home folder of the test's own: downloads go below it.
struct Home
{
    Home()
    {
        oldHome = qgetenv("HOME");
        oldProfile = qgetenv("USERPROFILE");
        qputenv("HOME", dir.path().toUtf8());
        qunsetenv("USERPROFILE");
    }
    ~Home()
    {
        qputenv("HOME", oldHome);
        if (!oldProfile.isEmpty())
            qputenv("USERPROFILE", oldProfile);
    }
    QString folder() const { return dir.path() + u8("/Downloads/岚舟坊资源"); }
    // Every file below the home folder, relative to it.
    QStringList files() const
    {
        QStringList out;
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(dir.path()).relativeFilePath(it.next());
        out.sort();
        return out;
    }
    QTemporaryDir dir;
    QByteArray oldHome, oldProfile;
};

// A file's bytes, or "<missing>".
QByteArray readOrMissing(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

using Shown = ShownPage<ResourcesPage>;

bool loaded(ResourcesPage *p) { return QTest::qWaitFor([&] { return !p->loading(); }, 5000); }

} // namespace

class TestResourcesPage : public QObject
{
    Q_OBJECT
private slots:
    void init() { LzToast::setQueuedDuration(400); }
    void cleanup() { QVERIFY(settle()); }

    void listRequests()
    {
        ServiceHome world(u8("tok-r"));
        world.signIn(u8("alice"));
        world.service.scriptAction(kClub, u8("resources/list"), list({item(1, "模板包", "zip", 5)}));
        Shown page;
        QVERIFY(loaded(page.page));
        QCOMPARE(page->items().size(), 1);
        QList<RecordedRequest> got = world.service.actionRequests(kClub, u8("resources/list"));
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].queryValue(u8("category")), u8("全部"));
        QCOMPARE(got[0].queryValue(u8("kw")), QString());
        QVERIFY(got[0].query.hasQueryItem(u8("kw")));

        page->search()->setText(u8("  海报 &x=1 "));
        page->setCategory(u8("素材"));
        QVERIFY(loaded(page.page));
        got = world.service.actionRequests(kClub, u8("resources/list"));
        QCOMPARE(got.last().queryValue(u8("category")), u8("素材"));
        QCOMPARE(got.last().queryValue(u8("kw")), u8("海报 &x=1"));
        QCOMPARE(page->search()->text(), u8("  海报 &x=1 "));
    }

    // A refusal shows the error card with its text, or the screen's own when it has none.
    void emptyAndError_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("shown");
        QTest::newRow("with text") << u8("维护中") << u8("维护中");
        QTest::newRow("empty text") << QString() << u8("操作失败");
        QTest::newRow("blank text") << u8("  ") << u8("操作失败");
    }
    void emptyAndError()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, shown);
        ServiceHome world(u8("tok-r"));
        world.service.scriptAction(kClub, u8("resources/list"),
                                   QList<Reply>{FakeService::refusal(refusal), list({})});
        Shown page(900);
        QVERIFY(loaded(page.page));
        QCOMPARE(page->error(), shown);
        QCOMPARE(page->stateTitle(), u8("没拉到资源"));
        shoot(page.page, u8("resources-error-900-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        page->load();
        QVERIFY(loaded(page.page));
        QVERIFY(page->error().isEmpty());
        QVERIFY(page->items().isEmpty());
        QCOMPARE(page->stateTitle(), u8("这个分类下还没有资源"));
        shoot(page.page, u8("resources-empty-900"));
    }

    // A category tap, Enter in the search box and "刷新" show the spinner in place of the old
    // cards until the answer comes; the cards cannot be clicked meanwhile.
    void reloadShowsSpinner_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("category") << u8("category");
        QTest::newRow("enter") << u8("enter");
        QTest::newRow("refresh") << u8("refresh");
    }
    void reloadShowsSpinner()
    {
        QFETCH(QString, how);
        ServiceHome world(u8("tok-r"));
        world.service.scriptAction(kClub, u8("resources/list"),
                                   QList<Reply>{list({item(1, "模板包", "zip"), item(2, "海报", "psd")}),
                                                list({item(3, "脚本", "py")}).after(400)});
        Shown page(1200);
        QVERIFY(loaded(page.page));
        QVERIFY(page->downloadButton(1)->isVisible());
        if (how == u"category") {
            page->setCategory(u8("工具"));
        } else if (how == u"enter") {
            page->search()->setFocus();
            QTest::keyClick(page->search()->findChild<QLineEdit *>(), Qt::Key_Return);
        } else {
            LzBtn *refresh = nullptr;
            for (LzBtn *b : page->findChildren<LzBtn *>())
                if (b->text() == u8("刷新"))
                    refresh = b;
            QVERIFY(refresh);
            refresh->click();
        }
        QVERIFY(page->loading());
        QVERIFY(!page->downloadButton(1)->isVisible());
        if (how == u"refresh")
            shoot(page.page, u8("resources-reloading-1200"));
        QVERIFY(loaded(page.page));
        QCOMPARE(world.service.actionRequests(kClub, u8("resources/list")).size(), 2);
        QVERIFY(!page->downloadButton(1));
        QVERIFY(page->downloadButton(3)->isVisible());
    }

    // The screen wide and narrow (pictures with LANZO_SHOTS_DIR set): long and mixed-script names,
    // the busy download button under the pointer, a search that finds nothing, a refusal without a
    // text and a reload over the shown cards; no text reaches past a card's right edge.
    void statesAtWidths_data() { addWidthRows({1280, 900}); }
    void statesAtWidths()
    {
        QFETCH(int, width);
        const QString tag = QString::number(width);
        QJsonObject longOne = item(1, "一个名字特别特别长的资源包：小红书、抖音、视频号三端通用的封面模板合集", "zip", 5);
        longOne[u8("desc")] = u8("描述也很长很长，两行放不下的时候应该在第二行末尾用省略号截断，而不是溢出卡片或者把下面的按钮挤出去。");
        QJsonObject mixed = item(2, "Mixed 名称 with English words 和中文 かな", "pdf", 0, true);
        mixed[u8("uploader")] = u8("Someone With A Long Name 岚舟");
        Reply shown = list({longOne, mixed, item(3, "海报", "")});
        Reply slowBook = booked(u8("x"), QString());
        slowBook.delayMs = 400;
        ServiceHome world(u8("tok-r"));
        world.service.scriptAction(kClub, u8("resources/list"),
                                   QList<Reply>{shown, list({}), FakeService::refusal(QString()), shown,
                                                shown.after(400), shown});
        world.service.scriptAction(kClub, u8("resources/download"), slowBook);
        Shown page(width, 820);
        QVERIFY(loaded(page.page));
        auto insideCards = [&] {
            for (QWidget *t : page->findChildren<QWidget *>()) {
                if (qstrcmp(t->metaObject()->className(), "LzText") != 0 || !t->isVisibleTo(page.page))
                    continue;
                QWidget *card = t->parentWidget();
                while (card && qstrcmp(card->metaObject()->className(), "LzCard") != 0)
                    card = card->parentWidget();
                if (!card)
                    continue;
                const QRect r(t->mapTo(card, QPoint(0, 0)), t->size());
                if (r.right() >= card->width()) {
                    qWarning() << "past the card's edge:" << t->accessibleName() << r << card->width();
                    return false;
                }
            }
            return true;
        };
        QVERIFY(insideCards());
        shoot(page.page, u8("resources-states-data-") + tag);

        page->download(page->items().at(0));
        QVERIFY(page->downloadButton(1)->isLoading());
        QTest::mouseMove(page->downloadButton(1));
        shoot(page.page, u8("resources-states-busy-") + tag);
        QVERIFY(QTest::qWaitFor([&] { return !page->downloading(); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return !LzToast::current(page->window()); }, 5000));

        page->search()->setText(u8("没有这样的资源"));
        page->load();
        QVERIFY(loaded(page.page));
        QCOMPARE(page->stateTitle(), u8("这个分类下还没有资源"));
        shoot(page.page, u8("resources-states-nothing-") + tag);

        page->load();
        QVERIFY(loaded(page.page));
        QCOMPARE(page->stateTitle(), u8("没拉到资源"));
        QCOMPARE(page->error(), u8("操作失败"));
        shoot(page.page, u8("resources-states-refused-") + tag);

        page->search()->setText(QString());
        page->load();
        QVERIFY(loaded(page.page));
        page->load();
        QVERIFY(page->loading());
        shoot(page.page, u8("resources-states-reloading-") + tag);
        QVERIFY(loaded(page.page));
        QVERIFY(insideCards());
    }

    // Two downloads at once: the first stays busy through the reload the second one starts, and
    // cannot be started again while it runs.
    void twoDownloads()
    {
        Home home;
        ServiceHome world(u8("tok-r"));
        // After the second download both counts moved on: the cards are made again.
        QJsonObject slowLater = item(1, "慢包", "zip"), fastLater = item(2, "快包", "zip", 0, true);
        slowLater[u8("downloads")] = 129;
        fastLater[u8("downloads")] = 129;
        world.service.scriptAction(kClub, u8("resources/list"),
                                   QList<Reply>{list({item(1, "慢包", "zip"), item(2, "快包", "zip")}),
                                                list({slowLater, fastLater})});
        world.service.scriptAction(kClub, u8("resources/download"),
                                   QList<Reply>{booked(u8("慢包"), u8("/slow.zip")), booked(u8("快包"), u8("/fast.zip"))});
        // The first file stalls until the stall limit fails it: it runs for as long as the test needs.
        FakeInstaller slow;
        slow.body = QByteArray(6000, 's');
        slow.stallAfter = 1000;
        world.service.serveInstaller(u8("/slow.zip"), slow);
        const int oldLimit = ResourceFile::stallLimitMs();
        ResourceFile::setStallLimitForTest(5000);
        const auto restore = qScopeGuard([&] { ResourceFile::setStallLimitForTest(oldLimit); });
        world.service.script("GET", u8("/fast.zip"), Reply::text("fast", 200));
        Shown page(1200);
        QVERIFY(loaded(page.page));
        page->download(page->items().at(0));
        QVERIFY(QTest::qWaitFor([&] { return !world.service.installerRequests(u8("/slow.zip")).isEmpty(); }, 3000));
        page->download(page->items().at(1));
        // The second one is saved and the list reloads while the first still runs.
        QVERIFY(QTest::qWaitFor([&] { return world.service.actionRequests(kClub, u8("resources/list")).size() == 2; }, 5000));
        QVERIFY(loaded(page.page));
        QVERIFY(page->busy(1));
        QVERIFY(page->downloadButton(1)->isLoading());
        QVERIFY(!page->downloadButton(2)->isLoading());
        page->download(page->items().at(0));
        QVERIFY(QTest::qWaitFor([&] { return !page->busy(1); }, 10000));
        QCOMPARE(world.service.actionRequests(kClub, u8("resources/download")).size(), 2);
        QVERIFY(!page->downloadButton(1)->isLoading());
        QVERIFY(!QFile::exists(home.folder() + u8("/慢包.zip")));
    }

    // A second download of a resource whose booking is still answered books nothing: it is charged once.
    void oneBookingPerResource()
    {
        Home home;
        ServiceHome world(u8("tok-r"));
        world.service.scriptAction(kClub, u8("resources/list"), list({item(6, "pack", "zip", 3)}));
        world.service.scriptAction(kClub, u8("resources/download"), booked(u8("pack"), u8("/f"), 3, 9).after(300));
        world.service.script("GET", u8("/f"), Reply::text("body", 200));
        Shown page;
        QVERIFY(loaded(page.page));
        page->download(page->items().first());
        page->download(page->items().first());
        // Both bookings would have arrived before the first answer; the file is saved and the list reloaded.
        QVERIFY(QTest::qWaitFor([&] { return world.service.actionRequests(kClub, u8("resources/list")).size() >= 2; }, 5000));
        QVERIFY(loaded(page.page));
        QCOMPARE(page->savedPath(), home.folder() + u8("/pack.zip"));
        QVERIFY(!page->busy(6));
        QCOMPARE(world.service.actionRequests(kClub, u8("resources/download")).size(), 1);
        QCOMPARE(world.service.requests(u8("/f")).size(), 1);
    }

    // The download is booked with the id, the file is fetched without the sign-in token from the
    // service's origin, saved byte for byte, and the notice names cost and balance.
    void downloadSavesFile_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("served"); // the path the file is fetched from
        QTest::addColumn<qint64>("cost");
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("notice");
        QTest::newRow("relative, paid") << u8("/files/pack.zip") << u8("/files/pack.zip") << qint64(5) << 12.6 << u8("已下载，扣除 5 积分，余额 13");
        QTest::newRow("relative without slash") << u8("files/pack.zip") << u8("/files/pack.zip") << qint64(1) << 0.4 << u8("已下载，扣除 1 积分，余额 0");
        QTest::newRow("absolute, free") << u8("{origin}/files/pack.zip") << u8("/files/pack.zip") << qint64(0) << 3.0 << u8("已下载到本地");
        // Addresses a browser fetches though they are not strictly written.
        QTest::newRow("blank in path") << u8("/files/my pack.zip") << u8("/files/my pack.zip") << qint64(2) << 8.0 << u8("已下载，扣除 2 积分，余额 8");
        QTest::newRow("bar in query") << u8("/files/pack.zip?sig=a|b") << u8("/files/pack.zip") << qint64(2) << 8.0 << u8("已下载，扣除 2 积分，余额 8");
        QTest::newRow("absolute with blank") << u8("{origin}/files/my pack.zip") << u8("/files/my pack.zip") << qint64(0) << 1.0 << u8("已下载到本地");
        QTest::newRow("lone percent") << u8("/files/100% pack.zip") << u8("/files/100% pack.zip") << qint64(0) << 1.0 << u8("已下载到本地");
        QTest::newRow("backslashes") << u8("\\files\\pack.zip") << u8("/files/pack.zip") << qint64(2) << 8.0 << u8("已下载，扣除 2 积分，余额 8");
        QTest::newRow("absolute with backslashes") << u8("{origin}\\files\\pack.zip") << u8("/files/pack.zip") << qint64(0) << 1.0 << u8("已下载到本地");
        QTest::newRow("tab and line breaks") << u8("/files/pa\tck\n.zip\r\n") << u8("/files/pack.zip") << qint64(2) << 8.0 << u8("已下载，扣除 2 积分，余额 8");
        QTest::newRow("blanks around") << u8("  /files/pack.zip  ") << u8("/files/pack.zip") << qint64(0) << 1.0 << u8("已下载到本地");
        QTest::newRow("same scheme, one slash") << u8("http:/files/pack.zip") << u8("/files/pack.zip") << qint64(0) << 1.0 << u8("已下载到本地");
        QTest::newRow("numeric host") << u8("{numeric}/files/pack.zip") << u8("/files/pack.zip") << qint64(0) << 1.0 << u8("已下载到本地");
    }
    void downloadSavesFile()
    {
        QFETCH(QString, url);
        QFETCH(QString, served);
        QFETCH(qint64, cost);
        QFETCH(double, balance);
        QFETCH(QString, notice);
        Home home;
        ServiceHome world(u8("tok-r"));
        world.signIn(u8("alice"));
        world.service.scriptAction(kClub, u8("resources/list"), list({item(11, "模板包", "zip", 5)}));
        url.replace(u8("{origin}"), world.service.origin());
        url.replace(u8("{numeric}"), QString(world.service.origin()).replace(u8("127.0.0.1"), u8("0x7f.1")));
        world.service.scriptAction(kClub, u8("resources/download"), booked(u8("海报 模板"), url, cost, balance));
        QByteArray bytes;
        for (int i = 0; i < 70000; ++i)
            bytes += char(i * 7 % 256);
        world.service.script("GET", served, Reply::text(bytes, 200, "application/zip"));

        Shown page(1440);
        QVERIFY(loaded(page.page));
        page->download(page->items().first());
        QVERIFY(page->downloadButton(11)->isLoading());
        QVERIFY(QTest::qWaitFor([&] { return !page->savedPath().isEmpty(); }, 5000));
        const QString path = home.folder() + u8("/海报 模板.zip");
        QCOMPARE(page->savedPath(), path);
        QCOMPARE(readOrMissing(path), bytes);
        QCOMPARE(home.files(), QStringList{u8("Downloads/岚舟坊资源/海报 模板.zip")});
        QVERIFY(!page->downloading());
        QCOMPARE(noticeText(page.page), notice);
        QVERIFY(page->savedBanner());
        QCOMPARE(page->savedBanner()->text(), u8("已保存到：") + path);

        const QList<RecordedRequest> booking = world.service.actionRequests(kClub, u8("resources/download"));
        QCOMPARE(booking.size(), 1);
        QCOMPARE(booking[0].method, QByteArray("POST"));
        QCOMPARE(booking[0].json(), QJsonObject({{u8("id"), 11}}));
        QCOMPARE(booking[0].header("Authorization"), QByteArray("Bearer tok-r"));
        const QList<RecordedRequest> file = world.service.requests(served);
        QCOMPARE(file.size(), 1);
        if (url.contains(u8("sig=")))
            QCOMPARE(file[0].queryValue(u8("sig")), u8("a|b"));
        QCOMPARE(file[0].method, QByteArray("GET"));
        QVERIFY(!file[0].hasHeader("Authorization"));
        QVERIFY(!file[0].hasHeader("Cookie"));
        // The list follows the download.
        QVERIFY(QTest::qWaitFor([&] { return world.service.actionRequests(kClub, u8("resources/list")).size() == 2; }, 3000));
        QVERIFY(loaded(page.page));
        if (QTest::currentDataTag() == QByteArray("relative, paid"))
            shoot(page.page, u8("resources-saved-1440"));

        // A second download of the same resource replaces the file.
        world.service.script("GET", served, Reply::text("second", 200));
        page->download(page->items().first());
        QVERIFY(QTest::qWaitFor([&] { return !page->savedPath().isEmpty(); }, 5000));
        QCOMPARE(readOrMissing(path), QByteArray("second"));
        QCOMPARE(home.files().size(), 1);
    }

    // What reaches the file's server: the escapes as the address wrote them, a stray "%" escaped alone.
    void addressReachesTheServerAsWritten_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("rawPath");
        QTest::addColumn<QString>("rawQuery");
        QTest::newRow("signed query") << u8("/files/pack.zip?sig=ab%2Bcd%3D&n=50%off") << u8("/files/pack.zip")
                                      << u8("sig=ab%2Bcd%3D&n=50%25off");
        QTest::newRow("escaped path") << u8("{origin}/files/a%2Fb%20c%zz.zip") << u8("/files/a%2Fb%20c%25zz.zip") << QString();
    }
    void addressReachesTheServerAsWritten()
    {
        QFETCH(QString, url);
        QFETCH(QString, rawPath);
        QFETCH(QString, rawQuery);
        Home home;
        ServiceHome world(u8("tok-r"));
        world.service.scriptAction(kClub, u8("resources/list"), list({item(11, "模板包", "zip", 5)}));
        url.replace(u8("{origin}"), world.service.origin());
        world.service.scriptAction(kClub, u8("resources/download"), booked(u8("pack"), url));
        Shown page;
        QVERIFY(loaded(page.page));
        page->download(page->items().first());
        QTRY_VERIFY_WITH_TIMEOUT(!page->downloading(), 5000);
        QList<RecordedRequest> fetched;
        for (const RecordedRequest &r : world.service.requests())
            if (!r.path.startsWith(u8("/console/api/")))
                fetched << r;
        QCOMPARE(fetched.size(), 1);
        QCOMPARE(fetched[0].rawPath, rawPath);
        QCOMPARE(fetched[0].rawQuery, rawQuery);
    }

    // Only what Windows forbids in a name is replaced; names Windows cannot open and names too long for
    // the file system are mended, keeping the extension; nothing lands outside the folder.
    void fileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("saved");
        QTest::newRow("plain") << u8("报告 v2") << u8("pdf") << u8("报告 v2.pdf");
        QTest::newRow("windows forbidden") << u8("a/b:c*d?e\"f<g>h|i\\j") << u8("txt") << u8("a_b_c_d_e_f_g_h_i_j.txt");
        QTest::newRow("traversal") << u8("../../x") << u8("zip") << u8("_.._x.zip");
        QTest::newRow("slash colon") << u8("a/b:c") << QString() << u8("a_b_c");
        QTest::newRow("extension traversal") << u8("pack") << u8("/../../evil") << u8("pack.evil");
        QTest::newRow("extension only dots") << u8("pack") << u8("/../..") << u8("pack");
        QTest::newRow("long extension") << u8("pack") << u8("abcdefghijklmnopqrstuvwxyz") << u8("pack.abcdefghijklmnop");
        QTest::newRow("dots only") << u8("..") << u8("zip") << u8("download.zip");
        QTest::newRow("empty") << QString() << QString() << u8("download");
        QTest::newRow("controls, nbsp kept") << u8("a\nb\tc\u00a0d\x7f") << u8("md") << u8("a_b_c\u00a0d_.md");
        QTest::newRow("direction override") << u8("invoice\u202Efdp.exe") << u8("zip") << u8("invoice_fdp.exe.zip");
        QTest::newRow("trailing dots") << u8("name. . ") << u8("7z") << u8("name.7z");
        QTest::newRow("punctuation and full-width brackets") << u8("C++ 入门（第2版）") << u8("pdf")
                                                             << u8("C++ 入门（第2版）.pdf");
        QTest::newRow("lenticular brackets, two-part extension") << u8("【2024版】模板") << u8("tar.gz")
                                                                 << u8("【2024版】模板.tar.gz");
        QTest::newRow("symbols") << u8("50% off & #1 'best' ~v2~ @home") << u8("txt")
                                 << u8("50% off & #1 'best' ~v2~ @home.txt");
        QTest::newRow("device name") << u8("CON") << u8("txt") << u8("_CON.txt");
        QTest::newRow("device name, lower case, blank") << u8("nul ") << QString() << u8("_nul");
        QTest::newRow("device name with a dot") << u8("com1.backup") << u8("zip") << u8("_com1.backup.zip");
        QTest::newRow("printer port") << u8("Lpt9") << u8("log") << u8("_Lpt9.log");
        QTest::newRow("not a device") << u8("CONSOLE") << u8("txt") << u8("CONSOLE.txt");
        QTest::newRow("COM0 is no device") << u8("COM0") << u8("txt") << u8("COM0.txt");
        QTest::newRow("superscript port") << u8("COM¹") << u8("txt") << u8("_COM¹.txt");
        QTest::newRow("superscript printer port, lower case") << u8("lpt³") << QString() << u8("_lpt³");
        QTest::newRow("device name at the length limit") << u8("CON.") + QString(300, u'a') << u8("txt")
                                                         << u8("_CON.") + QString(230, u'a') + u8(".txt");
        QTest::newRow("device name at the byte limit") << u8("NUL.") + QString(85, QChar(0x8D44)) << u8("zip")
                                                       << u8("_NUL.") + QString(76, QChar(0x8D44)) + u8(".zip");
        QTest::newRow("line and paragraph separators") << u8("a\u2028b\u2029c") << u8("md") << u8("a_b_c.md");
        QTest::newRow("85 three-byte characters") << QString(85, QChar(0x8D44)) << u8("zip")
                                                  << QString(78, QChar(0x8D44)) + u8(".zip");
        QTest::newRow("long ASCII") << QString(300, u'a') << u8("pdf") << QString(235, u'a') + u8(".pdf");
        QTest::newRow("pairs are not split") << u8("x") + u8("😀").repeated(120) << u8("png")
                                             << u8("x") + u8("😀").repeated(58) + u8(".png");
    }
    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QFETCH(QString, saved);
        QCOMPARE(ResourceFile::safeName(name, ext), saved);

        Home home;
        ServiceHome world(u8("tok-r"));
        world.service.scriptAction(kClub, u8("resources/list"), list({item(3, "x", ext.toUtf8().constData())}));
        world.service.scriptAction(kClub, u8("resources/download"), booked(name, u8("/f")));
        world.service.script("GET", u8("/f"), Reply::text("body", 200));
        Shown page;
        QVERIFY(loaded(page.page));
        page->download(page->items().first());
        QVERIFY(QTest::qWaitFor([&] { return !page->savedPath().isEmpty(); }, 5000));
        QCOMPARE(page->savedPath(), home.folder() + u'/' + saved);
        QCOMPARE(home.files(), QStringList{u8("Downloads/岚舟坊资源/") + saved});
    }

    // A link in the folder under the file's name is replaced by the file; what it pointed to stays.
    void aLinkOfTheNameIsReplaced()
    {
        Home home;
        QVERIFY(QDir().mkpath(home.folder()));
        const QString outside = home.dir.filePath(u8("outside.txt"));
        {
            QFile f(outside);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep");
        }
        const QString path = home.folder() + u8("/pack.zip");
        QVERIFY(QFile::link(outside, path));
        ServiceHome world(u8("tok-r"));
        world.service.scriptAction(kClub, u8("resources/list"), list({item(5, "pack", "zip")}));
        world.service.scriptAction(kClub, u8("resources/download"), booked(u8("pack"), u8("/f")));
        world.service.script("GET", u8("/f"), Reply::text("body", 200));
        Shown page;
        QVERIFY(loaded(page.page));
        page->download(page->items().first());
        QVERIFY(QTest::qWaitFor([&] { return !page->savedPath().isEmpty(); }, 5000));
        QCOMPARE(page->savedPath(), path);
        QCOMPARE(readOrMissing(outside), QByteArray("keep"));
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(readOrMissing(path), QByteArray("body"));
        QCOMPARE(home.files(), (QStringList{u8("Downloads/岚舟坊资源/pack.zip"), u8("outside.txt")}));
    }

    void insideFolder_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << u8("a.zip") << true;
        QTest::newRow("parent") << u8("..") << false;
        QTest::newRow("self") << u8(".") << false;
        QTest::newRow("slash") << u8("../x") << false;
        QTest::newRow("backslash") << u8("..\\x") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void insideFolder()
    {
        QFETCH(QString, file);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        QCOMPARE(ResourceFile::inside(dir.path(), file).has_value(), ok);
    }

    // The address fetched for what the booking answered, with the origin the service's.
    void addresses_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("fetched"); // fully encoded; empty when refused
        const QString h = u8("https://h");
        QTest::newRow("relative") << h << u8("/f") << u8("https://h/f");
        QTest::newRow("relative without slash") << h << u8("f") << u8("https://h/f");
        QTest::newRow("origin with a path") << u8("https://h/base") << u8("/f") << u8("https://h/base/f");
        QTest::newRow("origin with a path, without slash") << u8("https://h/base") << u8("f?a=1") << u8("https://h/base/f?a=1");
        QTest::newRow("origin with a trailing slash") << u8("https://h/") << u8("/f") << u8("https://h/f");
        QTest::newRow("two slashes stay on the origin") << h << u8("//cdn.example/f") << u8("https://h//cdn.example/f");
        QTest::newRow("absolute") << h << u8("HTTP://cdn.example:8080/f") << u8("http://cdn.example:8080/f");
        QTest::newRow("backslashes") << h << u8("\\files\\pack.zip") << u8("https://h/files/pack.zip");
        QTest::newRow("backslashes, absolute") << h << u8("https:\\\\cdn.example\\f") << u8("https://cdn.example/f");
        QTest::newRow("backslashes in query and fragment kept") << h << u8("\\f?p=a\\b#c\\d") << u8("https://h/f?p=a%5Cb#c%5Cd");
        QTest::newRow("tab and line breaks") << h << u8("/fi\tles/pa\nck.zip\r") << u8("https://h/files/pack.zip");
        QTest::newRow("line break in the host") << h << u8("https://cdn.\r\nexample/f") << u8("https://cdn.example/f");
        QTest::newRow("controls and blanks around") << h << u8(" \x01\x1f/f") + QChar(0) + u8(" ") << QString();
        QTest::newRow("blanks around") << h << u8("  /f ") << u8("https://h/f");
        QTest::newRow("other controls and blanks inside") << h << u8("/a b\x01" "c") << QString();
        QTest::newRow("NUL in a numeric host") << h << u8("http://127.0.0.1") + QChar(0) + u8(".example.cn:8765/api/status") << QString();
        QTest::newRow("DEL") << h << u8("/a\x7f" "b") << QString();
        QTest::newRow("no-break space at the end") << h << u8("/f\u00a0") << u8("https://h/f%C2%A0");
        QTest::newRow("valid escapes kept, a stray percent escaped") << h << u8("/f?sig=ab%2Bcd%3D&n=50%off") << u8("https://h/f?sig=ab%2Bcd%3D&n=50%25off");
        QTest::newRow("escapes in the path kept") << h << u8("https://cdn.example/a%2Fb%20c%zz") << u8("https://cdn.example/a%2Fb%20c%25zz");
        QTest::newRow("three slashes") << h << u8("http:///a") << u8("http://a/");
        QTest::newRow("three backslashes") << h << u8("http:\\\\\\a") << u8("http://a/");
        QTest::newRow("three slashes before a host") << h << u8("https:///cdn.example/f") << u8("https://cdn.example/f");
        QTest::newRow("same scheme, no slashes") << h << u8("https:pack.zip") << u8("https://h/pack.zip");
        QTest::newRow("same scheme, one slash") << u8("https://h/base/") << u8("https:/pack.zip") << u8("https://h/pack.zip");
        QTest::newRow("other scheme, no slashes") << h << u8("http:cdn.example/f") << u8("http://cdn.example/f");
        QTest::newRow("host with a trailing dot") << h << u8("https://cdn.example./f") << u8("https://cdn.example./f");
        QTest::newRow("numeric host") << h << u8("http://0x7f.1:8080/f") << u8("http://127.0.0.1:8080/f");
        QTest::newRow("bracketed address") << h << u8("http://[0:0::1]:8080/f") << u8("http://[::1]:8080/f");
        QTest::newRow("default port") << h << u8("https://cdn.example:443/f") << u8("https://cdn.example/f");
        QTest::newRow("no host") << h << u8("https://") << QString();
        QTest::newRow("bad host") << h << u8("https://a b/f") << QString();
        QTest::newRow("blank") << h << u8(" \t ") << QString();
        QTest::newRow("file") << h << u8("file:///etc/passwd") << QString();
        QTest::newRow("drive letter") << h << u8("C:\\x.zip") << QString();
        QTest::newRow("no origin") << QString() << u8("/f") << QString();
    }
    void addresses()
    {
        QFETCH(QString, origin);
        QFETCH(QString, url);
        QFETCH(QString, fetched);
        const std::optional<QUrl> got = ResourceFile::address(origin, url);
        QCOMPARE(got ? got->toString(QUrl::FullyEncoded) : QString(), fetched);
    }

    // Failures toast their message, leave no file under the final name and keep an older one.
    void downloadFailures_data()
    {
        QTest::addColumn<Reply>("booking");
        QTest::addColumn<QString>("notice");
        QTest::newRow("empty address") << booked(u8("pack"), QString()) << u8("服务端没有给出文件地址");
        QTest::newRow("404") << booked(u8("pack"), u8("/missing.zip")) << u8("文件下载失败（HTTP 404）");
        QTest::newRow("file scheme") << booked(u8("pack"), u8("file:///etc/passwd")) << u8("文件地址无效");
        QTest::newRow("ftp") << booked(u8("pack"), u8("ftp://example.com/a")) << u8("文件地址无效");
        QTest::newRow("no host") << booked(u8("pack"), u8("http://")) << u8("文件地址无效");
        QTest::newRow("NUL in the host") << booked(u8("pack"), u8("http://127.0.0.1") + QChar(0) + u8(".example.cn/f")) << u8("文件地址无效");
        QTest::newRow("control character around") << booked(u8("pack"), u8("\x01 /f")) << u8("文件地址无效");
        QTest::newRow("cut short") << booked(u8("pack"), u8("/cut.zip")) << u8("*");
        QTest::newRow("refused") << FakeService::refusal(u8("积分不足")) << u8("积分不足");
    }
    void downloadFailures()
    {
        QFETCH(Reply, booking);
        QFETCH(QString, notice);
        Home home;
        QVERIFY(QDir().mkpath(home.folder()));
        {
            QFile old(home.folder() + u8("/pack.zip"));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("older");
        }
        ServiceHome world(u8("tok-r"));
        world.service.scriptAction(kClub, u8("resources/list"), list({item(4, "pack", "zip", 2)}));
        world.service.scriptAction(kClub, u8("resources/download"), booking);
        FakeInstaller cut;
        cut.body = QByteArray(50000, 'z');
        cut.cutAfter = 20000;
        world.service.serveInstaller(u8("/cut.zip"), cut);
        Shown page;
        QVERIFY(loaded(page.page));
        page->download(page->items().first());
        const QString text = noticeText(page.page);
        if (notice == u"*")
            QVERIFY(!text.isEmpty());
        else
            QCOMPARE(text, notice);
        QVERIFY(!page->downloading());
        QVERIFY(!page->downloadButton(4)->isLoading());
        QVERIFY(page->savedPath().isEmpty());
        QVERIFY(!page->savedBanner());
        QCOMPARE(readOrMissing(home.folder() + u8("/pack.zip")), QByteArray("older"));
        QCOMPARE(home.files(), QStringList{u8("Downloads/岚舟坊资源/pack.zip")});
        // No reload after a failed download.
        QCOMPARE(world.service.actionRequests(kClub, u8("resources/list")).size(), 1);
        // An address refused is never asked for.
        if (notice == u8("文件地址无效")) {
            for (const RecordedRequest &r : world.service.requests())
                QVERIFY2(r.path.startsWith(u8("/console/api/")), qPrintable(r.path));
        }
    }

    // A download folder that cannot be made fails before the booking, which would charge the points.
    void folderFailsBeforeTheBooking()
    {
        Home home;
        {
            QFile blocker(home.dir.path() + u8("/Downloads"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        ServiceHome world(u8("tok-r"));
        world.service.scriptAction(kClub, u8("resources/list"), list({item(4, "pack", "zip", 2)}));
        world.service.scriptAction(kClub, u8("resources/download"), booked(u8("pack"), u8("/f")));
        Shown page;
        QVERIFY(loaded(page.page));
        page->download(page->items().first());
        QVERIFY(noticeText(page.page).startsWith(u8("无法创建下载文件夹：")));
        QVERIFY(!page->downloading());
        QVERIFY(!page->downloadButton(4)->isLoading());
        QVERIFY(world.service.actionRequests(kClub, u8("resources/download")).isEmpty());
    }

    void cards()
    {
        ServiceHome world(u8("tok-r"));
        world.service.scriptAction(kClub, u8("resources/list"),
                                   list({item(1, "带积分的模板包，名字很长很长很长很长很长很长很长", "zip", 5),
                                         item(2, "已下载过的", "pdf", 5, true), item(3, "没有扩展名", ""),
                                         item(4, "免费素材", "psd")}));
        Shown page(1440);
        QVERIFY(loaded(page.page));
        QCOMPARE(page->downloadButton(1)->text().isEmpty(), false);
        shoot(page.page, u8("resources-list-1440"));
        page->resize(820, 820);
        shoot(page.page, u8("resources-list-820"));
    }

    // The page goes while each call waits; nothing touches it afterwards.
    void deleteMidCall_data()
    {
        QTest::addColumn<QString>("waitOn");
        QTest::newRow("list") << u8("list");
        QTest::newRow("booking") << u8("booking");
        QTest::newRow("file") << u8("file");
    }
    void deleteMidCall()
    {
        QFETCH(QString, waitOn);
        Home home;
        ServiceHome world(u8("tok-r"));
        Reply slowList = list({item(5, "pack", "zip")});
        if (waitOn == u"list")
            slowList.after(400);
        world.service.scriptAction(kClub, u8("resources/list"), slowList);
        Reply slowBooking = booked(u8("pack"), u8("/slow.zip"));
        if (waitOn == u"booking")
            slowBooking.after(400);
        world.service.scriptAction(kClub, u8("resources/download"), slowBooking);
        FakeInstaller slow;
        slow.body = QByteArray(4000, 'q');
        slow.pieces = 4;
        slow.gapMs = 150;
        world.service.serveInstaller(u8("/slow.zip"), slow);

        auto *page = new ResourcesPage;
        page->show();
        if (waitOn != u"list") {
            QVERIFY(loaded(page));
            page->download(page->items().first());
            if (waitOn == u"file")
                QVERIFY(QTest::qWaitFor([&] { return !world.service.installerRequests(u8("/slow.zip")).isEmpty(); }, 3000));
        }
        // Deleted while the list or the booking is answered, or while the file comes.
        if (waitOn == u"list" || waitOn == u"booking") {
            const QString action = waitOn == u"list" ? u8("resources/list") : u8("resources/download");
            QTRY_COMPARE(world.service.actionRequests(kClub, action).size(), 1);
        }
        delete page;
        QVERIFY(settle());
        QTest::qWait(100); // nothing more is written meanwhile
        // A download cut off by the page going leaves no file under the final name.
        if (waitOn == u"file")
            QVERIFY(!QFile::exists(home.folder() + u8("/pack.zip")) || readOrMissing(home.folder() + u8("/pack.zip")).size() == 4000);
    }
};

LZ_TEST_MAIN(TestResourcesPage)
} // namespace tst_resources_page
#include "tst_resources_page.moc"
