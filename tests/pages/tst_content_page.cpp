// The content library against the fake engine.
#include "core/navigation.h"
#include "pages/workspace/content_page.h"
#include "core/publish/topic_tags.h"
#include "ui/lz_banner.h"
#include "ui/lz_body_state.h"
#include "ui/lz_btn.h"
#include "ui/lz_chip.h"
#include "ui/lz_empty.h"
#include "ui/lz_icon_tile.h"
#include "ui/lz_input.h"
#include "ui/lz_offline.h"
#include "ui/lz_row_list.h"
#include "ui/lz_search.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"

#include "fakes/engine_screen.h"
#include "fakes/settle.h"
#include "fakes/shots.h"
#include "fakes/shown_page.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "fakes/toasts.h"
#include "fakes/ui_find.h"

#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_content_page {

namespace {

// Builds one upload record the way the fake engine lists it: the path is "/engine/uploads/" plus
// the name, every record gets the same fixed mtime, and title and tags are empty unless given.
// columnsShareANarrowWidth looks for that mtime text in the time column.
QJsonObject file(const QString &name, const QString &kind, qint64 size, const QString &title = {},
                 const QStringList &tags = {})
{
    return {{"name", name}, {"path", QStringLiteral("/engine/uploads/") + name}, {"kind", kind}, {"size", size},
            {"mtime", "2026-12-15 09:00"}, {"title", title}, {"tags", QJsonArray::fromStringList(tags)}};
}

// Joins the names of the files in view, in their shown order, with commas. One string comparison
// therefore checks both which files the filter kept and their order. It is empty when nothing is
// in view.
QString shownNames(const ContentPage &page)
{
    QStringList names;
    for (const UploadItem &u : page.shown())
        names << u.name;
    return names.join(u',');
}

// The row of the named file while it is in view.
QWidget *rowOf(ContentPage &page, const QString &name)
{
    // shownIndexes() maps a position in the view to an index into items(), and rows are fetched by
    // view position. So the lookup still finds the right row after a search or chip has moved the
    // file up. It returns null when the file is filtered out.
    for (int i = 0; i < page.shownIndexes().size(); ++i)
        if (page.items()[page.shownIndexes()[i]].name == name)
            return page.list()->rowFor(i);
    return nullptr;
}

// Returns the first LzInput under root whose hint matches, or null. The dialog tests use it to
// pick the title, topics and note fields by their placeholder text.
LzInput *inputWithHint(QWidget *root, const QString &hint)
{
    for (LzInput *in : root->findChildren<LzInput *>())
        if (in->hint() == hint)
            return in;
    return nullptr;
}

} // namespace

// Drives ContentPage against FakeEngine through its widgets and test hooks, and checks requests,
// toasts, log lines and layout. Each slot builds its own TestHome and fake, so no engine or page
// state carries from one test to the next.
class TestContentPage : public QObject
{
    Q_OBJECT
private slots:
    // Starts every test from a reset engine state, with both toast durations set to 200.
    void init()
    {
        resetEngineState();
        LzToast::setDurations(200, 200);
    }
    // settle() runs first and must succeed. Work still pending from the test finishes before the
    // file-picker stub, the pending publish path, the recorded navigation and the gateway state
    // are cleared.
    void cleanup()
    {
        QVERIFY(settle());
        ContentPage::setFilePickerForTest({});
        pendingPublishFile().clear();
        shellNavigate().clear();
        GatewayState::I().resetForTest();
    }

    // Two formats for the same byte count. sizeText keeps bytes below 1024, then one decimal for
    // KB and MB and two for GB. For example, 1048575 bytes stays "1024.0 KB" rather than becoming
    // MB, and 3355443200 / 1073741824 = 3.125 gives "3.13 GB". totalText shows whole KB below a
    // MB: 500 rounds to "0 KB", 1023 to "1 KB" and 1536 (1.5) to "2 KB".
    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("total");
        QTest::newRow("0") << qint64(0) << "0 B" << "0 KB";
        QTest::newRow("500 B") << qint64(500) << "500 B" << "0 KB";
        QTest::newRow("1023 B") << qint64(1023) << "1023 B" << "1 KB";
        QTest::newRow("1.5 KB") << qint64(1536) << "1.5 KB" << "2 KB";
        QTest::newRow("just under 1 MB") << qint64(1048575) << "1024.0 KB" << "1024 KB";
        QTest::newRow("1 MB") << qint64(1048576) << "1.0 MB" << "1.0 MB";
        QTest::newRow("2.25 MB") << qint64(2359296) << "2.3 MB" << "2.3 MB";
        QTest::newRow("1 GB") << qint64(1073741824) << "1.00 GB" << "1.00 GB";
        QTest::newRow("3.125 GB") << qint64(3355443200) << "3.13 GB" << "3.13 GB";
    }
    // Each row checks both formatters against the same byte count.
    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, size);
        QFETCH(QString, total);
        QCOMPARE(UploadItem::sizeText(bytes), size);
        QCOMPARE(UploadItem::totalText(bytes), total);
    }

    // Hashes, ASCII commas, full-width commas and runs of blanks all split topics, and the order
    // is kept. A hash inside a word is dropped, not split on, so "a#b" becomes "ab". Input with
    // nothing but separators gives an empty list.
    void topics_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("tags");
        QTest::newRow("hashes, comma and blanks") << "#日常, vlog #城市漫步" << QStringList{"日常", "vlog", "城市漫步"};
        QTest::newRow("full-width comma, two blanks") << "#好物，#日常  开箱" << QStringList{"好物", "日常", "开箱"};
        QTest::newRow("hash inside a word") << "a#b" << QStringList{"ab"};
        QTest::newRow("only hashes") << "# ## ，" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void topics()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, tags);
        QCOMPARE(topicTags(typed), tags);
    }

    // A present value of the wrong type fails the whole list; missing keys take their defaults.
    void reading_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("fails");
        // An empty object in the list is valid. reading() checks the defaults it takes: keepDays
        // 7, kind "file" and size 0.
        QTest::newRow("defaults") << QByteArray(R"({"list":[{}]})") << false;
        QTest::newRow("size as text") << QByteArray(R"({"list":[{"size":"12"}]})") << true;
        // A single bad element fails the whole list, even though the first element is fine.
        QTest::newRow("element not an object") << QByteArray(R"({"list":[{},"a"]})") << true;
        QTest::newRow("tags as text") << QByteArray(R"({"list":[{"tags":"a b"}]})") << true;
        QTest::newRow("list not a list") << QByteArray(R"({"list":{}})") << true;
        QTest::newRow("keep_days as text") << QByteArray(R"({"list":[],"keep_days":"3"})") << true;
        QTest::newRow("not an object") << QByteArray(R"([])") << true;
    }
    void reading()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, fails);
        const QJsonDocument doc = QJsonDocument::fromJson(reply);
        // The document is passed on as it parsed, object or array. The "not an object" row
        // therefore hands fromJson an array value, which must be refused.
        const QJsonValue v = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
        bool failed = false;
        UploadLibrary lib;
        // UploadLibrary::fromJson reports a bad reply by throwing RecordError. The test only
        // counts the throw, so the error message is not checked.
        try {
            lib = UploadLibrary::fromJson(v);
        } catch (const RecordError &) {
            failed = true;
        }
        QCOMPARE(failed, fails);
        // Only the "defaults" row parses, and it has exactly one empty element, so first() is that
        // element.
        if (!fails) {
            QCOMPARE(lib.keepDays, 7);
            QCOMPARE(lib.items.first().kind, QStringLiteral("file"));
            QCOMPARE(lib.items.first().size, 0);
        }
    }

    void listFiltersAndFooter()
    {
        TestHome home;
        FakeEngine fake;
        // One file of each kind. The "file" kind counts only in chip 0 (all): chips 1 and 2 each
        // count one file. b.png also carries a title that contains "vlog" and two tags.
        fake.uploads = {file("City_VLOG.mp4", "video", 1536), file("b.png", "image", 500, "vlog 合集", {"日常", "探店"}),
                        file("c.pdf", "file", 1048576)};
        fake.uploadDir = QStringLiteral("/data/uploads");
        // A keep time of 14.9 is shown as "保留 14 天", so the fraction is cut off, not rounded.
        fake.keepDays = 14.9;
        QVERIFY(connectEngine(fake));
        auto page = openPage<ContentPage>();
        // Opening the page loads the list exactly once.
        QCOMPARE(fake.count(QStringLiteral("/api/uploads")), 1);
        QCOMPARE(page->listBody()->mode(), LzBodyMode::content);
        QCOMPARE(page->chips()[0]->count(), 3);
        QCOMPARE(page->chips()[1]->count(), 1);
        QCOMPARE(page->chips()[2]->count(), 1);
        // The total is 1536 + 500 + 1048576 = 1050612 bytes, about 1.002 MB, which totalText shows
        // as "1.0 MB".
        QCOMPARE(page->footerText(), QStringLiteral("素材目录：/data/uploads　·　保留 14 天，过期由引擎自动清理　·　共 3 个，占用 1.0 MB"));

        // The name is searched, not the title; case does not matter.
        page->search()->lineEdit()->setText(QStringLiteral("vlog"));
        QCOMPARE(shownNames(*page), QStringLiteral("City_VLOG.mp4"));
        page->search()->lineEdit()->clear();
        // With the search cleared, chip 1 keeps only the video.
        page->chips()[1]->click();
        QCOMPARE(shownNames(*page), QStringLiteral("City_VLOG.mp4"));
        // Chip 2 keeps only the image. c.pdf, of kind "file", falls under neither chip 1 nor chip
        // 2.
        page->chips()[2]->click();
        QCOMPARE(shownNames(*page), QStringLiteral("b.png"));
        // The search applies on top of the chip. With no match the list body switches to its empty
        // mode with the no-match title, not the empty-library one.
        page->search()->lineEdit()->setText(QStringLiteral("zzz"));
        QCOMPARE(page->listBody()->mode(), LzBodyMode::empty);
        QVERIFY(page->listBody()->current()->findChild<LzEmpty *>()->titleLabel()->text() == QStringLiteral("没有匹配的素材"));
        page->search()->lineEdit()->clear();
        page->chips()[0]->click();
        // Back on "all" with no search, all three files show again in their original order.
        QCOMPARE(shownNames(*page), QStringLiteral("City_VLOG.mp4,b.png,c.pdf"));

        // Rows: the annotation line, the type tag.
        QWidget *png = rowOf(*page, QStringLiteral("b.png"));
        QVERIFY(png);
        QStringList texts;
        for (LzText *t : png->findChildren<LzText *>())
            if (t->isVisibleTo(png))
                texts << t->text();
        // The annotation line shows the title, and the tags prefixed with "#" and joined by a
        // blank. On failure the visible texts are printed, joined by "|".
        QVERIFY2(texts.contains(QStringLiteral("vlog 合集")) && texts.contains(QStringLiteral("#日常 #探店")),
                 qPrintable(texts.join(u'|')));
        QVERIFY(texts.contains(QStringLiteral("500 B")));
        QWidget *pdf = rowOf(*page, QStringLiteral("c.pdf"));
        // The type tag of a "file" record reads "文件".
        QVERIFY(pdf->findChildren<LzTag *>().first()->text() == QStringLiteral("文件"));
        // Each row shows one icon: the film for a video, the picture for every other kind.
        for (const auto &[name, icon] : {std::pair{"City_VLOG.mp4", "movie"}, std::pair{"b.png", "image"},
                                         std::pair{"c.pdf", "image"}}) {
            // Only icon tiles visible inside the row are collected, so the comparison requires
            // exactly one visible tile per row.
            QWidget *row = rowOf(*page, QString::fromUtf8(name));
            QStringList icons;
            for (LzIconTile *t : row->findChildren<LzIconTile *>())
                if (t->isVisibleTo(row))
                    icons << t->icon();
            QCOMPARE(icons, QStringList{QString::fromLatin1(icon)});
        }
        shoot(pdf->parentWidget(), QStringLiteral("content_rows_by_kind"));

        // A file of kind "file" goes to the editor like a video: the path is handed over.
        buttonLabelled(pdf, QStringLiteral("去发布"))->click();
        // The full path from the record is handed over as the pending publish file, and the shell
        // is asked to navigate to "publish".
        QCOMPARE(pendingPublishFile().value(), std::optional<QString>(QStringLiteral("/engine/uploads/c.pdf")));
        QCOMPARE(shellNavigate().value(), std::optional<QString>(QStringLiteral("publish")));
    }

    // Each row's buttons say which file they act on, also when the row shows another file after a filter.
    void rowButtonDescriptions_data()
    {
        QTest::addColumn<int>("chip"); // the filter chip clicked first: 0 all, 2 images
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("description");
        QTest::newRow("去发布") << 0 << "City_VLOG.mp4" << "去发布" << "City_VLOG.mp4";
        QTest::newRow("标注") << 0 << "c.pdf" << "标注" << "c.pdf";
        // The description is the file's name, or its title when it has one.
        QTest::newRow("删除, by its title") << 0 << "b.png" << "删除" << "vlog 合集";
        // Filtered to images, b.png is the first row in view. This checks that the description
        // follows the file shown, not the row's position.
        QTest::newRow("first row, filtered to images") << 2 << "b.png" << "去发布" << "vlog 合集";
    }
    void rowButtonDescriptions()
    {
        QFETCH(int, chip);
        QFETCH(QString, name);
        QFETCH(QString, button);
        QFETCH(QString, description);
        TestHome home;
        FakeEngine fake;
        fake.uploads = {file("City_VLOG.mp4", "video", 1536), file("b.png", "image", 500, "vlog 合集"),
                        file("c.pdf", "file", 1048576)};
        QVERIFY(connectEngine(fake));
        auto page = openPage<ContentPage>();
        QCOMPARE(page->listBody()->mode(), LzBodyMode::content);
        // Chip 0 is the unfiltered view the page opens with, so it needs no click.
        if (chip)
            page->chips()[chip]->click();
        QWidget *row = rowOf(*page, name);
        QVERIFY(row);
        LzBtn *b = buttonLabelled(row, button);
        QVERIFY(b);
        // The description is read through QAccessible, as an assistive tool would see it.
        QCOMPARE(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Description), description);
    }

    // With no uploads and the fake's default settings, the footer keeps the directory placeholder
    // and the 7-day default and has no count or size part. No "打开目录" button is offered anywhere on
    // the page.
    void emptyLibraryAndFooterWithoutDir()
    {
        TestHome home;
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        auto page = openPage<ContentPage>();
        QCOMPARE(page->listBody()->mode(), LzBodyMode::empty);
        QVERIFY(buttonLabelled(page->listBody()->current(), QStringLiteral("导入素材")));
        QCOMPARE(page->footerText(), QStringLiteral("素材目录：（引擎未连接）　·　保留 7 天，过期由引擎自动清理"));
        QVERIFY(!buttonLabelled(page.get(), QStringLiteral("打开目录")));
    }

    // Offline first; connecting afterwards only rebuilds: the missing-engine error stays until a retry.
    void offlineThenConnected()
    {
        TestHome home;
        FakeEngine fake;
        auto page = openPage<ContentPage>();
        // The page is opened before any engine is connected, so it comes up offline. The offline
        // panel's start button is not spinning, and the error is already set.
        QCOMPARE(page->body()->mode(), LzBodyMode::offline);
        auto *panel = page->body()->current()->findChild<LzOffline *>();
        QVERIFY(panel);
        QVERIFY(!panel->startButton()->spinnerShown());
        QCOMPARE(page->error(), std::optional<QString>(QStringLiteral("本地引擎未连接")));

        QVERIFY(connectEngine(fake));
        QCOMPARE(page->body()->mode(), LzBodyMode::content);
        // Connecting switches the body to content but sends no list request. The list body keeps
        // showing the missing-engine error until "重试" is clicked.
        QCOMPARE(fake.count(QStringLiteral("/api/uploads")), 0);
        QCOMPARE(page->listBody()->current()->findChild<LzEmpty *>()->titleLabel()->text(), QStringLiteral("本地引擎未连接"));
        buttonLabelled(page->listBody()->current(), QStringLiteral("重试"))->click();
        // The retry's request is asynchronous, so both the request and the cleared error are
        // waited for.
        QTRY_COMPARE(fake.count(QStringLiteral("/api/uploads")), 1);
        QTRY_VERIFY(!page->error());
    }

    // A failed reload keeps the old list (chips and footer still count it) and logs.
    void failedReloadKeepsItems()
    {
        TestHome home;
        FakeEngine fake;
        fake.uploads = {file("a.mp4", "video", 10)};
        QVERIFY(connectEngine(fake));
        auto page = openPage<ContentPage>();
        // Only the next GET fails, with status 500 and the engine's message. The page shows that
        // message after "读取失败：".
        fake.failNext("GET", QStringLiteral("/api/uploads"), 500, QStringLiteral("磁盘坏了"));
        buttonLabelled(page.get(), QStringLiteral("刷新"))->click();
        QTRY_VERIFY(page->error().has_value());
        QCOMPARE(*page->error(), QStringLiteral("读取失败：磁盘坏了"));
        // The item, the chip count and the log line all come from the first load, which the failed
        // reload left in place.
        QCOMPARE(page->items().size(), 1);
        QCOMPARE(page->chips()[0]->count(), 1);
        QVERIFY(home.logText().contains(QStringLiteral("content: 素材列表失败：磁盘坏了")));
    }

    // Three files, the second unreadable: two uploads, one error notice, progress to 100 %, the
    // import notice with 2 and a reload.
    void importGoesOnAfterAFailure()
    {
        TestHome home;
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        auto page = openPage<ContentPage>();
        ToastLog toasts(page.get());
        // "missing.mp4" only gets a path and no file, so reading it fails. The other two files
        // hold one byte each.
        QTemporaryDir dir;
        QStringList paths;
        for (const char *name : {"one.mp4", "missing.mp4", "three.png"}) {
            const QString p = dir.filePath(QString::fromUtf8(name));
            if (QByteArray(name) != "missing.mp4") {
                QFile f(p);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("x");
            }
            paths << p;
        }
        QStringList progressAtUpload;
        // Records the progress text at the moment each upload request reaches the fake, that is,
        // with the earlier files already done.
        connect(&fake, &FakeHttpServer::received, page.get(), [&](const RecordedRequest &r) {
            if (r.path == QLatin1String("/api/upload"))
                progressAtUpload << page->progressText();
        });
        // The picker stub returns the three paths without opening a dialog.
        ContentPage::setFilePickerForTest([paths] { return paths; });
        page->importButton()->click();
        // The click sets the uploading state at once. The progress card shows and the import
        // button reads "导入中…" before any reply has come back.
        QVERIFY(page->uploading());
        QVERIFY(page->progressCard()->isVisible());
        QCOMPARE(page->importButton()->text(), QStringLiteral("导入中…"));
        QTRY_VERIFY(!page->uploading());
        // Only the two readable files reached the fake.
        QCOMPARE(fake.received.size(), 2);
        // Each file's bytes count as they go, so at each upload the share of the files before it is
        // shown, or more up to the end of that file.
        QCOMPARE(progressAtUpload.size(), 2);
        // Drops the trailing "%" and parses the number, so "67%" gives 67.
        const auto percent = [](const QString &t) { return t.chopped(1).toInt(); };
        QVERIFY2(percent(progressAtUpload[0]) >= 0 && percent(progressAtUpload[0]) <= 33, qPrintable(progressAtUpload[0]));
        // Each file is a third of the work. The first upload sees 0 to 33 %. The third file's
        // upload sees at least 67 %, because the failed second file still counts as passed.
        QVERIFY2(percent(progressAtUpload[1]) >= 67 && percent(progressAtUpload[1]) <= 100, qPrintable(progressAtUpload[1]));
        // The missing file raises one error toast. The summary counts only the two files that were
        // imported.
        QCOMPARE(toasts.texts.size(), 2);
        QVERIFY(toasts.texts[0].startsWith(QStringLiteral("上传失败：")));
        QVERIFY(toasts.errors[0]);
        QCOMPARE(toasts.texts[1], QStringLiteral("已导入 2 个素材"));
        QVERIFY(home.logText().contains(QStringLiteral("content: 上传失败 ") + paths[1] + QStringLiteral("：")));
        // One reload follows the import: the open's GET plus that reload makes two. The fake then
        // lists the two uploaded files.
        QTRY_COMPARE(fake.count(QStringLiteral("/api/uploads")), 2);
        QTRY_COMPARE(page->items().size(), 2);
        QVERIFY(!page->progressCard()->isVisible());
    }

    // One big file: its own bytes move the percentage, so the import does not stand at 0 % until the
    // engine has answered.
    void importShowsBytes()
    {
        TestHome home;
        FakeEngine fake;
        // The engine's reply is held back by 1500, so the percentage can only move from the bytes
        // sent.
        fake.uploadDelayMs = 1500;
        QVERIFY(connectEngine(fake));
        auto page = openPage<ContentPage>();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.mp4"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 8 << 20 = 8388608 bytes of 'v', large enough for several progress steps.
            f.write(QByteArray(8 << 20, 'v'));
        }
        ContentPage::setFilePickerForTest([path] { return QStringList{path}; });
        page->importButton()->click();
        QVERIFY(page->uploading());
        // The percentage reaches 100 % while the page is still uploading, that is, before the
        // delayed reply has arrived.
        QTRY_COMPARE_WITH_TIMEOUT(page->progressText(), QStringLiteral("100%"), 10000);
        QVERIFY(page->uploading());
        QVERIFY(page->progressCard()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!page->uploading(), 10000);
        QCOMPARE(fake.received.size(), 1);
    }

    void importWithoutEngine()
    {
        TestHome home;
        auto page = openPage<ContentPage>();
        ToastLog toasts(page.get());
        int asked = 0;
        // The stub counts how often it is asked, to prove the picker is never opened without an
        // engine.
        ContentPage::setFilePickerForTest([&] { ++asked; return QStringList{}; });
        // The test calls pickAndUpload directly, without a button. It refuses before asking for
        // files and explains why in a toast.
        page->pickAndUpload();
        QCOMPARE(asked, 0);
        QCOMPARE(toasts.texts, QStringList{QStringLiteral("本地引擎未连接，先在设置里接通")});
    }

    // The annotation: topics split and cleaned, the PATCH on the file's path, a reload, "已保存".
    void annotate()
    {
        TestHome home;
        FakeEngine fake;
        fake.uploads = {file("a b.mp4", "video", 10, QStringLiteral("旧标题"), {"x"})};
        QVERIFY(connectEngine(fake));
        auto page = openPage<ContentPage>();
        ToastLog toasts(page.get());
        // The dialog opens asynchronously, so the lookup is retried until it is found.
        buttonLabelled(rowOf(*page, QStringLiteral("a b.mp4")), QStringLiteral("标注"))->click();
        LzDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog()));
        QCOMPARE(dialog->accessibleName(), QStringLiteral("标注素材"));
        LzInput *title = inputWithHint(dialog, QStringLiteral("发布标题的默认值"));
        LzInput *topics = inputWithHint(dialog, QStringLiteral("日常 vlog 城市漫步"));
        LzInput *note = inputWithHint(dialog, QStringLiteral("只给自己看"));
        // The fields start from the record: the stored title, and the tags ("x") as topic text.
        QCOMPARE(title->text(), QStringLiteral("旧标题"));
        QCOMPARE(topics->text(), QStringLiteral("x"));
        title->setText(QStringLiteral("  新标题 "));
        topics->setText(QStringLiteral("#日常, vlog #城市漫步"));
        note->setText(QStringLiteral(" 备忘 "));
        buttonLabelled(dialog, QStringLiteral("保存"))->click();
        // Waits for three requests on the list path: the open's GET, the PATCH and the reload's
        // GET, with the last one being a GET.
        QTRY_VERIFY(fake.last(QStringLiteral("/api/uploads")) && fake.last(QStringLiteral("/api/uploads"))->method == "GET" &&
                    fake.count(QStringLiteral("/api/uploads")) == 3);
        const RecordedRequest patch = fake.requests(QStringLiteral("/api/uploads"))[1];
        QCOMPARE(patch.method, QByteArray("PATCH"));
        // The path is percent-encoded in the query: slashes become %2F and the blank becomes %20.
        QCOMPARE(patch.rawQuery, QStringLiteral("path=%2Fengine%2Fuploads%2Fa%20b.mp4"));
        // Title and note are trimmed, and the topics are split the same way topicTags splits them
        // in the topics() rows.
        QCOMPARE(QJsonDocument::fromJson(patch.body).object(),
                 (QJsonObject{{"title", "新标题"}, {"tags", QJsonArray{"日常", "vlog", "城市漫步"}}, {"note", "备忘"}}));
        QTRY_VERIFY(toasts.contains(QStringLiteral("已保存")));
        QTRY_COMPARE(page->items().first().title, QStringLiteral("新标题"));
    }

    void annotateCancelledOrRefused()
    {
        TestHome home;
        FakeEngine fake;
        fake.uploads = {file("a.mp4", "video", 10)};
        QVERIFY(connectEngine(fake));
        auto page = openPage<ContentPage>();
        ToastLog toasts(page.get());
        buttonLabelled(rowOf(*page, QStringLiteral("a.mp4")), QStringLiteral("标注"))->click();
        QTRY_VERIFY(openDialog());
        // Cancelling closes the dialog without a request, so the list path still shows only the
        // open's GET.
        buttonLabelled(openDialog(), QStringLiteral("取消"))->click();
        QTRY_VERIFY(!openDialog());
        QCOMPARE(fake.count(QStringLiteral("/api/uploads")), 1);

        // Saving unchanged fields still sends a PATCH. This PATCH fails with status 400, and the
        // engine's message reaches a toast.
        fake.failNext("PATCH", QStringLiteral("/api/uploads"), 400, QStringLiteral("标题太长"));
        buttonLabelled(rowOf(*page, QStringLiteral("a.mp4")), QStringLiteral("标注"))->click();
        QTRY_VERIFY(openDialog());
        buttonLabelled(openDialog(), QStringLiteral("保存"))->click();
        QTRY_VERIFY(toasts.contains(QStringLiteral("标题太长")));
        QVERIFY(settle());
        QCOMPARE(fake.count(QStringLiteral("/api/uploads")), 2); // no reload after a failure
    }

    // Deleting a file whose path has blanks: the query is percent-encoded, then "已删除" and a reload.
    void deleteFile()
    {
        TestHome home;
        FakeEngine fake;
        // The name has a blank and a "+", the two characters most often mangled in a query string.
        fake.uploads = {file("my clip+1.mp4", "video", 10)};
        QVERIFY(connectEngine(fake));
        auto page = openPage<ContentPage>();
        ToastLog toasts(page.get());
        buttonLabelled(rowOf(*page, QStringLiteral("my clip+1.mp4")), QStringLiteral("删除"))->click();
        QTRY_VERIFY(openDialog());
        QCOMPARE(openDialog()->accessibleName(), QStringLiteral("删除素材"));
        // The confirmation names the file, and says only the local copy goes while content already
        // published stays.
        QVERIFY(openDialog()->findChildren<LzText *>().size() > 0);
        bool message = false;
        for (LzText *t : openDialog()->findChildren<LzText *>())
            message = message || t->text() == QStringLiteral("会从本机磁盘删掉「my clip+1.mp4」，已发布到平台的内容不受影响。");
        QVERIFY(message);
        buttonLabelled(openDialog(), QStringLiteral("删除"))->click();
        QTRY_VERIFY(toasts.contains(QStringLiteral("已删除")));
        const RecordedRequest del = fake.requests(QStringLiteral("/api/uploads"))[1];
        QCOMPARE(del.method, QByteArray("DELETE"));
        // "+" is sent as %2B so it is not read back as a blank. The blank is sent as %20.
        QCOMPARE(del.rawQuery, QStringLiteral("path=%2Fengine%2Fuploads%2Fmy%20clip%2B1.mp4"));
        QVERIFY(fake.uploads.isEmpty());
        // The fake dropped the file. The open's GET, the DELETE and a reload's GET make three
        // requests.
        QTRY_COMPARE(fake.count(QStringLiteral("/api/uploads")), 3);

        fake.uploads = {file("b.mp4", "video", 10)};
        // load() is called directly to pick up the fake's new list before the failing case.
        page->load();
        QTRY_VERIFY(rowOf(*page, QStringLiteral("b.mp4")));
        // The next DELETE fails with status 404. The toast puts "删除失败：" before the engine's
        // message.
        fake.failNext("DELETE", QStringLiteral("/api/uploads"), 404, QStringLiteral("文件不存在"));
        buttonLabelled(rowOf(*page, QStringLiteral("b.mp4")), QStringLiteral("删除"))->click();
        QTRY_VERIFY(openDialog());
        buttonLabelled(openDialog(), QStringLiteral("删除"))->click();
        QTRY_VERIFY(toasts.contains(QStringLiteral("删除失败：文件不存在")));
    }

    // Anything but "删除" in the confirmation keeps the file: no DELETE goes out and it stays listed.
    void deleteNeedsConfirmation_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("取消") << "cancel";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("click beside") << "backdrop";
    }
    void deleteNeedsConfirmation()
    {
        QFETCH(QString, how);
        TestHome home;
        FakeEngine fake;
        fake.uploads = {file("a.mp4", "video", 10)};
        QVERIFY(connectEngine(fake));
        auto page = openPage<ContentPage>();
        ToastLog toasts(page.get());
        buttonLabelled(rowOf(*page, QStringLiteral("a.mp4")), QStringLiteral("删除"))->click();
        QTRY_VERIFY(openDialog());
        LzDialog *d = openDialog();
        if (how == QLatin1String("cancel"))
            actionLabelled(d, QStringLiteral("取消"))->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(d, Qt::Key_Escape);
        else
            QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(2, 2));
        QTRY_VERIFY(!openDialog());
        QVERIFY(settle());
        // Whatever the dismissal, only list GETs were sent on the upload path, never a DELETE.
        for (const RecordedRequest &r : fake.requests(QStringLiteral("/api/uploads")))
            QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(fake.uploads.size(), 1);
        QVERIFY(rowOf(*page, QStringLiteral("a.mp4")));
        QVERIFY(!toasts.contains(QStringLiteral("已删除")));
    }

    // "打开目录" on a folder that is not on this computer says so and starts nothing.
    void revealMissingFolder()
    {
        TestHome home;
        FakeEngine fake;
        // A folder under the test home that is never created, so it is absent on this machine.
        fake.uploadDir = home.base() + QStringLiteral("/not-there");
        QVERIFY(connectEngine(fake));
        auto page = openPage<ContentPage>();
        ToastLog toasts(page.get());
        buttonLabelled(page.get(), QStringLiteral("打开目录"))->click();
        // The toast names the missing folder and is marked as an error.
        QCOMPARE(toasts.texts, QStringList{QStringLiteral("本机找不到素材目录：") + fake.uploadDir});
        QVERIFY(toasts.errors.first());
    }

    // Every coroutine of the page, with the page deleted while it waits.
    void deletedMidCall_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("load") << "load";
        QTest::newRow("upload") << "upload";
        QTest::newRow("annotate dialog") << "annotateDialog";
        QTest::newRow("annotate request") << "annotate";
        QTest::newRow("delete dialog") << "deleteDialog";
        QTest::newRow("delete request") << "delete";
    }
    void deletedMidCall()
    {
        QFETCH(QString, call);
        TestHome home;
        FakeEngine fake;
        fake.uploads = {file("a.mp4", "video", 10)};
        QVERIFY(connectEngine(fake));
        // release() hands the raw pointer to the test, so deleteAndSettle can delete the page
        // while a call is still waiting.
        auto *page = openPage<ContentPage>().release();
        QTemporaryDir dir;
        const QString local = dir.filePath(QStringLiteral("x.mp4"));
        {
            QFile f(local);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        // The item is copied before any call starts, since the page that holds it is deleted
        // later.
        const UploadItem item = page->items().first();
        if (call == QLatin1String("load")) {
            // Each scripted reply is delayed by 200, so the page is still waiting on it when it is
            // deleted.
            fake.script("GET", QStringLiteral("/api/uploads"), Reply::json({{"list", QJsonArray{}}}).after(200));
            page->load();
            // Two list requests: the open's GET plus this load.
            QTRY_COMPARE(fake.count(QStringLiteral("/api/uploads")), 2);
        } else if (call == QLatin1String("upload")) {
            fake.script("POST", QStringLiteral("/api/upload"), Reply::json({{"path", "/p"}}).after(200));
            // The same file is queued twice, so a second upload would follow the first. The test
            // waits only until the first upload has gone out.
            page->uploadFiles({local, local});
            QTRY_COMPARE(fake.count(QStringLiteral("/api/upload")), 1);
        } else if (call.startsWith(QLatin1String("annotate"))) {
            fake.script("PATCH", QStringLiteral("/api/uploads"), Reply::json({}).after(200));
            // "annotateDialog" stops with the dialog open. "annotate" also saves and waits until
            // the PATCH has been sent.
            page->edit(item);
            QTRY_VERIFY(openDialog());
            if (call == QLatin1String("annotate")) {
                buttonLabelled(openDialog(), QStringLiteral("保存"))->click();
                QTRY_COMPARE(fake.requests().last().method, QByteArray("PATCH"));
            }
        } else {
            fake.script("DELETE", QStringLiteral("/api/uploads"), Reply::json({}).after(200));
            page->remove(item);
            QTRY_VERIFY(openDialog());
            if (call == QLatin1String("delete")) {
                buttonLabelled(openDialog(), QStringLiteral("删除"))->click();
                QTRY_COMPARE(fake.requests().last().method, QByteArray("DELETE"));
            }
        }
        // Counts the requests before deletion. Apart from the upload, whose second request still
        // goes out, no request may appear after the page is gone.
        const int before = int(fake.requests().size());
        QVERIFY(deleteAndSettle(page));
        // Nothing that the page would have done afterwards (a reload, the next upload) happened.
        if (call == QLatin1String("upload"))
            QCOMPARE(fake.count(QStringLiteral("/api/upload")), 2); // the import goes on without the page
        else
            QCOMPARE(int(fake.requests().size()), before);
    }

    // At full width the columns keep their widths and the name takes the rest; narrower, every
    // column gives up space in proportion to its width, and only the name is ever cut.
    void columnsShareANarrowWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("narrow");
        QTest::newRow("1440") << 1440 << false;
        QTest::newRow("760") << 760 << true;
        QTest::newRow("700") << 700 << true;
    }
    void columnsShareANarrowWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, narrow);
        TestHome home;
        FakeEngine fake;
        // 734003200 bytes is exactly 700 × 1048576, which sizeText shows as "700.0 MB" and the
        // loop below looks for.
        fake.uploads = {file(QStringLiteral("vlog_上海外滩夜景_4K_60fps.mov"), "video", 734003200),
                        file(QStringLiteral("冬日限定·温暖穿搭合集.jpg"), "image", 1536)};
        QVERIFY(connectEngine(fake));
        // The page is opened at the row's width, so its layout is computed for that width.
        auto page = openPage<ContentPage>(width);
        QWidget *row = rowOf(*page, QStringLiteral("vlog_上海外滩夜景_4K_60fps.mov"));
        QVERIFY(row);
        LzText *size = nullptr;
        LzText *time = nullptr;
        for (LzText *t : row->findChildren<LzText *>()) {
            if (t->text() == QStringLiteral("700.0 MB"))
                size = t;
            if (t->text() == QStringLiteral("2026-12-15 09:00"))
                time = t;
        }
        QVERIFY(size && time);
        // The type column is the tag's parent widget, and the actions column is the parent of the
        // "去发布" button.
        QWidget *type = row->findChild<LzTag *>()->parentWidget();
        QWidget *actions = buttonLabelled(row, QStringLiteral("去发布"))->parentWidget();
        // The widths the type, size, time and actions columns ask for.
        const QList<int> asks{90, 90, 140, 186};
        const QList<int> widths{type->width(), size->width(), time->width(), actions->width()};
        // The name's width is what the row leaves after two margins of 14 and the four columns.
        // For example, a 700 row with columns summing to 440 leaves 700 − 28 − 440 = 232.
        const int name = row->width() - 2 * 14 - widths[0] - widths[1] - widths[2] - widths[3];
        const QString seen = QStringLiteral("name %1, columns %2 %3 %4 %5")
                                 .arg(name).arg(widths[0]).arg(widths[1]).arg(widths[2]).arg(widths[3]);
        if (!narrow) {
            QVERIFY2(widths == asks, qPrintable(seen));
            QVERIFY2(name >= 300, qPrintable(seen));
            return;
        }
        // Every column gives up space; none more than its share of the name's (asking 300), which
        // it only keeps back where its content needs it.
        const double share = 1.0 - name / 300.0;
        // Makes sure the narrow widths really squeeze the name, so the checks below test
        // something.
        QVERIFY2(share > 0.02, qPrintable(seen));
        for (int i = 0; i < asks.size(); ++i) {
            QVERIFY2(widths[i] < asks[i], qPrintable(seen));
            QVERIFY2(widths[i] >= asks[i] * (1 - share) - 2, qPrintable(seen));
        }
        // Nothing but the name is cut: the size and time read whole, the three buttons fit.
        QVERIFY2(!size->isElided() && !time->isElided(), qPrintable(seen));
        for (LzBtn *b : actions->findChildren<LzBtn *>()) {
            // No button is narrower than its size hint, and each button ends inside the actions
            // column.
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text() + u' ' + seen));
            QVERIFY2(b->geometry().right() < actions->width(), qPrintable(b->text() + u' ' + seen));
        }
        // The header's titles stand over their columns.
        for (LzText *t : page->findChildren<LzText *>()) {
            if (t->text() == QStringLiteral("大小"))
                QTRY_COMPARE(t->mapTo(page.get(), QPoint()).x(), size->mapTo(page.get(), QPoint()).x());
            if (t->text() == QStringLiteral("操作"))
                QTRY_COMPARE(t->width(), actions->width());
        }
    }

    // With LANZO_SHOTS_DIR set: the page wide and narrow, with data, empty, offline, loading, typed.
    void shots()
    {
        // Screenshots are taken only when this environment variable names a directory. Without it
        // the test is skipped.
        if (qEnvironmentVariable("LANZO_SHOTS_DIR").isEmpty())
            QSKIP("LANZO_SHOTS_DIR not set");
        TestHome home;
        {
            auto page = openPage<ContentPage>(1440);
            shoot(page.get(), QStringLiteral("content_offline_1440"));
            page->resize(760, 800);
            shoot(page.get(), QStringLiteral("content_offline_760"));
        }
        FakeEngine fake;
        fake.uploadDir = QStringLiteral("/home/me/.lanzo/engine/data/uploads");
        QVERIFY(connectEngine(fake));
        for (int width : {1440, 760}) {
            auto page = openPage<ContentPage>(width);
            shoot(page.get(), QStringLiteral("content_empty_%1").arg(width));
        }
        // Fourteen files: every third one, from 0, is an image, the rest are videos. Every fourth
        // one, from 0, has a title and two tags. Sizes grow by 1.5 MB per file.
        for (int i = 0; i < 14; ++i)
            fake.uploads << file(QStringLiteral("春日穿搭_%1.mp4").arg(i), i % 3 ? "video" : "image", 1536 * 1024 * (i + 1),
                                 i % 4 == 0 ? QStringLiteral("春日穿搭分享 第%1期").arg(i) : QString(),
                                 i % 4 == 0 ? QStringList{"穿搭", "日常"} : QStringList{});
        fake.uploads << file("report.pdf", "file", 90000);
        for (int width : {1440, 760}) {
            auto page = openPage<ContentPage>(width);
            shoot(page.get(), QStringLiteral("content_data_%1").arg(width));
            // "_1" matches 春日穿搭_1 and _10 to _13.
            page->search()->lineEdit()->setText(QStringLiteral("_1"));
            shoot(page.get(), QStringLiteral("content_typed_%1").arg(width));
            page->search()->lineEdit()->setText(QStringLiteral("没有这个"));
            shoot(page.get(), QStringLiteral("content_nomatch_%1").arg(width));
        }
        // The list reply is held back by 800, so a shot taken right after show() catches the
        // loading state.
        fake.script("GET", QStringLiteral("/api/uploads"), Reply::json({{"list", QJsonArray{}}}).after(800));
        // The page is built and shown directly, so the shot is taken before its list has arrived.
        auto page = std::make_unique<ContentPage>();
        page->resize(1440, 800);
        page->show();
        shoot(page.get(), QStringLiteral("content_loading_1440"));
        QVERIFY(settle());
        fake.clearScripts();
        // Old scripts are cleared first. Upload replies are then delayed by 600, so the progress
        // card stays up long enough for a shot.
        fake.script("POST", QStringLiteral("/api/upload"), Reply::json({{"path", "/p"}}).after(600));
        QTemporaryDir dir;
        const QString local = dir.filePath(QStringLiteral("x.mp4"));
        QFile f(local);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        page->uploadFiles({local, local, local});
        // The same empty file is uploaded three times. The shot waits until the progress has
        // passed 0.3.
        QTRY_VERIFY(page->uploadProgress() > 0.3);
        shoot(page.get(), QStringLiteral("content_importing_1440"));
        QTRY_VERIFY(!page->uploading());
    }
};

LZ_TEST_MAIN(TestContentPage)
} // namespace tst_content_page
#include "tst_content_page.moc"
