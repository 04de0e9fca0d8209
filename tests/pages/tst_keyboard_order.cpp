// The keyboard over the screens: Tab visits every control once in reading order and each one shows
// that it has the focus; Shift+Tab goes back the same way; signing in and publishing take keys alone.
#include "core/gateway_state.h"
#include "core/http_call.h"
#include "core/navigation.h"
#include "core/platform_records.h"
#include "core/platform_store.h"
#include "start/core/session.h"
#include "core/update_installer.h"
#include "core/update_watcher.h"
#include "lanzo_app.h"
#include "pages/club/chat_page.h"
#include "pages/club/community_page.h"
#include "pages/home/overview_page.h"
#include "pages/publish/publish_media.h"
#include "pages/publish/publish_page.h"
#include "pages/publish/publish_targets.h"
#include "pages/settings/settings_engine.h"
#include "pages/settings/settings_page.h"
#include "pages/shell/app_shell.h"
#include "pages/shell/side_bar.h"
#include "pages/shell/top_bar.h"
#include "pages/signin/qr_sign_in.h"
#include "pages/workspace/accounts_page.h"
#include "pages/workspace/distribute_page.h"
#include "pages/workspace/schedule_page.h"
#include "pages/workspace/tasks_page.h"
#include "pages/signin/login_page.h"
#include "ui/file_picker.h"
#include "start/lz.h"
#include "start/lz_style.h"
#include "ui/lz_btn.h"
#include "ui/lz_dialog.h"
#include "ui/lz_focus_order.h"
#include "ui/lz_hover_tile.h"
#include "ui/lz_field.h"
#include "ui/lz_input.h"
#include "ui/lz_press.h"
#include "ui/lz_toast.h"
#include "ui/update_dialog.h"

#include "fakes/await.h"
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
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace tst_keyboard_order {

namespace {

// Reads a UTF-8 literal into a QString; every Chinese label, name and reply text in the cases goes
// through it.
QString s(const char *utf8) { return QString::fromUtf8(utf8); }

// Pixels two boxes may share and still stand one after the other.
constexpr int kShared = 2;

// Where w lies in root with every scroll area at its start, so that rows keep their place while
// the areas scroll to the focus.
QRect layoutRect(const QWidget *w, const QWidget *root)
{
    // Positions are added up from w toward root, so the result is in root's coordinates.
    QPoint at;
    for (const QWidget *p = w; p && p != root; p = p->parentWidget()) {
        at += p->pos();
        const QWidget *port = p->parentWidget();
        // When p sits directly in a scroll area's viewport, the area's current scroll values are
        // added back. A QScrollArea content scrolled down 120 px has pos y -120, and adding the
        // bar's value 120 gives 0, its unscrolled place.
        if (auto *area = port ? qobject_cast<const QAbstractScrollArea *>(port->parentWidget()) : nullptr;
            area && area->viewport() == port)
            at += QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
    }
    // The size is w's own; only the top-left corner is moved.
    return QRect(at, w->size());
}

// Some of w can be brought on screen: no parent cuts it off, a scroll area's content counting whole.
bool reachable(const QWidget *w, const QWidget *root)
{
    // r starts as w's own rectangle and is clipped by each ancestor in turn.
    QRect r = w->rect();
    for (const QWidget *c = w, *p = w->parentWidget(); p; c = p, p = p->parentWidget()) {
        r.translate(c->pos());
        // Inside a scroll area's viewport, clipping stops: scrolling can bring any part of the
        // content on screen, so the question becomes whether the scroll area itself can be seen.
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget()); area && area->viewport() == p)
            return reachable(area, root);
        r &= p->rect();
        // Once an ancestor clips the rectangle away completely, no part of w can be shown.
        if (r.isEmpty())
            return false;
        // The check comes after clipping by root's own rectangle, so reaching root with some area
        // left means w is reachable.
        if (p == root)
            return true;
    }
    // The chain ended without meeting root, so w lies outside it.
    return false;
}

// The share of w's area that is on screen now.
double shownShare(const QWidget *w)
{
    // Hidden or empty widgets count as not shown, which also keeps the division below from
    // dividing by zero.
    if (!w->isVisible() || w->width() <= 0 || w->height() <= 0)
        return 0;
    QRect r = w->rect();
    // Clipping goes up to the window and stops there, because the window's rectangle is the area
    // on screen.
    for (const QWidget *c = w, *p = w->parentWidget(); p; c = p, p = p->parentWidget()) {
        r.translate(c->pos());
        r &= p->rect();
        if (p->isWindow())
            break;
    }
    // The share is the clipped area over w's full area. A 100×40 button with its lower 20 rows cut
    // off gives 100*20 / (100*40) = 0.5.
    return double(r.width()) * r.height() / (double(w->width()) * w->height());
}

// Whether a pointer can work w: it takes Tab focus, or it is a button, or the kit's press has an action for it.
bool isControl(const QWidget *w)
{
    // The mask test accepts any policy that includes TabFocus, such as StrongFocus or WheelFocus.
    // Buttons count even with NoFocus, so a button Tab cannot reach is still expected in the
    // round.
    if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus || qobject_cast<const QAbstractButton *>(w))
        return true;
    // Widgets handled by the kit's press helper count only when it reports them tappable.
    const LzPress *press = LzPress::of(w);
    return press && press->tappable();
}

// The controls a user can reach in root: shown, enabled, with a size, not cut off.
QList<QWidget *> reachableControls(QWidget *root)
{
    QList<QWidget *> out;
    // findChildren searches the whole tree. Widgets with a focus proxy are left out because the
    // focus lands on the proxy. Separate windows, and widgets in another window, are left out too,
    // so popups do not count toward this screen.
    for (QWidget *w : root->findChildren<QWidget *>())
        if (isControl(w) && w->isEnabled() && w->isVisible() && !w->focusProxy()
            && !w->isWindow() && w->window() == root->window() && w->width() > 0 && w->height() > 0
            && reachable(w, root))
            out << w;
    return out;
}

// What the user sees of w and right around it, drawn by its parent (an input's outline is its frame's).
// What the window shows of w and its ring's room around it.
QImage look(QWidget *w)
{
    QWidget *win = w->window();
    // The grab reaches one pixel past the focus ring's outset on every side. With an outset of 2,
    // a 100×32 control gives a 106×38 picture. It is taken from the window so the ring that a
    // parent paints around w is in it, and it is cut to the window's rectangle.
    const int o = LzStyle::kRingOutset + 1;
    return win->grab(QRect(w->mapTo(win, QPoint()), w->size()).adjusted(-o, -o, o, o) & win->rect()).toImage();
}

QString describe(const QWidget *w)
{
    // Builds labels such as LzBtn"发布" for failure messages.
    if (!w)
        return QStringLiteral("(none)");
    // The name comes from the accessible name first, then a button's text, then an input's
    // placeholder; it stays empty when none of these has text.
    QString name = w->accessibleName();
    if (name.isEmpty())
        if (auto *b = qobject_cast<const QAbstractButton *>(w))
            name = b->text();
    if (name.isEmpty())
        if (auto *e = qobject_cast<const QLineEdit *>(w))
            name = e->placeholderText();
    return QString::fromLatin1(w->metaObject()->className()) + u'"' + name + u'"';
}

// a comes before b in reading order: it stands above b in a column they share, or left of b in a
// line they share.
bool readsBefore(const QRect &a, const QRect &b)
{
    // Overlap lengths on each axis, using inclusive edges; a negative value means the boxes are
    // apart on that axis.
    const int overX = std::min(a.right(), b.right()) - std::max(a.left(), b.left()) + 1;
    const int overY = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
    // a reads first when it ends at most kShared pixels into b from above and they share more than
    // kShared columns, or the same holds from the left with shared rows. For a at y 0..29 and b
    // starting at y 28, 30 <= 30 holds. Boxes that are apart on both axes are ordered neither way,
    // so such pairs never count as faults.
    return (a.bottom() + 1 <= b.top() + kShared && overX > kShared) || (a.right() + 1 <= b.left() + kShared && overY > kShared);
}

// The application's focus widget; it can be null, for example before the window is active.
QWidget *focused() { return QApplication::focusWidget(); }

void pressTab(QWidget *root, bool back = false)
{
    // With nothing focused, the key goes to root's window, so Tab starts from the window.
    QWidget *to = focused() ? focused() : root->window();
    QTest::keyClick(to, Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    // Events are processed so the focus move and any scrolling it causes are done before the
    // caller reads the focus.
    QCoreApplication::processEvents();
}

// One round of Tab from where the focus is, until it comes back to the first stop it reached.
struct Round
{
    // The four lists run side by side: index i describes the i-th stop. Stops are QPointers, so a
    // stop that is deleted later reads as null instead of dangling.
    QList<QPointer<QWidget>> stops;
    QList<QRect> rects;     // layout rectangles, as each stop got the focus
    // Filled from the caller's regionOf; orderFaults treats a lower number as coming first.
    QList<int> regions;     // 0 top bar, 1 side bar, 2 content (the frame); 0 elsewhere
    // Collected messages; an empty list means the round passed.
    QStringList faults;
};

// With LANZO_SHOTS_DIR set, a picture of the window with the focus on the first control of each kind,
// named <shots>-<n>-<kind>.
Round tabRound(QWidget *root, const std::function<int(QWidget *)> &regionOf, const QString &shots, int limit = 300)
{
    // Each press adds one stop until the focus comes back to the first stop, leaves root, or limit
    // presses have been used.
    Round r;
    // Stops left with their look while focused, compared once the focus is on a stop that does not
    // lie on them (a stop inside a container would change the container's look by itself).
    struct Left
    {
        QPointer<QWidget> stop;
        // The picture of the stop taken while it had the focus.
        QImage look;
    };
    // Stops waiting to be compared with their unfocused look.
    QList<Left> left;
    // Walks backward so removeAt does not skip entries. With all set, every waiting stop is
    // compared no matter where the focus is.
    const auto compareLeft = [&](QWidget *now, bool all) {
        for (qsizetype i = left.size() - 1; i >= 0; --i) {
            QWidget *was = left[i].stop;
            // A stop deleted since it was focused cannot be compared and is dropped.
            if (!was) {
                left.removeAt(i);
                continue;
            }
            // The new focus must be neither inside the old stop nor around it, and their layout
            // boxes must not overlap; otherwise the old stop's picture could change for reasons
            // other than losing the focus.
            const bool apart = now && !was->isAncestorOf(now) && !now->isAncestorOf(was)
                               && !layoutRect(was, root).intersects(layoutRect(now, root));
            if (!apart && !all)
                continue;
            // An unchanged picture means the stop looked the same with and without the focus.
            if (look(was) == left[i].look)
                r.faults << QStringLiteral("no focus mark: ") + describe(was);
            left.removeAt(i);
        }
    };
    // Class names already photographed, so each kind is shot once.
    QSet<QByteArray> kinds;
    for (int i = 0; i < limit; ++i) {
        pressTab(root);
        QWidget *w = focused();
        // The round has closed.
        if (!r.stops.isEmpty() && w == r.stops.first()) {
            // The rest with the focus nowhere, then back on the first stop.
            w->clearFocus();
            // The focus is cleared first, so the stops still waiting, the first one among them,
            // are compared against a look with no focus anywhere.
            compareLeft(nullptr, true);
            // The focus is put back so the caller's Shift+Tab walk starts from the first stop.
            w->setFocus(Qt::TabFocusReason);
        }
        // Stops that lie apart from the new focus are compared now; the others wait.
        compareLeft(w, false);
        // A null focus or one outside root ends the round with a fault.
        if (!w || !root->isAncestorOf(w)) {
            r.faults << QStringLiteral("the focus left the screen for ") + describe(w);
            return r;
        }
        // Back on the first stop: the round is complete and the first stop is not added twice.
        if (!r.stops.isEmpty() && w == r.stops.first())
            return r;
        // A stop seen twice before the round closes means Tab loops inside part of the screen.
        if (r.stops.contains(w)) {
            r.faults << QStringLiteral("reached twice before the round closed: ") + describe(w);
            return r;
        }
        r.stops << w;
        r.rects << layoutRect(w, root);
        r.regions << regionOf(w);
        // After Tab the control must be at least half on screen, so scroll areas have to follow
        // the focus.
        if (shownShare(w) < 0.5)
            r.faults << QStringLiteral("not in view with the focus: ") + describe(w);
        // A control needs an accessible name so a screen reader can announce it.
        if (QAccessibleInterface *acc = QAccessible::queryAccessibleInterface(w);
            !acc || acc->text(QAccessible::Name).isEmpty())
            r.faults << QStringLiteral("no name for a reader: ") + describe(w);
        // The look is taken now, while w has the focus.
        left.append({w, look(w)});
        const QByteArray kind = w->metaObject()->className();
        // Pictures are taken only when a name prefix is given, once per class. The file name
        // carries the stop's position in the round, for example focus-publish-3-LzBtn.
        if (!shots.isEmpty() && !kinds.contains(kind)) {
            kinds.insert(kind);
            shoot(root->window(), shots + QStringLiteral("-%1-").arg(r.stops.size()) + QString::fromLatin1(kind));
        }
    }
    // No round within limit presses; the stops gathered so far are still returned.
    r.faults << QStringLiteral("no round within %1 presses").arg(limit);
    return r;
}

// The pairs that a round starting at `start` puts out of reading order (or out of region order).
QStringList orderFaults(const Round &r, qsizetype start)
{
    // Every pair is checked, n(n-1)/2 of them. Indices are rotated by start, so with n = 4 and
    // start = 3 the first pair compared is stops 3 and 0.
    QStringList out;
    const qsizetype n = r.stops.size();
    for (qsizetype i = 0; i < n; ++i)
        for (qsizetype j = i + 1; j < n; ++j) {
            const qsizetype a = (start + i) % n, b = (start + j) % n;
            // A later stop is a fault when it lies in an earlier region, or when it reads before
            // the earlier stop within the same region.
            if (r.regions[a] > r.regions[b] || (r.regions[a] == r.regions[b] && readsBefore(r.rects[b], r.rects[a])))
                out << describe(r.stops[b]) + QStringLiteral(" comes after ") + describe(r.stops[a]);
        }
    return out;
}

// Checks one round: each reachable control once, a start from which it reads in order, and
// Shift+Tab the same way back.
void checkRound(QWidget *root, const std::function<int(QWidget *)> &regionOf, bool fromTop, const QString &shots)
{
    // Controls are listed before the round, because Tab scrolls areas and can change what is
    // reachable.
    QList<QPointer<QWidget>> before;
    for (QWidget *w : reachableControls(root))
        before << w;
    // A round needs at least two stops to say anything about order.
    Round r = tabRound(root, regionOf, shots);
    QVERIFY(r.stops.size() > 1);

    // The second listing is appended to the first, so a control reachable either before or after
    // the round must have been a stop. Duplicates are merged by their described names.
    QStringList missed;
    for (QWidget *w : reachableControls(root))
        before << w;
    for (QWidget *w : before)
        if (w && !r.stops.contains(w) && !missed.contains(describe(w)))
            missed << describe(w);
    // All unreached controls go into one fault line.
    if (!missed.isEmpty())
        r.faults << QStringLiteral("never reached: ") + missed.join(QStringLiteral(", "));

    // The frame's round starts at the entry of the page shown (the first focus) and reads in order from
    // the top bar's first stop; the sign-in screen's starts after its first input, so some start must
    // read in order.
    const qsizetype n = r.stops.size();
    qsizetype top = 0;
    // With fromTop set, the start is the first stop in region 0 whose cyclic predecessor is
    // outside region 0. For regions 2,2,0,0,1,1,2 that is index 2. When no such stop exists, top
    // reaches n and index 0 is used.
    while (fromTop && top < n && !(r.regions[top] == 0 && r.regions[(top + n - 1) % n] != 0))
        ++top;
    // Without fromTop, every start is tried and the one with the fewest faults is kept. The search
    // stops early once a start has none.
    QStringList bestFaults = orderFaults(r, top < n ? top : 0);
    for (qsizetype start = 1; !fromTop && start < r.stops.size() && !bestFaults.isEmpty(); ++start) {
        const QStringList f = orderFaults(r, start);
        if (f.size() < bestFaults.size())
            bestFaults = f;
    }
    // Only the first 12 order faults are reported, so the failure message stays readable.
    r.faults += bestFaults.mid(0, 12);
    QVERIFY2(r.faults.isEmpty(), qPrintable(r.faults.join(u'\n')));

    // Shift+Tab: the same stops the other way round.
    QCOMPARE(focused(), r.stops.first().data());
    // The first Shift+Tab from stop 0 must reach the last stop, and so on back until stop 0
    // itself.
    for (qsizetype i = r.stops.size() - 1; i >= 0; --i) {
        pressTab(root, true);
        QVERIFY2(focused() == r.stops[i], qPrintable(QStringLiteral("Shift+Tab reached ") + describe(focused())
                                                     + QStringLiteral(" instead of ") + describe(r.stops[i])));
    }
}

// Stands in for the system's open-file dialog: answers with the queued files.
struct Picker
{
    // Files handed out one per request, first in, first out.
    QList<PickedFile> queue;
    // How many times the picker was asked, including requests answered with nothing.
    int asked = 0;
    Picker()
    {
        // Replaces the file dialog for the whole application. Each request gets at most one queued
        // file, and an empty list once the queue is empty.
        FilePicker::setForTest([this](FilePickRequest) -> QCoro::Task<QList<PickedFile>> {
            ++asked;
            co_return queue.isEmpty() ? QList<PickedFile>() : QList<PickedFile>{queue.takeFirst()};
        });
    }
    // An empty function removes the override, so a later case does not call into a Picker that no
    // longer exists.
    ~Picker() { FilePicker::setForTest({}); }
    // Writes a video named name in dir and queues it; its path, empty when it cannot be written.
    QString queueVideo(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes = "VIDEO")
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        // If the file cannot be opened or written in full, nothing is queued and the caller sees
        // an empty path.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        // The queued entry carries the path, the displayed name and the byte count.
        queue.append(PickedFile{path, name, bytes.size()});
        return path;
    }
};

// Invalid JSON gives a null document, whose object() is empty, so a broken literal shows up as an
// empty reply.
QJsonObject obj(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// A fake service and a fake engine with data on every screen, the engine stored as the engine address.
struct World
{
    // The fake service signed in with this token; cases sign in through home and script its
    // replies.
    ServiceHome home{QStringLiteral("tok-k")};
    // The fake engine every screen reads from; it records the requests and uploads it receives.
    FakeEngine engine;

    World()
    {
        // Global state is reset first, so nothing from an earlier case carries into this one.
        resetEngineState();
        UpdateWatcher::I().resetForTest();
        shellNavigate().clear();
        pendingPublishFile().clear();
        LzToast::setDurations(3000, 5000);
        // Engine data: four accounts on three platforms, two tasks with different statuses, and
        // two uploads.
        engine.platforms = builtinPlatformObjects();
        engine.addAccount(s("douyin"), s("抖音一号"));
        engine.addAccount(s("douyin"), s("抖音二号"), false);
        engine.addAccount(s("bilibili"), s("B站号"));
        engine.addAccount(s("zhihu"), s("知乎号"));
        engine.addTask(s("douyin"), s("抖音一号"), s("success"), s("publish"), s("海边 vlog"));
        engine.addTask(s("bilibili"), s("B站号"), s("failed"), s("publish"), s("城市夜景"));
        engine.addUpload(s("vlog_上海外滩夜景_4K_60fps.mov"));
        engine.addUpload(s("封面.jpg"), s("image"));
        // Scripted replies for the account centre: profile, orders, devices and notices.
        const QString app = QStringLiteral("client_app.php");
        home.service.scriptAction(app, s("profile"), Reply::json(obj(R"({"ok":true,"user":{"id":7,"username":"小岚",
            "email":"lanzo@example.com","phone":"13812345678","coin":"88.5","created_at":"2024-03-01 09:00"},
            "member":{"level_text":"SVIP 会员","expire_at":"2026-12-31"}})")));
        home.service.scriptAction(app, s("orders"), Reply::json(obj(R"({"ok":true,"list":[{"order_no":"A1001",
            "subject":"SVIP 年卡","amount":"199.00","status":"paid","status_text":"已支付","created_at":"2026-01-02"}]})")));
        home.service.scriptAction(app, s("devices"), Reply::json(obj(R"({"ok":true,"list":[{"device_id":"d1",
            "device_name":"办公室电脑","platform":"Windows 11","last_seen":"2026-01-05 08:00","online":true,"current":true}]})")));
        home.service.scriptAction(app, s("notices"), Reply::json(obj(R"({"ok":true,"unread":0,"list":[]})")));
        // Three posts for the community board's list.
        QJsonArray posts;
        for (int i = 1; i <= 3; ++i)
            posts.append(QJsonObject{{"id", i}, {"title", s("第 %1 篇：剪辑踩坑").arg(i)}, {"excerpt", s("先说结论")},
                                     {"category", s("经验分享")}, {"author", s("老周")}, {"avatar", ""},
                                     {"time", s("2 小时前")}, {"views", 10}, {"likes", 3}, {"replies", 2}});
        home.service.scriptAction(QStringLiteral("club.php"), s("posts/list"),
                                  Reply::json(QJsonObject{{"ok", true}, {"list", posts}, {"total", 3}}));
        // The fake engine's origin is saved as the engine address, so pages built after this point
        // talk to it.
        outcome(GatewayState::I().save(engine.origin(), {}));
        settle();
    }
    ~World()
    {
        // Teardown mirrors the constructor, closing any open screens and clearing navigation and
        // the pending publish file.
        closeScreens();
        resetEngineState();
        shellNavigate().clear();
        pendingPublishFile().clear();
    }
};

void showActive(QWidget *w, QSize size)
{
    // The window must be active for the application to give it the focus. On failure QVERIFY
    // returns only from this helper, but the case is still marked as failed.
    w->resize(size);
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Presses Tab until the focus is on a widget that passes `is`; false after a round without one.
bool tabTo(QWidget *root, const std::function<bool(QWidget *)> &is, int limit = 200)
{
    // The check comes before each press, so a widget that already has the focus counts after zero
    // presses.
    for (int i = 0; i < limit; ++i) {
        if (focused() && is(focused()))
            return true;
        pressTab(root);
    }
    // No match within limit presses; callers wrap this in QVERIFY.
    return false;
}

// Keys go to whatever widget has the focus at that moment.
void keys(const QString &text) { QTest::keyClicks(focused(), text); }
void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(focused(), k, m); }

} // namespace

class TestKeyboardOrder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Lz::apply(*qApp); }
    void cleanup()
    {
        // Clears the short account-check timings that some rows set.
        AccountsPage::setTimingsForTest({});
        // Deletes pending widgets, so the next case starts without leftovers from this one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void tabRound_data()
    {
        // The other rows name the page the shell opens on.
        QTest::addColumn<QString>("key"); // "" for the sign-in screen
        QTest::newRow("sign-in") << "";
        QTest::newRow("main frame") << "overview";
        QTest::newRow("publish editor") << "publish";
        QTest::newRow("task centre") << "tasks";
        QTest::newRow("account matrix") << "accounts";
        QTest::newRow("content library") << "content";
        QTest::newRow("settings") << "settings";
        QTest::newRow("community board") << "community";
        QTest::newRow("account centre") << "profile";
    }

    // From the screen as it opens, Tab visits each control a user can reach once, in reading order
    // (the frame's top bar, then its side bar, then the page), each showing its focus and with a name
    // for a reader, and Shift+Tab walks the same way back.
    void tabRound()
    {
        QFETCH(QString, key);
        // The World is built first, so the engine address and scripted replies are in place before
        // any screen exists.
        World w;
        if (key.isEmpty()) {
            // The session is loaded before the sign-in page is built.
            QCoro::waitFor(Session::I().load());
            QWidget window;
            auto *l = new QVBoxLayout(&window);
            l->setContentsMargins(0, 0, 0, 0);
            // The page is added to a plain window so its round covers only the page.
            auto *page = new LoginPage(std::nullopt, &window);
            l->addWidget(page);
            showActive(&window, QSize(1280, 800));
            QVERIFY(settle());
            // The first input has the focus as the screen opens.
            QCOMPARE(focused() ? focused()->parentWidget() : nullptr, page->findChild<LzInput *>());
            // Every control is in one region, and since the round starts after the first input,
            // any starting point may read in order.
            checkRound(page, [](QWidget *) { return 0; }, false, QStringLiteral("focus-sign-in"));
            return;
        }
        // The shell needs a signed-in session before it is built.
        w.home.signIn(s("小岚"));
        AppShell shell(key);
        showActive(&shell, QSize(1280, 800));
        QVERIFY(settle());
        // The shell must open on the requested page, or the round would check the wrong screen.
        QCOMPARE(shell.currentKey(), key);
        // Top bar 0, side bar 1, everything else 2, so the round must pass the top bar, then the
        // side bar, then the page.
        checkRound(&shell, [&shell](QWidget *c) {
            return shell.topBar()->isAncestorOf(c) ? 0 : shell.sideBar()->isAncestorOf(c) ? 1 : 2;
        }, true, key == QLatin1String("publish") ? QStringLiteral("focus-publish") : QString());
    }

    void focusStays_data()
    {
        // An empty screen key means the sign-in page. Action and where are used only in the
        // failure message; the data tag picks the branch.
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("where");
        QTest::newRow("side bar entry") << "overview" << "Return on the side bar's 任务中心" << "that entry";
        QTest::newRow("top bar entry") << "overview" << "Return on the top bar's 发布" << "that entry";
        QTest::newRow("top bar labels") << "overview" << "the window narrowed until the top bar drops its labels"
                                        << "the top bar entry that had the focus";
        QTest::newRow("page switch from the page") << "publish" << "a switch to the task centre from the page"
                                                   << "the new page";
        QTest::newRow("video picked") << "publish" << "Space on 选择视频文件, a file picked"
                                      << "the picked file's box, which picks again";
        QTest::newRow("publish") << "publish" << "Return on 一键发布到 1 个平台, until the task centre shows"
                                 << "that button, then the task centre";
        QTest::newRow("task without batch") << "tasks" << "a refresh with the focus on 日志" << "that 日志";
        QTest::newRow("task leaves the filter") << "tasks" << "Return on 重发 with only failed tasks shown"
                                                << "the 失败 chip, the list now empty";
        QTest::newRow("new schedule") << "schedule" << "新建队列" << "the name input";
        QTest::newRow("schedule switch, first row") << "schedule" << "Space on the first schedule's 启用"
                                                    << "that 启用, now off";
        QTest::newRow("schedule switch, last row") << "schedule" << "Space on the last schedule's 启用"
                                                   << "that 启用, now off";
        QTest::newRow("schedule run, first row")
            << "schedule" << "Return on the first schedule's 立即执行, until it ran" << "that 立即执行";
        QTest::newRow("schedule run, last row") << "schedule" << "Return on the last schedule's 立即执行, until it ran"
                                                << "that 立即执行";
        QTest::newRow("new schedule, Tab from 关闭")
            << "schedule" << "Tab from the dialog's 关闭, its body scrolled down"
            << "the name input, scrolled into view";
        QTest::newRow("pick with accounts") << "publish" << "Return on 全选有号的, no video yet"
                                            << "the first platform row";
        QTest::newRow("pick with accounts, video picked") << "publish" << "Return on 全选有号的, a video picked"
                                                          << "the publish button";
        QTest::newRow("refresh assets") << "distribute" << "Return on 刷新素材, until the assets are in"
                                        << "that button";
        QTest::newRow("refresh page") << "distribute" << "Return on the head's 刷新, until the page is loaded"
                                      << "that button";
        QTest::newRow("account check") << "accounts" << "Return on an account's 检查, until it is done" << "that 检查";
        QTest::newRow("group chip") << "accounts" << "Return on 未分组" << "that chip";
        QTest::newRow("batch check") << "accounts" << "Return on 批量巡检, until it is done" << "that button";
        QTest::newRow("update download") << "overview" << "Return on the update dialog's 一键升级, until it fails"
                                         << "that button, now 去下载";
        QTest::newRow("check-in") << "overview" << "Return on 每日签到, which is then done for the day"
                                  << "刷新 beside it";
        QTest::newRow("tool tile") << "overview" << "Return, then Space, on a tool's tile, and Return on the last"
                                   << "that tile, the one marked";
        QTest::newRow("marketing tile") << "overview" << "Return, then Space, on a marketing tool's tile"
                                        << "that tile, the one marked";
        QTest::newRow("open log") << "settings" << "Return on 打开日志"
                                  << "运行日志 in the settings navigation";
        QTest::newRow("community by quick entry") << "overview" << "Return on 社区发帖"
                                                  << "the community page's first control";
        QTest::newRow("community by feed") << "overview" << "Return on 去社区"
                                           << "the community page's first control";
        QTest::newRow("community by hot row") << "overview" << "Return on a hot row"
                                              << "the community page's first control";
        QTest::newRow("to-do toggle") << "overview" << "Return on the first to-do's toggle" << "that toggle";
        QTest::newRow("to-do delete") << "overview" << "Return on the first to-do's delete"
                                      << "the delete of the to-do now first";
        QTest::newRow("chat room") << "chat" << "Return on the second room" << "that room";
        QTest::newRow("post like") << "community" << "Return on a post's like button" << "that button";
        QTest::newRow("failed sign-in") << "" << "Return on 登 录, refused" << "登 录";
        QTest::newRow("QR pane back") << "" << "Return on 返回" << "扫码登录";
    }

    // After each action the focus is on the control that acted, or on the one that takes its place.
    void focusStays()
    {
        QFETCH(QString, screen);
        QFETCH(QString, action);
        QFETCH(QString, where);
        // The data tag chooses the branch below.
        const QByteArray tag = QTest::currentDataTag();
        World w;
        if (screen.isEmpty()) {
            // The refusal comes after a delay, so the busy state can be observed before it ends.
            w.home.service.scriptAction(QStringLiteral("client_auth.php"), s("login"),
                                        FakeService::refusal(s("账号或密码错误")).after(200));
            QCoro::waitFor(Session::I().load());
            QWidget window;
            auto *l = new QVBoxLayout(&window);
            auto *page = new LoginPage(std::nullopt, &window);
            l->addWidget(page);
            showActive(&window, QSize(1280, 800));
            QVERIFY(settle());
            // Finds the first visible widget whose accessible name, or button text, equals name;
            // null when none does.
            const auto button = [page](const QString &name) {
                for (QWidget *b : page->findChildren<QWidget *>())
                    if (b->isVisible() && (b->accessibleName() == name
                                           || (qobject_cast<QAbstractButton *>(b)
                                               && static_cast<QAbstractButton *>(b)->text() == name)))
                        return b;
                return static_cast<QWidget *>(nullptr);
            };
            QWidget *acting = nullptr;
            QWidget *expected = nullptr;
            if (tag == "failed sign-in") {
                // The first input already has the focus, so the name is typed there and the
                // password after one Tab.
                keys(s("alice"));
                pressTab(page);
                keys(s("wrong"));
                acting = button(s("登 录"));
                QVERIFY(acting);
                // The focus is set directly instead of tabbing to the button.
                acting->setFocus(Qt::TabFocusReason);
                key(Qt::Key_Return);
                // Waiting first for busy and then for not busy keeps the check from passing before
                // the request has started.
                QTRY_VERIFY(page->busy());
                QTRY_VERIFY_WITH_TIMEOUT(!page->busy(), 8000);
                QCOMPARE(page->error(), s("账号或密码错误"));
                // After the refusal the focus must still be on the sign-in button.
                expected = acting;
            } else {
                // The other sign-in row: it opens the QR pane from 扫码登录.
                acting = button(s("扫码登录"));
                QVERIFY(acting);
                acting->setFocus(Qt::TabFocusReason);
                key(Qt::Key_Return);
                QTRY_COMPARE(page->pane(), LoginPage::Pane::qr);
                // Opening the pane should move the focus to its 返回 button.
                QWidget *back = page->findChild<QrSignIn *>()->backButton();
                expected = back;
                if (tag == "QR pane back") {
                    // The focus must arrive on 返回 before Return is pressed; going back must then
                    // return the focus to 扫码登录.
                    QTRY_COMPARE(focused(), back);
                    key(Qt::Key_Return);
                    QTRY_VERIFY(acting->isVisible());
                    expected = acting;
                }
            }
            QVERIFY2(focused() == expected, qPrintable(describe(focused())));
            QVERIFY(settle());
            return;
        }

        const QString club = QStringLiteral("club.php");
        const auto dashboard = [](int todos, bool checked = false) {
            QJsonArray list;
            for (int i = 1; i <= todos; ++i)
                list.append(QJsonObject{{"id", 10 + i}, {"title", s("待办 %1").arg(i)}, {"done", 0}, {"priority", s("普通")}});
            return Reply::json(QJsonObject{{"ok", true}, {"stats", QJsonObject()}, {"todos", list},
                                           {"checked_today", checked}, {"checkin_days", 3}});
        };
        // Replies for the overview, chat and community rows; the delete reply is delayed.
        w.home.service.scriptAction(club, s("dashboard/list"), dashboard(3));
        w.home.service.scriptAction(club, s("checkin/do"), Reply::json(QJsonObject{{"ok", true}, {"points", 5}}));
        w.home.service.scriptAction(club, s("todo/toggle"), Reply::json(QJsonObject{{"ok", true}}));
        w.home.service.scriptAction(club, s("todo/del"), Reply::json(QJsonObject{{"ok", true}}).after(200));
        w.home.service.scriptAction(club, s("chat/rooms"), clubList({QJsonObject{{"id", 1}, {"name", s("大厅")}, {"count", 12}},
                                                                    QJsonObject{{"id", 2}, {"name", s("变现")}, {"count", 3}}}));
        w.home.service.scriptAction(club, s("chat/messages"), clubList({}));
        w.home.service.scriptAction(club, s("posts/detail"), Reply::json(QJsonObject{
            {"ok", true}, {"post", QJsonObject{{"id", 1}, {"title", s("剪辑踩坑")}, {"content", s("先说结论")},
                                              {"likes", 4}, {"liked", false}}}, {"replies", QJsonArray()}}));
        w.home.service.scriptAction(club, s("posts/like"), Reply::json(QJsonObject{{"ok", true}, {"liked", true}, {"likes", 5}}));
        w.home.signIn(s("小岚"));
        AppShell shell(screen);
        showActive(&shell, QSize(1280, 800));
        QVERIFY(settle());
        QWidget *expected = nullptr;
        if (tag == "side bar entry" || tag == "top bar entry") {
            const bool side = tag == "side bar entry";
            const QString to = side ? s("tasks") : s("publish");
            // The two bars give different entry types, hence the cast to a common QWidget.
            QWidget *entry = side ? static_cast<QWidget *>(shell.sideBar()->entry(to)) : shell.topBar()->entry(to);
            QVERIFY(tabTo(&shell, [entry](QWidget *f) { return f == entry; }));
            key(Qt::Key_Return);
            QTRY_COMPARE(shell.currentKey(), to);
            QVERIFY(settle());
            // Deferred deletes are flushed, so the old page's widgets are gone before the focus is
            // read.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // After the page switch the entry itself keeps the focus.
            expected = entry;
        } else if (tag == "page switch from the page") {
            // Puts the focus somewhere inside the publish page before the switch.
            QVERIFY(tabTo(&shell, [&shell](QWidget *f) { return shell.currentPage()->isAncestorOf(f); }));
            // The switch is requested through navigation, not by a key on a shell control.
            shellNavigate().set(s("tasks"));
            QTRY_COMPARE(shell.currentKey(), s("tasks"));
            QVERIFY(settle());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QWidget *page = shell.currentPage();
            // The focus must land on the new page or inside it, not be lost with the old page.
            QVERIFY2(focused() && (focused() == page || page->isAncestorOf(focused())), qPrintable(describe(focused())));
            // The next Tab goes on inside the new page.
            pressTab(&shell);
            QVERIFY2(focused() && page->isAncestorOf(focused()), qPrintable(describe(focused())));
            return;
        } else if (tag == "task without batch") {
            auto *page = qobject_cast<TasksPage *>(shell.currentPage());
            QVERIFY(page);
            QTRY_VERIFY(!page->batchCards().isEmpty());
            // The log button of the first row in the first batch card.
            LzBtn *log = page->batchCards().first()->rows().first()->logButton();
            QVERIFY(tabTo(&shell, [log](QWidget *f) { return f == log; }));
            // The first task changes status and the page reloads, so its rows are redrawn.
            w.engine.setTaskStatus(w.engine.tasks.first().value("id").toString(), s("running"));
            QCoro::waitFor(page->load());
            QVERIFY(settle());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The same widget must still have the focus, so the row has to be kept, not built
            // again.
            expected = log;
        } else if (tag.startsWith("schedule ")) {
            auto *page = qobject_cast<SchedulePage *>(shell.currentPage());
            QVERIFY(page);
            // Two schedules give a first row and a last row.
            w.engine.addSchedule(s("早间更新"));
            w.engine.addSchedule(s("晚间更新"));
            QCoro::waitFor(PlatformStore::I().load(std::nullopt, true));
            QTRY_COMPARE(page->cards().size(), 2);
            const bool run = tag.startsWith("schedule run");
            // The tag picks the action (run or switch) and the row (first or last).
            const int at = tag.endsWith("first row") ? 0 : 1;
            QWidget *card = page->cards()[at];
            QPointer<QAbstractButton> acting;
            // The run button is matched by object name and the switch by accessible name.
            for (QAbstractButton *b : card->findChildren<QAbstractButton *>())
                if (run ? b->objectName() == s("runNow") : b->accessibleName() == s("启用"))
                    acting = b;
            QVERIFY(acting);
            QVERIFY(tabTo(&shell, [&acting](QWidget *f) { return f == acting; }));
            // Schedule loads so far, so the reload after the action can be detected.
            const int loads = w.engine.count(s("/api/schedules"));
            // Return for the run button, Space for the switch.
            key(run ? Qt::Key_Return : Qt::Key_Space);
            QTRY_VERIFY(w.engine.count(s("/api/schedules")) > loads); // the reload after the action
            QTRY_VERIFY(!page->busy());
            QVERIFY(settle());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // A null QPointer means the button was deleted when the list redrew.
            QVERIFY2(acting, "the card was made again");
            QCOMPARE(page->cards()[at], card);
            // The switch must read off after Space.
            if (!run)
                QVERIFY(!acting->isChecked());
            shoot(card, (run ? s("focus-schedule-run-") : s("focus-schedule-switch-")) + QString::number(at));
            expected = acting;
        } else if (tag == "new schedule, Tab from 关闭") {
            auto *page = qobject_cast<SchedulePage *>(shell.currentPage());
            QVERIFY(page);
            QVERIFY(tabTo(&shell, [page](QWidget *f) { return f == page->createButton(); }));
            key(Qt::Key_Return);
            LzDialog *dialog = nullptr;
            // Waits for the open dialog that holds the schedule form.
            QTRY_VERIFY((dialog = openDialog()) && dialog->findChild<ScheduleDialog *>());
            auto *form = dialog->findChild<ScheduleDialog *>();
            QTRY_VERIFY(!form->loading());
            QVERIFY(settle());
            QWidget *name = form->nameInput()->editor();
            // The name input must take the focus when the dialog opens.
            QTRY_COMPARE(focused(), name);
            QVERIFY(tabTo(dialog, [dialog](QWidget *f) { return f == dialog->closeButton(); }));
            QScrollArea *area = dialog->scrollArea();
            QScrollBar *bar = area->verticalScrollBar();
            // The dialog's body must be able to scroll, or the case has nothing to check.
            QVERIFY2(bar->maximum() > 0, "the body does not scroll");
            bar->setValue(bar->maximum());
            // The input with its field's label.
            QWidget *field = name;
            // Climbs to the enclosing field, so the input's label must be in view too.
            while (field && !qobject_cast<LzField *>(field))
                field = field->parentWidget();
            QVERIFY(field);
            const auto shown = [area, field] {
                const QRect at(field->mapTo(area->viewport(), QPoint()), field->size());
                return area->viewport()->rect().contains(at);
            };
            // Scrolled to the bottom, the field starts out of view.
            QVERIFY(!shown());
            // One Tab from 关闭 wraps to the name input, which must scroll back into view.
            pressTab(dialog);
            QCOMPARE(focused(), name);
            QVERIFY2(shown(), qPrintable(s("the body is scrolled to %1 of %2").arg(bar->value()).arg(bar->maximum())));
            shoot(dialog, QStringLiteral("focus-schedule-dialog-wrapped"));
            // Escape closes the dialog.
            key(Qt::Key_Escape);
            QTRY_VERIFY(!openDialog());
            return;
        } else if (tag.startsWith("pick with accounts")) {
            auto *page = qobject_cast<PublishPage *>(shell.currentPage());
            QVERIFY(page);
            const bool video = tag.endsWith("video picked");
            Picker picker;
            QTemporaryDir dir;
            if (video) {
                // A queued video is picked first; its title comes from the file name without the
                // extension.
                QVERIFY(!picker.queueVideo(dir, s("trip.mp4")).isEmpty());
                QVERIFY(tabTo(&shell, [](QWidget *f) { return f->accessibleName() == s("选择视频文件"); }));
                key(Qt::Key_Space);
                QTRY_COMPARE(page->titleInput()->text(), s("trip"));
            }
            QWidget *pick = nullptr;
            // The 全选有号的 button in the target column; the last visible match is used.
            for (LzBtn *b : page->targetColumn()->findChildren<LzBtn *>())
                if (b->isVisible() && b->text() == s("全选有号的"))
                    pick = b;
            QVERIFY(pick);
            QVERIFY(tabTo(&shell, [pick](QWidget *f) { return f == pick; }));
            key(Qt::Key_Return);
            // The button picks every platform that has an account, so the picked list must not be
            // empty.
            QTRY_VERIFY(!page->state().plats.isEmpty());
            QVERIFY(settle());
            // The button hides after use, so the focus has to move to something else.
            QVERIFY(!pick->isVisible());
            PublishTargets *targets = page->targetColumn();
            // With a video the focus moves to the publish button, without one to the first
            // platform row; value(0) gives null when there are no rows, and the check below fails.
            expected = video ? static_cast<QWidget *>(targets->publishButton()) : targets->rows().value(0);
            QVERIFY(expected && expected->isVisible());
            shoot(targets, video ? s("focus-picked-with-accounts-video") : s("focus-picked-with-accounts"));
        } else if (tag == "refresh assets" || tag == "refresh page") {
            // The publish status is scripted as opened in local mode before the page loads.
            const QJsonObject local{{"opened", true}, {"online", true}};
            w.home.service.scriptAction(s("publish_service.php"), s("status"),
                                        Reply::json(QJsonObject{{"ok", true}, {"opened", true}, {"mode", "local"},
                                                                {"local", local}}));
            auto *page = qobject_cast<DistributePage *>(shell.currentPage());
            QVERIFY(page);
            QCoro::waitFor(page->load());
            QVERIFY(settle());
            const bool assets = tag == "refresh assets";
            QWidget *refresh = nullptr;
            // The head's 刷新 is told apart from other buttons with that text by its accessible
            // description.
            for (LzBtn *b : page->findChildren<LzBtn *>())
                if (b->isVisible() && b->text() == (assets ? s("刷新素材") : s("刷新"))
                    && (assets || b->accessibleDescription() == s("发布状态、素材和最近提交")))
                    refresh = b;
            QVERIFY(refresh);
            QVERIFY(tabTo(&shell, [refresh](QWidget *f) { return f == refresh; }));
            key(Qt::Key_Return);
            if (assets) {
                // The loading flag must be set right after the key, without waiting, and then
                // clear.
                QVERIFY(page->assetsLoading());
                QTRY_VERIFY(!page->assetsLoading());
            } else {
                QVERIFY(page->loading());
                QTRY_VERIFY(!page->loading());
            }
            QVERIFY(settle());
            shoot(refresh->parentWidget(), QStringLiteral("focus-refresh-assets"));
            expected = refresh;
        } else if (tag == "video picked") {
            Picker picker;
            QTemporaryDir dir;
            QVERIFY(!picker.queueVideo(dir, s("trip.mp4")).isEmpty());
            auto *page = qobject_cast<PublishPage *>(shell.currentPage());
            QVERIFY(page);
            QVERIFY(tabTo(&shell, [](QWidget *f) { return f->accessibleName() == s("选择视频文件"); }));
            // Counts focus moves during the pick.
            QSignalSpy moves(qApp, &QApplication::focusChanged);
            key(Qt::Key_Space);
            QTRY_COMPARE(page->titleInput()->text(), s("trip"));
            QCOMPARE(moves.size(), 1); // straight to its place: a reader hears nothing in between
            QWidget *box = focused();
            // The focus must be on the file box, which responds to presses and holds at least one
            // LzBtn.
            QVERIFY2(box && box->isVisible() && LzPress::of(box) && !box->findChildren<LzBtn *>().isEmpty(),
                     qPrintable(describe(box)));
            // It picks again.
            QVERIFY(!picker.queueVideo(dir, s("trip.mp4")).isEmpty());
            // Space on the box must open the picker a second time.
            key(Qt::Key_Space);
            QTRY_COMPARE(picker.asked, 2);
            QVERIFY(settle());
            expected = box;
        } else if (tag == "publish") {
            Picker picker;
            QTemporaryDir dir;
            QVERIFY(!picker.queueVideo(dir, s("seaside.mp4")).isEmpty());
            auto *page = qobject_cast<PublishPage *>(shell.currentPage());
            QVERIFY(page);
            QVERIFY(tabTo(&shell, [](QWidget *f) { return f->accessibleName() == s("选择视频文件"); }));
            key(Qt::Key_Space);
            QTRY_COMPARE(page->titleInput()->text(), s("seaside"));
            // One platform row is picked by its key, leaving a single platform.
            QVERIFY(tabTo(&shell, [](QWidget *f) {
                auto *row = qobject_cast<PublishPlatRow *>(f);
                return row && row->key() == s("zhihu");
            }));
            key(Qt::Key_Space);
            QTRY_COMPARE(page->state().plats, QStringList{s("zhihu")});
            LzBtn *publish = page->targetColumn()->publishButton();
            QVERIFY(tabTo(&shell, [publish](QWidget *f) { return f == publish; }));
            // Where the focus goes from here on: the publish page's widgets are gone at the end.
            QList<QPointer<QWidget>> went;
            // Every widget the focus reaches from here is recorded; the guard disconnects when the
            // branch returns.
            const QMetaObject::Connection watch =
                connect(qApp, &QApplication::focusChanged, &shell, [&went](QWidget *, QWidget *now) { went << now; });
            const auto unwatch = qScopeGuard([watch] { disconnect(watch); });
            key(Qt::Key_Return);
            // Publishing switches to the task centre, given up to 10 s.
            QTRY_COMPARE_WITH_TIMEOUT(shell.currentKey(), s("tasks"), 10000);
            QVERIFY(settle());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QWidget *tasks = shell.currentPage();
            // Recorded widgets that were deleted read null and pass; every remaining one must be
            // the task page or inside it.
            for (const QPointer<QWidget> &w : went)
                QVERIFY2(!w || w == tasks || tasks->isAncestorOf(w), qPrintable(s("the focus went to ") + describe(w)));
            QVERIFY2(focused() && (focused() == tasks || tasks->isAncestorOf(focused())),
                     qPrintable(describe(focused())));
            return;
        } else if (tag == "top bar labels") {
            // A QPointer, so a rebuilt entry shows up as null.
            QPointer<QWidget> entry = shell.topBar()->entry(s("accounts"));
            QVERIFY(shell.topBar()->entryShowsTitle(s("accounts")));
            QVERIFY(tabTo(&shell, [&entry](QWidget *f) { return f == entry; }));
            // 20 px below the width at which the top bar shows labels.
            shell.resize(AppShell::kLabelsWidth - 20, shell.height());
            QTRY_VERIFY(!shell.topBar()->entryShowsTitle(s("accounts")));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The entry must keep its identity when it drops its label, or the focus would be
            // lost.
            QVERIFY2(entry, "the entry was made again");
            expected = entry;
        } else if (tag == "update download") {
            // A release whose file comes slowly and then does not match its digest.
            QTemporaryDir tmp;
            // TMPDIR is pointed at a temporary directory for the download and restored by the
            // guard.
            const QByteArray oldTmp = qgetenv("TMPDIR");
            qputenv("TMPDIR", tmp.path().toUtf8());
            UpdateInstaller &installer = UpdateInstaller::I();
            installer.resetForTest();
            // The starter reports success without starting anything, and quit does nothing, so the
            // application keeps running.
            installer.setStarter([](const QString &, const QStringList &, QString *) { return true; });
            installer.setQuit([] {});
            // On the way out, the guard closes any dialog, waits up to 10 s for the installer and
            // HTTP calls to finish, and resets the installer.
            const auto restore = qScopeGuard([&] {
                if (LzDialog *d = openDialog())
                    d->reject();
                if (!QTest::qWaitFor([] { return !UpdateInstaller::I().running() && httpCallsInFlight() == 0; }, 10000))
                    qWarning("the installer was still running when the case ended");
                UpdateInstaller::I().resetForTest();
                qputenv("TMPDIR", oldTmp);
            });
            const QString path = s("/download/lanzo-setup.exe");
            // The server sends a 200000-byte installer, slowly.
            w.home.service.serveInstaller(path, {QByteArray(200000, 'x'), true, 10, 40});
            UpdateInfo release;
            release.version = s("1.2.0");
            release.installerUrl = path;
            release.installerSha256 = QString(64, u'0');
            // The release is adopted as available, which should show the top bar's update pill.
            UpdateWatcher::I().adopt(release);
            UpdatePill *pill = shell.topBar()->updatePill();
            QTRY_VERIFY(pill->isVisible());
            // Tabs to any widget inside the pill.
            QVERIFY(tabTo(&shell, [pill](QWidget *f) { return pill->isAncestorOf(f); }));
            key(Qt::Key_Return);
            UpdatePanel *panel = nullptr;
            QTRY_VERIFY(openDialog() && (panel = openDialog()->findChild<UpdatePanel *>()));
            // The focus must move into the update dialog's window.
            QTRY_VERIFY(focused() && focused()->window() == panel->window());
            QVERIFY(tabTo(panel->window(), [panel](QWidget *f) { return f == panel->mainButton(); }));
            key(Qt::Key_Return);
            QTRY_VERIFY(panel->busy());
            // While the download runs, the focus stays on the main button.
            QVERIFY2(focused() == panel->mainButton(), qPrintable(s("while it downloads: ") + describe(focused())));
            QTRY_VERIFY_WITH_TIMEOUT(!panel->busy(), 10000);
            // After the failure the button reads 去下载 and must still have the focus.
            QCOMPARE(panel->mainButton()->text(), s("去下载"));
            QVERIFY2(focused() == panel->mainButton(), qPrintable(s("after it failed: ") + describe(focused())));
            return;
        } else if (tag == "task leaves the filter") {
            auto *page = qobject_cast<TasksPage *>(shell.currentPage());
            QVERIFY(page);
            QTRY_VERIFY(!page->batchCards().isEmpty());
            // The first row showing a retry button, or null when none does.
            const auto failedRow = [page] {
                for (TaskBatchCard *card : page->batchCards())
                    for (TaskRow *r : card->rows())
                        if (r->retryButton()->isVisible())
                            return r;
                return static_cast<TaskRow *>(nullptr);
            };
            QWidget *chip = nullptr;
            // The chip for failed tasks, found by its filterKey property.
            for (QWidget *c : page->findChildren<QWidget *>())
                if (c->property("filterKey").toString() == s("failed"))
                    chip = c;
            QVERIFY(chip);
            QVERIFY(tabTo(&shell, [chip](QWidget *f) { return f == chip; }));
            // Space on the chip filters the list to failed tasks.
            key(Qt::Key_Space);
            QTRY_COMPARE(page->batchCards().size(), 1);
            TaskRow *row = failedRow();
            QVERIFY(row);
            // The id is kept because the row widget can be deleted once the task leaves the
            // filter.
            const QString id = row->task().id;
            QVERIFY(tabTo(&shell, [row](QWidget *f) { return f == row->retryButton(); }));
            key(Qt::Key_Return);
            // The task must be queued again and no failed row left, so the list is empty.
            QTRY_VERIFY(w.engine.findTask(id)->value("status").toString() == s("queued") && !failedRow());
            QVERIFY(settle());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The chip must hold the focus once its list is empty.
            expected = chip;
        } else if (tag == "tool tile" || tag == "marketing tile") {
            const bool tools = tag == "tool tile";
            QJsonArray list;
            // Four tools; tools and marketing replies use different field names.
            const char *names[] = {"JSON 格式化", "Base64", "UUID 生成", "密码生成"};
            const char *endpoints[] = {"json", "base64", "uuid", "password"};
            for (int i = 0; i < 4; ++i)
                list.append(tools ? QJsonObject{{"id", i + 1}, {"name", s(names[i])}, {"description", s("小工具")},
                                                {"category", s("开发")}, {"endpoint", s(endpoints[i])}}
                                  : QJsonObject{{"k", s(endpoints[i])}, {"name", s(names[i])}, {"cat", s("社媒")},
                                                {"desc", s("一段文案")}});
            w.home.service.scriptAction(club, tools ? s("tools/list") : s("marketing/tools"), clubList(list));
            // Opens the tools or marketing page through navigation.
            shellNavigate().set(tools ? s("tools") : s("marketing"));
            QTRY_COMPARE(shell.currentKey(), tools ? s("tools") : s("marketing"));
            QVERIFY(settle());
            QWidget *page = shell.currentPage();
            // Visible tappable tiles, sorted top to bottom by window position.
            const auto tiles = [page] {
                QList<LzHoverTile *> out;
                for (LzHoverTile *t : page->findChildren<LzHoverTile *>())
                    if (t->isVisible() && t->tappable())
                        out << t;
                std::sort(out.begin(), out.end(), [](QWidget *a, QWidget *b) {
                    return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
                });
                return out;
            };
            QTRY_COMPARE(tiles().size(), 4);
            // Indices of the selected tiles.
            const auto marked = [&tiles] {
                QList<int> out;
                for (int i = 0; i < tiles().size(); ++i)
                    if (tiles()[i]->selected())
                        out << i;
                return out;
            };
            // At start only the first tile is marked.
            QCOMPARE(marked(), QList<int>{0});
            QPointer<QWidget> acting = tiles()[1];
            QVERIFY(tabTo(&shell, [&acting](QWidget *f) { return f == acting; }));
            // Return and then Space on the second tile must each keep the focus on it, with it
            // alone marked.
            for (Qt::Key k : {Qt::Key_Return, Qt::Key_Space}) {
                key(k);
                QVERIFY(settle());
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QVERIFY2(focused() == acting, qPrintable(describe(focused())));
                QCOMPARE(marked(), QList<int>{1});
            }
            // On the tools page, Return on the last tile must mark that tile alone.
            if (tools) {
                acting = tiles()[3];
                QVERIFY(tabTo(&shell, [&acting](QWidget *f) { return f == acting; }));
                key(Qt::Key_Return);
                QVERIFY(settle());
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QCOMPARE(marked(), QList<int>{3});
            }
            shoot(&shell, tools ? s("focus-tool-tile") : s("focus-marketing-tile"));
            expected = acting;
        } else if (tag == "open log") {
            auto *page = qobject_cast<SettingsPage *>(shell.currentPage());
            QVERIFY(page);
            QWidget *open = nullptr;
            // The 打开日志 button in the settings page's engine section.
            for (LzBtn *b : page->engine()->findChildren<LzBtn *>())
                if (b->text() == s("打开日志"))
                    open = b;
            QVERIFY(open);
            QVERIFY(tabTo(&shell, [open](QWidget *f) { return f == open; }));
            key(Qt::Key_Return);
            // Waits for the settings page to switch its section.
            QTRY_COMPARE(page->section(), 5);
            QVERIFY(settle());
            QVERIFY(page->verticalNav());
            // The expected focus is the visible navigation tile named 运行日志.
            for (LzHoverTile *t : page->findChildren<LzHoverTile *>())
                if (t->isVisible() && t->accessibleName() == s("运行日志"))
                    expected = t;
            QVERIFY(expected);
            shoot(&shell, s("focus-open-log"));
        } else if (tag.startsWith("community by ")) {
            auto *page = qobject_cast<OverviewPage *>(shell.currentPage());
            QVERIFY(page);
            // The dashboard is reloaded with one hot post, so a hot row exists.
            QJsonArray hot{
                QJsonObject{{"id", 1}, {"title", s("剪辑踩坑")}, {"category", s("经验分享")}, {"views", 10}}};
            w.home.service.scriptAction(club, s("dashboard/list"), Reply::json(QJsonObject{
                {"ok", true}, {"stats", QJsonObject()}, {"todos", QJsonArray()}, {"hot", hot}}));
            QCoro::waitFor(page->load());
            QVERIFY(settle());
            // Each tag names the object to press.
            const QString name = tag == "community by quick entry" ? s("quick:community")
                                 : tag == "community by feed"     ? s("feedGo")
                                                                  : s("hotRow");
            QWidget *acting = nullptr;
            // The last visible widget with that name.
            for (QWidget *c : page->findChildren<QWidget *>(name))
                if (c->isVisible())
                    acting = c;
            QVERIFY(acting);
            QVERIFY(tabTo(&shell, [acting](QWidget *f) { return f == acting; }));
            key(Qt::Key_Return);
            QTRY_COMPARE(shell.currentKey(), s("community"));
            QVERIFY(settle());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QWidget *community = shell.currentPage();
            QPointer<QWidget> got = focused();
            // After the switch, the focus must be inside the community page.
            QVERIFY2(got && community->isAncestorOf(got), qPrintable(describe(got)));
            // The first stop: where a step into the page from outside its stops lands.
            got->clearFocus();
            // With the focus cleared, a step into the page must land on the widget that had the
            // focus, so the page's first focus equals its first stop.
            QVERIFY(LzFocusOrder::step(community, true));
            QVERIFY2(focused() == got, qPrintable(describe(focused()) + s(" first, not ") + describe(got)));
            shoot(&shell, s("focus-") + QString::fromLatin1(tag).replace(u' ', u'-'));
            pressTab(&shell);
            // The next Tab must stay inside the community page.
            QVERIFY2(focused() && community->isAncestorOf(focused()), qPrintable(describe(focused())));
            return;
        } else if (tag == "account check" || tag == "group chip" || tag == "batch check") {
            // Short polling, so checks finish quickly; cleanup clears these timings.
            AccountsPage::setTimingsForTest({.checkPoll = std::chrono::milliseconds(30), .checkPolls = 4,
                                             .checkAllWait = std::chrono::milliseconds(30), .checkAllRounds = 3});
            auto *page = qobject_cast<AccountsPage *>(shell.currentPage());
            QVERIFY(page);
            // The row of the account 抖音一号.
            QWidget *row = page->accountRow(s("douyin"), s("抖音一号"));
            QVERIFY(row);
            const QString label = tag == "account check" ? s("检查")
                                  : tag == "group chip"  ? s("未分组")
                                                         : s("批量巡检");
            QWidget *acting = nullptr;
            // 检查 is searched in the row, the others in the whole page. A match is an exact
            // accessible name, a name starting with the label and a space, or button text starting
            // with the label; the last match wins.
            for (QWidget *c : (tag == "account check" ? row : page)->findChildren<QWidget *>())
                if (c->isVisible() && (c->accessibleName() == label || c->accessibleName().startsWith(label + u' ')
                                       || (qobject_cast<QAbstractButton *>(c)
                                           && static_cast<QAbstractButton *>(c)->text().startsWith(label))))
                    acting = c;
            QVERIFY(acting);
            QVERIFY(tabTo(&shell, [acting](QWidget *f) { return f == acting; }));
            key(Qt::Key_Return);
            // The checks run long enough to see busy; the focus must stay on the button
            // throughout, with up to 8 s to finish.
            if (tag != "group chip") {
                QTRY_VERIFY(page->busy());
                QCOMPARE(focused(), acting);
                QTRY_VERIFY_WITH_TIMEOUT(!page->busy(), 8000);
            } else {
                // The chip switches the page's group to #none.
                QTRY_COMPARE(page->group(), s("#none"));
            }
            QVERIFY(settle());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            expected = acting;
        } else if (tag == "check-in" || tag == "to-do toggle" || tag == "to-do delete") {
            auto *page = qobject_cast<OverviewPage *>(shell.currentPage());
            QVERIFY(page);
            QTRY_VERIFY(!page->state().loading);
            // The card as shown now: a dashboard made again would have another.
            const auto inRows = [page](const char *name) {
                QWidget *card = nullptr;
                for (QWidget *c : page->findChildren<QWidget *>(QStringLiteral("todoCard")))
                    if (c->isVisible())
                        card = c;
                QList<QWidget *> out;
                if (!card)
                    return out;
                for (QWidget *r : card->findChildren<QWidget *>(QStringLiteral("todoRow")))
                    if (r->isVisible())
                        out << r->findChild<QWidget *>(QString::fromLatin1(name));
                std::sort(out.begin(), out.end(), [](QWidget *a, QWidget *b) {
                    return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
                });
                return out;
            };
            // Check-in uses its button; the to-do rows use the first row's toggle or delete.
            QWidget *acting = tag == "check-in" ? page->findChild<QWidget *>(QStringLiteral("checkinButton"))
                              : inRows(tag == "to-do toggle" ? "todoToggle" : "todoDelete").value(0);
            QVERIFY(acting);
            QVERIFY(tabTo(&shell, [acting](QWidget *f) { return f == acting; }));
            // Dashboard requests so far, so the reload after the action can be seen.
            const int loads = int(w.home.service.actionRequests(club, s("dashboard/list")).size());
            key(Qt::Key_Return);
            // The dashboard reply changes after the key: two to-dos after a delete, checked in
            // after the check-in. The delete reply is delayed, so the reload gets the new reply.
            if (tag == "to-do delete")
                w.home.service.scriptAction(club, s("dashboard/list"), dashboard(2));
            if (tag == "check-in")
                w.home.service.scriptAction(club, s("dashboard/list"), dashboard(3, true));
            QTRY_VERIFY(w.home.service.actionRequests(club, s("dashboard/list")).size() > loads);
            QVERIFY(settle());
            // Waits until the check-in has finished.
            QTRY_VERIFY(!page->state().checking);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QWidget *refresh = nullptr;
            for (QAbstractButton *b : page->findChildren<QAbstractButton *>())
                if (b->isVisible() && b->text() == s("刷新"))
                    refresh = b;
            // After a delete the focus moves to the delete of the to-do now first, after a
            // check-in to the visible 刷新, and after a toggle it stays put.
            expected = tag == "to-do delete" ? inRows("todoDelete").value(0) : tag == "check-in" ? refresh : acting;
            QVERIFY(expected);
        } else if (tag == "chat room") {
            auto *page = qobject_cast<ChatPage *>(shell.currentPage());
            QVERIFY(page);
            QTRY_COMPARE(page->rooms().size(), 2);
            QWidget *room = nullptr;
            // Pressable widgets whose grandparent is the rooms box; the last one is the second
            // room.
            for (QWidget *c : page->roomsBox()->findChildren<QWidget *>())
                if (c->isVisible() && LzPress::of(c) && c->parentWidget()->parentWidget() == page->roomsBox())
                    room = c; // the last: the second room's
            QVERIFY(room);
            QVERIFY(tabTo(&shell, [room](QWidget *f) { return f == room; }));
            key(Qt::Key_Return);
            // Return on the room must open room 2.
            QTRY_COMPARE(page->roomId(), std::optional<qint64>(2));
            QVERIFY(settle());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            expected = room;
        } else if (tag == "post like") {
            auto *page = qobject_cast<CommunityPage *>(shell.currentPage());
            QVERIFY(page);
            QVERIFY(settle());
            // Opens post 1, which shows the like pill.
            QCoro::waitFor(page->open(1));
            QWidget *pill = nullptr;
            QTRY_VERIFY((pill = page->findChild<QWidget *>(QStringLiteral("likePill"))) && pill->isVisible());
            QVERIFY(tabTo(&shell, [pill](QWidget *f) { return f == pill; }));
            key(Qt::Key_Return);
            // The like, then the post loaded again.
            QTRY_COMPARE(w.home.service.actionRequests(club, s("posts/like")).size(), 1);
            QTRY_COMPARE(w.home.service.actionRequests(club, s("posts/detail")).size(), 2);
            QVERIFY(settle());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            expected = pill;
        } else if (tag == "new schedule") {
            auto *page = qobject_cast<SchedulePage *>(shell.currentPage());
            QVERIFY(page);
            QVERIFY(tabTo(&shell, [page](QWidget *f) { return f == page->createButton(); }));
            key(Qt::Key_Return);
            ScheduleDialog *form = nullptr;
            QTRY_VERIFY((form = QApplication::activeWindow() ? QApplication::activeWindow()->findChild<ScheduleDialog *>()
                                                             : nullptr));
            QVERIFY(settle());
            QTRY_VERIFY(focused() && focused()->window() == form->window());
            expected = form->findChild<LzInput *>()->editor();
            QTRY_COMPARE(focused(), expected);
            key(Qt::Key_Escape);
            return;
        }
        // Every branch that falls through to here compares the focus with its expected widget.
        QVERIFY2(focused() == expected, qPrintable(action + QStringLiteral(": ") + describe(focused())
                                                   + QStringLiteral(" instead of ") + where));
    }

    // Signing in and publishing a video with the keyboard alone: the engine gets the file and the
    // publish body.
    void signInAndPublishByKeys()
    {
        World w;
        Picker picker;
        QTemporaryDir dir;
        QVERIFY(!picker.queueVideo(dir, s("trip.mp4"), "VIDEO-BYTES").isEmpty());
        // The login reply signs in as alice.
        w.home.service.scriptAction(QStringLiteral("client_auth.php"), s("login"), FakeService::signedIn(s("tok-key"), s("alice")));
        QCoro::waitFor(Session::I().load());

        AuthGate gate(std::nullopt);
        // Marks the splash as done, so the gate shows the sign-in screen.
        gate.setSplashDone(true);
        showActive(&gate, QSize(1280, 800));
        QVERIFY(qobject_cast<LoginPage *>(gate.screen()));
        // The focus must start on a line edit for typing to work.
        QTRY_VERIFY(focused() && qobject_cast<QLineEdit *>(focused()));
        keys(s("alice"));
        pressTab(&gate);
        keys(s("secret"));
        // Tabs to the sign-in button by its accessible name.
        QVERIFY(tabTo(&gate, [](QWidget *f) {
            auto *b = qobject_cast<LzBtn *>(f);
            return b && b->accessibleName() == s("登 录");
        }));
        key(Qt::Key_Space);
        // Signing in swaps the gate's screen to the shell, given up to 8 s.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AppShell *>(gate.screen()), 8000);
        // The first login request must carry the typed name and password.
        const QJsonObject login = w.home.service.actionRequests(QStringLiteral("client_auth.php"), s("login")).first().json();
        QCOMPARE(login.value("username").toString(), s("alice"));
        QCOMPARE(login.value("password").toString(), s("secret"));
        auto *shell = qobject_cast<AppShell *>(gate.screen());
        QVERIFY(settle());

        // Tabs to the top bar's publish entry.
        QVERIFY(tabTo(&gate, [shell](QWidget *f) { return f == shell->topBar()->entry("publish"); }));
        key(Qt::Key_Space);
        QTRY_COMPARE(shell->currentKey(), s("publish"));
        auto *page = qobject_cast<PublishPage *>(shell->currentPage());
        QVERIFY(page);
        QVERIFY(settle());

        QVERIFY(tabTo(&gate, [](QWidget *f) { return f->accessibleName() == s("选择视频文件"); }));
        // Space on the file box asks the picker once.
        key(Qt::Key_Space);
        QTRY_COMPARE(picker.asked, 1);
        QTRY_COMPARE(page->titleInput()->text(), s("trip"));

        QVERIFY(tabTo(&gate, [page](QWidget *f) { return f == page->titleInput()->lineEdit(); }));
        // End, then " vlog", turns the title trip into "trip vlog".
        key(Qt::Key_End);
        keys(s(" vlog"));
        // Picks one platform row by its key.
        QVERIFY(tabTo(&gate, [](QWidget *f) {
            auto *row = qobject_cast<PublishPlatRow *>(f);
            return row && row->key() == s("zhihu");
        }));
        key(Qt::Key_Space);
        QTRY_COMPARE(page->state().plats, QStringList{s("zhihu")});
        QVERIFY(tabTo(&gate, [page](QWidget *f) { return f == page->targetColumn()->publishButton(); }));
        key(Qt::Key_Return);

        // Waits up to 10 s for the engine to receive the publish call.
        QTRY_VERIFY_WITH_TIMEOUT(w.engine.last(s("/api/publish")).has_value(), 10000);
        // Exactly one upload, with the queued name and bytes.
        QCOMPARE(w.engine.received.size(), 1);
        QCOMPARE(w.engine.received[0].fileName, s("trip.mp4"));
        QCOMPARE(w.engine.received[0].content, QByteArray("VIDEO-BYTES"));
        // The body is compared byte for byte, so field order and spacing must match. The file path
        // points into the engine's uploads, the title is the edited one, and there is one target
        // with its account.
        const QByteArray expected = QByteArray(
            R"({"file":"/engine/uploads/trip.mp4","images":[],"title":"trip vlog","description":"",)"
            R"("tags":[],"kind":"video","schedule":"","cover":"",)"
            R"("collection":"","category":"","originality":"original","short_title":"","draft":false,)"
            R"("targets":[{"platform":"zhihu","account":"知乎号","category":""}]})");
        QCOMPARE(w.engine.last(s("/api/publish"))->body, expected);
        QVERIFY(settle());
    }
};

LZ_TEST_MAIN(TestKeyboardOrder)
} // namespace tst_keyboard_order
#include "tst_keyboard_order.moc"
