// The template library against the fake engine.
#include "core/navigation.h"
#include "pages/shell/lz_nav_item.h"
#include "pages/workspace/template_page.h"
#include "ui/lz_body_state.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_dialog.h"
#include "ui/lz_column_grid.h"
#include "ui/lz_empty.h"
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

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QJsonArray>
#include <QVBoxLayout>
#include <QtTest>

namespace tst_template_page {

namespace {

// Clicks the page's create button and polls for up to 3000 ms until a dialog is open. It returns
// the TemplateForm inside that dialog, or nullptr if none appeared in time, so callers check the
// result before using it.
TemplateForm *openForm(TemplatePage &page)
{
    page.createButton()->click();
    if (!QTest::qWaitFor([] { return openDialog() != nullptr; }, 3000))
        return nullptr;
    return openDialog()->findChild<TemplateForm *>();
}

} // namespace

// Each test slot builds its own TestHome and FakeEngine. Only the shared values that init and
// cleanup reset (engine state, pending template, navigation request) carry over between slots.
class TestTemplatePage : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        resetEngineState();
        // Every test starts with the same toast timings, 200 and 200, whatever an earlier test
        // set.
        LzToast::setDurations(200, 200);
    }
    void cleanup()
    {
        // A test that leaves work that settle() cannot finish fails here, before the shared values
        // are cleared.
        QVERIFY(settle());
        // Clearing the pending template and the navigation request lets the next test's isNull
        // checks start from empty.
        pendingTemplate().clear();
        shellNavigate().clear();
        resetEngineState();
    }

    // The rows sit on both sides of each breakpoint. 1000 gives 3 columns, 999 and 660 give 2, and
    // 659 gives 1, so the steps fall at grid widths 1000 and 660.
    void columns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("1000") << 1000 << 3;
        QTest::newRow("999") << 999 << 2;
        QTest::newRow("660") << 660 << 2;
        QTest::newRow("659") << 659 << 1;
    }
    // The grid's own width decides; the cards share it with 12 between them.
    void columns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        LzColumnGrid grid(templateColumns, 12);
        QList<QWidget *> cells;
        // Four cells are enough to need a second row at every column count in the table.
        for (int i = 0; i < 4; ++i)
            cells << new QWidget;
        grid.setCells(cells);
        grid.resize(width, 400);
        grid.show();
        QCOMPARE(grid.columns(), columns);
        // Each cell gets the width left after the 12-pixel gaps, divided evenly with integer
        // division. For width 999 and 2 columns, (999 - 12) / 2 = 493. For width 1000 and 3
        // columns, (1000 - 24) / 3 = 325.
        const int cellWidth = (width - 12 * (columns - 1)) / columns;
        QCOMPARE(cells[0]->width(), cellWidth);
        if (columns > 1)
            QCOMPARE(cells[1]->x(), cellWidth + 12);
        // For 1, 2 or 3 columns, cell index columns % 4 is the first cell of the second row, so it
        // must sit below y = 0. With 4 columns the index would wrap to 0, and the check would
        // expect the cell at the top.
        QCOMPARE(cells[columns % 4]->y() > 0, columns < 4);
    }

    void cards()
    {
        TestHome home;
        FakeEngine fake;
        // t1 has an empty title, a use_count of 0 and seven tags. t2 has a title, a description
        // and a use_count given as the string "12", which the card must still show as a count.
        fake.templates = {QJsonObject{{"id", "t1"}, {"name", "口播"}, {"title", ""}, {"use_count", 0},
                                      {"tags", QJsonArray{"a", "b", "c", "d", "e", "f", "g"}}},
                          QJsonObject{{"id", "t2"}, {"name", "开箱"}, {"title", "开箱视频"}, {"description", "正文"},
                                      {"use_count", "12"}}};
        QVERIFY(connectEngine(fake));
        auto page = openPage<TemplatePage>();
        QTRY_COMPARE(page->grid()->cells().size(), 2);
        QCOMPARE(page->body()->mode(), LzBodyMode::content);
        const QStringList first = textsIn(page->cardFor(QStringLiteral("t1#0")));
        QVERIFY(first.contains(QStringLiteral("（无标题）")));
        // With a use count of 0, no usage text appears on the card at all.
        QVERIFY(!first.join(u'|').contains(QStringLiteral("用 ")));
        QStringList tags;
        for (LzTag *t : page->cardFor(QStringLiteral("t1#0"))->findChildren<LzTag *>())
            tags << t->text();
        // Only the first five of the seven tags become LzTag chips, each shown with a '#' in
        // front.
        QCOMPARE(tags, (QStringList{"#a", "#b", "#c", "#d", "#e"}));
        const QStringList second = textsIn(page->cardFor(QStringLiteral("t2#0")));
        QVERIFY(second.contains(QStringLiteral("用 12 次")));
        QVERIFY(second.contains(QStringLiteral("正文")));

        // A reload that changes nothing keeps the cards.
        QWidget *kept = page->cardFor(QStringLiteral("t1#0"));
        // A forced reload through PlatformStore returns the same data. The card pointer must not
        // change, so the page keeps existing card widgets instead of rebuilding them.
        outcome(PlatformStore::I().load(std::nullopt, true));
        QCOMPARE(page->cardFor(QStringLiteral("t1#0")), kept);
    }

    // A card's buttons say which template they act on.
    void cardButtonDescriptions_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("description");
        // Titles are "a" and "b" while the expected descriptions are the names, so the accessible
        // description must come from the template name, not its title.
        QTest::newRow("套用到发布") << "t1#0" << "套用到发布" << "口播";
        QTest::newRow("删除") << "t1#0" << "删除" << "口播";
        QTest::newRow("the other card's 删除") << "t2#0" << "删除" << "开箱";
    }
    void cardButtonDescriptions()
    {
        QFETCH(QString, card);
        QFETCH(QString, button);
        QFETCH(QString, description);
        TestHome home;
        FakeEngine fake;
        fake.templates = {QJsonObject{{"id", "t1"}, {"name", "口播"}, {"title", "a"}},
                          QJsonObject{{"id", "t2"}, {"name", "开箱"}, {"title", "b"}}};
        QVERIFY(connectEngine(fake));
        auto page = openPage<TemplatePage>();
        QTRY_COMPARE(page->grid()->cells().size(), 2);
        LzBtn *b = buttonLabelled(page->cardFor(card), button);
        QVERIFY(b);
        // The description is read through the accessibility interface, which is what assistive
        // tools see, not from a widget property.
        QCOMPARE(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Description), description);
    }

    // Templates that share an id keep their cards across a reload that changes nothing.
    void sharedIdKeepsCards()
    {
        TestHome home;
        FakeEngine fake;
        // Both entries carry the id "t1" but have different names. They get separate cards, looked
        // up by the id plus a '#' suffix.
        fake.templates = {QJsonObject{{"id", "t1"}, {"name", "口播"}, {"title", "a"}},
                          QJsonObject{{"id", "t1"}, {"name", "开箱"}, {"title", "b"}}};
        QVERIFY(connectEngine(fake));
        auto page = openPage<TemplatePage>();
        QTRY_COMPARE(page->grid()->cells().size(), 2);
        const QList<QWidget *> before = page->grid()->cells();
        outcome(PlatformStore::I().load(std::nullopt, true));
        // The reload must give back the very same widgets in the same order. Each must still show
        // its own name, so duplicates are neither merged nor swapped.
        QCOMPARE(page->grid()->cells(), before);
        QVERIFY(textsIn(before[0]).contains(QStringLiteral("口播")));
        QVERIFY(textsIn(before[1]).contains(QStringLiteral("开箱")));
    }

    void emptyAndOffline()
    {
        TestHome home;
        {
            // Without connectEngine the page opens offline with creation disabled. This page is
            // destroyed at the end of the block, before a connected one is opened.
            auto page = openPage<TemplatePage>();
            QCOMPARE(page->body()->mode(), LzBodyMode::offline);
            QVERIFY(!page->createButton()->isEnabled());
        }
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        auto page = openPage<TemplatePage>();
        // A connected engine with no templates gives the empty mode, an enabled create button and
        // an action button in the body.
        QTRY_COMPARE(page->body()->mode(), LzBodyMode::empty);
        QVERIFY(page->createButton()->isEnabled());
        QVERIFY(buttonLabelled(page->body()->current(), QStringLiteral("建一个")));
        // The empty state sits in a card.
        auto *empty = page->body()->current()->findChild<LzEmpty *>();
        QVERIFY(empty);
        QCOMPARE(empty->titleLabel()->text(), QStringLiteral("还没有模板"));
        LzCard *card = nullptr;
        // Walks up from the LzEmpty widget and stops at the first LzCard. It gives up on reaching
        // page->body(), so a card outside the body does not count.
        for (QWidget *w = empty->parentWidget(); w && w != page->body() && !card; w = w->parentWidget())
            card = qobject_cast<LzCard *>(w);
        QVERIFY(card);
        QVERIFY(card->isVisible());
        shoot(page.get(), QStringLiteral("template_empty"));
    }

    // While the engine stores the template, Escape, the head's close button and a click beside the
    // dialog leave it open, as "取消" does: once stored, the dialog closes and the grid shows it.
    void heldWhileSaving_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("close button") << "close button";
        QTest::newRow("backdrop") << "backdrop";
    }
    void heldWhileSaving()
    {
        QFETCH(QString, way);
        TestHome home;
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        auto page = openPage<TemplatePage>();
        TemplateForm *form = openForm(*page);
        QVERIFY(form);
        const QPointer<LzDialog> dialog = openDialog();
        // The handler stores the new template with the id "new" at once but holds the reply for
        // 600 ms. That gives a window in which form->saving() is true while the close attempts are
        // made.
        fake.handle("POST", QStringLiteral("/api/templates"), [&fake](const RecordedRequest &r) {
            QJsonObject created = r.json();
            created.insert(QStringLiteral("id"), QStringLiteral("new"));
            fake.templates.append(created);
            return Reply::json(created).after(600);
        });
        form->titleInput()->setText(QStringLiteral("开箱"));
        buttonLabelled(dialog, QStringLiteral("保存模板"))->click();
        // Once the fake's list is non-empty, the POST has arrived, but its reply is still being
        // held.
        QTRY_VERIFY(!fake.templates.isEmpty());
        QVERIFY(form->saving());
        if (way == QLatin1String("Escape")) {
            QWidget *focus = QApplication::focusWidget();
            // Escape goes to the focused widget if it is inside the dialog, otherwise to the
            // dialog itself, so the key reaches the dialog's handling in both cases.
            QTest::keyClick(focus && dialog->isAncestorOf(focus) ? focus : dialog.data(), Qt::Key_Escape);
        } else if (way == QLatin1String("close button")) {
            QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        }
        // Processing events first lets any close set off by the input run before the check, so a
        // dialog that stays visible really was held.
        QCoreApplication::processEvents();
        QVERIFY(dialog && dialog->isVisible());
        // The QPointer goes null only once the dialog object is destroyed after the held reply
        // arrives.
        QTRY_VERIFY(!dialog);
        QTRY_COMPARE(page->grid()->cells().size(), 1);
        // A single stored template shows the close attempts caused no second save.
        QCOMPARE(fake.templates.size(), 1);
    }

    // Saving with only a title: the name is the title, the body empty, no tags; keys in order.
    void createBodies_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("desc");
        QTest::addColumn<QString>("topics");
        QTest::addColumn<QByteArray>("body");
        // Title and name are trimmed, and an empty name takes the title. Tags are [], kind is
        // "video", and the keys must come in this exact order, since the bodies are compared byte
        // for byte.
        QTest::newRow("title only") << "" << " 开箱 " << "" << ""
                                    << QByteArray(R"({"name":"开箱","title":"开箱","description":"","tags":[],"kind":"video"})");
        // Topics are split on the full-width comma and on runs of spaces, with '#' dropped.
        // "#好物，#日常  开箱" becomes three tags. The description is trimmed but keeps its inner
        // newline.
        QTest::newRow("all fields, topics split")
            << " 通用 " << "标题" << " 正文\n第二行 " << "#好物，#日常  开箱"
            << QByteArray(R"({"name":"通用","title":"标题","description":"正文\n第二行","tags":["好物","日常","开箱"],"kind":"video"})");
    }
    void createBodies()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, desc);
        QFETCH(QString, topics);
        QFETCH(QByteArray, body);
        TestHome home;
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        auto page = openPage<TemplatePage>();
        TemplateForm *form = openForm(*page);
        QVERIFY(form);
        form->nameInput()->setText(name);
        form->titleInput()->setText(title);
        form->descInput()->setText(desc);
        form->tagsInput()->setText(topics);
        // Requests to this path are counted before saving, so the later check can expect exactly
        // the POST plus one reload.
        const int loads = fake.count(QStringLiteral("/api/templates"));
        buttonLabelled(openDialog(), QStringLiteral("保存模板"))->click();
        QTRY_VERIFY(!openDialog());
        const QList<RecordedRequest> posts = fake.requests(QStringLiteral("/api/templates"));
        // GETs for reloads share this path, so the POST is picked out by its method.
        const RecordedRequest post = *std::find_if(posts.begin(), posts.end(), [](const RecordedRequest &r) { return r.method == "POST"; });
        QCOMPARE(post.body, body);
        QTRY_COMPARE(fake.count(QStringLiteral("/api/templates")), loads + 2); // the POST and a reload
        QTRY_COMPARE(page->grid()->cells().size(), 1);
    }

    void createRefused()
    {
        TestHome home;
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        auto page = openPage<TemplatePage>();
        TemplateForm *form = openForm(*page);
        buttonLabelled(openDialog(), QStringLiteral("保存模板"))->click();
        // An empty title is refused in the form itself. The only request on the path remains the
        // page's first load.
        QCOMPARE(form->error(), QStringLiteral("标题不能为空"));
        QCOMPARE(fake.count(QStringLiteral("/api/templates")), 1);

        // The engine goes away: the dialog stays with the text in red and the input kept.
        form->titleInput()->setText(QStringLiteral("标题"));
        // Resetting the gateway drops the engine connection. The second save then fails with the
        // not-connected text, leaves saving off and keeps the typed title.
        GatewayState::I().reset();
        buttonLabelled(openDialog(), QStringLiteral("保存模板"))->click();
        QTRY_COMPARE(form->error(), QStringLiteral("本地引擎未连接"));
        QVERIFY(openDialog());
        QVERIFY(!form->saving());
        QCOMPARE(form->titleInput()->text(), QStringLiteral("标题"));
        buttonLabelled(openDialog(), QStringLiteral("取消"))->click();
        QTRY_VERIFY(!openDialog());
    }

    // "套用到发布": the template handed over, the use counted, then the editor asked for; a failed
    // use keeps the template pending and stays on the page.
    void apply()
    {
        TestHome home;
        FakeEngine fake;
        fake.addTemplate(QStringLiteral("口播"), {QStringLiteral("x")});
        const QString id = fake.templates.first().value("id").toString();
        QVERIFY(connectEngine(fake));
        auto page = openPage<TemplatePage>();
        QTRY_VERIFY(page->cardFor(id + QStringLiteral("#0")));
        // Only the next use call fails, with status 500. The first click must still leave the
        // template pending and request no navigation.
        fake.failNext("POST", QStringLiteral("/api/templates/") + id + QStringLiteral("/use"), 500);
        buttonLabelled(page->cardFor(id + QStringLiteral("#0")), QStringLiteral("套用到发布"))->click();
        QVERIFY(settle());
        QVERIFY(pendingTemplate().value().has_value());
        QCOMPARE((*pendingTemplate().value())->name, QStringLiteral("口播"));
        QVERIFY(shellNavigate().isNull());

        // The second click's use call succeeds. Navigation to "publish" follows, and the use
        // request is a POST with an empty JSON object as its body.
        buttonLabelled(page->cardFor(id + QStringLiteral("#0")), QStringLiteral("套用到发布"))->click();
        QTRY_COMPARE(shellNavigate().value(), std::optional<QString>(QStringLiteral("publish")));
        const RecordedRequest use = *fake.last(QStringLiteral("/api/templates/") + id + QStringLiteral("/use"));
        QCOMPARE(use.method, QByteArray("POST"));
        QCOMPARE(use.body, QByteArray("{}"));
    }

    // "套用到发布" all the way: the editor built for the page switch raises its notice while it is
    // being built, and the notice shows once the editor is on the window.
    void handOverNotice()
    {
        TestHome home;
        FakeEngine fake;
        fake.addTemplate(QStringLiteral("口播"), {QStringLiteral("x")});
        const QString id = fake.templates.first().value("id").toString();
        QVERIFY(connectEngine(fake));
        // The page is placed in a real 1280x800 window so that the widget built in its place is
        // shown where the notice can appear.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *templates = new TemplatePage;
        layout->addWidget(templates);
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ToastLog toasts(&window);
        QTRY_VERIFY(templates->cardFor(id + QStringLiteral("#0")));
        // The main frame's page switch: the next screen from the navigation table in place of this one.
        connect(&shellNavigate(), &ValueSignalBase::changed, &window, [&] {
            const std::optional<QString> key = shellNavigate().take();
            if (!key)
                return;
            layout->removeWidget(templates);
            templates->hide();
            templates->deleteLater();
            layout->addWidget(LzNavItem::find(*key)->factory());
        });
        buttonLabelled(templates->cardFor(id + QStringLiteral("#0")), QStringLiteral("套用到发布"))->click();
        QTRY_VERIFY(toasts.contains(QStringLiteral("已套用模板「口播」，素材和账号还得自己选")));
        // Once the notice shows, the pending template has been consumed.
        QVERIFY(pendingTemplate().isNull());
        QVERIFY(settle());
    }

    void remove()
    {
        TestHome home;
        FakeEngine fake;
        fake.addTemplate(QStringLiteral("口播"));
        const QString id = fake.templates.first().value("id").toString();
        QVERIFY(connectEngine(fake));
        auto page = openPage<TemplatePage>();
        ToastLog toasts(page.get());
        QTRY_VERIFY(page->cardFor(id + QStringLiteral("#0")));
        // Deleting asks first. The confirmation dialog is named for assistive tools and repeats
        // the template's name in its text.
        buttonLabelled(page->cardFor(id + QStringLiteral("#0")), QStringLiteral("删除"))->click();
        QTRY_VERIFY(openDialog());
        QCOMPARE(openDialog()->accessibleName(), QStringLiteral("删除模板"));
        QVERIFY(textsIn(openDialog()).contains(QStringLiteral("「口播」会被删掉，已经发出去的内容不受影响。")));
        buttonLabelled(openDialog(), QStringLiteral("删除"))->click();
        QTRY_VERIFY(toasts.contains(QStringLiteral("已删除")));
        // Confirming sends a DELETE to /api/templates/<id>. The page then shows a toast and falls
        // back to the empty mode.
        QCOMPARE(fake.requests(QStringLiteral("/api/templates/") + id).first().method, QByteArray("DELETE"));
        QTRY_COMPARE(page->body()->mode(), LzBodyMode::empty);
    }

    void deletedMidCall_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("create dialog open") << "create";
        QTest::newRow("save waiting") << "save";
        QTest::newRow("delete waiting") << "delete";
        QTest::newRow("use waiting") << "use";
    }
    void deletedMidCall()
    {
        QFETCH(QString, call);
        TestHome home;
        FakeEngine fake;
        fake.addTemplate(QStringLiteral("口播"));
        const QString id = fake.templates.first().value("id").toString();
        QVERIFY(connectEngine(fake));
        // The page is taken out of its owner so that deleteAndSettle can destroy it while a call
        // is outstanding.
        auto *page = openPage<TemplatePage>().release();
        QTRY_VERIFY(page->cardFor(id + QStringLiteral("#0")));
        // The TemplateInfo comes from PlatformStore so that remove and apply can be called
        // directly with the stored value.
        const TemplateInfo t = PlatformStore::I().templates().first();
        if (call == QLatin1String("create") || call == QLatin1String("save")) {
            // Each scripted reply is held for 200 ms, so the page is deleted while the call is
            // still waiting. The "create" row opens the form without saving.
            fake.script("POST", QStringLiteral("/api/templates"), Reply::json({{"id", "n"}}).after(200));
            TemplateForm *form = openForm(*page);
            QVERIFY(form);
            if (call == QLatin1String("save")) {
                form->titleInput()->setText(QStringLiteral("标题"));
                buttonLabelled(openDialog(), QStringLiteral("保存模板"))->click();
                QTRY_COMPARE(fake.requests().last().method, QByteArray("POST"));
            }
        } else if (call == QLatin1String("delete")) {
            fake.script("DELETE", QStringLiteral("/api/templates/") + id, Reply::json({}).after(200));
            page->remove(t);
            QTRY_VERIFY(openDialog());
            buttonLabelled(openDialog(), QStringLiteral("删除"))->click();
            QTRY_COMPARE(fake.requests().last().method, QByteArray("DELETE"));
        } else {
            fake.script("POST", QStringLiteral("/api/templates/") + id + QStringLiteral("/use"), Reply::json({}).after(200));
            page->apply(t);
            QTRY_COMPARE(fake.requests().last().method, QByteArray("POST"));
        }
        // After the page is gone, no dialog may be left open and no navigation may have been
        // requested by the late reply.
        QVERIFY(deleteAndSettle(page));
        QVERIFY(!openDialog());
        QVERIFY(shellNavigate().isNull());
    }

    void shots()
    {
        // Screenshots are taken only when LANZO_SHOTS_DIR is set. Otherwise the test is skipped,
        // not failed.
        if (qEnvironmentVariable("LANZO_SHOTS_DIR").isEmpty())
            QSKIP("LANZO_SHOTS_DIR not set");
        TestHome home;
        // The offline and empty states are each shot at two widths, before and after the engine
        // connects.
        for (int width : {1440, 700}) {
            auto page = openPage<TemplatePage>(width);
            shoot(page.get(), QStringLiteral("template_offline_%1").arg(width));
        }
        FakeEngine fake;
        QVERIFY(connectEngine(fake));
        for (int width : {1440, 700}) {
            auto page = openPage<TemplatePage>(width);
            shoot(page.get(), QStringLiteral("template_empty_%1").arg(width));
        }
        fake.addTemplate(QStringLiteral("开箱视频 · 通用"), {"开箱", "好物", "数码", "测评", "日常", "vlog", "新品"}, 12);
        // The last added template gets a long title and a multi-line description. The next one
        // gets an empty title, so the shots cover long text and the missing-title case.
        fake.templates.last()["title"] = QStringLiteral("这台相机我用了三个月，说说真实感受");
        fake.templates.last()["description"] = QStringLiteral("从画质、续航、手感三个方面聊聊，适合想入手的朋友参考。第二段正文会比较长，用来看三行截断的样子，再多写一点点。还有第三行和第四行。");
        fake.addTemplate(QStringLiteral("每天 20:00 主号更新"), {"日常"});
        fake.templates.last()["title"] = QString();
        fake.addTemplate(QStringLiteral("探店"), {"探店", "美食"}, 3);
        fake.addTemplate(QStringLiteral("城市漫步"), {});
        // The same four templates are shot at four page widths.
        for (int width : {1440, 1000, 700, 600}) {
            auto page = openPage<TemplatePage>(width);
            shoot(page.get(), QStringLiteral("template_data_%1").arg(width));
        }
        auto page = openPage<TemplatePage>(1000);
        TemplateForm *form = openForm(*page);
        form->titleInput()->setText(QStringLiteral("开箱"));
        form->tagsInput()->setText(QStringLiteral("#好物，#日常  开箱"));
        shoot(openDialog(), QStringLiteral("template_form_1000"));
        // Dropping the gateway before saving makes the form show its error, which the second form
        // shot records.
        GatewayState::I().reset();
        buttonLabelled(openDialog(), QStringLiteral("保存模板"))->click();
        QTRY_VERIFY(!form->error().isEmpty());
        shoot(openDialog(), QStringLiteral("template_form_error_1000"));
        buttonLabelled(openDialog(), QStringLiteral("取消"))->click();
        QTRY_VERIFY(!openDialog());
    }
};

LZ_TEST_MAIN(TestTemplatePage)
} // namespace tst_template_page
#include "tst_template_page.moc"
