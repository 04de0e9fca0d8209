// Long names on the screens that show them, wide and narrow: every control stays inside its window
// or dialog, buttons and figures keep their whole text, and a cut name carries its whole text.
#include "core/device_id.h"
#include "core/engine_records.h"
#include "core/gateway_state.h"
#include "core/navigation.h"
#include "core/platform_store.h"
#include "pages/club/community_page.h"
#include "pages/club/mall_page.h"
#include "pages/publish/publish_page.h"
#include "pages/workspace/distribute_page.h"
#include "pages/workspace/schedule_page.h"
#include "pages/workspace/tasks_page.h"
#include "ui/lz_btn.h"
#include "ui/lz_check_box.h"
#include "ui/lz_chip.h"
#include "ui/lz_dialog.h"
#include "ui/lz_target_chip.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include "fakes/club_world.h"
#include "fakes/engine_screen.h"
#include "fakes/fake_engine.h"
#include "fakes/fake_service.h"
#include "fakes/settle.h"
#include "fakes/shots.h"
#include "fakes/shown_page.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "fakes/ui_find.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QJsonArray>
#include <QRegularExpression>
#include <QScrollBar>
#include <QtTest>

#include <memory>

namespace tst_long_texts {

namespace {

// Timeout in milliseconds for each wait on the schedule dialog: first for it to appear, then for
// its form to stop loading.
constexpr int kWait = 15000;

// Repeats a ten-character phrase until it reaches length, then cuts it to exactly that many
// characters. For example, 25 gives two whole copies plus the first five characters of a third,
// and 0 gives an empty string.
QString longText(int length)
{
    QString out;
    while (out.size() < length)
        out += QStringLiteral("一个起得特别长的名字");
    return out.left(length);
}

// What a screen reader reads as w's name.
QString spokenName(QWidget *w)
{
    // A widget without an accessible interface reads as an empty name, so carries() and the chip
    // check in faults() treat it as carrying no text.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

// Builds the label used in fault lines: the class name plus the first 12 characters of the
// widget's text. A button's text or an LzText's text replaces the accessible name; the LzText
// check runs last, so it wins if both match.
QString describe(const QWidget *w)
{
    QString text = w->accessibleName();
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    if (auto *t = qobject_cast<const LzText *>(w))
        text = t->text();
    return QString::fromLatin1(w->metaObject()->className()) + u' ' + text.left(12);
}

// The box of w in window's coordinates.
QRect boxIn(const QWidget *w, const QWidget *window)
{
    // Mapping the origin gives the top-left corner in window coordinates. The size is kept as is,
    // so the box has the widget's own width even when an ancestor clips it.
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// A figure: a count, a price or a number sold.
bool isFigure(const QString &text)
{
    // Built once. It accepts digits with dots or commas, optionally led by the sold prefix or
    // followed by the points suffix. For example, "12345", "已售 31" and "999 积分" match, but text
    // with letters does not.
    static const QRegularExpression figure(QStringLiteral("^(已售 )?[0-9][0-9.,]*( 积分)?$"));
    return figure.match(text).hasMatch();
}

// What breaks the rule inside frame (a window, or a dialog's frame), one line each.
QStringList faults(QWidget *frame)
{
    // Only sideways overflow is checked, against the frame's inclusive left and right edges.
    // Vertical overflow is left to scrolling. Each rule that fails adds its own line, so one
    // widget can report several faults.
    QStringList out;
    const QRect bounds = frame->rect();
    for (QWidget *w : frame->findChildren<QWidget *>()) {
        // Widgets hidden themselves or under a hidden parent inside the frame are skipped, so
        // collapsed parts never count as outside.
        if (!w->isVisibleTo(frame))
            continue;
        const QRect r = boxIn(w, frame);
        // Empty boxes, such as zero-width spacers, are not reported as outside.
        if (!r.isEmpty() && (r.left() < bounds.left() || r.right() > bounds.right()))
            out << QStringLiteral("outside: %1 at %2..%3 of %4").arg(describe(w)).arg(r.left()).arg(r.right()).arg(bounds.width());
        // A horizontal scroll range above zero means the content is wider than the area.
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w); area && area->horizontalScrollBar()->maximum() > 0)
            out << QStringLiteral("scrolls sideways: %1").arg(describe(w));
        // A button narrower than its size hint is taken as having lost part of its label.
        if (auto *b = qobject_cast<LzBtn *>(w); b && b->width() < b->sizeHint().width())
            out << QStringLiteral("button cut: %1 %2 < %3").arg(b->text()).arg(b->width()).arg(b->sizeHint().width());
        if (auto *t = qobject_cast<LzText *>(w)) {
            // Figures must never be elided, whatever the width.
            if (isFigure(t->text()) && t->isElided())
                out << QStringLiteral("figure cut: %1 at %2").arg(t->text()).arg(t->width());
            // A one-line text that is elided must offer its whole text, unchanged, as the tooltip.
            if (t->style().maxLines == 1 && t->isElided() && t->toolTip() != t->text())
                out << QStringLiteral("cut without tooltip: %1").arg(describe(w));
        }
        const bool named = qobject_cast<LzChip *>(w) || qobject_cast<LzTargetChip *>(w) || qobject_cast<LzCheckBox *>(w);
        // Chips and check boxes may be narrower than their hint, but only if the tooltip equals
        // the whole text and the spoken name contains it.
        if (named && w->width() < w->sizeHint().width()) {
            const QString whole = static_cast<QAbstractButton *>(w)->text();
            if (w->toolTip() != whole || !spokenName(w).contains(whole))
                out << QStringLiteral("cut without its whole text: %1").arg(describe(w));
        }
    }
    return out;
}

// True when some shown control of root carries text in its accessible name.
bool carries(QWidget *root, const QString &text)
{
    // Visibility is judged against the top window, not root, and the name only has to contain the
    // text, so a name that joins the long name with other words still counts. The loop stops at
    // the first match.
    for (QWidget *w : root->findChildren<QWidget *>())
        if (w->isVisibleTo(root->window()) && spokenName(w).contains(text))
            return true;
    return false;
}

// The author field holds the long name. The large view, like and reply counts give the page
// figures to check.
QJsonObject post(int id, const QString &author)
{
    return {{"id", id},         {"title", QStringLiteral("第 %1 篇：AI 剪辑工具踩坑实录").arg(id)},
            {"excerpt", "先说结论"}, {"category", "经验分享"}, {"author", author},
            {"avatar", ""},     {"time", "2 小时前"}, {"views", 12345}, {"likes", 678}, {"replies", 9012},
            {"is_top", false},  {"is_featured", false}};
}

// The seller field holds the long name. Price 999 and sales 31 are rendered as figures that
// faults() checks are never cut.
QJsonObject product(const QString &seller)
{
    return {{"name", "小红书爆款标题技能包"}, {"desc", "200 条验证过的标题模板"}, {"category", "技能包"},
            {"price", 999},         {"sales", 31},           {"seller", seller},
            {"rating", 4.5},        {"is_hot", true},        {"highlights", QJsonArray{"一键套用"}}};
}

// A signed-in session with the fake service and an engine whose accounts and templates carry the long
// names.
struct World
{
    // State is reset before signing in, then the fake engine gets the built-in platforms that the
    // engine screens list.
    World()
    {
        DeviceId::resetForTest();
        resetEngineState();
        shellNavigate().clear();
        sh.signIn(QStringLiteral("阿岚"));
        engine.platforms = builtinPlatformObjects();
    }
    ~World()
    {
        // The page is destroyed first, so no screen is still alive when the other screens close
        // and shared state is reset.
        page.reset();
        closeScreens();
        resetEngineState();
        shellNavigate().clear();
        DeviceId::resetForTest();
    }

    void club(const char *action, Reply reply)
    {
        sh.service.scriptAction(QStringLiteral("club.php"), QString::fromUtf8(action), std::move(reply));
    }

    // The frame to check once the screen has settled at width.
    QWidget *open(const QString &screen, const QString &name, int width)
    {
        // The club screens only need scripted replies from the fake service. Every other screen
        // needs the engine set up below.
        if (screen == QLatin1String("mall")) {
            club("mall/products", clubList({product(name), product(QStringLiteral("阿青"))}));
            return show(new MallPage, width);
        }
        if (screen == QLatin1String("community")) {
            club("posts/list", clubList({post(1, name), post(2, QStringLiteral("老周"))}, {{"total", 2}}));
            return show(new CommunityPage, width);
        }
        // The long name goes on one account, one template, one failed task and that task's
        // message. Short names on a second account and template sit beside them.
        engine.addAccount(QStringLiteral("douyin"), QStringLiteral("dy1"), true, name);
        engine.addAccount(QStringLiteral("weibo"), QStringLiteral("wb1"), true, QStringLiteral("微博号"));
        engine.addTemplate(name);
        engine.addTemplate(QStringLiteral("日常"));
        const int task = engine.addTask(QStringLiteral("douyin"), name, QStringLiteral("failed"));
        engine.tasks[task].insert(QStringLiteral("message"), QStringLiteral("登录态过期，") + name);
        // A failed engine connection returns null, which the test reports at QVERIFY(frame).
        if (!connectEngine(engine))
            return nullptr;
        if (screen == QLatin1String("distribute")) {
            // The status reply reports a local device that is opened and online.
            sh.service.scriptAction(QStringLiteral("publish_service.php"), QStringLiteral("status"),
                                    Reply::json(QJsonObject{{"ok", true},
                                                            {"opened", true},
                                                            {"mode", "local"},
                                                            {"local", QJsonObject{{"opened", true}, {"online", true},
                                                                                  {"device_name", "工作室"}}}}));
            return show(new DistributePage, width);
        }
        if (screen == QLatin1String("publish")) {
            PlatformStore::I().load(std::nullopt, true);
            return show(new PublishPage, width);
        }
        if (screen == QLatin1String("tasks"))
            return show(new TasksPage, width);
        // Any other screen name, "schedule" included, ends here. It opens the create dialog, waits
        // for its form to finish loading, and returns the dialog's frame, so faults() checks the
        // dialog rather than the page.
        auto *schedules = new SchedulePage;
        if (!show(schedules, width))
            return nullptr;
        schedules->createButton()->click();
        if (!QTest::qWaitFor([] { return openDialog() && openDialog()->findChild<ScheduleDialog *>(); }, kWait))
            return nullptr;
        auto *form = openDialog()->findChild<ScheduleDialog *>();
        if (!QTest::qWaitFor([form] { return !form->loading(); }, kWait) || !settle())
            return nullptr;
        return openDialog()->frame();
    }

    // The page takes ownership and deletes any screen shown before. The height is fixed at 900, so
    // only the width varies. It returns null if the window is never exposed or never settles.
    QWidget *show(QWidget *screen, int width)
    {
        page.reset(screen);
        screen->resize(width, 900);
        screen->show();
        if (!QTest::qWaitForWindowExposed(screen) || !settle())
            return nullptr;
        // The layouts' last pass, and any row or chip the last answer asked for.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        return screen;
    }

    ServiceHome sh{QStringLiteral("tok")};
    FakeEngine engine;
    std::unique_ptr<QWidget> page;
};

} // namespace

class TestLongTexts : public QObject
{
    Q_OBJECT
private slots:
    // Toasts stay up for a minute, so any raised while a screen loads are still shown during the
    // checks and screenshot.
    void initTestCase() { LzToast::setDurations(60000, 60000); }

    // Six screens at two widths give twelve rows. Each row name ends with its width.
    void staysInside_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("width");
        for (int width : {1440, 760}) {
            const QByteArray w = QByteArray::number(width);
            QTest::newRow("distribution, account of 200, " + w) << QStringLiteral("distribute") << 200 << width;
            QTest::newRow("publish editor, template of 60, " + w) << QStringLiteral("publish") << 60 << width;
            QTest::newRow("new schedule, account of 200, " + w) << QStringLiteral("schedule") << 200 << width;
            QTest::newRow("task centre, account of 200, " + w) << QStringLiteral("tasks") << 200 << width;
            QTest::newRow("marketplace, seller of 60, " + w) << QStringLiteral("mall") << 60 << width;
            QTest::newRow("community, author of 60, " + w) << QStringLiteral("community") << 60 << width;
        }
    }
    void staysInside()
    {
        QFETCH(QString, screen);
        QFETCH(int, length);
        QFETCH(int, width);
        World world;
        const QString name = longText(length);
        // A null frame means the screen never settled or its engine never connected.
        QWidget *frame = world.open(screen, name, width);
        QVERIFY(frame);
        // Screenshot names combine the screen and the width, for example long_tasks_760.
        shoot(frame->window(), QStringLiteral("long_%1_%2").arg(screen).arg(width));
        QVERIFY2(carries(frame, name), "the long name is shown");
        const QStringList found = faults(frame);
        // All faults are joined one per line, so a failure lists every broken rule at once.
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }
};

LZ_TEST_MAIN(TestLongTexts)
} // namespace tst_long_texts
#include "tst_long_texts.moc"
