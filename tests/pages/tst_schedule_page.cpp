// The schedule queue and its dialog against the fake engine.
#include "core/navigation.h"
#include "pages/workspace/schedule_page.h"
#include "start/lz.h"
#include "start/lz_style.h"
#include "ui/lz_banner.h"
#include "ui/lz_body_state.h"
#include "ui/lz_btn.h"
#include "ui/lz_dialog.h"
#include "ui/lz_field.h"
#include "ui/lz_input.h"
#include "ui/lz_offline.h"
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

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QPointer>
#include <QTimeEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace tst_schedule_page {

namespace {

// Builds one schedule record in the JSON shape the fake engine serves. The name is "队列" plus the
// id, so id "a" gives "队列a", which the button descriptions and the delete prompt quote. The title
// is always empty, which is why a card shows "（无标题）". run_at is fixed, and the defaults give no
// targets and no last run.
QJsonObject schedule(const QString &id, const QString &repeat, bool enabled, const QJsonArray &targets = {},
                     const QString &lastRun = {}, const QString &lastResult = {})
{
    return {{"id", id}, {"name", "队列" + id}, {"title", ""}, {"run_at", "2026-12-20 09:00"}, {"repeat", repeat},
            {"enabled", enabled}, {"targets", targets}, {"last_run", lastRun}, {"last_result", lastResult}};
}

// Opens the create dialog the way a user does and returns its form, or null when it does not
// appear. It first waits up to 3 s for an open LzDialog that holds a ScheduleDialog, then up to 3
// s more for the form to finish loading. The form belongs to the dialog, so the pointer is only
// good while that dialog stays open.
ScheduleDialog *openDialogForm(SchedulePage &page)
{
    page.createButton()->click();
    // Both calls must find the dialog: the first checks that one is open, the second that the form
    // is already inside it.
    if (!QTest::qWaitFor([] { return openDialog() && openDialog()->findChild<ScheduleDialog *>(); }, 3000))
        return nullptr;
    auto *d = openDialog()->findChild<ScheduleDialog *>();
    // The form fetches the uploads when it opens (save counts exactly one /api/uploads request).
    // Callers that read the asset box or the hints need this wait to pass first.
    return QTest::qWaitFor([d] { return !d->loading(); }, 3000) ? d : nullptr;
}

} // namespace

// Each private slot is one Qt Test case. init runs before each case and cleanup after it, so every
// case starts with a reset engine and the real clock.
class TestSchedulePage : public QObject
{
    Q_OBJECT
private slots:
    // Clears what the previous case left in the fake engine and shortens toast durations so
    // notices from one case clear quickly.
    void init()
    {
        resetEngineState();
        LzToast::setDurations(200, 200);
    }
    // settle must succeed before anything is reset. The clock override is cleared because
    // defaultRunTime, save and pickTime install a fixed clock that would otherwise leak into later
    // cases. Recorded navigation is also cleared.
    void cleanup()
    {
        QVERIFY(settle());
        ScheduleDialog::setClockForTest({});
        shellNavigate().clear();
        resetEngineState();
    }

    // Maps the engine's repeat value to its card label and a gray flag. Only "once" is gray. An
    // unknown value such as "monthly" gets the once label without gray, which is why
    // cardsAndBanner finds a blue tag on that card.
    void repeatTags_data()
    {
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("gray");
        QTest::newRow("once") << "once" << "一次性" << true;
        QTest::newRow("daily") << "daily" << "每天" << false;
        QTest::newRow("weekly") << "weekly" << "每周" << false;
        QTest::newRow("other") << "monthly" << "一次性" << false;
    }
    void repeatTags()
    {
        QFETCH(QString, repeat);
        QFETCH(QString, tag);
        QFETCH(bool, gray);
        // repeatTag returns the label and the gray flag together as one pair.
        QCOMPARE(SchedulePage::repeatTag(repeat), qMakePair(tag, gray));
    }

    // A last-run timestamp of 16 or more characters is cut to month-day and hour:minute after "上次
    // ". For example, "2026-12-15 08:30:12" keeps "12-15 08:30" and drops the year and the
    // seconds. A short text such as "昨天" is shown whole, and an empty one gives an empty string,
    // so no line is shown.
    void lastRun_data()
    {
        QTest::addColumn<QString>("lastRun");
        QTest::addColumn<QString>("shown");
        QTest::newRow("full") << "2026-12-15 08:30:12" << "上次 12-15 08:30";
        QTest::newRow("16 chars") << "2026-12-15 08:30" << "上次 12-15 08:30";
        QTest::newRow("short") << "昨天" << "上次 昨天";
        QTest::newRow("empty") << "" << "";
    }
    void lastRun()
    {
        QFETCH(QString, lastRun);
        QFETCH(QString, shown);
        QCOMPARE(SchedulePage::lastRunText(lastRun), shown);
    }

    // Tests the line under a card's title. With no run time and no targets it reads as unset with
    // 0 accounts. With three targets the count is 3, one per target even when platforms repeat,
    // while each platform is named once in first-seen order. An unknown key such as "nope" is
    // shown as it is.
    void targetLines()
    {
        TestHome home;
        FakeEngine fake;
        QVERIFY(connectEngine(fake)); // the built-in platforms: douyin is 抖音
        ScheduleInfo s;
        QCOMPARE(SchedulePage::targetLine(s), QStringLiteral("未设置时间 · 0 个账号"));
        s.runAt = QStringLiteral("2026-12-20 09:00");
        s.targets = {{QStringLiteral("douyin"), QStringLiteral("a")}, {QStringLiteral("nope"), QStringLiteral("b")},
                     {QStringLiteral("douyin"), QStringLiteral("c")}};
        // The expected name comes from the live platform list rather than being written into the
        // test. If the first platform is not douyin, the raw key is expected instead.
        const QString douyin = GatewayState::I().platforms().first().key == QLatin1String("douyin")
                                   ? GatewayState::I().platforms().first().name
                                   : QStringLiteral("douyin");
        QCOMPARE(SchedulePage::targetLine(s), QStringLiteral("2026-12-20 09:00 · 3 个账号（") + douyin + QStringLiteral("、nope）"));
    }

    // Both schedules start disabled, so the banner must open with the "no enabled queue" sentence
    // and the empty card stays hidden. On the first card the repeat tag comes before the disabled
    // tag. Its failed last result is drawn in the given error colour.
    void cardsAndBanner()
    {
        TestHome home;
        FakeEngine fake;
        fake.schedules = {schedule("a", "daily", false, {}, "2026-12-15 08:30:00", "失败：登录过期"),
                          schedule("b", "monthly", false)};
        QVERIFY(connectEngine(fake));
        auto page = openPage<SchedulePage>();
        QTRY_COMPARE(page->cards().size(), 2);
        QVERIFY(static_cast<LzBanner *>(page->banner())->text().startsWith(QStringLiteral("当前没有启用的队列。")));
        QVERIFY(!page->emptyCard()->isVisible());
        QStringList tags;
        for (LzTag *t : page->cards()[0]->findChildren<LzTag *>())
            tags << t->text();
        QCOMPARE(tags, (QStringList{"每天", "已停用"}));
        const QStringList texts = textsIn(page->cards()[0]);
        QVERIFY(texts.contains(QStringLiteral("（无标题）")));
        QVERIFY(texts.contains(QStringLiteral("上次 12-15 08:30")));
        for (LzText *t : page->cards()[0]->findChildren<LzText *>())
            if (t->text() == QStringLiteral("失败：登录过期"))
                QCOMPARE(t->color(), QColor::fromRgba(0xFFF04438));
        // "monthly" is not gray by repeatTag, so the second card's first tag takes the blue tone.
        QVERIFY(page->cards()[1]->findChildren<LzTag *>().first()->tone() == LzTagTone::blue);

        // Switches the first schedule on in the fake and forces a store reload. The banner is read
        // right after outcome returns, so by then the reload must have reached the page. The count
        // then reads 1 enabled out of 2.
        fake.schedules[0]["enabled"] = true;
        outcome(PlatformStore::I().load(std::nullopt, true));
        QCOMPARE(static_cast<LzBanner *>(page->banner())->text(),
                 QStringLiteral("共 1 条启用、2 条队列。执行器关闭时不会触发，重开会补跑错过的那一次。"));
    }

    // A reload shows each schedule as the engine now has it: switched on or off elsewhere, the card
    // follows; records that share an id keep their cards while they stay the same.
    void reloadFollowsSchedules_data()
    {
        // Each row holds the engine's list before and after a reload. "alias" shares id "a" with
        // another record but has a different name, to check that cards are matched safely when ids
        // collide.
        QTest::addColumn<QList<QJsonObject>>("before");
        QTest::addColumn<QList<QJsonObject>>("after");
        QJsonObject alias = schedule("a", "daily", true);
        alias["name"] = QStringLiteral("同一个 id 的另一条");
        QJsonObject ran = schedule("a", "daily", true, {}, "2026-12-15 08:30:00", "失败：登录过期");
        QTest::newRow("switched on elsewhere")
            << QList<QJsonObject>{schedule("a", "daily", false)} << QList<QJsonObject>{schedule("a", "daily", true)};
        QTest::newRow("switched off elsewhere")
            << QList<QJsonObject>{schedule("a", "daily", true)} << QList<QJsonObject>{schedule("a", "daily", false)};
        QTest::newRow("ran") << QList<QJsonObject>{schedule("a", "daily", true)} << QList<QJsonObject>{ran};
        QTest::newRow("two with one id, unchanged")
            << QList<QJsonObject>{schedule("a", "once", false), alias}
            << QList<QJsonObject>{schedule("a", "once", false), alias};
    }
    // A reload shows each schedule as it is now, in the card it had: the card's controls keep the focus.
    void reloadFollowsSchedules()
    {
        // Keeps a QPointer to every card before the reload. If the page deleted a card and built a
        // new one, the pointer would become null and the identity check at the end would fail.
        QFETCH(QList<QJsonObject>, before);
        QFETCH(QList<QJsonObject>, after);
        TestHome home;
        FakeEngine fake;
        fake.schedules = before;
        QVERIFY(connectEngine(fake));
        auto page = openPage<SchedulePage>();
        QTRY_COMPARE(page->cards().size(), before.size());
        QList<QPointer<QWidget>> was;
        for (QWidget *c : page->cards())
            was << c;
        fake.schedules = after;
        outcome(PlatformStore::I().load(std::nullopt, true));
        QCOMPARE(page->cards().size(), after.size());
        for (qsizetype i = 0; i < after.size(); ++i) {
            QWidget *card = page->cards()[i];
            // The enabled value from the engine after the reload drives the toggle state and the
            // disabled tag.
            const bool on = after[i]["enabled"].toBool();
            QAbstractButton *toggle = nullptr;
            for (QAbstractButton *b : card->findChildren<QAbstractButton *>())
                if (b->accessibleName() == QStringLiteral("启用"))
                    toggle = b;
            QVERIFY(toggle);
            QCOMPARE(toggle->isChecked(), on);
            QStringList tags;
            // Only tags shown to the user count, because a card can keep hidden tags that would
            // otherwise show up in findChildren.
            for (LzTag *t : card->findChildren<LzTag *>())
                if (shownToUser(t))
                    tags << t->text();
            QCOMPARE(tags.contains(QStringLiteral("已停用")), !on);
            QVERIFY(textsIn(card).contains(after[i]["name"].toString()));
            const QString last = SchedulePage::lastRunText(after[i]["last_run"].toString());
            // When there is no last run, both the shortened time and the result are empty and must
            // not be found among the card's texts. With a run, both must be found.
            for (const QString &text : {last, after[i]["last_result"].toString()})
                QCOMPARE(textsIn(card).contains(text), !last.isEmpty());
            // Same widget as before the reload: the card was updated in place, so its controls
            // keep the focus.
            QCOMPARE(card, was[i].data());
        }
    }

    // A card's buttons say which schedule they act on and whether it is on, also after a reload.
    void cardButtonDescriptions_data()
    {
        // The accessible description joins the schedule's name and its on/off state. It does not
        // depend on which button carries it, and it must follow a reload that switches the
        // schedule off.
        QTest::addColumn<int>("card");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("switchedOff"); // the first schedule switched off elsewhere, then a reload
        QTest::addColumn<QString>("description");
        QTest::newRow("启用") << 0 << "启用" << false << "队列a，已启用";
        QTest::newRow("立即执行") << 0 << "立即执行" << false << "队列a，已启用";
        QTest::newRow("删除") << 0 << "删除" << false << "队列a，已启用";
        QTest::newRow("a schedule that is off") << 1 << "立即执行" << false << "队列b，已停用";
        QTest::newRow("启用, switched off elsewhere") << 0 << "启用" << true << "队列a，已停用";
        QTest::newRow("删除, switched off elsewhere") << 0 << "删除" << true << "队列a，已停用";
    }
    void cardButtonDescriptions()
    {
        QFETCH(int, card);
        QFETCH(QString, button);
        QFETCH(bool, switchedOff);
        QFETCH(QString, description);
        TestHome home;
        FakeEngine fake;
        fake.schedules = {schedule("a", "daily", true), schedule("b", "once", false)};
        QVERIFY(connectEngine(fake));
        auto page = openPage<SchedulePage>();
        QTRY_COMPARE(page->cards().size(), 2);
        if (switchedOff) {
            fake.schedules[0]["enabled"] = false;
            outcome(PlatformStore::I().load(std::nullopt, true));
        }
        QAbstractButton *b = nullptr;
        // Matches either the accessible name, which the toggle uses, or the visible text, which
        // the run and delete buttons use. The last match wins.
        for (QAbstractButton *c : page->cards()[card]->findChildren<QAbstractButton *>())
            if (c->accessibleName() == button || c->text() == button)
                b = c;
        QVERIFY(b);
        // Reads the description through QAccessible, as an assistive tool would, rather than from
        // the widget property.
        QCOMPARE(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Description), description);
    }

    // Without a connected engine the page shows its offline body and disables create. The inner
    // scope destroys that page before the engine connects. With no schedules the content body
    // shows the empty card and its first-create button.
    void emptyAndOffline()
    {
        TestHome home;
        {
            auto page = openPage<SchedulePage>();
            QCOMPARE(page->body()->mode(), LzBodyMode::offline);
            QVERIFY(!page->createButton()->isEnabled());
        }
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        auto page = openPage<SchedulePage>();
        QCOMPARE(page->body()->mode(), LzBodyMode::content);
        QVERIFY(page->emptyCard()->isVisible());
        QVERIFY(buttonLabelled(page->emptyCard(), QStringLiteral("新建第一条")));
    }

    // The switch sends the new value and keeps showing the stored one until the reload.
    void toggle()
    {
        // The PATCH reply is held back 200 ms, so the checks right after the click see the page
        // before the engine answers.
        TestHome home;
        FakeEngine fake;
        fake.schedules = {schedule("a", "once", true)};
        QVERIFY(connectEngine(fake));
        auto page = openPage<SchedulePage>();
        QTRY_COMPARE(page->cards().size(), 1);
        fake.script("PATCH", QStringLiteral("/api/schedules/a"), Reply::json({}).after(200));
        auto *sw = page->cards()[0]->findChild<QAbstractButton *>(QString(), Qt::FindChildrenRecursively);
        QAbstractButton *toggle = nullptr;
        for (QAbstractButton *b : page->cards()[0]->findChildren<QAbstractButton *>())
            if (b->accessibleName() == QStringLiteral("启用"))
                toggle = b;
        Q_UNUSED(sw);
        QVERIFY(toggle && toggle->isChecked());
        // The click sends the new value but the switch still shows the stored one. It only flips
        // when the reload brings the engine's value.
        toggle->click();
        QVERIFY(toggle->isChecked());
        QTRY_VERIFY(fake.last(QStringLiteral("/api/schedules/a")));
        // The body carries only the changed field, not the whole schedule.
        QCOMPARE(fake.last(QStringLiteral("/api/schedules/a"))->body, QByteArray(R"({"enabled":false})"));
        QTRY_COMPARE(fake.count(QStringLiteral("/api/schedules")), 2); // the first load and the reload
    }

    // Run now: the reply's text as a notice, in red when it begins with "失败", "已提交" without one.
    void runReplies_data()
    {
        // Rows give what the engine returns as the run result, the notice expected and whether it
        // is shown as an error. A missing result falls back to "已提交". A number is shown as its
        // text. Only text that begins with "失败" is red.
        QTest::addColumn<QJsonValue>("result");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("error");
        QTest::newRow("text") << QJsonValue("已提交 2 个任务") << "已提交 2 个任务" << false;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Null) << "已提交" << false;
        QTest::newRow("failure text") << QJsonValue("失败：没有账号") << "失败：没有账号" << true;
        QTest::newRow("number") << QJsonValue(3) << "3" << false;
    }
    void runReplies()
    {
        QFETCH(QJsonValue, result);
        QFETCH(QString, notice);
        QFETCH(bool, error);
        TestHome home;
        FakeEngine fake;
        fake.schedules = {schedule("a", "once", true), schedule("b", "once", true)};
        fake.runResult = result;
        QVERIFY(connectEngine(fake));
        auto page = openPage<SchedulePage>();
        ToastLog toasts(page.get());
        QTRY_COMPARE(page->cards().size(), 2);
        // Sends "result" only when the row has one, so the "absent" row gets an empty object. The
        // reply comes 150 ms later, which leaves time to check the busy state.
        fake.script("POST", QStringLiteral("/api/schedules/a/run"),
                    Reply::json(result.isNull() ? QJsonObject{} : QJsonObject{{"result", result}}).after(150));
        buttonLabelled(page->cards()[0], QStringLiteral("立即执行"))->click();
        // A single run makes the whole page busy: every card's run button spins, not just the one
        // that was clicked.
        QVERIFY(page->busy());
        for (QWidget *c : page->cards())
            QVERIFY(buttonLabelled(c, QStringLiteral("立即执行"))->isLoading());
        QTRY_VERIFY(!page->busy());
        QCOMPARE(toasts.texts.first(), notice);
        QCOMPARE(toasts.errors.first(), error);
        // Running sends an empty JSON object as its body.
        QCOMPARE(fake.last(QStringLiteral("/api/schedules/a/run"))->body, QByteArray("{}"));
        for (QWidget *c : page->cards())
            QVERIFY(!buttonLabelled(c, QStringLiteral("立即执行"))->isLoading());
    }

    void remove()
    {
        TestHome home;
        FakeEngine fake;
        fake.schedules = {schedule("a", "once", true)};
        QVERIFY(connectEngine(fake));
        auto page = openPage<SchedulePage>();
        ToastLog toasts(page.get());
        QTRY_COMPARE(page->cards().size(), 1);
        // Deleting asks first. The dialog's accessible name is the question, and its text quotes
        // the schedule's name in 「」.
        buttonLabelled(page->cards()[0], QStringLiteral("删除"))->click();
        QTRY_VERIFY(openDialog());
        QCOMPARE(openDialog()->accessibleName(), QStringLiteral("删除这条队列？"));
        QVERIFY(textsIn(openDialog()).contains(QStringLiteral("「队列a」会被移除，已经发出去的内容不受影响。")));
        buttonLabelled(openDialog(), QStringLiteral("确定"))->click();
        QTRY_VERIFY(toasts.contains(QStringLiteral("已删除")));
        // The schedule is gone from the engine before the page finishes its reload. The empty card
        // then shows once the list reloads with nothing in it.
        QVERIFY(fake.schedules.isEmpty());
        QTRY_VERIFY(page->emptyCard()->isVisible());
    }

    // The dialog opened at 23:30 runs at 00:30 the next day by default.
    void defaultRunTime()
    {
        // With the fixed clock at 23:30:15 on the last day of the year, the default run time is
        // one hour later with the seconds dropped. That rolls over to 00:30 on the next day and
        // the next year.
        ScheduleDialog::setClockForTest([] { return QDateTime(QDate(2026, 12, 31), QTime(23, 30, 15)); });
        TestHome home;
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        ScheduleDialog d;
        QCOMPARE(d.runAt(), QStringLiteral("2027-01-01 00:30"));
        // runAtText formats as yyyy-MM-dd HH:mm with zero padding, so 5:06 on 3 March gives
        // "05:06" and "03-04".
        QCOMPARE(ScheduleDialog::runAtText(QDateTime(QDate(2026, 3, 4), QTime(5, 6))), QStringLiteral("2026-03-04 05:06"));
    }

    // Checks in order, then the body with its keys in order and the targets in the order of ticking.
    void save()
    {
        // The clock is at 23:30, so the default run time becomes 00:30 on the next day, as the
        // posted run_at shows.
        ScheduleDialog::setClockForTest([] { return QDateTime(QDate(2026, 12, 15), QTime(23, 30)); });
        TestHome home;
        FakeEngine fake;
        // The weibo account is added with the flag false, which makes the form show the warning
        // that its login may have expired.
        fake.addAccount(QStringLiteral("douyin"), QStringLiteral("a b"), true, QStringLiteral("主号"));
        fake.addAccount(QStringLiteral("weibo"), QStringLiteral("w|x"), false, QStringLiteral("小号"));
        fake.addUpload(QStringLiteral("doc.pdf"), QStringLiteral("file"));
        fake.addUpload(QStringLiteral("p.png"), QStringLiteral("image"), QStringLiteral("图"));
        fake.addUpload(QStringLiteral("v.mp4"), QStringLiteral("video"));
        QVERIFY(connectEngine(fake));
        auto page = openPage<SchedulePage>();
        ToastLog toasts(page.get());
        ScheduleDialog *d = openDialogForm(*page);
        QVERIFY(d);
        // The uploads are fetched once when the dialog opens. The box offers only the image and
        // the video, never the pdf. An upload with a title is shown by that title ("图") and the
        // others by file name, each followed by its kind.
        QCOMPARE(fake.count(QStringLiteral("/api/uploads")), 1);
        QCOMPARE(d->assetBox()->count(), 2);
        QCOMPARE(d->assetBox()->itemText(0), QStringLiteral("图  ·  图片"));
        QCOMPARE(d->assetBox()->itemText(1), QStringLiteral("v.mp4  ·  视频"));
        QCOMPARE(d->targetBoxes().size(), 2);
        QVERIFY(textsIn(d).contains(QStringLiteral("登录态可能已失效")));

        // The checks run in a fixed order. With nothing filled in, the title error comes first.
        // Once a title is set, the missing-account error follows.
        d->saveButton()->click();
        QCOMPARE(d->error(), QStringLiteral("标题不能为空，发布平台都要求"));
        d->titleInput()->setText(QStringLiteral(" 标题 "));
        d->saveButton()->click();
        QCOMPARE(d->error(), QStringLiteral("至少选一个要发布的账号"));
        // weibo is ticked before douyin, and the posted targets keep that ticking order rather
        // than the order of the rows.
        d->targetBoxes()[1]->click();
        d->targetBoxes()[0]->click();
        d->bodyInput()->setText(QStringLiteral(" 正文 "));
        d->repeatBox()->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt emits only for user choices. The form
        // apparently reacts to activated, so the signal is sent by hand, and the body shows repeat
        // "daily".
        emit d->repeatBox()->activated(1);
        d->saveButton()->click();
        QTRY_VERIFY(!openDialog());
        const QList<RecordedRequest> all = fake.requests(QStringLiteral("/api/schedules"));
        // The recorded requests under /api/schedules include the list GETs, so the POST is picked
        // out by its method.
        const RecordedRequest post = *std::find_if(all.begin(), all.end(), [](const RecordedRequest &r) { return r.method == "POST"; });
        // Title and body are trimmed, and the name falls back to the title. The first asset, the
        // image, is chosen by default, so the kind is "note". weibo account "w|x" is sent as "w",
        // while "a b" keeps its space.
        QCOMPARE(post.body, QByteArray(R"({"name":"标题","file":"/engine/uploads/p.png","title":"标题","description":"正文",)"
                                       R"("tags":[],"kind":"note","targets":[{"platform":"weibo","account":"w"},)"
                                       R"({"platform":"douyin","account":"a b"}],"run_at":"2026-12-16 00:30",)"
                                       R"("repeat":"daily","enabled":true})"));
        QTRY_VERIFY(toasts.contains(QStringLiteral("已加入定时队列")));
        QTRY_COMPARE(page->cards().size(), 1);
    }

    void saveChecksAssetFirstAndRefusal()
    {
        TestHome home;
        FakeEngine fake;
        fake.addUpload(QStringLiteral("v.mp4"), QStringLiteral("video"));
        fake.addAccount(QStringLiteral("douyin"), QStringLiteral("a"));
        QVERIFY(connectEngine(fake));
        auto page = openPage<SchedulePage>();
        // The uploads are cleared after the page opened but before the dialog opens, so the
        // dialog's own fetch comes back empty and the hint shows.
        fake.uploads.clear();
        ScheduleDialog *d = openDialogForm(*page);
        QVERIFY(textsIn(d).contains(QStringLiteral("内容库里还没有素材，先去上传")));
        // The asset check comes first: with title and accounts also missing, the first error names
        // the asset.
        d->saveButton()->click();
        QCOMPARE(d->error(), QStringLiteral("先选一个素材"));
        buttonLabelled(openDialog(), QStringLiteral("取消"))->click();
        QTRY_VERIFY(!openDialog());

        fake.addUpload(QStringLiteral("v.mp4"), QStringLiteral("video"));
        d = openDialogForm(*page);
        d->titleInput()->setText(QStringLiteral("t"));
        d->nameInput()->setText(QStringLiteral("我的队列"));
        d->targetBoxes()[0]->click();
        // The engine refuses exactly once with its own message. The dialog shows that text, stays
        // open and leaves the saving state, so the second click posts again and succeeds.
        fake.failNext("POST", QStringLiteral("/api/schedules"), 400, QStringLiteral("时间格式不对"));
        d->saveButton()->click();
        QTRY_COMPARE(d->error(), QStringLiteral("时间格式不对"));
        QVERIFY(openDialog());
        QVERIFY(!d->saving());
        d->saveButton()->click();
        QTRY_VERIFY(!openDialog());
        // A name typed by the user is kept instead of the title, and a video asset gives the video
        // kind.
        QCOMPARE(fake.schedules.first().value("name").toString(), QStringLiteral("我的队列"));
        QCOMPARE(fake.schedules.first().value("kind").toString(), QStringLiteral("video"));
    }

    // While the engine stores the schedule, Escape and the head's close button leave the dialog open,
    // as "取消" does; once stored, the dialog closes, the list shows the schedule and a notice says so.
    void heldWhileSaving_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("close button") << "close button";
        QTest::newRow("取消") << "取消";
    }
    void heldWhileSaving()
    {
        QFETCH(QString, way);
        TestHome home;
        FakeEngine fake;
        fake.addUpload(QStringLiteral("v.mp4"), QStringLiteral("video"));
        fake.addAccount(QStringLiteral("douyin"), QStringLiteral("a"));
        QVERIFY(connectEngine(fake));
        auto page = openPage<SchedulePage>();
        ToastLog toasts(page.get());
        ScheduleDialog *d = openDialogForm(*page);
        QVERIFY(d);
        const QPointer<LzDialog> dialog = openDialog();
        // The engine stores it at once and answers late.
        fake.handle("POST", QStringLiteral("/api/schedules"), [&fake](const RecordedRequest &r) {
            QJsonObject created = r.json();
            created.insert(QStringLiteral("id"), QStringLiteral("new"));
            fake.schedules.append(created);
            return Reply::json(created).after(600);
        });
        d->titleInput()->setText(QStringLiteral("慢慢存"));
        d->targetBoxes()[0]->click();
        d->saveButton()->click();
        // Waits until the engine holds the record, so each closing route below is tried while the
        // dialog is still saving.
        QTRY_VERIFY(!fake.schedules.isEmpty());
        QVERIFY(d->saving());
        if (way == QLatin1String("Escape")) {
            QWidget *focus = QApplication::focusWidget();
            // Escape goes to the focused widget inside the dialog when there is one, otherwise to
            // the dialog itself, so the key goes through the dialog's normal handling.
            QTest::keyClick(focus && dialog->isAncestorOf(focus) ? focus : dialog.data(), Qt::Key_Escape);
        } else if (way == QLatin1String("close button")) {
            QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        } else {
            buttonLabelled(dialog, QStringLiteral("取消"))->click();
        }
        // Lets any close the route queued take effect before checking that the dialog is still
        // visible.
        QCoreApplication::processEvents();
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(d->saving());
        // Once the late reply arrives the dialog closes by itself. The size check afterwards shows
        // that only one schedule was stored, with no second post.
        QTRY_VERIFY(!dialog);
        QTRY_VERIFY(toasts.contains(QStringLiteral("已加入定时队列")));
        QTRY_COMPARE(page->cards().size(), 1);
        QVERIFY(textsIn(page->cards().first()).contains(QStringLiteral("慢慢存")));
        QCOMPARE(fake.schedules.size(), 1);
    }

    // A refusal shows where the user looks, at the default window size too: pressing "加入队列" (or
    // a failed load of the uploads) scrolls it into view, with its field when both fit.
    void refusalInView_data()
    {
        // The field column names the field label that must be visible together with the refusal.
        // At the scaled size the two do not both fit, so no field is checked there.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("field"); // the field shown with it; empty when it need not fit
        QTest::addColumn<QSize>("window");
        const QSize normal(1280, 800), scaled(853, 533); // 1280x800 at 100 % and at 150 %
        QTest::newRow("no account") << "account" << "至少选一个要发布的账号" << "发布到" << normal;
        QTest::newRow("no account, 150 %") << "account" << "至少选一个要发布的账号" << "" << scaled;
        QTest::newRow("no asset") << "asset" << "先选一个素材" << "" << normal;
        QTest::newRow("no title") << "title" << "标题不能为空，发布平台都要求" << "" << normal;
        QTest::newRow("uploads fail") << "uploads" << "请求失败（HTTP 502）" << "" << normal;
        QTest::newRow("uploads fail, 150 %") << "uploads" << "请求失败（HTTP 502）" << "" << scaled;
        QTest::newRow("engine refuses") << "engine" << "时间格式不对" << "" << normal;
    }
    void refusalInView()
    {
        QFETCH(QString, fault);
        QFETCH(QString, refusal);
        QFETCH(QString, field);
        QFETCH(QSize, window);
        Lz::apply(*qApp); // the application's style: its scroll bars lie over the form
        TestHome home;
        FakeEngine fake;
        // Six accounts make the form taller than the dialog so that it scrolls. i % 2 alternates
        // the flag, so every other account gets the expired-login warning.
        for (int i = 0; i < 6; ++i)
            fake.addAccount(QStringLiteral("douyin"), QStringLiteral("a%1").arg(i), i % 2,
                            QStringLiteral("号%1").arg(i));
        if (fault != QLatin1String("asset"))
            fake.addUpload(QStringLiteral("春日穿搭.mp4"), QStringLiteral("video"));
        QVERIFY(connectEngine(fake));
        auto page = openPage<SchedulePage>(window.width(), window.height());
        // The failures are set up before the dialog opens, so the dialog's first uploads fetch
        // gets the 502 error.
        if (fault == QLatin1String("uploads"))
            fake.failNext("GET", QStringLiteral("/api/uploads"), 502);
        if (fault == QLatin1String("engine"))
            fake.failNext("POST", QStringLiteral("/api/schedules"), 400, refusal);
        ScheduleDialog *d = openDialogForm(*page);
        QVERIFY(d);
        LzDialog *dialog = openDialog();
        QScrollArea *area = dialog->scrollArea();
        QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0); // the form is taller than the dialog
        if (fault != QLatin1String("title"))
            d->titleInput()->setText(QStringLiteral("标题"));
        if (fault != QLatin1String("account"))
            d->targetBoxes()[0]->click();
        // In the uploads case no save is pressed: the refusal comes from the failed load alone. In
        // the other cases the form is scrolled back to its top first, so it is the save that must
        // bring the refusal into view.
        if (fault != QLatin1String("uploads")) {
            area->verticalScrollBar()->setValue(0); // where the dialog opens
            d->saveButton()->click();
        }
        QTRY_COMPARE(d->error(), refusal);
        LzText *line = nullptr;
        // Only a visible text with the refusal counts. The last such text found is the one
        // checked.
        for (LzText *t : d->findChildren<LzText *>())
            if (t->text() == refusal && t->isVisible())
                line = t;
        QVERIFY(line);
        // A widget counts as in view only when its whole rectangle lies inside the scroll area's
        // viewport, not just part of it.
        const auto inView = [area](QWidget *w) {
            return area->viewport()->rect().contains(QRect(w->mapTo(area->viewport(), QPoint()), w->size()));
        };
        QTRY_VERIFY(inView(line));
        if (!field.isEmpty()) {
            LzField *f = nullptr;
            for (LzField *candidate : d->findChildren<LzField *>())
                if (candidate->labelText()->text() == field)
                    f = candidate;
            QVERIFY(f);
            QVERIFY(inView(f));
        }
        // Everything is laid out again and the check is repeated, so a later layout pass must not
        // push the refusal back out of view.
        QVERIFY(settle());
        QVERIFY(inView(line)); // and stays there once everything is laid out
        shoot(dialog, QStringLiteral("schedule_refusal_%1_%2").arg(fault).arg(window.height()));
        // Closes the dialog as cancelled so the case ends with no dialog open.
        LzDialog::finishFrom(d, false);
        QTRY_VERIFY(!openDialog());
    }

    // A card names its platforms as the engine's platform list now does: a platform the list gains,
    // renames or loses changes the card in place.
    void platformNamesFollow_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // Each row names the platform list change and the ending of the target line before and
        // after it. A key missing from the list is shown raw, as "zhihu" and "douyin" show.
        QTest::newRow("gains zhihu") << "gain" << "（抖音、zhihu）" << "（抖音、知乎）";
        QTest::newRow("renames douyin") << "rename" << "（抖音、zhihu）" << "（抖音短视频、zhihu）";
        QTest::newRow("loses douyin") << "lose" << "（抖音、zhihu）" << "（douyin、zhihu）";
    }
    void platformNamesFollow()
    {
        QFETCH(QString, change);
        QFETCH(QString, before);
        QFETCH(QString, after);
        TestHome home;
        FakeEngine fake;
        fake.schedules = {schedule("a", "daily", true,
                                   QJsonArray{QJsonObject{{"platform", "douyin"}, {"account", "x"}},
                                              QJsonObject{{"platform", "zhihu"}, {"account", "y"}}})};
        QVERIFY(connectEngine(fake));
        auto page = openPage<SchedulePage>();
        QTRY_COMPARE(page->cards().size(), 1);
        const QPointer<QWidget> card = page->cards().first();
        // Finds the card's target line by its account-count suffix. It returns an empty string
        // when no text matches.
        const auto line = [&card] {
            for (const QString &t : textsIn(card))
                if (t.contains(QStringLiteral(" 个账号")))
                    return t;
            return QString();
        };
        QVERIFY2(line().endsWith(before), qPrintable(line()));
        if (change == QLatin1String("gain")) {
            // Gaining copies the first platform entry and gives it zhihu's key and name. Renaming
            // and losing both change the first entry, which the test expects to be douyin.
            QJsonObject zhihu = fake.platforms.first();
            zhihu["key"] = QStringLiteral("zhihu");
            zhihu["name"] = QStringLiteral("知乎");
            fake.platforms.append(zhihu);
        } else if (change == QLatin1String("rename")) {
            fake.platforms.first()["name"] = QStringLiteral("抖音短视频");
        } else {
            fake.platforms.removeFirst();
        }
        // Only the platform list is refreshed, not the schedules. The card must pick up the new
        // names without being rebuilt, which the pointer comparison below checks.
        outcome(GatewayState::I().refresh(true));
        QVERIFY(settle());
        QCOMPARE(page->cards().first(), card.data());
        QVERIFY2(line().endsWith(after), qPrintable(line()));
    }

    // The asset field's hint shows exactly while there is no asset to choose, also after a failed load.
    void assetHint_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<bool>("hint");
        QTest::newRow("a video") << "video" << false;
        QTest::newRow("empty") << "empty" << true;
        QTest::newRow("documents only") << "documents" << true;
        QTest::newRow("load fails") << "fails" << true;
    }
    void assetHint()
    {
        QFETCH(QString, library);
        QFETCH(bool, hint);
        TestHome home;
        FakeEngine fake;
        fake.addAccount(QStringLiteral("douyin"), QStringLiteral("a"));
        QVERIFY(connectEngine(fake));
        auto page = openPage<SchedulePage>();
        // The library is set up after the page opened and before the dialog opens, since the
        // dialog loads the uploads itself. The pdf alone still shows the hint, because documents
        // are not offered as assets.
        if (library == QLatin1String("video"))
            fake.addUpload(QStringLiteral("v.mp4"), QStringLiteral("video"));
        if (library == QLatin1String("documents"))
            fake.addUpload(QStringLiteral("doc.pdf"), QStringLiteral("file"));
        if (library == QLatin1String("fails"))
            fake.failNext("GET", QStringLiteral("/api/uploads"), 500, QStringLiteral("引擎出错"));
        ScheduleDialog *d = openDialogForm(*page);
        QVERIFY(d);
        QVERIFY(settle());
        QCOMPARE(textsIn(d).contains(QStringLiteral("内容库里还没有素材，先去上传")), hint);
        // A failed load shows the engine's message as well as the hint.
        if (library == QLatin1String("fails"))
            QVERIFY(textsIn(d).contains(QStringLiteral("引擎出错")));
        LzDialog::finishFrom(d, false);
        QTRY_VERIFY(!openDialog());
    }

    // Account rows show the nickname as it is: an "&" is a character, not a shortcut mark.
    void ampersandInNickname()
    {
        Lz::apply(*qApp); // the application's style, as the client runs with it
        TestHome home;
        FakeEngine fake;
        fake.addAccount(QStringLiteral("douyin"), QStringLiteral("a"), true, QStringLiteral("A&B"));
        fake.addUpload(QStringLiteral("v.mp4"), QStringLiteral("video"));
        QVERIFY(connectEngine(fake));
        auto page = openPage<SchedulePage>();
        ScheduleDialog *d = openDialogForm(*page);
        QVERIFY(d);
        QCheckBox *row = d->targetBoxes().value(0);
        QVERIFY(row);
        // paintedTexts checks what is actually drawn with the application's style. The "&" must be
        // drawn as a character, not turned into a shortcut underline.
        QVERIFY(paintedTexts(row).contains(QStringLiteral("douyin · A&B")));
        // Alt+B would tick the row if "&B" were taken as a shortcut mark.
        QTest::keyClick(openDialog(), Qt::Key_B, Qt::AltModifier);
        QTest::qWait(200); // a shortcut clicks after its press animation: wait it out, nothing may tick
        QVERIFY(!row->isChecked());
        LzDialog::finishFrom(d, false);
        QTRY_VERIFY(!openDialog());
    }

    // Without the engine the dialog shows the failure in red, has no assets and stops every save.
    void dialogWithoutEngine()
    {
        TestHome home;
        // No engine is connected here. The dialog still finishes loading and shows the connection
        // error in place of the assets.
        ScheduleDialog d;
        QTRY_VERIFY(!d.loading());
        QCOMPARE(d.error(), QStringLiteral("本地引擎未连接"));
        QVERIFY(d.assets().isEmpty());
        // Save stays enabled without an engine, and pressing it replaces the connection error with
        // the asset check.
        QVERIFY(d.saveButton()->isEnabled());
        d.saveButton()->click();
        QCOMPARE(d.error(), QStringLiteral("先选一个素材"));
    }

    // In a window too short for the whole form, the form scrolls and its buttons stay in view.
    void buttonsStayInView()
    {
        TestHome home;
        FakeEngine fake;
        for (int i = 0; i < 6; ++i)
            fake.addAccount(QStringLiteral("douyin"), QStringLiteral("a%1").arg(i), true, QStringLiteral("号%1").arg(i));
        fake.addUpload(QStringLiteral("春日穿搭.mp4"), QStringLiteral("video"));
        QVERIFY(connectEngine(fake));
        auto page = openPage<SchedulePage>(1200, 800);
        ScheduleDialog *d = openDialogForm(*page);
        QVERIFY(d);
        QScrollArea *area = nullptr;
        // Walks up from the form to the first QScrollArea, which shows that the form itself sits
        // inside a scrolling area.
        for (QWidget *w = d; w && !area; w = w->parentWidget())
            area = qobject_cast<QScrollArea *>(w);
        QVERIFY(area);
        QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0); // the form is taller than the dialog
        const QList<QWidget *> buttons{d->saveButton(), buttonLabelled(openDialog(), QStringLiteral("取消"))};
        for (QWidget *button : buttons) {
            QVERIFY(button && button->isVisible());
            // The buttons are not descendants of the scroll area, so they stay put while the form
            // scrolls. Their rectangles must also lie fully inside the page.
            QVERIFY(!area->isAncestorOf(button));
            const QRect inWindow(button->mapTo(page.get(), QPoint()), button->size());
            QVERIFY(page->rect().contains(inWindow));
        }
        // The save button outside the scroll area still runs the form's checks.
        d->saveButton()->click(); // still the form's
        QTRY_COMPARE(d->error(), QStringLiteral("标题不能为空，发布平台都要求"));
        LzDialog::finishFrom(d, false);
        QTRY_VERIFY(!openDialog());
    }

    // Picking the time: a date, then a time; seconds 0; cancelling leaves it. By keyboard as by
    // pointer: the box is a Tab stop named by its field, with the time as its description, that Space
    // opens; Escape gives the focus back to it. The selects are named by their fields too.
    void pickTime()
    {
        Lz::apply(*qApp); // the application's style draws the focus ring
        ScheduleDialog::setClockForTest([] { return QDateTime(QDate(2026, 12, 15), QTime(10, 0)); });
        TestHome home;
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        QWidget window;
        window.resize(800, 700);
        // The form is put in a plain window rather than opened through the page, so its controls
        // can be drawn, measured and given keyboard focus directly.
        auto *d = new ScheduleDialog(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(!d->loading());
        // The time box is outlined as the drop-down beside it is.
        QTRY_VERIFY(d->timeBox()->isVisible() && d->timeBox()->width() > 0);
        // Takes the colour of the top-centre pixel of a grabbed widget, that is, its outline at
        // the top edge.
        const auto topEdge = [](QWidget *w) { return w->grab().toImage().pixelColor(w->width() / 2, 0).rgb(); };
        QCOMPARE(topEdge(d->repeatBox()), QColor::fromRgba(Lz::kCardOutline).rgb());
        QCOMPARE(topEdge(d->timeBox()), topEdge(d->repeatBox()));

        d->pickTime();
        QTRY_VERIFY(openDialog());
        auto *calendar = openDialog()->findChild<QCalendarWidget *>();
        // The date can be picked from today up to one year ahead.
        QCOMPARE(calendar->minimumDate(), QDate(2026, 12, 15));
        QCOMPARE(calendar->maximumDate(), QDate(2027, 12, 15));
        calendar->setSelectedDate(QDate(2026, 12, 24));
        buttonLabelled(openDialog(), QStringLiteral("确定"))->click();
        QTRY_VERIFY(openDialog() && openDialog()->findChild<QTimeEdit *>());
        auto *edit = openDialog()->findChild<QTimeEdit *>();
        // The time picker starts at the current run time, here 11:00: one hour after the 10:00
        // clock.
        QCOMPARE(edit->time(), QTime(11, 0));
        edit->setTime(QTime(20, 5));
        buttonLabelled(openDialog(), QStringLiteral("确定"))->click();
        QTRY_COMPARE(d->runAt(), QStringLiteral("2026-12-24 20:05"));
        // The chosen date and time combine into the run time, and the seconds are set to zero.
        QCOMPARE(d->when().time().second(), 0);

        d->pickTime();
        QTRY_VERIFY(openDialog());
        // Cancelling the date picker keeps the earlier choice unchanged.
        buttonLabelled(openDialog(), QStringLiteral("取消"))->click();
        QTRY_VERIFY(!openDialog());
        QCOMPARE(d->runAt(), QStringLiteral("2026-12-24 20:05"));

        QWidget *box = d->timeBox();
        QVERIFY(box->focusPolicy() & Qt::TabFocus);
        // The time box presents itself as a button named by its field, with the current run time
        // as its description.
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(box);
        QCOMPARE(a->role(), QAccessible::Button);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("执行时间"));
        QCOMPARE(a->text(QAccessible::Description), d->runAt());
        QCOMPARE(d->assetBox()->accessibleName(), QStringLiteral("素材"));
        QCOMPARE(d->repeatBox()->accessibleName(), QStringLiteral("重复"));
        d->titleInput()->editor()->setFocus(Qt::OtherFocusReason);
        // Up to four Tab presses from the title editor must reach the box, which shows that it is
        // in the Tab order.
        for (int i = 0; i < 4 && QApplication::focusWidget() != box; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box);
        QVERIFY(LzStyle::focusMarkShown(box));
        QTest::keyClick(box, Qt::Key_Space);
        QTRY_VERIFY(openDialog() && openDialog()->findChild<QCalendarWidget *>());
        QTRY_VERIFY(openDialog()->isAncestorOf(QApplication::focusWidget()));
        // Escape closes the calendar and hands the focus back to the time box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!openDialog());
        QTRY_COMPARE(QApplication::focusWidget(), box);
    }

    // An account without a nickname is offered by its name.
    void accountWithoutNickname()
    {
        TestHome home;
        FakeEngine fake;
        fake.addAccount(QStringLiteral("douyin"), QStringLiteral("main"), true, QString());
        fake.addUpload(QStringLiteral("v.mp4"), QStringLiteral("video"));
        QVERIFY(connectEngine(fake));
        auto page = openPage<SchedulePage>();
        ScheduleDialog *d = openDialogForm(*page);
        QVERIFY(d);
        // Without a nickname the row shows the platform key and the account name.
        QCOMPARE(d->targetBoxes().value(0)->text(), QStringLiteral("douyin · main"));
        LzDialog::finishFrom(d, false);
        QTRY_VERIFY(!openDialog());
    }

    void deletedMidCall_data()
    {
        // Each row starts a request or opens a dialog whose answer is still pending, then deletes
        // the page. The deletion must settle cleanly and leave no dialog open.
        QTest::addColumn<QString>("call");
        QTest::newRow("toggle") << "toggle";
        QTest::newRow("run") << "run";
        QTest::newRow("delete") << "delete";
        QTest::newRow("create dialog") << "create";
        QTest::newRow("dialog load") << "dialogLoad";
        QTest::newRow("dialog save") << "dialogSave";
        QTest::newRow("pick time") << "pickTime";
    }
    void deletedMidCall()
    {
        QFETCH(QString, call);
        TestHome home;
        FakeEngine fake;
        fake.schedules = {schedule("a", "once", true)};
        fake.addUpload(QStringLiteral("v.mp4"), QStringLiteral("video"));
        fake.addAccount(QStringLiteral("douyin"), QStringLiteral("a"));
        QVERIFY(connectEngine(fake));
        // The page is released from its owner so the test can delete it itself, in the middle of
        // the call.
        auto *page = openPage<SchedulePage>().release();
        QTRY_COMPARE(page->cards().size(), 1);
        const ScheduleInfo s = PlatformStore::I().schedules().first();
        // Counts the requests before the call, so the wait below can tell when the new request has
        // really gone out.
        const qsizetype asked = fake.requests().size();
        if (call == QLatin1String("toggle")) {
            fake.script("PATCH", QStringLiteral("/api/schedules/a"), Reply::json({}).after(200));
            page->toggle(s, false);
        } else if (call == QLatin1String("run")) {
            fake.script("POST", QStringLiteral("/api/schedules/a/run"), Reply::json({}).after(200));
            page->run(s);
        } else if (call == QLatin1String("delete")) {
            fake.script("DELETE", QStringLiteral("/api/schedules/a"), Reply::json({}).after(200));
            page->remove(s);
            QTRY_VERIFY(openDialog());
            buttonLabelled(openDialog(), QStringLiteral("确定"))->click();
        } else if (call == QLatin1String("dialogLoad")) {
            // The uploads reply is held back 200 ms and the wait only covers the request being
            // sent, so the page is deleted while the dialog is still loading.
            fake.script("GET", QStringLiteral("/api/uploads"), Reply::json({{"list", QJsonArray{}}}).after(200));
            page->create();
            QTRY_COMPARE(fake.count(QStringLiteral("/api/uploads")), 1);
        } else {
            // The POST reply is only used by the "dialogSave" row. The "create" row just opens the
            // form, and "pickTime" also opens the calendar over it.
            fake.script("POST", QStringLiteral("/api/schedules"), Reply::json({}).after(200));
            ScheduleDialog *d = openDialogForm(*page);
            QVERIFY(d);
            if (call == QLatin1String("dialogSave")) {
                d->titleInput()->setText(QStringLiteral("t"));
                d->targetBoxes()[0]->click();
                d->saveButton()->click();
                QTRY_VERIFY(fake.last(QStringLiteral("/api/schedules")) &&
                            fake.last(QStringLiteral("/api/schedules"))->method == "POST");
            } else if (call == QLatin1String("pickTime")) {
                d->pickTime();
                QTRY_VERIFY(openDialog() && openDialog()->findChild<QCalendarWidget *>());
            }
        }
        if (call == QLatin1String("toggle") || call == QLatin1String("run") || call == QLatin1String("delete"))
            QTRY_VERIFY(fake.requests().size() > asked); // deleted while it is answered
        // Deleting the page must settle every pending reply and close every dialog it opened.
        QVERIFY(deleteAndSettle(page));
        QVERIFY(!openDialog());
    }

    void shots()
    {
        // Screenshots are taken only when LANZO_SHOTS_DIR names a folder. Otherwise the case is
        // skipped.
        if (qEnvironmentVariable("LANZO_SHOTS_DIR").isEmpty())
            QSKIP("LANZO_SHOTS_DIR not set");
        TestHome home;
        // The offline page, shot before any engine connects, at a wide and a narrow width.
        for (int width : {1440, 700}) {
            auto page = openPage<SchedulePage>(width);
            shoot(page.get(), QStringLiteral("schedule_offline_%1").arg(width));
        }
        FakeEngine fake;
        fake.addAccount(QStringLiteral("douyin"), QStringLiteral("a"), true, QStringLiteral("主号"));
        fake.addAccount(QStringLiteral("xiaohongshu"), QStringLiteral("b"), false, QStringLiteral("种草号"));
        fake.addUpload(QStringLiteral("春日穿搭.mp4"), QStringLiteral("video"));
        QVERIFY(connectEngine(fake));
        for (int width : {1440, 700}) {
            auto page = openPage<SchedulePage>(width);
            shoot(page.get(), QStringLiteral("schedule_empty_%1").arg(width));
        }
        fake.schedules = {
            schedule("a", "daily", true, QJsonArray{QJsonObject{{"platform", "douyin"}, {"account", "a"}},
                                                    QJsonObject{{"platform", "xiaohongshu"}, {"account", "b"}}},
                     "2026-12-15 20:00:03", "已提交 2 个任务"),
            schedule("b", "weekly", false, {}, "2026-12-14 09:00:00", "失败：登录过期，请重新扫码"),
            schedule("c", "once", true)};
        // The first schedule gets a real name and title so that its card shows them instead of the
        // defaults.
        fake.schedules[0]["name"] = QStringLiteral("每天 20:00 主号更新");
        fake.schedules[0]["title"] = QStringLiteral("春日穿搭分享");
        for (int width : {1440, 700}) {
            auto page = openPage<SchedulePage>(width);
            shoot(page.get(), QStringLiteral("schedule_data_%1").arg(width));

        }
        {
            // Busy: every card's 立即执行 spins in its own width.
            auto page = openPage<SchedulePage>(1280);
            shoot(page.get(), QStringLiteral("schedule_idle_1280"));
            // Sets the spinners directly on every button named "runNow", without starting a run,
            // so the busy look can be shot.
            for (LzBtn *b : page->findChildren<LzBtn *>(QStringLiteral("runNow")))
                b->setLoading(true);
            shoot(page.get(), QStringLiteral("schedule_busy_1280"));
        }
        auto page = openPage<SchedulePage>(1200);
        ScheduleDialog *d = openDialogForm(*page);
        d->titleInput()->setText(QStringLiteral("春日穿搭分享"));
        d->targetBoxes()[0]->click();
        shoot(openDialog(), QStringLiteral("schedule_dialog_1200"));
        d->pickTime();
        QTRY_VERIFY(openDialog() && openDialog()->findChild<QCalendarWidget *>());
        // The date and time pickers are found by their window titles, because a second dialog
        // opens over the form.
        shoot(visibleDialogs(QStringLiteral("选择日期")).first(), QStringLiteral("schedule_date_1200"));
        buttonLabelled(openDialog(), QStringLiteral("确定"))->click();
        QTRY_VERIFY(openDialog() && openDialog()->findChild<QTimeEdit *>());
        shoot(visibleDialogs(QStringLiteral("选择时间")).first(), QStringLiteral("schedule_time_1200"));
        buttonLabelled(visibleDialogs(QStringLiteral("选择时间")).first(), QStringLiteral("取消"))->click();
        QTRY_VERIFY(visibleDialogs(QStringLiteral("选择时间")).isEmpty());
        LzDialog::finishFrom(d, false);
        QTRY_VERIFY(!openDialog());

        // An empty library and an account whose nickname has an "&".
        fake.uploads.clear();
        fake.addAccount(QStringLiteral("weibo"), QStringLiteral("c"), true, QStringLiteral("A&B"));
        QVERIFY(connectEngine(fake));
        d = openDialogForm(*page);
        QVERIFY(d);
        QVERIFY(settle());
        shoot(openDialog(), QStringLiteral("schedule_dialog_empty_1200"));
        // Scrolls the form's scroll area to the last account row before the second shot.
        for (QWidget *w = d; w; w = w->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(w)) {
                area->ensureWidgetVisible(d->targetBoxes().last());
                break;
            }
        shoot(openDialog(), QStringLiteral("schedule_dialog_accounts_1200"));
        LzDialog::finishFrom(d, false);
        QTRY_VERIFY(!openDialog());
    }
};

LZ_TEST_MAIN(TestSchedulePage)
} // namespace tst_schedule_page
#include "tst_schedule_page.moc"
