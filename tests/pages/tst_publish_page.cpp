// The publish editor against the fake engine: what it uploads and posts, what it refuses, and what
// happens when the user leaves while it works.
#include "core/gateway_state.h"
#include "core/http_call.h"
#include "core/navigation.h"
#include "core/platform_records.h"
#include "core/platform_store.h"
#include "pages/publish/publish_advanced.h"
#include "pages/publish/publish_controls.h"
#include "pages/publish/publish_media.h"
#include "pages/publish/publish_page.h"
#include "pages/publish/publish_targets.h"
#include "ui/file_picker.h"
#include "ui/lz_btn.h"
#include "ui/lz_chip.h"
#include "ui/lz_dialog.h"
#include "ui/lz_field.h"
#include "ui/lz_input.h"
#include "ui/lz_switch.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include "fakes/await.h"
#include "fakes/engine_screen.h"
#include "fakes/fake_engine.h"
#include "fakes/settle.h"
#include "fakes/shots.h"
#include "fakes/shown_page.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "fakes/toasts.h"
#include "fakes/ui_find.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <memory>

namespace tst_publish_page {

namespace {

// Wraps QString::fromUtf8, so each Chinese literal in these tests is read as UTF-8 bytes into a
// QString.
QString s(const char *utf8) { return QString::fromUtf8(utf8); }

// Gives the class name of the focused widget, or "(none)" when nothing has focus. imageStripKeys
// uses it so that a failed comparison names the widget that took the focus.
QString describeFocus(const QWidget *w)
{
    return w ? QString::fromLatin1(w->metaObject()->className()) : QStringLiteral("(none)");
}

// Stands in for the system's open-file dialog: answers the queued picks in order and records what
// it was asked. While held, it waits until release() (the user has the dialog open).
class Picker : public QObject
{
    Q_OBJECT
public:
    // Installs a coroutine as the test hook of FilePicker. Each request is appended to requests
    // before the hold is checked, so a dialog that is still waiting already counts as asked.
    Picker()
    {
        FilePicker::setForTest([this](FilePickRequest r) -> QCoro::Task<QList<PickedFile>> {
            requests.append(r);
            // While held, waiting is raised and the coroutine suspends until the released signal.
            // Tests read waiting to prove that the page really is parked inside the picker.
            if (held) {
                waiting = true;
                co_await qCoro(this, &Picker::released);
                waiting = false;
            }
            // An empty queue answers with no files, which is the same as a cancelled dialog.
            // Otherwise the oldest queued pick is consumed, so a pick taken after the page is gone
            // still empties the queue.
            co_return queue.isEmpty() ? QList<PickedFile>() : queue.takeFirst();
        });
    }
    // Clears the hook so that a later World, or code after this test, does not call into a deleted
    // Picker.
    ~Picker() override { FilePicker::setForTest({}); }
    // held is cleared before emitting, so a request that arrives after release() is answered at
    // once instead of waiting for another signal.
    void release()
    {
        held = false;
        emit released();
    }

    // Each entry is the whole answer to one dialog, which may hold one file or many.
    QList<QList<PickedFile>> queue;
    QList<FilePickRequest> requests;
    // Set by a test before the page opens a dialog; it simulates a dialog the user keeps open.
    bool held = false;
    bool waiting = false;

signals:
    void released();
};

// A signed-out world with the fake engine as the engine: the built-in platforms and some accounts.
struct World
{
    // Members are destroyed in reverse order, so page (declared last) would go before the picker
    // and the engine even without the explicit reset in the destructor.
    TestHome home;
    FakeEngine engine;
    QTemporaryDir files;
    Picker picker;
    std::unique_ptr<PublishPage> page;

    World()
    {
        // Global state that outlives a test (engine state, pending navigation, hand-over file and
        // template) is reset here, so no test sees what an earlier one left behind.
        resetEngineState();
        shellNavigate().clear();
        pendingPublishFile().clear();
        pendingTemplate().clear();
        // Toast durations are fixed for the test, so toast() can still read a notice after the
        // awaited steps.
        LzToast::setDurations(3000, 5000);
        engine.platforms = builtinPlatformObjects();
        engine.addAccount(s("douyin"), s("抖音一号"));
        // This account is added with false, unlike the others. targetColumn expects one douyin
        // account reported as pending a login check, and imageNoteWithCover picks this account by
        // name.
        engine.addAccount(s("douyin"), s("抖音二号"), false);
        engine.addAccount(s("bilibili"), s("B站号"));
        engine.addAccount(s("xiaohongshu"), s("红薯"));
        engine.addAccount(s("weibo"), s("微博号"));
        engine.addAccount(s("zhihu"), s("知乎号"));
        engine.addAccount(s("tencent"), s("视频号"));
        // Saving the fake engine's origin into GatewayState is what makes the page see a connected
        // engine. Resetting that state is how refusals produces the no-engine case.
        outcome(GatewayState::I().save(engine.origin(), {}));
        settle();
    }
    ~World()
    {
        // The page is destroyed first, while the fake engine, the picker and any open screens
        // still exist, so its teardown never touches freed fakes.
        page.reset();
        closeScreens();
        resetEngineState();
        shellNavigate().clear();
        pendingPublishFile().clear();
    }

    // Shown as far as the page can tell, but painted only for the pictures (shadows are slow to draw).
    PublishPage *open(int width = 1440, bool painted = false)
    {
        // A new page replaces any earlier one. The old page is deleted only after the new one is
        // built, which the shots test relies on when it reopens in a loop.
        page = std::make_unique<PublishPage>();
        // With WA_DontShowOnScreen the widget believes it is shown (visibility, layout, focus)
        // without being drawn on screen. Only tests that take pictures or need window activation
        // pass painted.
        page->setAttribute(Qt::WA_DontShowOnScreen, !painted);
        page->resize(width, 1000);
        page->show();
        // Lets the show and layout events run before the test inspects geometry or child widgets.
        QCoreApplication::processEvents();
        return page.get();
    }

    // A local file with some content; its size is what the picker reports.
    PickedFile file(const QString &name, const QByteArray &content)
    {
        const QString path = files.filePath(name);
        // The file is written into the temporary directory, which is removed with the World, so
        // tests can reuse names like "v.mp4".
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        // The reported size is the byte count of content, for example 11 for "VIDEO-BYTES", and
        // not a size read back from disk.
        return PickedFile{path, name, content.size()};
    }
    QImage pngOf(QColor c)
    {
        // A small solid-colour picture. The colour only tells the images apart in screenshots; the
        // tests compare paths, not pixels.
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(c);
        return img;
    }
    PickedFile image(const QString &name, QColor c = Qt::red)
    {
        const QString path = files.filePath(name);
        pngOf(c).save(path, "PNG");
        // Unlike file(), the size is read back from disk, because it depends on the PNG encoder.
        return PickedFile{path, name, QFileInfo(path).size()};
    }

    // Queues a one-file answer and runs pickFile to its end. The page's single request consumes
    // exactly that answer.
    void pickVideo(const PickedFile &f)
    {
        picker.queue.append({f});
        outcome(page->pickFile());
    }
    // All files in fs form one multi-select answer, as if picked together in a single dialog.
    void pickImages(const QList<PickedFile> &fs)
    {
        picker.queue.append(fs);
        outcome(page->pickImages());
    }
    // Sets the text directly, with no key events. typingKeepsFocusedInput uses QTest::keyClicks
    // where cursor position and focus matter.
    void type(LzInput *input, const QString &text) { input->setText(text); }

    QString toast() const { return toastText(page.get()); }
    bool toastIsError() const { return ::toastIsError(page.get()); }
    LzBtn *publishButton() const { return page->targetColumn()->publishButton(); }

    // Presses the publish button and waits for the submission to end.
    void submit()
    {
        // Awaits the whole submission, so the requests, toast, navigation and form state can be
        // checked right after it returns.
        outcome(page->submit());
    }
    // The account choice of a platform, answered with the given names ticked.
    void chooseAccounts(const QString &key, const QStringList &names, bool confirm = true)
    {
        // The task is started before the dialog exists. It runs until the dialog opens and then
        // waits for the confirm or cancel clicked below.
        auto task = page->pickAccounts(key);
        QVERIFY(QTest::qWaitFor([] { return openDialog() != nullptr; }, 3000));
        LzDialog *d = openDialog();
        // "全不选" unticks every account first, so only the named accounts end up ticked. An empty
        // names list therefore leaves the choice empty.
        buttonLabelled(d, s("全不选"))->click();
        for (QWidget *row : d->findChildren<QWidget *>())
            if (names.contains(row->accessibleName()) && row->metaObject()->className() != QByteArray("LzText")) {
                QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(5, 5));
                break;
            }
        // confirm selects the "确定" button, and false selects "取消", which leaves the stored choice
        // as it was.
        buttonLabelled(d, confirm ? s("确定") : s("取消"))->click();
        outcome(std::move(task));
    }
};

} // namespace

class TestPublishPage : public QObject
{
    Q_OBJECT
private slots:
    // Deletes the widgets a test scheduled with deleteLater, so they do not live on into the next
    // test's World.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // A video with a cover to three targets on two platforms: the video, then the cover, then one
    // body with its keys in their order.
    void videoToThreeTargets()
    {
        World w;
        PublishPage *page = w.open();
        const PickedFile video = w.file(s("trip.mp4"), "VIDEO-BYTES");
        w.pickVideo(video);
        // A single-file video request filters on the listed extensions, and multiple is false.
        QCOMPARE(w.picker.requests.last().filterText, s("Videos (*.avi,*.flv,*.mkv,*.mov,*.mp4,*.mpeg,*.webm,*.wmv)"));
        QCOMPARE(w.picker.requests.last().multiple, false);
        // An empty title is filled with the picked file's base name, so "trip.mp4" gives "trip".
        QCOMPARE(page->titleInput()->text(), s("trip"));
        // The padding is stripped on send: the expected body has "海边旅行 vlog" and "看海".
        w.type(page->titleInput(), s("  海边旅行 vlog  "));
        w.type(page->descInput(), s(" 看海 "));
        // Tags are split on an ASCII comma, a full-width comma and runs of spaces, giving the four
        // tags in the expected body.
        w.type(page->tagsInput(), s("旅行,海边，日落  vlog"));
        w.type(page->scheduleInput(), s("2026-12-20 18:30")); // switch off: not sent
        // The douyin key has two accounts, so two platforms yield three targets: both douyin
        // accounts plus the bilibili one.
        page->togglePlat(s("douyin"));
        page->togglePlat(s("bilibili"));
        page->setAdvancedOpen(true);
        // The cover pick comes through the same picker hook, with an image filter instead of the
        // video one.
        w.picker.queue.append({w.image(s("cover.png"))});
        outcome(page->pickCover());
        QCOMPARE(w.picker.requests.last().filterText, s("Images (*.bmp,*.gif,*.jpeg,*.jpg,*.png)"));
        w.type(page->collectionInput(), s(" 海边合集 "));
        // The padded " 21 " goes to the bilibili target's category as "21". Both douyin targets
        // instead carry the trimmed categoryInput, "旅行".
        w.type(page->biliTidInput(), s(" 21 "));
        w.type(page->categoryInput(), s(" 旅行 "));
        w.type(page->shortTitleInput(), s("短")); // no picked platform takes it
        page->setDraft(true);                     // no picked platform saves drafts
        // The button counts platforms (2), not targets (3).
        QCOMPARE(w.publishButton()->text(), s("一键发布到 2 个平台"));
        QVERIFY(w.publishButton()->isEnabled());

        QStringList progress;
        // The slot reads the page's progress text at the moment each upload or publish request
        // reaches the engine. This records which step the page announced for each request.
        connect(&w.engine, &FakeHttpServer::received, page, [&](const RecordedRequest &r) {
            // How far the video has come depends on when curl last reported; the step is what counts.
            static const QRegularExpression percent(s(" \\d+%$"));
            if (r.path == s("/api/upload") || r.path == s("/api/publish"))
                progress << QString(page->state().progress).remove(percent);
        });
        w.submit();

        // received holds only the uploaded files: the video first, then the cover.
        QCOMPARE(w.engine.received.size(), 2);
        QCOMPARE(w.engine.received[0].fileName, s("trip.mp4"));
        QCOMPARE(w.engine.received[0].content, QByteArray("VIDEO-BYTES"));
        QCOMPARE(w.engine.received[0].contentType, QByteArray("application/octet-stream"));
        QCOMPARE(w.engine.received[1].fileName, s("cover.png"));
        QStringList paths;
        // requests() lists every request the engine saw, so only upload and publish calls are
        // kept, to check their order.
        for (const RecordedRequest &r : w.engine.requests())
            if (r.path.startsWith(s("/api/upload")) || r.path == s("/api/publish"))
                paths << r.method + u' ' + r.path;
        QCOMPARE(paths, (QStringList{s("POST /api/upload"), s("POST /api/upload"), s("POST /api/publish")}));
        QCOMPARE(progress, (QStringList{s("正在上传素材…"), s("正在上传封面…"), s("正在提交 3 个平台…")}));
        // The keys appear in a fixed order. file and cover are the engine-side paths that the
        // uploads returned. schedule is empty because the switch is off, and short_title and draft
        // are blank because no picked platform takes them.
        const QByteArray expected = QByteArray(
            R"({"file":"/engine/uploads/trip.mp4","images":[],"title":"海边旅行 vlog","description":"看海",)"
            R"("tags":["旅行","海边","日落","vlog"],"kind":"video","schedule":"","cover":"/engine/uploads/cover.png",)"
            R"("collection":"海边合集","category":"","originality":"original","short_title":"","draft":false,)"
            R"("targets":[{"platform":"douyin","account":"抖音一号","category":"旅行"},)"
            R"({"platform":"douyin","account":"抖音二号","category":"旅行"},)"
            R"({"platform":"bilibili","account":"B站号","category":"21"}]})");
        QCOMPARE(w.engine.last(s("/api/publish"))->body, expected);
        // The body is sent as JSON, while the video upload above goes out as octet-stream.
        QCOMPARE(w.engine.last(s("/api/publish"))->header("Content-Type"), QByteArray("application/json"));

        // Done: the notice, the form cleared, the kind and originality kept, off to the task centre.
        QCOMPARE(w.toast(), s("已提交 3 个发布任务"));
        // A successful submission asks the shell to navigate to "tasks".
        QCOMPARE(shellNavigate().value().value_or(QString()), s("tasks"));
        QVERIFY(page->state().plats.isEmpty());
        QVERIFY(!page->state().video && !page->state().cover);
        QCOMPARE(page->titleInput()->text(), QString());
        QCOMPARE(page->biliTidInput()->text(), QString());
        QCOMPARE(page->scheduleInput()->text(), QString());
        QVERIFY(!page->state().draft && !page->state().busy);
        // The advanced section's open state survives the reset, along with the kind and
        // originality.
        QVERIFY(page->state().advancedOpen);
        // Success is also logged at info level, with the same text as the toast.
        QVERIFY(w.home.logText().contains(s("[I] publish: 已提交 3 个发布任务")));
    }

    // An image note: the images in strip order, each announced; a cover set earlier is never sent.
    void imageNoteWithCover()
    {
        World w;
        PublishPage *page = w.open();
        w.picker.queue.append({w.image(s("封面.png"))});
        // A cover picked while in video mode is dropped when the kind switches to note.
        outcome(page->pickCover());
        page->switchKind(true);
        QVERIFY(!page->state().cover);
        // Even a cover set directly after the switch must not appear in the body: the expected
        // "cover" is empty.
        page->setCover(w.files.filePath(s("封面.png"))); // whatever holds it, a note sends no cover
        w.pickImages({w.image(s("a.png"), Qt::red), w.image(s("b.png"), Qt::blue), w.image(s("c.png"), Qt::green)});
        QCOMPARE(w.picker.requests.last().multiple, true);
        // As with a video, the empty title is filled with the first picked file's base name.
        QCOMPARE(page->titleInput()->text(), s("a"));
        // Moving index 2 to 0 turns a, b, c into c, a, b. That is the order of the uploads and of
        // the "images" list.
        page->moveImage(2, 0); // c first
        w.type(page->titleInput(), s("三张图"));
        w.type(page->descInput(), s("正文"));
        // With the switch on, the schedule is sent trimmed, as "2026-12-20 18:30".
        page->setScheduled(true);
        w.type(page->scheduleInput(), s(" 2026-12-20 18:30 "));
        page->setOriginality(s("reprint"));
        page->togglePlat(s("xiaohongshu"));
        page->togglePlat(s("douyin"));
        // Only 抖音二号 is ticked, so the douyin target uses that account instead of the first one.
        w.chooseAccounts(s("douyin"), {s("抖音二号")});
        QStringList progress;
        connect(&w.engine, &FakeHttpServer::received, page, [&](const RecordedRequest &r) {
            if (r.path == s("/api/upload") || r.path == s("/api/publish"))
                progress << page->state().progress;
        });
        w.submit();

        QCOMPARE(w.engine.received.size(), 3);
        QCOMPARE(w.engine.received[0].fileName, s("c.png"));
        QCOMPARE(w.engine.received[1].fileName, s("a.png"));
        QCOMPARE(w.engine.received[2].fileName, s("b.png"));
        // Each image upload is announced with its place out of three. The final step counts two
        // platforms, here one target each.
        QCOMPARE(progress, (QStringList{s("正在上传第 1/3 张…"), s("正在上传第 2/3 张…"), s("正在上传第 3/3 张…"),
                                        s("正在提交 2 个平台…")}));
        const QByteArray expected = QByteArray(
            R"({"file":"","images":["/engine/uploads/c.png","/engine/uploads/a.png","/engine/uploads/b.png"],)"
            R"("title":"三张图","description":"正文","tags":[],"kind":"note","schedule":"2026-12-20 18:30","cover":"",)"
            R"("collection":"","category":"","originality":"reprint","short_title":"","draft":false,)"
            R"("targets":[{"platform":"xiaohongshu","account":"红薯","category":""},)"
            R"({"platform":"douyin","account":"抖音二号","category":""}]})");
        QCOMPARE(w.engine.last(s("/api/publish"))->body, expected);
        QCOMPARE(page->state().isNote, true);
        QCOMPARE(page->state().originality, s("reprint")); // kept for the life of the page
        // The schedule switch is reset by the successful submit, while the kind and originality
        // stay.
        QVERIFY(!page->state().scheduled);
    }

    // Each refusal in its order: every case passes the checks before it and fails its own.
    void refusals_data()
    {
        // stage drives the setup in refusals. Each higher stage keeps the setup of the lower ones,
        // so every check before its own passes.
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("opensAdvanced");
        QTest::newRow("no video") << 0 << s("请先选择要发布的视频") << false;
        QTest::newRow("no image") << 1 << s("至少加一张图片") << false;
        QTest::newRow("blank title") << 2 << s("请填写标题") << false;
        QTest::newRow("nothing picked") << 3 << s("请至少勾选一个平台") << false;
        // The check for a connected engine comes after the form checks, so stages 0 to 3 are
        // refused even with an engine.
        QTest::newRow("no engine") << 4 << s("本地引擎未连接，先到设置里接通") << false;
        QTest::newRow("title too long") << 5 << s("标题最多 30 字，现在是 31 字") << false;
        QTest::newRow("title too short") << 6 << s("标题至少 5 字，现在是 3 字") << false;
        // Only the partition refusals open the advanced section, because that is where the
        // partition is typed.
        QTest::newRow("no partition") << 7 << s("B 站必须选分区（填数字 ID，如 21 是日常）") << true;
        QTest::newRow("partition name") << 8 << s("B 站分区要填数字 ID，不是分区名") << true;
        QTest::newRow("no account") << 9 << s("抖音 还没有选中任何账号，去「账号矩阵」扫码或勾上") << false;
    }
    void refusals()
    {
        QFETCH(int, stage);
        QFETCH(QString, text);
        QFETCH(bool, opensAdvanced);
        World w;
        PublishPage *page = w.open();
        // Stage 1 switches to note, so the missing-media check asks for an image. Stage 0 stays a
        // video with nothing picked.
        if (stage == 1)
            page->switchKind(true);
        if (stage >= 2)
            w.pickVideo(w.file(s("v.mp4"), "V"));
        // Stage 2's title is only spaces, which counts as blank. Later stages get a valid title,
        // which stages 5 and 6 replace.
        w.type(page->titleInput(), stage == 2 ? s("   ") : s("一个正常的标题"));
        if (stage >= 4) {
            page->togglePlat(s("douyin"));
            page->togglePlat(s("bilibili"));
        }
        // With the gateway state reset the page has no engine, even though the form is complete.
        if (stage == 4)
            GatewayState::I().reset();
        // Adding weibo brings in the 30-character maximum. Bilibili is picked with no partition,
        // so this stage also shows that the length check comes before the partition check.
        if (stage == 5) {
            page->togglePlat(s("weibo"));
            w.type(page->titleInput(), QString(31, u'字'));
        }
        // Adding zhihu brings in the 5-character minimum, which "三个字" (3) fails.
        if (stage == 6) {
            page->togglePlat(s("zhihu"));
            w.type(page->titleInput(), s("三个字"));
        }
        // A non-numeric partition is refused with its own text, which differs from the empty case
        // of stage 7.
        if (stage == 8)
            w.type(page->biliTidInput(), s("日常"));
        if (stage == 9) {
            w.type(page->biliTidInput(), s("21"));
            // An empty account choice for douyin is stored, and the check on accounts is the last
            // one.
            w.chooseAccounts(s("douyin"), {});
            QVERIFY(page->state().plats.contains(s("douyin"))); // an empty choice keeps it picked
        }
        // The section starts closed, so opensAdvanced can only be true if the refusal itself
        // opened it.
        QVERIFY(!page->state().advancedOpen);
        w.submit();
        QCOMPARE(w.toast(), text);
        QVERIFY(w.toastIsError());
        QCOMPARE(page->state().advancedOpen, opensAdvanced);
        // A refusal sends nothing: no upload and no publish request.
        QCOMPARE(w.engine.count(s("/api/upload")), 0);
        QCOMPARE(w.engine.count(s("/api/publish")), 0);
        QVERIFY(!page->state().busy);
    }

    // The partition id: decimal with an optional sign or 0x hexadecimal, sent trimmed as typed.
    void partition_data()
    {
        // Each row types a partition and expects it either refused or sent as the trimmed text,
        // never converted to another number.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");  // empty: refused
        QTest::addColumn<QString>("chip");  // the preset chip shown selected, empty for none
        QTest::newRow("padded") << s(" 21 ") << s("21") << s("日常 21");
        QTest::newRow("name") << s("日常") << QString() << QString();
        QTest::newRow("leading zero") << s("09") << s("09") << QString();
        // "0x15" is sent as typed, yet it selects the "日常 21" chip, so chips are matched by
        // numeric value and not by text.
        QTest::newRow("hex") << s("0x15") << s("0x15") << s("日常 21");
        QTest::newRow("negative") << s("-3") << s("-3") << QString();
    }
    void partition()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(QString, chip);
        World w;
        PublishPage *page = w.open();
        w.pickVideo(w.file(s("v.mp4"), "V"));
        // A two-character title is accepted here; the length limits in titleLimits and refusals
        // appear only when weibo or zhihu are picked.
        w.type(page->titleInput(), s("分区"));
        page->togglePlat(s("bilibili"));
        page->setAdvancedOpen(true);
        w.type(page->biliTidInput(), typed);
        // Collects the text of the selected preset chips. For "padded" and "hex" exactly one, "日常
        // 21", is expected.
        QStringList selected;
        for (LzChip *c : page->advancedSection()->presetChips())
            if (c->isSelected())
                selected << c->text();
        QCOMPARE(selected, chip.isEmpty() ? QStringList() : QStringList{chip});
        w.submit();
        if (sent.isEmpty()) {
            QCOMPARE(w.toast(), s("B 站分区要填数字 ID，不是分区名"));
            QCOMPARE(w.engine.count(s("/api/publish")), 0);
            return;
        }
        QCOMPARE(w.engine.publishes.size(), 1);
        // The partition goes out as the category of the first, and only, target.
        QCOMPARE(w.engine.publishes[0]["targets"].toArray()[0].toObject()["category"].toString(), sent);
    }

    // A chip of a preset writes its id into the input.
    void presetChipWritesId()
    {
        World w;
        PublishPage *page = w.open();
        page->setAdvancedOpen(true);
        // 999 matches no preset, so no chip is selected.
        w.type(page->biliTidInput(), s("999"));
        for (LzChip *c : page->advancedSection()->presetChips())
            QVERIFY(!c->isSelected());
        for (LzChip *c : page->advancedSection()->presetChips())
            if (c->text() == s("游戏 4"))
                c->click();
        QCOMPARE(page->biliTidInput()->text(), s("4"));
    }

    // A refused upload shows the engine's detail and keeps every part of the form.
    void uploadRefused()
    {
        World w;
        PublishPage *page = w.open();
        w.pickVideo(w.file(s("big.mp4"), "BIG"));
        w.type(page->titleInput(), s("大文件"));
        w.type(page->tagsInput(), s("a b"));
        page->togglePlat(s("douyin"));
        page->setAdvancedOpen(true);
        w.type(page->collectionInput(), s("合集"));
        // The next upload fails with status 413 and a detail text. The toast shows exactly that
        // detail.
        w.engine.failNext("POST", s("/api/upload"), 413, s("文件太大，引擎最多收 2 GB"));
        w.submit();
        QCOMPARE(w.toast(), s("文件太大，引擎最多收 2 GB"));
        QVERIFY(w.toastIsError());
        QCOMPARE(w.engine.count(s("/api/publish")), 0);
        QCOMPARE(page->titleInput()->text(), s("大文件"));
        QCOMPARE(page->tagsInput()->text(), s("a b"));
        QCOMPARE(page->collectionInput()->text(), s("合集"));
        // After the failure the whole form stays filled: title, tags, collection, platforms and
        // video.
        QCOMPARE(page->state().plats, QStringList{s("douyin")});
        QVERIFY(page->state().video);
        QVERIFY(!page->state().busy);
        QCOMPARE(w.publishButton()->text(), s("一键发布到 1 个平台"));
        // No navigation happens after a failed submission.
        QVERIFY(shellNavigate().isNull());
        // Failures are logged at warning level with the "发布失败：" prefix before the engine's detail.
        QVERIFY(w.home.logText().contains(s("[W] publish: 发布失败：文件太大，引擎最多收 2 GB")));
    }

    // A video on its way shows how far it has come on the publish button, and the step after it
    // follows once the engine has the file.
    void videoUploadShowsPercent()
    {
        World w;
        // Painted only when pictures are collected, because shoot below needs a drawn window.
        PublishPage *page = w.open(1440, !qEnvironmentVariableIsEmpty("LANZO_SHOTS_DIR"));
        // 24 MiB of content together with the upload delay keeps the upload running long enough
        // for percentages to show on the button.
        w.pickVideo(w.file(s("长视频.mp4"), QByteArray(24 << 20, 'v')));
        page->togglePlat(s("douyin"));
        w.engine.uploadDelayMs = 1500;
        // The submission is not awaited yet, so the button can be watched while the upload runs.
        auto task = page->submit();
        static const QRegularExpression shown(s("^正在上传素材… (\\d+)%$"));
        // Waits for any "正在上传素材… N%" text. The exact percentage depends on timing, so only the
        // form is checked.
        QTRY_VERIFY_WITH_TIMEOUT(shown.match(w.publishButton()->text()).hasMatch(), 10000);
        QVERIFY(page->state().busy);
        QVERIFY(w.publishButton()->isLoading());
        shoot(page, s("publish_uploading_1440"));
        // The button reaches 100% before the publish step, which is then awaited through the task.
        QTRY_COMPARE_WITH_TIMEOUT(w.publishButton()->text(), s("正在上传素材… 100%"), 10000);
        outcome(std::move(task));
        QCOMPARE(w.engine.count(s("/api/publish")), 1);
        // Two tasks are expected, because douyin has two accounts.
        QCOMPARE(w.toast(), s("已提交 2 个发布任务"));
    }

    // With warnings the dialog lists them, and the page switches only after "知道了".
    void warningsDialog()
    {
        World w;
        PublishPage *page = w.open();
        // The fake engine returns these warnings with its publish reply, and the page shows them
        // in a dialog instead of navigating at once.
        w.engine.publishWarnings = {s("微博 不支持定时"), s("抖音 不支持短标题")};
        w.pickVideo(w.file(s("v.mp4"), "V"));
        w.type(page->titleInput(), s("有警告"));
        page->togglePlat(s("douyin"));
        auto task = page->submit();
        QVERIFY(QTest::qWaitFor([] { return openDialog() != nullptr; }, 5000));
        LzDialog *d = openDialog();
        // The dialog's accessible name gives the number of submitted tasks, two for the two douyin
        // accounts.
        QCOMPARE(d->accessibleName(), s("已提交 2 个任务"));
        QStringList lines;
        // Warning lines are the dialog texts that start with "· ", in the order the engine sent
        // them.
        for (LzText *t : d->findChildren<LzText *>())
            if (t->text().startsWith(s("· ")))
                lines << t->text();
        QCOMPARE(lines, (QStringList{s("· 微博 不支持定时"), s("· 抖音 不支持短标题")}));
        QVERIFY(page->state().plats.isEmpty()); // the form is cleared before the dialog
        QTest::qWait(50); // nothing navigates while the dialog is open
        QVERIFY(shellNavigate().isNull());
        buttonLabelled(d, s("知道了"))->click();
        // Awaiting the task only after "知道了" shows that the submission waits for the dialog before
        // navigating.
        outcome(std::move(task));
        QCOMPARE(shellNavigate().value().value_or(QString()), s("tasks"));
    }

    // A reply whose "tasks" is not a list is a failure: nothing is cleared and the page stays.
    void tasksNotAList_data()
    {
        // Each reply carries status 200 with JSON, yet lacks a "tasks" array: a number, a missing
        // key and an object.
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("number") << QByteArray(R"({"tasks":3})");
        QTest::newRow("missing") << QByteArray(R"({"ok":true})");
        QTest::newRow("object") << QByteArray(R"({"tasks":{"id":"t1"}})");
    }
    void tasksNotAList()
    {
        QFETCH(QByteArray, reply);
        World w;
        PublishPage *page = w.open();
        w.pickVideo(w.file(s("v.mp4"), "V"));
        w.type(page->titleInput(), s("标题"));
        page->togglePlat(s("douyin"));
        w.engine.script("POST", s("/api/publish"), Reply::text(reply, 200, "application/json"));
        w.submit();
        QVERIFY(w.toastIsError());
        // The error toast names the "tasks" key, so the user sees which part of the reply was
        // wrong.
        QVERIFY(w.toast().contains(s("tasks")));
        QCOMPARE(page->titleInput()->text(), s("标题"));
        QCOMPARE(page->state().plats, QStringList{s("douyin")});
        QVERIFY(shellNavigate().isNull());
    }

    // A file from the content library already lies on the engine: its path is sent, nothing uploaded.
    void libraryHandOver_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("note");
        QTest::addColumn<QString>("title");
        // A Windows-style path with an upper-case extension still counts as a video. The title
        // keeps the base name's case, "Trip".
        QTest::newRow("video") << s("D:\\clips\\Trip.MP4") << false << s("Trip");
        // A .WEBP path switches the page to note and becomes its only image.
        QTest::newRow("image") << s("/engine/uploads/photo.WEBP") << true << s("photo");
    }
    void libraryHandOver()
    {
        QFETCH(QString, path);
        QFETCH(bool, note);
        QFETCH(QString, title);
        World w;
        // The hand-over is set before the page exists. Opening the page consumes it, which leaves
        // the pending value null.
        pendingPublishFile().set(path);
        PublishPage *page = w.open();
        QVERIFY(pendingPublishFile().isNull());
        QCOMPARE(page->state().isNote, note);
        QCOMPARE(page->titleInput()->text(), title);
        if (!note)
            QCOMPARE(page->mediaZone()->videoSize()->text(), s("已在内容库中"));
        else
            QCOMPARE(page->state().images, QStringList{path});
        page->togglePlat(s("douyin"));
        w.submit();
        // No upload happens: the path is sent as given, in "file" for a video or in "images" for a
        // note.
        QCOMPARE(w.engine.count(s("/api/upload")), 0);
        QCOMPARE(w.engine.publishes.size(), 1);
        const QJsonObject body = w.engine.publishes[0];
        QCOMPARE(body["file"].toString(), note ? QString() : path);
        QCOMPARE(body["images"].toArray(), note ? QJsonArray{path} : QJsonArray());
    }

    // A hand-over while the page is open is taken at once; an empty path is left alone.
    void handOverWhileOpen()
    {
        World w;
        // Five templates are added, yet only four chips are expected to appear.
        for (const char *name : {"一", "二", "三", "四", "五"})
            w.engine.templates.append(QJsonObject{{"id", s(name)}, {"name", s(name)}, {"title", s("标题") + s(name)}});
        PublishPage *page = w.open();
        // The first four templates of the store, loaded after the first frame, as chips.
        QVERIFY(QTest::qWaitFor([&] { return buttonLabelled(page, s("四")) || visibleButton(page, s("四")); }, 5000));
        QVERIFY(!visibleButton(page, s("五")));
        // Clicking a template chip applies that template's title.
        visibleButton(page, s("二"))->click();
        QCOMPARE(page->titleInput()->text(), s("标题二"));
        page->titleInput()->setText(QString());
        w.type(page->titleInput(), s("已有标题"));
        // An empty hand-over is not taken: it stays pending and no video is set.
        pendingPublishFile().set(QString());
        QVERIFY(!pendingPublishFile().isNull());
        QVERIFY(!page->state().video);
        // A non-empty hand-over is taken at once by the open page. The existing title is kept and
        // not replaced by the file name.
        pendingPublishFile().set(s("/engine/uploads/x.mov"));
        QVERIFY(pendingPublishFile().isNull());
        QCOMPARE(page->state().video.value_or(QString()), s("/engine/uploads/x.mov"));
        QCOMPARE(page->titleInput()->text(), s("已有标题"));
        TemplateInfo t;
        t.name = s("口播");
        t.title = s("模板标题");
        t.tags = {s("a"), s("b")};
        w.type(page->descInput(), s("写好的简介"));
        // Applying a template replaces the title and joins its tags with spaces. The description,
        // which the template leaves empty, keeps what was typed.
        pendingTemplate().set(std::make_shared<const TemplateInfo>(t));
        QVERIFY(pendingTemplate().isNull());
        QCOMPARE(page->titleInput()->text(), s("模板标题"));
        QCOMPARE(page->descInput()->text(), s("写好的简介"));
        QCOMPARE(page->tagsInput()->text(), s("a b"));
        QCOMPARE(w.toast(), s("已套用模板「口播」，素材和账号还得自己选"));
    }

    // The template chips follow the store in place: a reload keeps the chip that has the focus, and a
    // template that changed gets a new chip beside the kept ones.
    void templateChipsKept()
    {
        World w;
        for (const char *name : {"一", "二"})
            w.engine.templates.append(QJsonObject{{"id", s(name)}, {"name", s(name)}});
        // Painted, so the window can be activated and real keyboard focus checked.
        PublishPage *page = w.open(1440, true);
        QTRY_VERIFY_WITH_TIMEOUT(visibleButton(page, s("二")), 10000);
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page));
        // A QPointer becomes null if the chip is deleted, so each check below also proves the chip
        // survived the reload.
        const QPointer<QAbstractButton> second = visibleButton(page, s("二"));
        second->setFocus(Qt::TabFocusReason);
        QVERIFY(second && QApplication::focusWidget() == second);
        // A forced store reload with no changes must keep the same chip widget and its focus.
        QCoro::waitFor(PlatformStore::I().load(std::nullopt, true));
        QVERIFY(settle());
        QVERIFY(second && visibleButton(page, s("二")) == second);
        QVERIFY(second && QApplication::focusWidget() == second);
        // Renaming the first template should add a new chip "壹" and drop "一", while the untouched
        // "二" keeps its widget and focus.
        w.engine.templates[0] = QJsonObject{{"id", s("一")}, {"name", s("壹")}};
        QCoro::waitFor(PlatformStore::I().load(std::nullopt, true));
        QVERIFY(settle());
        QTRY_VERIFY(visibleButton(page, s("壹")));
        QVERIFY(!visibleButton(page, s("一")));
        QVERIFY(second && visibleButton(page, s("二")) == second);
        QVERIFY(second && QApplication::focusWidget() == second);
    }

    // Leaving mid-upload: the uploads and the publish still happen once, and the log tells.
    void leftMidSubmission_data()
    {
        QTest::addColumn<QString>("waitOn");
        QTest::newRow("upload") << s("/api/upload");
        QTest::newRow("publish") << s("/api/publish");
    }
    void leftMidSubmission()
    {
        QFETCH(QString, waitOn);
        World w;
        PublishPage *page = w.open();
        w.pickVideo(w.file(s("v.mp4"), "V"));
        w.type(page->titleInput(), s("走开了"));
        page->togglePlat(s("douyin"));
        page->togglePlat(s("bilibili"));
        w.type(page->biliTidInput(), s("21"));
        // The first row delays the upload. The second makes the publish reply, three tasks, arrive
        // 300 ms late.
        if (waitOn == s("/api/upload"))
            w.engine.uploadDelayMs = 300;
        else
            w.engine.script("POST", waitOn, Reply::json({{"tasks", QJsonArray{1, 2, 3}}}).after(300));
        auto task = page->submit();
        // Waits until the request being delayed has reached the engine, so the page is deleted
        // mid-flight at that step.
        QVERIFY(QTest::qWaitFor([&] { return w.engine.count(waitOn) == 1; }, 3000));
        // Deleting the page while its submission is suspended. Awaiting the task must then still
        // complete the work.
        w.page.reset();
        outcome(std::move(task));
        QVERIFY(settle());
        // The publish still goes out exactly once, even when the page was deleted during the
        // upload.
        QCOMPARE(w.engine.count(s("/api/publish")), 1);
        QVERIFY(w.home.logText().contains(s("[I] publish: 已提交 3 个发布任务")));
        // With the page gone, the success is logged but no navigation is requested.
        QVERIFY(shellNavigate().isNull());
    }

    // Each coroutine of the page, with the page deleted while it waits.
    void deletedWhileDialogOpen_data()
    {
        // which selects the coroutine: 0 pickFile, 1 pickImages (after switching to note), 2
        // pickCover.
        QTest::addColumn<int>("which");
        QTest::newRow("pickFile") << 0;
        QTest::newRow("pickImages") << 1;
        QTest::newRow("pickCover") << 2;
    }
    void deletedWhileDialogOpen()
    {
        QFETCH(int, which);
        World w;
        PublishPage *page = w.open();
        // Holding the picker keeps each coroutine suspended inside the dialog until the page is
        // deleted.
        w.picker.held = true;
        w.picker.queue.append({w.image(s("a.png"))});
        if (which == 1)
            page->switchKind(true);
        auto task = which == 2 ? page->pickCover() : which == 1 ? page->pickImages() : page->pickFile();
        // waiting proves the coroutine is parked in the picker and has not yet returned.
        QVERIFY(w.picker.waiting);
        w.page.reset();
        // Releasing resumes the coroutine after the page is gone. The queued answer is still
        // consumed, which the empty queue confirms.
        w.picker.release();
        outcome(std::move(task));
        QVERIFY(w.picker.queue.isEmpty());
    }

    void deletedWhileAccountDialogOpen()
    {
        World w;
        PublishPage *page = w.open();
        auto task = page->pickAccounts(s("douyin"));
        QVERIFY(QTest::qWaitFor([] { return openDialog() != nullptr; }, 3000));
        // A QPointer is used because the dialog may be deleted along with the page. It is clicked
        // only if it still exists.
        QPointer<LzDialog> d = openDialog();
        w.page.reset();
        if (d)
            buttonLabelled(d, s("确定"))->click();
        // The account-choice task must finish cleanly whether or not the dialog survived.
        outcome(std::move(task));
    }

    void deletedWhileWarningsShown()
    {
        World w;
        PublishPage *page = w.open();
        w.engine.publishWarnings = {s("一条")};
        w.pickVideo(w.file(s("v.mp4"), "V"));
        w.type(page->titleInput(), s("标题"));
        page->togglePlat(s("douyin"));
        auto task = page->submit();
        QVERIFY(QTest::qWaitFor([] { return openDialog() != nullptr; }, 5000));
        // The warnings dialog may also go with the page, so it is guarded the same way.
        QPointer<LzDialog> d = openDialog();
        w.page.reset();
        if (d)
            buttonLabelled(d, s("知道了"))->click();
        outcome(std::move(task));
        QVERIFY(shellNavigate().isNull());
        // The publish had already been sent before the dialog, so it counts once. With the page
        // gone, nothing navigates.
        QCOMPARE(w.engine.count(s("/api/publish")), 1);
    }

    // Typing in the title updates the counter, the steps and the button in place: the focused
    // editor is the same one, with its cursor where the typing left it.
    void typingKeepsFocusedInput()
    {
        World w;
        PublishPage *page = w.open();
        page->activateWindow();
        w.pickVideo(w.file(s("v.mp4"), "V"));
        // Clears the title that the video pick filled in, so the typed "abc" is the whole title.
        page->titleInput()->setText(QString());
        // Weibo's 30-character limit makes the counter show "N/30".
        page->togglePlat(s("weibo"));
        QLineEdit *edit = page->titleInput()->lineEdit();
        edit->setFocus();
        // A snapshot of every child widget. The comparison after typing proves no widget was
        // rebuilt.
        QList<QWidget *> before = page->findChildren<QWidget *>();
        QTest::keyClicks(edit, s("abc"));
        QCOMPARE(page->titleInput()->lineEdit(), edit);
        // The cursor stays after the third typed character, as it would in an editor that was
        // never replaced.
        QCOMPARE(edit->cursorPosition(), 3);
        QCOMPARE(page->titleCounter()->text(), s("3/30"));
        // The second flow step counts as done once a title exists.
        QVERIFY(page->flowSteps()[1]->isDone());
        QVERIFY(w.publishButton()->isEnabled());
        QCOMPARE(page->findChildren<QWidget *>(), before);
        page->setAdvancedOpen(true);
        // The variable is named tid but holds the collection input. Typing one character there
        // counts as one filled advanced item.
        QLineEdit *tid = page->collectionInput()->lineEdit();
        tid->setFocus();
        QTest::keyClicks(tid, s("x"));
        QCOMPARE(page->collectionInput()->lineEdit(), tid);
        QCOMPARE(page->advancedSection()->summary()->text(), s("已填 1 项"));
        QCOMPARE(page->advancedSection()->warningLines(), QStringList());
    }

    // The title limits of the picked platforms: hint, counter and its colour.
    void titleLimits_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<bool>("red");
        // "三个字" (3) is below the minimum of 5, "五个字正好" (5) fits, 31 characters exceed 30, and an
        // empty title is not flagged.
        QTest::newRow("too short") << s("三个字") << s("3/30") << true;
        QTest::newRow("fits") << s("五个字正好") << s("5/30") << false;
        QTest::newRow("too long") << QString(31, u'字') << s("31/30") << true;
        QTest::newRow("empty") << QString() << s("0/30") << false;
    }
    void titleLimits()
    {
        QFETCH(QString, title);
        QFETCH(QString, counter);
        QFETCH(bool, red);
        World w;
        PublishPage *page = w.open();
        // The counter is hidden while no platform is picked, because there are no limits yet.
        QVERIFY(!page->titleCounter()->isVisible());
        page->togglePlat(s("weibo"));
        // The limits of both picked platforms combine: the maximum of 30 and the minimum of 5
        // appear together in the hint.
        page->togglePlat(s("zhihu"));
        w.type(page->titleInput(), title);
        QVERIFY(page->titleCounter()->isVisible());
        QCOMPARE(page->titleCounter()->text(), counter);
        // The counter colour is compared against one of two fixed values, chosen by the red
        // column.
        QCOMPARE(page->titleCounter()->color(), QColor::fromRgba(red ? 0xFFF04438 : 0xFF9AA1B2));
        // The hint belongs to the LzField that wraps the title input.
        auto *field = qobject_cast<LzField *>(page->titleInput()->parentWidget());
        QVERIFY(field);
        QCOMPARE(field->hintText()->text(), s("所选平台最多 30 字，最少 5 字"));
    }

    // The image strip: the limit before and while picking, duplicates, reordering and removal.
    void imageStrip()
    {
        World w;
        PublishPage *page = w.open();
        page->switchKind(true);
        // The image limit comes from the engine state, 18 here.
        QCOMPARE(page->state().imageMax(PublishPage::engineState()), 18);
        QList<PickedFile> sixteen;
        for (int i = 0; i < 16; ++i)
            sixteen << w.image(QStringLiteral("p%1.png").arg(i));
        w.pickImages(sixteen);
        QCOMPARE(page->state().images.size(), 16);
        QCOMPARE(page->mediaZone()->stripCaption()->text(), s("已选 16/18 张 · 拖动可调顺序，第一张常作封面"));
        // A path already in the strip is skipped without counting while there is room.
        w.pickImages({sixteen[0], w.image(s("x1.png")), w.image(s("x2.png")), w.image(s("x3.png")), w.image(s("x4.png"))});
        QCOMPARE(page->state().images.size(), 18);
        // The first new image, x1, takes index 16, directly after the sixteen.
        QCOMPARE(page->state().images[16], w.files.filePath(s("x1.png")));
        QCOMPARE(w.toast(), s("最多 18 张，多出来的 2 张没加进去"));
        QVERIFY(page->mediaZone()->addTile()->isFull());
        QCOMPARE(page->mediaZone()->addTile()->text(), s("已满 18 张"));
        const int asked = int(w.picker.requests.size());
        // With the strip full, pickImages opens no dialog, so requests does not grow, and it shows
        // an error toast instead.
        outcome(page->pickImages());
        QCOMPARE(int(w.picker.requests.size()), asked); // no dialog when full
        QCOMPARE(w.toast(), s("这条最多 18 张图，先删几张再加"));
        QVERIFY(w.toastIsError());

        // Dragging the first of three behind the last moves it to the end.
        for (int i = 17; i >= 3; --i)
            page->removeImage(i);
        QCOMPARE(page->state().images.size(), 3);
        const QStringList before = page->state().images;
        // Dropping the first of three behind the last gives target 2, the last index.
        const int to = PublishDraft::dropTarget(0, 3);
        QCOMPARE(to, 2);
        page->moveImage(0, to);
        QCOMPARE(page->state().images, (QStringList{before[1], before[2], before[0]}));
        QList<PublishThumb *> thumbs = page->mediaZone()->thumbs();
        QCOMPARE(thumbs.size(), 3);
        QCOMPARE(thumbs[0]->path(), before[1]);
        // position() counts from 1, so the third thumb reports 3.
        QCOMPARE(thumbs[2]->position(), 3);
        // Index 3 is outside a strip of three, so the move is ignored.
        page->moveImage(0, 3); // out of range: nothing
        QCOMPARE(page->state().images, (QStringList{before[1], before[2], before[0]}));
    }

    // Pictures added one at a time each take a place of their own in the strip: none covers another
    // or its remove mark, and "继续加" stays whole behind the last.
    void imagesOneAtATime_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1440") << 1440;
        QTest::newRow("760") << 760;
    }
    void imagesOneAtATime()
    {
        QFETCH(int, width);
        World w;
        PublishPage *page = w.open(width);
        page->switchKind(true);
        // Seven single picks, each checked in turn, so layout faults from growing the strip one
        // image at a time show up.
        for (int n = 1; n <= 7; ++n) {
            w.pickImages({w.image(QStringLiteral("one%1.png").arg(n))});
            QCOMPARE(page->state().images.size(), n);
            const QList<PublishThumb *> thumbs = page->mediaZone()->thumbs();
            QCOMPARE(thumbs.size(), n);
            PublishAddTile *add = page->mediaZone()->addTile();
            QWidget *row = add->parentWidget();
            // The first fault in the strip, or nothing.
            auto fault = [&]() -> QString {
                // The add tile is checked together with the thumbs, since it must also fit in the
                // row without overlap.
                QList<QWidget *> tiles(thumbs.begin(), thumbs.end());
                tiles << add;
                for (int i = 0; i < tiles.size(); ++i) {
                    const QRect r = tiles[i]->geometry();
                    // A tile must be visible and lie fully inside its row.
                    if (!tiles[i]->isVisible() || !row->rect().contains(r))
                        return QStringLiteral("tile %1 outside the row").arg(i);
                    // Each tile is compared only with the ones before it, so every overlapping
                    // pair is found once.
                    for (int j = 0; j < i; ++j)
                        if (tiles[j]->geometry().intersects(r))
                            return QStringLiteral("tile %1 covers %2").arg(i).arg(j);
                }
                // childAt at the centre of a thumb's remove mark must return the thumb itself. Any
                // other widget there would swallow the click.
                for (PublishThumb *t : thumbs)
                    if (row->childAt(t->mapTo(row, t->closeRect().center())) != t)
                        return QStringLiteral("the remove mark of %1 is covered").arg(t->position());
                return {};
            };
            // Retried, because the strip may only reach its final layout after later events.
            QTRY_COMPARE_WITH_TIMEOUT(fault(), QString(), 5000);
        }
        // The mark of the first picture still removes it.
        PublishThumb *first = page->mediaZone()->thumbs().first();
        const QString path = first->path();
        // Clicking the centre of the mark removes the first picture's path from the state.
        QTest::mouseClick(first, Qt::LeftButton, {}, first->closeRect().center());
        QTRY_VERIFY(!page->state().images.contains(path));
    }

    // A picture of the strip with the keyboard alone: Ctrl+Left and Ctrl+Right move it and it keeps
    // the focus; Delete and Backspace remove it and the focus goes to the picture that takes its
    // place, or to the add tile after the last one. Its description names the keys.
    void imageStripKeys_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("order");   // of the pictures a, b, c afterwards
        QTest::addColumn<QString>("focused"); // the picture with the focus, "+" for the add tile
        // Ctrl+Right on a moves it behind b (bac) and a keeps the focus. Ctrl+Left on the first
        // does nothing, and Right without Ctrl does nothing.
        QTest::newRow("Ctrl+Right on the first") << 0 << int(Qt::Key_Right) << int(Qt::ControlModifier) << "bac" << "a";
        QTest::newRow("Ctrl+Left on the first") << 0 << int(Qt::Key_Left) << int(Qt::ControlModifier) << "abc" << "a";
        QTest::newRow("Ctrl+Left on the last") << 2 << int(Qt::Key_Left) << int(Qt::ControlModifier) << "acb" << "c";
        QTest::newRow("Right alone") << 0 << int(Qt::Key_Right) << 0 << "abc" << "a";
        // Deleting b focuses c, which takes its place. Removing the last of several, c, focuses b
        // before it. The add tile gets the focus only when none remain, as lastPictureRemovedByKey
        // checks.
        QTest::newRow("Delete on the second") << 1 << int(Qt::Key_Delete) << 0 << "ac" << "c";
        QTest::newRow("Backspace on the last") << 2 << int(Qt::Key_Backspace) << 0 << "ab" << "b";
    }
    void imageStripKeys()
    {
        QFETCH(int, at);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, order);
        QFETCH(QString, focused);
        World w;
        PublishPage *page = w.open(1440, true);
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page));
        page->switchKind(true);
        w.pickImages({w.image(s("a.png")), w.image(s("b.png")), w.image(s("c.png"))});
        QCOMPARE(page->state().images.size(), 3);
        // Picture names are file base names, so the order can be compared as a string like "bac".
        const auto name = [](const QString &path) { return QFileInfo(path).completeBaseName(); };
        PublishThumb *thumb = page->mediaZone()->thumbs()[at];
        // The accessible description must name the Delete key and the Ctrl+← shortcut.
        QVERIFY(thumb->accessibleDescription().contains(s("Delete")));
        QVERIFY(thumb->accessibleDescription().contains(s("Ctrl+←")));
        thumb->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), thumb);
        QTest::keyClick(thumb, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QString now;
        for (const QString &path : page->state().images)
            now += name(path);
        QCOMPARE(now, order);
        QWidget *f = QApplication::focusWidget();
        auto *onThumb = qobject_cast<PublishThumb *>(f);
        // A focused thumb is named by its picture, the add tile by "+", and anything else by its
        // class name, so a failure shows where the focus went.
        QCOMPARE(onThumb ? name(onThumb->path()) : f == page->mediaZone()->addTile() ? s("+") : describeFocus(f), focused);
        if (onThumb)
            QCOMPARE(onThumb->position(), int(now.indexOf(focused)) + 1);
    }

    // Removing the last picture by key hands the focus to the add tile.
    void lastPictureRemovedByKey()
    {
        World w;
        PublishPage *page = w.open(1440, true);
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page));
        page->switchKind(true);
        w.pickImages({w.image(s("a.png"))});
        PublishThumb *thumb = page->mediaZone()->thumbs().value(0);
        QVERIFY(thumb);
        thumb->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), thumb);
        QTest::keyClick(thumb, Qt::Key_Delete);
        QVERIFY(page->state().images.isEmpty());
        // With no picture left, the focus moves to the add tile, possibly after a later event,
        // hence QTRY.
        QTRY_COMPARE(QApplication::focusWidget(), page->mediaZone()->addTile());
    }

    // Switching the kind empties the media and cover and unpicks platforms without the kind; the
    // description box asks for what the kind takes.
    void switchKind()
    {
        World w;
        PublishPage *page = w.open();
        w.pickVideo(w.file(s("v.mp4"), "V"));
        // A cover is set directly so that the switch can be seen clearing it.
        page->setCover(s("/tmp/c.png"));
        page->togglePlat(s("douyin"));
        page->togglePlat(s("weibo"));
        page->switchKind(true);
        QVERIFY(!page->state().video && !page->state().cover);
        // Weibo has no note kind and is unpicked. Douyin takes notes and stays.
        QCOMPARE(page->state().plats, QStringList{s("douyin")});
        // The title filled from the file name survives the switch, although the media is emptied.
        QCOMPARE(page->titleInput()->text(), s("v"));
        QStringList rows;
        for (PublishPlatRow *r : page->targetColumn()->rows())
            rows << r->key();
        // In note mode only platforms that take notes are listed, here three rows.
        QCOMPARE(rows, (QStringList{s("douyin"), s("xiaohongshu"), s("kuaishou")}));
        QCOMPARE(page->descInput()->hint(), s("图文正文"));
        shoot(page->descInput(), QStringLiteral("publish_desc_note"));
        page->switchKind(false);
        QCOMPARE(page->descInput()->hint(), s("视频描述（可留空）"));
    }

    // The advanced section follows the picked platforms.
    void advancedSection()
    {
        World w;
        // The category values are added to the engine's eighth platform. The refresh makes
        // GatewayState, and so the zhihu drop-down, pick them up.
        w.engine.platforms[7].insert(s("category_values"), QJsonArray{s("科技"), s("生活")});
        outcome(GatewayState::I().refresh(true));
        PublishPage *page = w.open();
        PublishAdvanced *a = page->advancedSection();
        QVERIFY(a->isVisible());
        // Closed, the section shows only its summary, which lists the kinds of settings instead of
        // a count.
        QVERIFY(!a->bodyBox()->isVisible());
        QCOMPARE(a->summary()->text(), s("封面 / 合集 / 分区"));
        page->setAdvancedOpen(true);
        // Nothing picked: every setting any engine platform takes.
        QVERIFY(a->coverRow()->isVisible());
        QVERIFY(a->collectionField()->isVisible());
        QVERIFY(a->partitionField()->isVisible());
        QVERIFY(a->zhihuField()->isVisible());
        QCOMPARE(a->zhihuField()->labelText()->text(), s("知乎领域"));
        // With nothing picked, the zhihu drop-down is shown while the plain category field stays
        // hidden.
        QVERIFY(!a->categoryField()->isVisible());
        QVERIFY(a->shortTitleField()->isVisible());
        QVERIFY(a->draftSwitch()->isVisible());
        QVERIFY(a->originalityRow()->isVisible());
        QVERIFY(a->emptyNote()->isVisible());
        // A category not among Zhihu's values shows an empty drop-down.
        w.type(page->categoryInput(), s("美食"));
        // "美食" is not among the values, so the drop-down shows no selection rather than a wrong
        // one.
        QCOMPARE(a->zhihuBox()->currentIndex(), -1);
        a->zhihuBox()->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, so the signal is raised by hand as a user
        // choice would. The page then writes "生活" into the category input.
        emit a->zhihuBox()->activated(1);
        QCOMPARE(page->categoryInput()->text(), s("生活"));
        w.type(page->categoryInput(), QString());

        page->switchKind(true);
        // The cover row disappears in note mode and returns with video.
        QVERIFY(!a->coverRow()->isVisible());
        page->switchKind(false);

        page->togglePlat(s("bilibili"));
        page->togglePlat(s("weibo"));
        w.type(page->biliTidInput(), s("21"));
        // Only the partition "21" is filled so far, so the summary says one item.
        QCOMPARE(a->summary()->text(), s("已填 1 项"));
        // Weibo is picked but takes no partition or category, so a warning names it.
        QCOMPARE(a->warningLines(), QStringList{s("· 微博 不支持分区/分类，会跳过")});
        QVERIFY(!a->emptyNote()->isVisible());
        page->togglePlat(s("tencent"));
        page->setDraft(true);
        // Turning on draft counts as a second filled item. The warnings grow by one line naming
        // the picked platforms that cannot save drafts.
        QCOMPARE(a->summary()->text(), s("已填 2 项"));
        QCOMPARE(a->warningLines(), (QStringList{s("· 微博 不支持分区/分类，会跳过"),
                                                 s("· B 站、微博 不支持存草稿，会直接发布")}));
        page->setAdvancedOpen(false);
        QVERIFY(!a->bodyBox()->isVisible());
    }

    // The target column: rows, account texts, select-all and its way back, bare platforms.
    void targetColumn()
    {
        World w;
        // A third douyin account makes the account button and the "等 3 个号" tag text appear.
        w.engine.addAccount(s("douyin"), s("抖音三号"));
        outcome(GatewayState::I().refresh(true));
        PublishPage *page = w.open();
        PublishTargets *t = page->targetColumn();
        PublishPlatRow *douyin = t->row(s("douyin"));
        // Three accounts, all in the choice, with one pending a login check.
        QCOMPARE(douyin->statusText()->text(), s("3/3 个号 · 1 个登录态待检"));
        QCOMPARE(douyin->accountButton()->text(), s("3/3 个号"));
        QVERIFY(douyin->accountButton()->isVisible());
        PublishPlatRow *bili = t->row(s("bilibili"));
        QCOMPARE(bili->statusText()->text(), s("1/1 个号 · B站号"));
        // A platform with one account shows that account's name and no account button.
        QVERIFY(!bili->accountButton()->isVisible());
        PublishPlatRow *kuaishou = t->row(s("kuaishou"));
        // A bare platform has no account. Clicking its row does not pick it; it offers a login
        // button instead.
        QVERIFY(kuaishou->bare());
        QCOMPARE(kuaishou->statusText()->text(), s("未登录账号"));
        QVERIFY(kuaishou->loginButton()->isVisible());
        QTest::mouseClick(kuaishou, Qt::LeftButton, {}, QPoint(40, 10));
        QVERIFY(page->state().plats.isEmpty());
        QTest::mouseClick(bili, Qt::LeftButton, {}, QPoint(40, 10));
        QCOMPARE(page->state().plats, QStringList{s("bilibili")});
        QVERIFY(bili->picked());

        QVERIFY(t->emptyPick()->isHidden());
        QCOMPARE(t->allButton()->text(), s("全选"));
        // Select-all picks every platform that has an account. Bilibili, already picked, stays
        // first.
        t->allButton()->click();
        QCOMPARE(page->state().plats, (QStringList{s("bilibili"), s("douyin"), s("tencent"), s("xiaohongshu"),
                                                   s("weibo"), s("zhihu")}));
        QCOMPARE(t->summaryTitle()->text(), s("将发布到 6 个平台"));
        // The tags list follows the picked order, so index 1 is douyin. Two account names are
        // shown, then the total.
        QCOMPARE(t->tags()[1]->text(), s("抖音 · 抖音一号、抖音二号 等 3 个号"));
        // After the choice is narrowed to 抖音三号, the tag and the row status both name only it.
        w.chooseAccounts(s("douyin"), {s("抖音三号")});
        QCOMPARE(t->tags()[1]->text(), s("抖音 · 抖音三号"));
        QCOMPARE(douyin->statusText()->text(), s("1/3 个号 · 抖音三号"));
        // Every offered platform picked, the bare ones too: the button clears.
        for (const QString &k : {s("kuaishou"), s("baijiahao"), s("alipay"), s("hupu"), s("youtube")})
            page->togglePlat(k);
        QCOMPARE(t->allButton()->text(), s("取消全选"));
        t->allButton()->click();
        QVERIFY(page->state().plats.isEmpty());
        QVERIFY(t->emptyPick()->isVisible());
        // With nothing picked, the empty notice shows and the publish button is hidden.
        QVERIFY(!t->publishButton()->isVisible());

        // A stored choice naming an account the engine dropped is narrowed silently.
        w.engine.accounts.removeIf([](const QJsonObject &o) { return o["account"].toString() == QString::fromUtf8("抖音三号"); });
        outcome(GatewayState::I().refresh(true));
        QCOMPARE(page->state().accountsFor(PublishPage::engineState(), s("douyin")), QStringList());
        QCOMPARE(douyin->statusText()->text(), s("0/2 个号 · -"));
    }

    // The platform rows follow the engine's order when it changes, keeping their widgets.
    void platformsFollowEngineOrder()
    {
        World w;
        PublishPage *page = w.open();
        PublishTargets *t = page->targetColumn();
        // The keys of the shown rows from top to bottom; empty until they are laid out apart.
        const auto shownOrder = [t] {
            // Hidden rows are left out, so only the platforms the column shows are compared.
            QList<PublishPlatRow *> rows;
            for (PublishPlatRow *r : t->findChildren<PublishPlatRow *>())
                if (!r->isHidden())
                    rows << r;
            std::sort(rows.begin(), rows.end(), [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
            QStringList keys;
            for (qsizetype i = 0; i < rows.size(); ++i) {
                // Two rows at the same y have not been laid out yet. The empty list makes QTRY
                // keep waiting.
                if (i > 0 && rows[i]->y() == rows[i - 1]->y())
                    return QStringList();
                keys << rows[i]->key();
            }
            return keys;
        };
        QTRY_VERIFY(shownOrder().size() > 2);
        const QStringList before = shownOrder();
        PublishPlatRow *first = t->row(before.first());
        // Reversing the engine's platform list and refreshing must reverse the shown rows.
        std::reverse(w.engine.platforms.begin(), w.engine.platforms.end());
        outcome(GatewayState::I().refresh(true));
        QStringList reversed = before;
        std::reverse(reversed.begin(), reversed.end());
        QTRY_COMPARE(shownOrder(), reversed);
        // The row that was first is the same widget after reordering: rows are moved, not rebuilt.
        QCOMPARE(t->row(before.first()), first);
    }

    // Rendered wide and narrow, empty and filled, advanced open, and with the warnings dialog.
    void shots()
    {
        // Pictures are written only when a directory for them is given; otherwise the test is
        // skipped.
        if (qEnvironmentVariableIsEmpty("LANZO_SHOTS_DIR"))
            QSKIP("LANZO_SHOTS_DIR not set");
        World w;
        for (int width : {1440, 900}) {
            PublishPage *page = w.open(width, true);
            // The narrow page is made taller, so its stacked columns fit in the picture.
            page->resize(width, width > 1000 ? 1100 : 1700);
            shoot(page, QStringLiteral("publish_empty_%1").arg(width));
            w.pickVideo(w.file(s("海边日落旅行记录.mp4"), QByteArray(3 * 1024 * 1024, 'x')));
            w.type(page->titleInput(), s("海边日落，一次拍够"));
            w.type(page->tagsInput(), s("旅行 海边"));
            page->togglePlat(s("douyin"));
            page->togglePlat(s("bilibili"));
            page->togglePlat(s("weibo"));
            page->setAdvancedOpen(true);
            w.type(page->biliTidInput(), s("21"));
            w.type(page->collectionInput(), s("海边合集"));
            shoot(page, QStringLiteral("publish_filled_%1").arg(width));
            page->switchKind(true);
            // The last file is not a real PNG, so the note picture includes how a broken image
            // appears in the strip.
            w.pickImages({w.image(s("a.png"), Qt::darkCyan), w.image(s("b.png"), Qt::darkYellow), w.file(s("bad.png"), "not a picture")});
            shoot(page, QStringLiteral("publish_note_%1").arg(width));
        }
        // Resetting the gateway state opens the page with no engine, for the offline picture. The
        // refresh below reconnects before submitting.
        GatewayState::I().reset();
        PublishPage *page = w.open(1440, true);
        page->resize(1440, 1000);
        shoot(page, s("publish_offline_1440"));
        outcome(GatewayState::I().refresh(true));
        w.engine.publishWarnings = {s("微博 不支持合集，已跳过"), s("B 站 不支持定时")};
        w.pickVideo(w.file(s("v.mp4"), "V"));
        w.type(page->titleInput(), s("标题"));
        page->togglePlat(s("douyin"));
        auto task = page->submit();
        QVERIFY(QTest::qWaitFor([] { return openDialog() != nullptr; }, 5000));
        shoot(openDialog(), s("publish_warnings_1440"));
        buttonLabelled(openDialog(), s("知道了"))->click();
        outcome(std::move(task));
        auto choice = page->pickAccounts(s("douyin"));
        QVERIFY(QTest::qWaitFor([] { return openDialog() != nullptr; }, 5000));
        shoot(openDialog(), s("publish_accounts_1440"));
        // Cancelling leaves the stored account choice as it was, and lets the task end.
        buttonLabelled(openDialog(), s("取消"))->click();
        outcome(std::move(choice));
    }
};

// Defines the test's main function for the TestPublishPage class.
LZ_TEST_MAIN(TestPublishPage)
} // namespace tst_publish_page
#include "tst_publish_page.moc"
