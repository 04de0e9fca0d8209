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
// Club actions are addressed by this script name plus an action such as resources/list; every
// scripted reply and every request lookup below goes through it.
const QString kClub = QStringLiteral("club.php");

// Builds one list entry in the shape the service sends. Only id, name, ext, points and the
// downloaded flag vary between tests; the other fields are fixed, so every card has text in each
// place. The cards test passes an empty ext to show a card without an extension.
QJsonObject item(qint64 id, const char *name, const char *ext, qint64 points = 0, bool downloaded = false)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), QString::fromUtf8(name)},
                       {QStringLiteral("desc"), QStringLiteral("一套好用的模板")},
                       {QStringLiteral("category"), QStringLiteral("模板")},
                       {QStringLiteral("size"), QStringLiteral("2.1 MB")},
                       {QStringLiteral("ext"), QString::fromUtf8(ext)},
                       {QStringLiteral("uploader"), QStringLiteral("岚舟")},
                       {QStringLiteral("version"), QStringLiteral("1.2")},
                       {QStringLiteral("downloads"), 128},
                       {QStringLiteral("points"), points},
                       {QStringLiteral("downloaded"), downloaded}};
}

// Wraps the entries in the answer {"ok": true, "list": [...]}. An empty list gives the answer that
// the empty-state tests use.
Reply list(const QList<QJsonObject> &items)
{
    QJsonArray a;
    for (const QJsonObject &o : items)
        a << o;
    return Reply::json(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("list"), a}});
}

// The answer to a download booking: the name to save under, the address to fetch, and the points
// charged with the balance left. An empty url is what the failure rows use for an answer without
// an address. A cost of 0 selects the plain notice in downloadSavesFile.
Reply booked(const QString &name, const QString &url, qint64 cost = 0, double balance = 0)
{
    return Reply::json(QJsonObject{{QStringLiteral("ok"), true},
                                   {QStringLiteral("name"), name},
                                   {QStringLiteral("url"), url},
                                   {QStringLiteral("cost"), cost},
                                   {QStringLiteral("balance"), balance}});
}

// A home folder of the test's own: downloads go below it.
struct Home
{
    // dir is a member, so it already exists when this body runs and its path is valid here.
    // USERPROFILE is removed so that HOME alone names the home folder. The old values are kept for
    // the destructor.
    Home()
    {
        oldHome = qgetenv("HOME");
        oldProfile = qgetenv("USERPROFILE");
        qputenv("HOME", dir.path().toUtf8());
        qunsetenv("USERPROFILE");
    }
    // Puts HOME back. USERPROFILE is set again only when it had a non-empty value before.
    ~Home()
    {
        qputenv("HOME", oldHome);
        if (!oldProfile.isEmpty())
            qputenv("USERPROFILE", oldProfile);
    }
    // The folder where downloads are expected, below the temporary home. Saved paths and file
    // lists are compared against it.
    QString folder() const { return dir.path() + QStringLiteral("/Downloads/岚舟坊资源"); }
    // Every file below the home folder, relative to it.
    QStringList files() const
    {
        QStringList out;
        // Hidden and system entries are listed too, so a temporary or partial file left behind
        // would appear in the comparisons.
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(dir.path()).relativeFilePath(it.next());
        // Sorting makes the list independent of the order in which the directory is walked, so it
        // can be compared to a fixed QStringList.
        out.sort();
        return out;
    }
    QTemporaryDir dir;
    QByteArray oldHome, oldProfile;
};

// A file's bytes, or "<missing>".
QByteArray readOrMissing(const QString &path)
{
    // An unopenable file yields the marker rather than an empty array. A failed QCOMPARE then
    // shows "<missing>", which cannot be mistaken for an empty file.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

using Shown = ShownPage<ResourcesPage>;

// Waits up to 5000 ms for loading() to turn false. It returns false on timeout, so
// QVERIFY(loaded(...)) fails instead of hanging. It is used after the first show and after each
// reload.
bool loaded(ResourcesPage *p) { return QTest::qWaitFor([&] { return !p->loading(); }, 5000); }

} // namespace

class TestResourcesPage : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and each data row. The short toast duration lets a notice
    // disappear within the later waits; statesAtWidths, for example, waits for the toast to go
    // before its next picture.
    void init() { LzToast::setQueuedDuration(400); }
    // Runs after each test or row. settle() must succeed, so calls or events left over by one test
    // fail that test instead of leaking into the next.
    void cleanup() { QVERIFY(settle()); }

    void listRequests()
    {
        ServiceHome world(QStringLiteral("tok-r"));
        world.signIn(QStringLiteral("alice"));
        world.service.scriptAction(kClub, QStringLiteral("resources/list"), list({item(1, "模板包", "zip", 5)}));
        Shown page;
        QVERIFY(loaded(page.page));
        QCOMPARE(page->items().size(), 1);
        QList<RecordedRequest> got = world.service.actionRequests(kClub, QStringLiteral("resources/list"));
        QCOMPARE(got.size(), 1);
        // The first load sends the default category. It also sends kw present but empty, which the
        // hasQueryItem check below tells apart from a missing parameter.
        QCOMPARE(got[0].queryValue(QStringLiteral("category")), QStringLiteral("全部"));
        QCOMPARE(got[0].queryValue(QStringLiteral("kw")), QString());
        QVERIFY(got[0].query.hasQueryItem(QStringLiteral("kw")));

        // The text has blanks around it and "&x=1" inside. The trimmed value must arrive as one kw
        // value, so the ampersand has to be encoded rather than split off as a second parameter.
        page->search()->setText(QStringLiteral("  海报 &x=1 "));
        page->setCategory(QStringLiteral("素材"));
        QVERIFY(loaded(page.page));
        got = world.service.actionRequests(kClub, QStringLiteral("resources/list"));
        QCOMPARE(got.last().queryValue(QStringLiteral("category")), QStringLiteral("素材"));
        QCOMPARE(got.last().queryValue(QStringLiteral("kw")), QStringLiteral("海报 &x=1"));
        // Trimming applies only to what is sent; the search box keeps the text as typed.
        QCOMPARE(page->search()->text(), QStringLiteral("  海报 &x=1 "));
    }

    // A refusal shows the error card with its text, or the screen's own when it has none.
    void emptyAndError_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("shown");
        QTest::newRow("with text") << QStringLiteral("维护中") << QStringLiteral("维护中");
        // An empty refusal text and an all-blank one both fall back to the screen's own message,
        // so blank counts as empty.
        QTest::newRow("empty text") << QString() << QStringLiteral("操作失败");
        QTest::newRow("blank text") << QStringLiteral("  ") << QStringLiteral("操作失败");
    }
    void emptyAndError()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, shown);
        ServiceHome world(QStringLiteral("tok-r"));
        // Two replies are queued for the same action and served in call order: the refusal answers
        // the first load, and the empty list answers the explicit load() below.
        world.service.scriptAction(kClub, QStringLiteral("resources/list"),
                                   QList<Reply>{FakeService::refusal(refusal), list({})});
        Shown page(900);
        QVERIFY(loaded(page.page));
        QCOMPARE(page->error(), shown);
        QCOMPARE(page->stateTitle(), QStringLiteral("没拉到资源"));
        shoot(page.page, QStringLiteral("resources-error-900-") +
                             QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        // Reloading after an error clears it. The empty list then brings up the empty-state title
        // in place of the error title.
        page->load();
        QVERIFY(loaded(page.page));
        QVERIFY(page->error().isEmpty());
        QVERIFY(page->items().isEmpty());
        QCOMPARE(page->stateTitle(), QStringLiteral("这个分类下还没有资源"));
        shoot(page.page, QStringLiteral("resources-empty-900"));
    }

    // A category tap, Enter in the search box and "刷新" show the spinner in place of the old
    // cards until the answer comes; the cards cannot be clicked meanwhile.
    void reloadShowsSpinner_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("category") << QStringLiteral("category");
        QTest::newRow("enter") << QStringLiteral("enter");
        QTest::newRow("refresh") << QStringLiteral("refresh");
    }
    void reloadShowsSpinner()
    {
        QFETCH(QString, how);
        ServiceHome world(QStringLiteral("tok-r"));
        // The second answer comes 400 ms late, which leaves time to see the page in its loading
        // state between the trigger and the answer.
        world.service.scriptAction(kClub, QStringLiteral("resources/list"),
                                   QList<Reply>{list({item(1, "模板包", "zip"), item(2, "海报", "psd")}),
                                                list({item(3, "脚本", "py")}).after(400)});
        Shown page(1200);
        QVERIFY(loaded(page.page));
        QVERIFY(page->downloadButton(1)->isVisible());
        if (how == u"category") {
            page->setCategory(QStringLiteral("工具"));
        } else if (how == u"enter") {
            page->search()->setFocus();
            // Return goes to the QLineEdit inside the search widget, because that editor is what
            // receives key events.
            QTest::keyClick(page->search()->findChild<QLineEdit *>(), Qt::Key_Return);
        } else {
            LzBtn *refresh = nullptr;
            // The refresh button is found by its text among all buttons on the page. If several
            // match, the last one wins.
            for (LzBtn *b : page->findChildren<LzBtn *>())
                if (b->text() == QStringLiteral("刷新"))
                    refresh = b;
            QVERIFY(refresh);
            refresh->click();
        }
        // Checked right after the trigger and before the delayed answer: loading has started and
        // the old card's button is hidden, so it cannot be clicked.
        QVERIFY(page->loading());
        QVERIFY(!page->downloadButton(1)->isVisible());
        if (how == u"refresh")
            shoot(page.page, QStringLiteral("resources-reloading-1200"));
        QVERIFY(loaded(page.page));
        // One initial request plus exactly one reload, whichever way the reload was triggered.
        QCOMPARE(world.service.actionRequests(kClub, QStringLiteral("resources/list")).size(), 2);
        // The old card is gone, not merely hidden: downloadButton gives null for an id missing
        // from the new list, while the new card's button is visible.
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
        // A name and a description far longer than one card line test how long text fits. The
        // mixed-script entry is already downloaded, and item 3 has no extension.
        QJsonObject longOne = item(1, "一个名字特别特别长的资源包：小红书、抖音、视频号三端通用的封面模板合集", "zip", 5);
        longOne[QStringLiteral("desc")] = QStringLiteral(
            "描述也很长很长，两行放不下的时候应该在第二行末尾用省略号截断，而不是溢出卡片或者把下面的按钮挤出去。");
        QJsonObject mixed = item(2, "Mixed 名称 with English words 和中文 かな", "pdf", 0, true);
        mixed[QStringLiteral("uploader")] = QStringLiteral("Someone With A Long Name 岚舟");
        Reply shown = list({longOne, mixed, item(3, "海报", "")});
        // The booking answers with an empty address after 400 ms. That keeps the button busy long
        // enough for the picture, and the download then ends in a failure toast.
        Reply slowBook = booked(QStringLiteral("x"), QString());
        slowBook.delayMs = 400;
        ServiceHome world(QStringLiteral("tok-r"));
        // Replies in call order: the first load, the search with no hits, the refusal without
        // text, the load after the search is cleared, the delayed one for the reloading picture,
        // and one spare.
        world.service.scriptAction(kClub, QStringLiteral("resources/list"),
                                   QList<Reply>{shown, list({}), FakeService::refusal(QString()), shown,
                                                shown.after(400), shown});
        world.service.scriptAction(kClub, QStringLiteral("resources/download"), slowBook);
        Shown page(width, 820);
        QVERIFY(loaded(page.page));
        // Finds each visible LzText by class name and climbs to its nearest LzCard ancestor. It
        // then maps the text's rectangle into that card; texts outside any card are skipped.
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
                // QRect::right() is x + width - 1, so right() >= card width means the text's last
                // column is at or past the card's edge. For example, a text at x 10 with width 290
                // in a 300-wide card has right() 299 and passes.
                if (r.right() >= card->width()) {
                    qWarning() << "past the card's edge:" << t->accessibleName() << r << card->width();
                    return false;
                }
            }
            return true;
        };
        QVERIFY(insideCards());
        shoot(page.page, QStringLiteral("resources-states-data-") + tag);

        // download() starts the booking. While its 400 ms answer is pending, the card's button
        // reports isLoading.
        page->download(page->items().at(0));
        QVERIFY(page->downloadButton(1)->isLoading());
        QTest::mouseMove(page->downloadButton(1));
        shoot(page.page, QStringLiteral("resources-states-busy-") + tag);
        // Waits for the failed download to end and for its toast to vanish, so neither appears in
        // the next picture.
        QVERIFY(QTest::qWaitFor([&] { return !page->downloading(); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return !LzToast::current(page->window()); }, 5000));

        // Setting the text alone does not reload; load() sends it, and the scripted empty list
        // brings up the empty-state title.
        page->search()->setText(QStringLiteral("没有这样的资源"));
        page->load();
        QVERIFY(loaded(page.page));
        QCOMPARE(page->stateTitle(), QStringLiteral("这个分类下还没有资源"));
        shoot(page.page, QStringLiteral("resources-states-nothing-") + tag);

        // Same search text, but the next reply is the refusal without text, so the error title
        // shows with the fallback message.
        page->load();
        QVERIFY(loaded(page.page));
        QCOMPARE(page->stateTitle(), QStringLiteral("没拉到资源"));
        QCOMPARE(page->error(), QStringLiteral("操作失败"));
        shoot(page.page, QStringLiteral("resources-states-refused-") + tag);

        // Clearing the search and loading brings the full list back. The second load() meets the
        // 400 ms reply, so loading() is still true when checked and the picture shows a reload
        // over the cards.
        page->search()->setText(QString());
        page->load();
        QVERIFY(loaded(page.page));
        page->load();
        QVERIFY(page->loading());
        shoot(page.page, QStringLiteral("resources-states-reloading-") + tag);
        QVERIFY(loaded(page.page));
        QVERIFY(insideCards());
    }

    // Two downloads at once: the first stays busy through the reload the second one starts, and
    // cannot be started again while it runs.
    void twoDownloads()
    {
        Home home;
        ServiceHome world(QStringLiteral("tok-r"));
        // After the second download both counts moved on: the cards are made again.
        QJsonObject slowLater = item(1, "慢包", "zip"), fastLater = item(2, "快包", "zip", 0, true);
        slowLater[QStringLiteral("downloads")] = 129;
        fastLater[QStringLiteral("downloads")] = 129;
        world.service.scriptAction(kClub, QStringLiteral("resources/list"),
                                   QList<Reply>{list({item(1, "慢包", "zip"), item(2, "快包", "zip")}),
                                                list({slowLater, fastLater})});
        // The two booking answers are served in call order: the stalling file first, then the fast
        // one.
        world.service.scriptAction(kClub, QStringLiteral("resources/download"),
                                   QList<Reply>{booked(QStringLiteral("慢包"), QStringLiteral("/slow.zip")),
                                                booked(QStringLiteral("快包"), QStringLiteral("/fast.zip"))});
        // The first file stalls until the stall limit fails it: it runs for as long as the test needs.
        FakeInstaller slow;
        // 6000 bytes, of which the fake sends 1000 before it stalls, so the first download stays
        // in progress.
        slow.body = QByteArray(6000, 's');
        slow.stallAfter = 1000;
        world.service.serveInstaller(QStringLiteral("/slow.zip"), slow);
        // The stall limit is a setting shared by the whole process. It is set to 5000 ms for this
        // test, and the scope guard restores the old value on every exit, including a failed
        // QVERIFY that returns early.
        const int oldLimit = ResourceFile::stallLimitMs();
        ResourceFile::setStallLimitForTest(5000);
        const auto restore = qScopeGuard([&] { ResourceFile::setStallLimitForTest(oldLimit); });
        world.service.script("GET", QStringLiteral("/fast.zip"), Reply::text("fast", 200));
        Shown page(1200);
        QVERIFY(loaded(page.page));
        page->download(page->items().at(0));
        // The second download starts only once the first file's request has reached the server, so
        // both are really in flight together.
        QVERIFY(QTest::qWaitFor([&] { return !world.service.installerRequests(QStringLiteral("/slow.zip")).isEmpty(); },
                                3000));
        // This download's reload is the second list request. Waiting for it means the cards have
        // been rebuilt while item 1's download is still running.
        page->download(page->items().at(1));
        // The second one is saved and the list reloads while the first still runs.
        QVERIFY(QTest::qWaitFor(
            [&] { return world.service.actionRequests(kClub, QStringLiteral("resources/list")).size() == 2; }, 5000));
        QVERIFY(loaded(page.page));
        // After the rebuild, item 1 is still marked busy and its new button shows the loading
        // state. Item 2 has finished, so its button does not.
        QVERIFY(page->busy(1));
        QVERIFY(page->downloadButton(1)->isLoading());
        QVERIFY(!page->downloadButton(2)->isLoading());
        // Asking again for the busy item must do nothing: the booking count checked below stays at
        // 2.
        page->download(page->items().at(0));
        // Waits up to 10 s, longer than the 5000 ms stall limit, for the first download to fail.
        QVERIFY(QTest::qWaitFor([&] { return !page->busy(1); }, 10000));
        QCOMPARE(world.service.actionRequests(kClub, QStringLiteral("resources/download")).size(), 2);
        QVERIFY(!page->downloadButton(1)->isLoading());
        // The stalled download must leave nothing under the final name.
        QVERIFY(!QFile::exists(home.folder() + QStringLiteral("/慢包.zip")));
    }

    // A second download of a resource whose booking is still answered books nothing: it is charged once.
    void oneBookingPerResource()
    {
        Home home;
        ServiceHome world(QStringLiteral("tok-r"));
        world.service.scriptAction(kClub, QStringLiteral("resources/list"), list({item(6, "pack", "zip", 3)}));
        // The booking answer comes after 300 ms, so both download() calls below are made while the
        // first booking is still pending.
        world.service.scriptAction(kClub, QStringLiteral("resources/download"),
                                   booked(QStringLiteral("pack"), QStringLiteral("/f"), 3, 9).after(300));
        world.service.script("GET", QStringLiteral("/f"), Reply::text("body", 200));
        Shown page;
        QVERIFY(loaded(page.page));
        page->download(page->items().first());
        page->download(page->items().first());
        // Both bookings would have arrived before the first answer; the file is saved and the list reloaded.
        QVERIFY(QTest::qWaitFor(
            [&] { return world.service.actionRequests(kClub, QStringLiteral("resources/list")).size() >= 2; }, 5000));
        QVERIFY(loaded(page.page));
        QCOMPARE(page->savedPath(), home.folder() + QStringLiteral("/pack.zip"));
        QVERIFY(!page->busy(6));
        // Exactly one booking and one file fetch: the second call is dropped while the first is in
        // flight, so the points are charged once.
        QCOMPARE(world.service.actionRequests(kClub, QStringLiteral("resources/download")).size(), 1);
        QCOMPARE(world.service.requests(QStringLiteral("/f")).size(), 1);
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
        // The notice rounds the balance to a whole number: 12.6 shows as 13 and 0.4 as 0. The cost
        // is shown as given.
        QTest::newRow("relative, paid") << QStringLiteral("/files/pack.zip") << QStringLiteral("/files/pack.zip")
                                        << qint64(5) << 12.6 << QStringLiteral("已下载，扣除 5 积分，余额 13");
        QTest::newRow("relative without slash") << QStringLiteral("files/pack.zip") << QStringLiteral("/files/pack.zip")
                                                << qint64(1) << 0.4 << QStringLiteral("已下载，扣除 1 积分，余额 0");
        // A cost of 0 gives the plain notice, without cost or balance.
        QTest::newRow("absolute, free") << QStringLiteral("{origin}/files/pack.zip")
                                        << QStringLiteral("/files/pack.zip") << qint64(0) << 3.0
                                        << QStringLiteral("已下载到本地");
        // Addresses a browser fetches though they are not strictly written.
        QTest::newRow("blank in path") << QStringLiteral("/files/my pack.zip") << QStringLiteral("/files/my pack.zip")
                                       << qint64(2) << 8.0 << QStringLiteral("已下载，扣除 2 积分，余额 8");
        // The query goes along with the fetch (sig is checked below), but the service records the
        // path without it, so served is the bare path.
        QTest::newRow("bar in query") << QStringLiteral("/files/pack.zip?sig=a|b") << QStringLiteral("/files/pack.zip")
                                      << qint64(2) << 8.0 << QStringLiteral("已下载，扣除 2 积分，余额 8");
        QTest::newRow("absolute with blank")
            << QStringLiteral("{origin}/files/my pack.zip") << QStringLiteral("/files/my pack.zip") << qint64(0) << 1.0
            << QStringLiteral("已下载到本地");
        // A lone percent sign without two hex digits after it must still reach the same path.
        QTest::newRow("lone percent") << QStringLiteral("/files/100% pack.zip")
                                      << QStringLiteral("/files/100% pack.zip") << qint64(0) << 1.0
                                      << QStringLiteral("已下载到本地");
        // Backslashes are read as slashes, so the file is fetched from /files/pack.zip.
        QTest::newRow("backslashes") << QStringLiteral("\\files\\pack.zip") << QStringLiteral("/files/pack.zip")
                                     << qint64(2) << 8.0 << QStringLiteral("已下载，扣除 2 积分，余额 8");
        QTest::newRow("absolute with backslashes")
            << QStringLiteral("{origin}\\files\\pack.zip") << QStringLiteral("/files/pack.zip") << qint64(0) << 1.0
            << QStringLiteral("已下载到本地");
        // Tab, CR and LF are dropped wherever they appear, which joins "pa" and "ck" back into
        // pack.zip.
        QTest::newRow("tab and line breaks")
            << QStringLiteral("/files/pa\tck\n.zip\r\n") << QStringLiteral("/files/pack.zip") << qint64(2) << 8.0
            << QStringLiteral("已下载，扣除 2 积分，余额 8");
        QTest::newRow("blanks around") << QStringLiteral("  /files/pack.zip  ") << QStringLiteral("/files/pack.zip")
                                       << qint64(0) << 1.0 << QStringLiteral("已下载到本地");
        // With the origin's own scheme and a single slash, the address still resolves against the
        // service's origin.
        QTest::newRow("same scheme, one slash")
            << QStringLiteral("http:/files/pack.zip") << QStringLiteral("/files/pack.zip") << qint64(0) << 1.0
            << QStringLiteral("已下载到本地");
        // The numeric host is filled in below from the origin, with its dotted address rewritten;
        // the fetch must still reach the same server.
        QTest::newRow("numeric host") << QStringLiteral("{numeric}/files/pack.zip") << QStringLiteral("/files/pack.zip")
                                      << qint64(0) << 1.0 << QStringLiteral("已下载到本地");
    }
    void downloadSavesFile()
    {
        QFETCH(QString, url);
        QFETCH(QString, served);
        QFETCH(qint64, cost);
        QFETCH(double, balance);
        QFETCH(QString, notice);
        Home home;
        ServiceHome world(QStringLiteral("tok-r"));
        world.signIn(QStringLiteral("alice"));
        world.service.scriptAction(kClub, QStringLiteral("resources/list"), list({item(11, "模板包", "zip", 5)}));
        // The service's origin is known only at run time, so the absolute rows carry a placeholder
        // that is replaced here.
        url.replace(QStringLiteral("{origin}"), world.service.origin());
        // QString(...) makes a copy, so replace() leaves the string returned by origin()
        // untouched.
        url.replace(QStringLiteral("{numeric}"),
                    QString(world.service.origin()).replace(QStringLiteral("127.0.0.1"), QStringLiteral("0x7f.1")));
        world.service.scriptAction(kClub, QStringLiteral("resources/download"),
                                   booked(QStringLiteral("海报 模板"), url, cost, balance));
        // 70000 bytes following i*7 mod 256. Since 7 and 256 share no factor, each run of 256
        // bytes covers every byte value, zero included, so any text conversion or truncation would
        // show up in the compare.
        QByteArray bytes;
        for (int i = 0; i < 70000; ++i)
            bytes += char(i * 7 % 256);
        world.service.script("GET", served, Reply::text(bytes, 200, "application/zip"));

        Shown page(1440);
        QVERIFY(loaded(page.page));
        page->download(page->items().first());
        // The button turns busy as soon as download() returns, before any answer has come.
        QVERIFY(page->downloadButton(11)->isLoading());
        QVERIFY(QTest::qWaitFor([&] { return !page->savedPath().isEmpty(); }, 5000));
        // The saved name comes from the booking answer, not from the list entry, and the entry's
        // extension is added to it.
        const QString path = home.folder() + QStringLiteral("/海报 模板.zip");
        QCOMPARE(page->savedPath(), path);
        QCOMPARE(readOrMissing(path), bytes);
        // Only this one file exists under the temporary home; no partial or temporary file is left
        // beside it.
        QCOMPARE(home.files(), QStringList{QStringLiteral("Downloads/岚舟坊资源/海报 模板.zip")});
        QVERIFY(!page->downloading());
        QCOMPARE(noticeText(page.page), notice);
        QVERIFY(page->savedBanner());
        QCOMPARE(page->savedBanner()->text(), QStringLiteral("已保存到：") + path);

        const QList<RecordedRequest> booking =
            world.service.actionRequests(kClub, QStringLiteral("resources/download"));
        QCOMPARE(booking.size(), 1);
        QCOMPARE(booking[0].method, QByteArray("POST"));
        // The booking body carries only the id, and the request carries the sign-in token.
        QCOMPARE(booking[0].json(), QJsonObject({{QStringLiteral("id"), 11}}));
        QCOMPARE(booking[0].header("Authorization"), QByteArray("Bearer tok-r"));
        const QList<RecordedRequest> file = world.service.requests(served);
        QCOMPARE(file.size(), 1);
        if (url.contains(QStringLiteral("sig=")))
            QCOMPARE(file[0].queryValue(QStringLiteral("sig")), QStringLiteral("a|b"));
        QCOMPARE(file[0].method, QByteArray("GET"));
        // The file fetch carries neither the token nor cookies, even when its address is on the
        // service's own origin.
        QVERIFY(!file[0].hasHeader("Authorization"));
        QVERIFY(!file[0].hasHeader("Cookie"));
        // The list follows the download.
        QVERIFY(QTest::qWaitFor(
            [&] { return world.service.actionRequests(kClub, QStringLiteral("resources/list")).size() == 2; }, 3000));
        QVERIFY(loaded(page.page));
        // Only one row takes this picture, so the saved-banner image is made once.
        if (QTest::currentDataTag() == QByteArray("relative, paid"))
            shoot(page.page, QStringLiteral("resources-saved-1440"));

        // A second download of the same resource replaces the file.
        world.service.script("GET", served, Reply::text("second", 200));
        page->download(page->items().first());
        QVERIFY(QTest::qWaitFor([&] { return !page->savedPath().isEmpty(); }, 5000));
        // The same name is reused: the content is replaced, and no second file appears beside it.
        QCOMPARE(readOrMissing(path), QByteArray("second"));
        QCOMPARE(home.files().size(), 1);
    }

    // What reaches the file's server: the escapes as the address wrote them, a stray "%" escaped alone.
    void addressReachesTheServerAsWritten_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("rawPath");
        QTest::addColumn<QString>("rawQuery");
        // A valid escape such as %2B stays as written, while the lone "%" in "50%off" becomes %25.
        // Decoding %2B to "+" would change a signed value.
        QTest::newRow("signed query") << QStringLiteral("/files/pack.zip?sig=ab%2Bcd%3D&n=50%off")
                                      << QStringLiteral("/files/pack.zip")
                                      << QStringLiteral("sig=ab%2Bcd%3D&n=50%25off");
        // In the path as well, %2F stays escaped instead of becoming a separator. %zz is not a
        // valid escape, so its percent sign is escaped.
        QTest::newRow("escaped path") << QStringLiteral("{origin}/files/a%2Fb%20c%zz.zip")
                                      << QStringLiteral("/files/a%2Fb%20c%25zz.zip") << QString();
    }
    void addressReachesTheServerAsWritten()
    {
        QFETCH(QString, url);
        QFETCH(QString, rawPath);
        QFETCH(QString, rawQuery);
        Home home;
        ServiceHome world(QStringLiteral("tok-r"));
        world.service.scriptAction(kClub, QStringLiteral("resources/list"), list({item(11, "模板包", "zip", 5)}));
        url.replace(QStringLiteral("{origin}"), world.service.origin());
        world.service.scriptAction(kClub, QStringLiteral("resources/download"), booked(QStringLiteral("pack"), url));
        Shown page;
        QVERIFY(loaded(page.page));
        page->download(page->items().first());
        QTRY_VERIFY_WITH_TIMEOUT(!page->downloading(), 5000);
        QList<RecordedRequest> fetched;
        // Requests under /console/api/ are the service's own calls (list and booking). What
        // remains is the file fetch alone.
        for (const RecordedRequest &r : world.service.requests())
            if (!r.path.startsWith(QStringLiteral("/console/api/")))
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
        // Name and extension are joined with a dot; blanks and digits in the name are kept.
        QTest::newRow("plain") << QStringLiteral("报告 v2") << QStringLiteral("pdf") << QStringLiteral("报告 v2.pdf");
        QTest::newRow("windows forbidden") << QStringLiteral("a/b:c*d?e\"f<g>h|i\\j") << QStringLiteral("txt")
                                           << QStringLiteral("a_b_c_d_e_f_g_h_i_j.txt");
        // Slashes become underscores and the leading dots are dropped, so "../../x" ends as _.._x
        // and cannot name a parent folder.
        QTest::newRow("traversal") << QStringLiteral("../../x") << QStringLiteral("zip") << QStringLiteral("_.._x.zip");
        QTest::newRow("slash colon") << QStringLiteral("a/b:c") << QString() << QStringLiteral("a_b_c");
        // The extension is cleaned as well: "/../../evil" leaves "evil". An extension made only of
        // slashes and dots leaves none, and no dot is added.
        QTest::newRow("extension traversal")
            << QStringLiteral("pack") << QStringLiteral("/../../evil") << QStringLiteral("pack.evil");
        QTest::newRow("extension only dots")
            << QStringLiteral("pack") << QStringLiteral("/../..") << QStringLiteral("pack");
        // The extension is cut to 16 characters, so of the 26 letters a to z only a to p remain.
        QTest::newRow("long extension") << QStringLiteral("pack") << QStringLiteral("abcdefghijklmnopqrstuvwxyz")
                                        << QStringLiteral("pack.abcdefghijklmnop");
        // A name made only of dots, like the empty name below, falls back to "download".
        QTest::newRow("dots only") << QStringLiteral("..") << QStringLiteral("zip") << QStringLiteral("download.zip");
        QTest::newRow("empty") << QString() << QString() << QStringLiteral("download");
        // Control characters and DEL become underscores. The no-break space is an ordinary
        // printing character, so it stays.
        QTest::newRow("controls, nbsp kept")
            << QStringLiteral("a\nb\tc\u00a0d\x7f") << QStringLiteral("md") << QStringLiteral("a_b_c\u00a0d_.md");
        // The right-to-left override would show the end of the name reversed. It becomes an
        // underscore, so .zip is plainly the real extension.
        QTest::newRow("direction override")
            << QStringLiteral("invoice\u202Efdp.exe") << QStringLiteral("zip") << QStringLiteral("invoice_fdp.exe.zip");
        // Trailing dots and blanks are stripped from the name before the extension is added.
        QTest::newRow("trailing dots") << QStringLiteral("name. . ") << QStringLiteral("7z")
                                       << QStringLiteral("name.7z");
        QTest::newRow("punctuation and full-width brackets")
            << QStringLiteral("C++ 入门（第2版）") << QStringLiteral("pdf") << QStringLiteral("C++ 入门（第2版）.pdf");
        QTest::newRow("lenticular brackets, two-part extension")
            << QStringLiteral("【2024版】模板") << QStringLiteral("tar.gz") << QStringLiteral("【2024版】模板.tar.gz");
        QTest::newRow("symbols") << QStringLiteral("50% off & #1 'best' ~v2~ @home") << QStringLiteral("txt")
                                 << QStringLiteral("50% off & #1 'best' ~v2~ @home.txt");
        // Reserved device names get a leading underscore. This holds in any letter case, after
        // trailing blanks are stripped, and when a dot and more text follow; "CONSOLE" and "COM0"
        // are not device names and are kept.
        QTest::newRow("device name") << QStringLiteral("CON") << QStringLiteral("txt") << QStringLiteral("_CON.txt");
        QTest::newRow("device name, lower case, blank")
            << QStringLiteral("nul ") << QString() << QStringLiteral("_nul");
        QTest::newRow("device name with a dot")
            << QStringLiteral("com1.backup") << QStringLiteral("zip") << QStringLiteral("_com1.backup.zip");
        QTest::newRow("printer port") << QStringLiteral("Lpt9") << QStringLiteral("log") << QStringLiteral("_Lpt9.log");
        QTest::newRow("not a device") << QStringLiteral("CONSOLE") << QStringLiteral("txt")
                                      << QStringLiteral("CONSOLE.txt");
        QTest::newRow("COM0 is no device")
            << QStringLiteral("COM0") << QStringLiteral("txt") << QStringLiteral("COM0.txt");
        // Superscript digits after COM and LPT count as port numbers too, so these names are
        // prefixed as well.
        QTest::newRow("superscript port")
            << QStringLiteral("COM¹") << QStringLiteral("txt") << QStringLiteral("_COM¹.txt");
        QTest::newRow("superscript printer port, lower case")
            << QStringLiteral("lpt³") << QString() << QStringLiteral("_lpt³");
        // The device prefix and the length cut work together, and the limit covers the whole name
        // with its extension: "_CON." (5) + 230 a + ".txt" (4) = 239.
        QTest::newRow("device name at the length limit")
            << QStringLiteral("CON.") + QString(300, u'a') << QStringLiteral("txt")
            << QStringLiteral("_CON.") + QString(230, u'a') + QStringLiteral(".txt");
        // The limit is counted in UTF-8 bytes: 5 + 76 × 3 + 4 = 237, and a 77th three-byte
        // character would make 240.
        QTest::newRow("device name at the byte limit")
            << QStringLiteral("NUL.") + QString(85, QChar(0x8D44)) << QStringLiteral("zip")
            << QStringLiteral("_NUL.") + QString(76, QChar(0x8D44)) + QStringLiteral(".zip");
        QTest::newRow("line and paragraph separators")
            << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("md") << QStringLiteral("a_b_c.md");
        // 78 × 3 + 4 = 238 bytes, while 79 characters would give 241. Every length row here fits a
        // cap of 239 bytes on the whole name.
        QTest::newRow("85 three-byte characters") << QString(85, QChar(0x8D44)) << QStringLiteral("zip")
                                                  << QString(78, QChar(0x8D44)) + QStringLiteral(".zip");
        // 235 ASCII letters plus ".pdf" come to exactly 239 bytes.
        QTest::newRow("long ASCII") << QString(300, u'a') << QStringLiteral("pdf")
                                    << QString(235, u'a') + QStringLiteral(".pdf");
        // Each emoji is a surrogate pair in QString and four bytes in UTF-8: 1 + 58 × 4 + 4 = 237,
        // and a 59th would give 241. The cut never falls between the two halves of a pair.
        QTest::newRow("pairs are not split")
            << QStringLiteral("x") + QStringLiteral("😀").repeated(120) << QStringLiteral("png")
            << QStringLiteral("x") + QStringLiteral("😀").repeated(58) + QStringLiteral(".png");
    }
    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QFETCH(QString, saved);
        // safeName is checked on its own first. The same name and extension then go through a real
        // download, to show that the page saves under exactly that name.
        QCOMPARE(ResourceFile::safeName(name, ext), saved);

        Home home;
        ServiceHome world(QStringLiteral("tok-r"));
        // The extension comes from the list entry and the name from the booking answer, as in a
        // real download.
        world.service.scriptAction(kClub, QStringLiteral("resources/list"),
                                   list({item(3, "x", ext.toUtf8().constData())}));
        world.service.scriptAction(kClub, QStringLiteral("resources/download"), booked(name, QStringLiteral("/f")));
        world.service.script("GET", QStringLiteral("/f"), Reply::text("body", 200));
        Shown page;
        QVERIFY(loaded(page.page));
        page->download(page->items().first());
        QVERIFY(QTest::qWaitFor([&] { return !page->savedPath().isEmpty(); }, 5000));
        QCOMPARE(page->savedPath(), home.folder() + u'/' + saved);
        QCOMPARE(home.files(), QStringList{QStringLiteral("Downloads/岚舟坊资源/") + saved});
    }

    // A link in the folder under the file's name is replaced by the file; what it pointed to stays.
    void aLinkOfTheNameIsReplaced()
    {
        Home home;
        // The folder is made in advance so the link can be placed in it before the page runs.
        QVERIFY(QDir().mkpath(home.folder()));
        const QString outside = home.dir.filePath(QStringLiteral("outside.txt"));
        {
            QFile f(outside);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep");
        }
        const QString path = home.folder() + QStringLiteral("/pack.zip");
        // A symbolic link under the final name points at a file outside the download folder;
        // writing through it would change outside.txt.
        QVERIFY(QFile::link(outside, path));
        ServiceHome world(QStringLiteral("tok-r"));
        world.service.scriptAction(kClub, QStringLiteral("resources/list"), list({item(5, "pack", "zip")}));
        world.service.scriptAction(kClub, QStringLiteral("resources/download"),
                                   booked(QStringLiteral("pack"), QStringLiteral("/f")));
        world.service.script("GET", QStringLiteral("/f"), Reply::text("body", 200));
        Shown page;
        QVERIFY(loaded(page.page));
        page->download(page->items().first());
        QVERIFY(QTest::qWaitFor([&] { return !page->savedPath().isEmpty(); }, 5000));
        QCOMPARE(page->savedPath(), path);
        // The outside file keeps its content, and the final name now holds a regular file with the
        // download.
        QCOMPARE(readOrMissing(outside), QByteArray("keep"));
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(readOrMissing(path), QByteArray("body"));
        QCOMPARE(home.files(),
                 (QStringList{QStringLiteral("Downloads/岚舟坊资源/pack.zip"), QStringLiteral("outside.txt")}));
    }

    void insideFolder_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << QStringLiteral("a.zip") << true;
        QTest::newRow("parent") << QStringLiteral("..") << false;
        QTest::newRow("self") << QStringLiteral(".") << false;
        QTest::newRow("slash") << QStringLiteral("../x") << false;
        QTest::newRow("backslash") << QStringLiteral("..\\x") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void insideFolder()
    {
        QFETCH(QString, file);
        QFETCH(bool, ok);
        // A fresh temporary folder, so only the given name decides the outcome.
        QTemporaryDir dir;
        // inside() gives a value only for a plain name within the folder. An empty name, ".", ".."
        // and names that climb up with a slash or backslash give none.
        QCOMPARE(ResourceFile::inside(dir.path(), file).has_value(), ok);
    }

    // The address fetched for what the booking answered, with the origin the service's.
    void addresses_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("fetched"); // fully encoded; empty when refused
        const QString h = QStringLiteral("https://h");
        QTest::newRow("relative") << h << QStringLiteral("/f") << QStringLiteral("https://h/f");
        QTest::newRow("relative without slash") << h << QStringLiteral("f") << QStringLiteral("https://h/f");
        QTest::newRow("origin with a path")
            << QStringLiteral("https://h/base") << QStringLiteral("/f") << QStringLiteral("https://h/base/f");
        QTest::newRow("origin with a path, without slash")
            << QStringLiteral("https://h/base") << QStringLiteral("f?a=1") << QStringLiteral("https://h/base/f?a=1");
        QTest::newRow("origin with a trailing slash")
            << QStringLiteral("https://h/") << QStringLiteral("/f") << QStringLiteral("https://h/f");
        // Two leading slashes are not read as a new host; the address stays on the origin as a
        // path.
        QTest::newRow("two slashes stay on the origin")
            << h << QStringLiteral("//cdn.example/f") << QStringLiteral("https://h//cdn.example/f");
        // The scheme is lower-cased, and an explicit port that isn't the default is kept.
        QTest::newRow("absolute") << h << QStringLiteral("HTTP://cdn.example:8080/f")
                                  << QStringLiteral("http://cdn.example:8080/f");
        QTest::newRow("backslashes") << h << QStringLiteral("\\files\\pack.zip")
                                     << QStringLiteral("https://h/files/pack.zip");
        QTest::newRow("backslashes, absolute")
            << h << QStringLiteral("https:\\\\cdn.example\\f") << QStringLiteral("https://cdn.example/f");
        // Backslashes turn into slashes only in the path. In the query and the fragment they are
        // kept and encoded as %5C.
        QTest::newRow("backslashes in query and fragment kept")
            << h << QStringLiteral("\\f?p=a\\b#c\\d") << QStringLiteral("https://h/f?p=a%5Cb#c%5Cd");
        QTest::newRow("tab and line breaks")
            << h << QStringLiteral("/fi\tles/pa\nck.zip\r") << QStringLiteral("https://h/files/pack.zip");
        QTest::newRow("line break in the host")
            << h << QStringLiteral("https://cdn.\r\nexample/f") << QStringLiteral("https://cdn.example/f");
        // Tab, CR and LF are dropped, but other controls such as NUL, 0x01 or DEL cause a refusal
        // wherever they sit. ASCII blanks are trimmed only at the ends.
        QTest::newRow("controls and blanks around")
            << h << QStringLiteral(" \x01\x1f/f") + QChar(0) + QStringLiteral(" ") << QString();
        QTest::newRow("blanks around") << h << QStringLiteral("  /f ") << QStringLiteral("https://h/f");
        QTest::newRow("other controls and blanks inside") << h << QStringLiteral("/a b\x01" "c") << QString();
        QTest::newRow("NUL in a numeric host")
            << h << QStringLiteral("http://127.0.0.1") + QChar(0) + QStringLiteral(".example.cn:8765/api/status")
            << QString();
        QTest::newRow("DEL") << h << QStringLiteral("/a\x7f" "b") << QString();
        // The no-break space is not trimmed as a blank; it stays and is encoded as its UTF-8 bytes
        // %C2%A0.
        QTest::newRow("no-break space at the end")
            << h << QStringLiteral("/f\u00a0") << QStringLiteral("https://h/f%C2%A0");
        QTest::newRow("valid escapes kept, a stray percent escaped")
            << h << QStringLiteral("/f?sig=ab%2Bcd%3D&n=50%off")
            << QStringLiteral("https://h/f?sig=ab%2Bcd%3D&n=50%25off");
        QTest::newRow("escapes in the path kept") << h << QStringLiteral("https://cdn.example/a%2Fb%20c%zz")
                                                  << QStringLiteral("https://cdn.example/a%2Fb%20c%25zz");
        // Extra slashes after the scheme are skipped, so the first name after them becomes the
        // host; with no path left, the path is "/".
        QTest::newRow("three slashes") << h << QStringLiteral("http:///a") << QStringLiteral("http://a/");
        QTest::newRow("three backslashes") << h << QStringLiteral("http:\\\\\\a") << QStringLiteral("http://a/");
        QTest::newRow("three slashes before a host")
            << h << QStringLiteral("https:///cdn.example/f") << QStringLiteral("https://cdn.example/f");
        // The origin's scheme without slashes is read as relative to the origin. Another scheme
        // without slashes, two rows below, is read as a host.
        QTest::newRow("same scheme, no slashes")
            << h << QStringLiteral("https:pack.zip") << QStringLiteral("https://h/pack.zip");
        // With the same scheme and a single slash, the path resolves from the origin's root and
        // drops its /base/ path, unlike the plain /f rows above.
        QTest::newRow("same scheme, one slash")
            << QStringLiteral("https://h/base/") << QStringLiteral("https:/pack.zip")
            << QStringLiteral("https://h/pack.zip");
        QTest::newRow("other scheme, no slashes")
            << h << QStringLiteral("http:cdn.example/f") << QStringLiteral("http://cdn.example/f");
        QTest::newRow("host with a trailing dot")
            << h << QStringLiteral("https://cdn.example./f") << QStringLiteral("https://cdn.example./f");
        // Escapes in the host are decoded. A trailing dot on a host, in the row above, is kept as
        // written.
        QTest::newRow("escape at the end of the host")
            << h << QStringLiteral("https://cdn.exampl%65/f.zip") << QStringLiteral("https://cdn.example/f.zip");
        // Numeric hosts are normalized: the hex-and-short form becomes the dotted address, a
        // bracketed IPv6 address is compressed, and the scheme's default port is dropped.
        QTest::newRow("numeric host") << h << QStringLiteral("http://0x7f.1:8080/f")
                                      << QStringLiteral("http://127.0.0.1:8080/f");
        QTest::newRow("bracketed address")
            << h << QStringLiteral("http://[0:0::1]:8080/f") << QStringLiteral("http://[::1]:8080/f");
        QTest::newRow("default port") << h << QStringLiteral("https://cdn.example:443/f")
                                      << QStringLiteral("https://cdn.example/f");
        // Each of these rows is refused: no host, a blank in the host, only blanks, the file
        // scheme, a drive-letter path, and an empty origin with nothing to resolve a relative
        // address against.
        QTest::newRow("no host") << h << QStringLiteral("https://") << QString();
        QTest::newRow("bad host") << h << QStringLiteral("https://a b/f") << QString();
        QTest::newRow("blank") << h << QStringLiteral(" \t ") << QString();
        QTest::newRow("file") << h << QStringLiteral("file:///etc/passwd") << QString();
        QTest::newRow("drive letter") << h << QStringLiteral("C:\\x.zip") << QString();
        QTest::newRow("no origin") << QString() << QStringLiteral("/f") << QString();
    }
    void addresses()
    {
        QFETCH(QString, origin);
        QFETCH(QString, url);
        QFETCH(QString, fetched);
        const std::optional<QUrl> got = ResourceFile::address(origin, url);
        // A refusal is compared as an empty string, so an empty fetched column marks the rows that
        // must be refused.
        QCOMPARE(got ? got->toString(QUrl::FullyEncoded) : QString(), fetched);
    }

    // Failures toast their message, leave no file under the final name and keep an older one.
    void downloadFailures_data()
    {
        QTest::addColumn<Reply>("booking");
        QTest::addColumn<QString>("notice");
        QTest::newRow("empty address") << booked(QStringLiteral("pack"), QString())
                                       << QStringLiteral("服务端没有给出文件地址");
        QTest::newRow("404") << booked(QStringLiteral("pack"), QStringLiteral("/missing.zip"))
                             << QStringLiteral("文件下载失败（HTTP 404）");
        QTest::newRow("file scheme") << booked(QStringLiteral("pack"), QStringLiteral("file:///etc/passwd"))
                                     << QStringLiteral("文件地址无效");
        QTest::newRow("ftp") << booked(QStringLiteral("pack"), QStringLiteral("ftp://example.com/a"))
                             << QStringLiteral("文件地址无效");
        QTest::newRow("no host") << booked(QStringLiteral("pack"), QStringLiteral("http://"))
                                 << QStringLiteral("文件地址无效");
        QTest::newRow("NUL in the host") << booked(QStringLiteral("pack"), QStringLiteral("http://127.0.0.1") +
                                                                               QChar(0) +
                                                                               QStringLiteral(".example.cn/f"))
                                         << QStringLiteral("文件地址无效");
        QTest::newRow("control character around")
            << booked(QStringLiteral("pack"), QStringLiteral("\x01 /f")) << QStringLiteral("文件地址无效");
        // The fake sends 20000 of the 50000 bytes and then cuts the connection.
        QTest::newRow("cut short") << booked(QStringLiteral("pack"), QStringLiteral("/cut.zip")) << QStringLiteral("*");
        QTest::newRow("refused") << FakeService::refusal(QStringLiteral("积分不足")) << QStringLiteral("积分不足");
    }
    void downloadFailures()
    {
        QFETCH(Reply, booking);
        QFETCH(QString, notice);
        Home home;
        // An older file already sits under the final name; every failure must leave its "older"
        // content in place.
        QVERIFY(QDir().mkpath(home.folder()));
        {
            QFile old(home.folder() + QStringLiteral("/pack.zip"));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("older");
        }
        ServiceHome world(QStringLiteral("tok-r"));
        world.service.scriptAction(kClub, QStringLiteral("resources/list"), list({item(4, "pack", "zip", 2)}));
        world.service.scriptAction(kClub, QStringLiteral("resources/download"), booking);
        FakeInstaller cut;
        cut.body = QByteArray(50000, 'z');
        cut.cutAfter = 20000;
        world.service.serveInstaller(QStringLiteral("/cut.zip"), cut);
        Shown page;
        QVERIFY(loaded(page.page));
        page->download(page->items().first());
        const QString text = noticeText(page.page);
        // A notice of "*" accepts any non-empty text; every other row must match exactly.
        if (notice == u"*")
            QVERIFY(!text.isEmpty());
        else
            QCOMPARE(text, notice);
        QVERIFY(!page->downloading());
        QVERIFY(!page->downloadButton(4)->isLoading());
        QVERIFY(page->savedPath().isEmpty());
        QVERIFY(!page->savedBanner());
        QCOMPARE(readOrMissing(home.folder() + QStringLiteral("/pack.zip")), QByteArray("older"));
        QCOMPARE(home.files(), QStringList{QStringLiteral("Downloads/岚舟坊资源/pack.zip")});
        // No reload after a failed download.
        QCOMPARE(world.service.actionRequests(kClub, QStringLiteral("resources/list")).size(), 1);
        // An address refused is never asked for.
        if (notice == QStringLiteral("文件地址无效")) {
            for (const RecordedRequest &r : world.service.requests())
                QVERIFY2(r.path.startsWith(QStringLiteral("/console/api/")), qPrintable(r.path));
        }
    }

    // A download folder that cannot be made fails before the booking, which would charge the points.
    void folderFailsBeforeTheBooking()
    {
        Home home;
        {
            // A plain file named Downloads sits where the folder must go, so creating the download
            // folder below it fails.
            QFile blocker(home.dir.path() + QStringLiteral("/Downloads"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        ServiceHome world(QStringLiteral("tok-r"));
        world.service.scriptAction(kClub, QStringLiteral("resources/list"), list({item(4, "pack", "zip", 2)}));
        world.service.scriptAction(kClub, QStringLiteral("resources/download"),
                                   booked(QStringLiteral("pack"), QStringLiteral("/f")));
        Shown page;
        QVERIFY(loaded(page.page));
        page->download(page->items().first());
        QVERIFY(noticeText(page.page).startsWith(QStringLiteral("无法创建下载文件夹：")));
        QVERIFY(!page->downloading());
        QVERIFY(!page->downloadButton(4)->isLoading());
        // The booking was never sent, so no points were taken for a download that could not be
        // saved.
        QVERIFY(world.service.actionRequests(kClub, QStringLiteral("resources/download")).isEmpty());
    }

    void cards()
    {
        ServiceHome world(QStringLiteral("tok-r"));
        world.service.scriptAction(kClub, QStringLiteral("resources/list"),
                                   list({item(1, "带积分的模板包，名字很长很长很长很长很长很长很长", "zip", 5),
                                         item(2, "已下载过的", "pdf", 5, true), item(3, "没有扩展名", ""),
                                         item(4, "免费素材", "psd")}));
        Shown page(1440);
        QVERIFY(loaded(page.page));
        // The paid item's button carries a label.
        QCOMPARE(page->downloadButton(1)->text().isEmpty(), false);
        shoot(page.page, QStringLiteral("resources-list-1440"));
        // The same cards are photographed again after resizing the page to 820 pixels wide.
        page->resize(820, 820);
        shoot(page.page, QStringLiteral("resources-list-820"));
    }

    // The page goes while each call waits; nothing touches it afterwards.
    void deleteMidCall_data()
    {
        QTest::addColumn<QString>("waitOn");
        QTest::newRow("list") << QStringLiteral("list");
        QTest::newRow("booking") << QStringLiteral("booking");
        QTest::newRow("file") << QStringLiteral("file");
    }
    void deleteMidCall()
    {
        QFETCH(QString, waitOn);
        Home home;
        ServiceHome world(QStringLiteral("tok-r"));
        Reply slowList = list({item(5, "pack", "zip")});
        if (waitOn == u"list")
            slowList.after(400);
        world.service.scriptAction(kClub, QStringLiteral("resources/list"), slowList);
        Reply slowBooking = booked(QStringLiteral("pack"), QStringLiteral("/slow.zip"));
        if (waitOn == u"booking")
            slowBooking.after(400);
        world.service.scriptAction(kClub, QStringLiteral("resources/download"), slowBooking);
        FakeInstaller slow;
        slow.body = QByteArray(4000, 'q');
        // 4000 bytes sent in 4 pieces with 150 ms between them, so the transfer lasts about 450 ms
        // and the page can be deleted partway through.
        slow.pieces = 4;
        slow.gapMs = 150;
        world.service.serveInstaller(QStringLiteral("/slow.zip"), slow);

        // Created without a parent and shown on its own, so the test decides exactly when it is
        // deleted.
        auto *page = new ResourcesPage;
        page->show();
        // For the booking and file rows, the list must finish loading before a download can start.
        // For the file row, the test also waits until the file request has reached the server.
        if (waitOn != u"list") {
            QVERIFY(loaded(page));
            page->download(page->items().first());
            if (waitOn == u"file")
                QVERIFY(QTest::qWaitFor(
                    [&] { return !world.service.installerRequests(QStringLiteral("/slow.zip")).isEmpty(); }, 3000));
        }
        // Deleted while the list or the booking is answered, or while the file comes.
        if (waitOn == u"list" || waitOn == u"booking") {
            const QString action =
                waitOn == u"list" ? QStringLiteral("resources/list") : QStringLiteral("resources/download");
            // QTRY_COMPARE waits until the service has recorded the call, so the delete comes
            // after the request has gone out.
            QTRY_COMPARE(world.service.actionRequests(kClub, action).size(), 1);
        }
        // After the delete, settle() and the extra 100 ms give late answers time to arrive; none
        // of them may reach the deleted page.
        delete page;
        QVERIFY(settle());
        QTest::qWait(100); // nothing more is written meanwhile
        // A download cut off by the page going leaves no file under the final name.
        if (waitOn == u"file")
            QVERIFY(!QFile::exists(home.folder() + QStringLiteral("/pack.zip")) ||
                    readOrMissing(home.folder() + QStringLiteral("/pack.zip")).size() == 4000);
    }
};

LZ_TEST_MAIN(TestResourcesPage)
} // namespace tst_resources_page
#include "tst_resources_page.moc"
