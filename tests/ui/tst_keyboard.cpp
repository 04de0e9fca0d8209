// The kit's controls with the keyboard alone: Tab reaches each one and marks it where the pointer
// leaves no mark, Space and Return work it, holders of controls are no stops, dialogs keep the focus
// and give it back; assistive tools hear no icon ligatures and the on/off state of toggles.
#include "fakes/suite.h"
#include "fakes/ui_find.h"
#include "start/lz.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_check_box.h"
#include "ui/lz_chip.h"
#include "ui/lz_dialog.h"
#include "ui/lz_focus_order.h"
#include "ui/lz_hover_tile.h"
#include "ui/lz_icon.h"
#include "ui/lz_icon_tile.h"
#include "ui/lz_input.h"
#include "ui/lz_outline_btn.h"
#include "ui/lz_page.h"
#include "ui/lz_pill.h"
#include "start/lz_scroll_area.h"
#include "start/lz_style.h"
#include "ui/lz_select.h"
#include "ui/lz_selectable_text.h"
#include "ui/lz_seg.h"
#include "ui/lz_switch.h"
#include "ui/lz_tap.h"
#include "ui/lz_target_chip.h"
#include "ui/lz_text.h"
#include "ui/lz_text_btn.h"

#include <QAbstractAnimation>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace tst_keyboard {

namespace {

// The ring is on screen around w: the brand colour at the middle of each of the ring's edges, as
// the window draws it.
bool ringSeen(QWidget *w)
{
    const QRect ring = LzStyle::focusRing(w).rect.translated(w->mapTo(w->window(), QPoint()));
    const QImage img = w->window()->grab(ring).toImage();
    const qreal dpr = img.devicePixelRatio();
    const QList<QPoint> edges{{ring.width() / 2, 1}, {ring.width() / 2, ring.height() - 2}, {1, ring.height() / 2},
                              {ring.width() - 2, ring.height() / 2}};
    return std::all_of(edges.begin(), edges.end(), [&](const QPoint &at) {
        return img.pixel(int(at.x() * dpr), int(at.y() * dpr)) == QColor::fromRgba(Lz::kBrand).rgb();
    });
}

// Builds a control whose activation runs act; answers the widget to put in a window and sets
// *control to the one that takes the focus.
using Make = std::function<QWidget *(std::function<void()> act, QWidget **control)>;

struct Kind
{
    const char *name;
    bool returnActs; // a toggle takes Space alone
    Make make;
};

template <class W>
QWidget *self(W *w, QWidget **control)
{
    *control = w;
    return w;
}

QWidget *clicks(QAbstractButton *b, std::function<void()> act, QWidget **control)
{
    QObject::connect(b, &QAbstractButton::clicked, b, [act] { act(); });
    return self(b, control);
}

QList<Kind> kinds()
{
    const QColor gray = QColor::fromRgba(Lz::kGrayFill);
    return {
        {"LzBtn primary", true, [](auto a, auto c) { return self(new LzBtn(QStringLiteral("发布"), a), c); }},
        {"LzBtn plain", true,
         [](auto a, auto c) { return self(new LzBtn(QStringLiteral("全选"), a, {.kind = LzBtnKind::plain}), c); }},
        {"LzBtn ghost", true,
         [](auto a, auto c) { return self(new LzBtn(QStringLiteral("取消"), a, {.kind = LzBtnKind::ghost}), c); }},
        {"LzBtn soft", true,
         [](auto a, auto c) {
             return self(new LzBtn(QStringLiteral("去登录"), a, {.icon = QStringLiteral("login"), .kind = LzBtnKind::soft}),
                         c);
         }},
        {"LzBtn danger filled", true,
         [](auto a, auto c) {
             return self(new LzBtn(QStringLiteral("删除"), a, {.fill = QColor::fromRgba(Lz::kDanger)}), c);
         }},
        {"LzTextBtn", true, [](auto a, auto c) { return self(new LzTextBtn(QStringLiteral("立即注册"), a), c); }},
        {"LzOutlineBtn", true,
         [](auto a, auto c) {
             return self(new LzOutlineBtn(QStringLiteral("qr_code_2"), QStringLiteral("扫码登录"), a), c);
         }},
        {"LzChip", true, [](auto a, auto c) { return self(new LzChip(QStringLiteral("全部"), false, a, 3), c); }},
        {"LzChip selected", true,
         [](auto a, auto c) { return self(new LzChip(QStringLiteral("已选"), true, a, 2), c); }},
        {"LzPill", true, [](auto a, auto c) { return self(new LzPill(QStringLiteral("教程"), false, a), c); }},
        {"LzTargetChip", true,
         [](auto a, auto c) { return clicks(new LzTargetChip(QStringLiteral("抖音"), QStringLiteral("main"), true), a, c); }},
        {"LzAddChip", true,
         [](auto a, auto c) { return clicks(new LzAddChip(QStringLiteral("小红书"), QColor(0xFF2442)), a, c); }},
        {"LzSeg", true,
         [](auto a, auto c) {
             auto *seg = new LzSeg({QStringLiteral("账号密码"), QStringLiteral("验证码")}, {});
             seg->setFixedWidth(240);
             clicks(seg->segment(0), a, c);
             return seg;
         }},
        {"LzSeg pill", true,
         [](auto a, auto c) {
             auto *seg = new LzSeg({QStringLiteral("视频"), QStringLiteral("图文")},
                                   {.icons = {QStringLiteral("movie"), QStringLiteral("image")}}, {});
             clicks(seg->segment(0), a, c);
             return seg;
         }},
        {"LzSwitch", false,
         [](auto a, auto c) { return self(new LzSwitch(false, [a](bool) { a(); }), c); }},
        {"LzSwitch labelled", false,
         [](auto a, auto c) { return self(new LzSwitch(QStringLiteral("开机自启"), true, [a](bool) { a(); }), c); }},
        {"LzCheckBox", false,
         [](auto a, auto c) { return clicks(new LzCheckBox(QStringLiteral("我已阅读并同意")), a, c); }},
        {"LzTap", true,
         [](auto a, auto c) {
             auto *tap = new LzTap(new LzIcon(QStringLiteral("close"), 17, QColor::fromRgba(Lz::kMutedText)), a);
             tap->setAccessibleName(QStringLiteral("关闭"));
             tap->setFixedSize(30, 30);
             return self(tap, c);
         }},
        {"LzHoverTile", true,
         [gray](auto a, auto c) {
             auto *t = new LzHoverTile(a, 10, gray);
             t->row()->setContentsMargins(12, 8, 12, 8);
             t->row()->addWidget(new LzText(QStringLiteral("任务中心"), {}));
             return self(t, c);
         }},
        {"LzHoverTile selected", true,
         [gray](auto a, auto c) {
             auto *t = new LzHoverTile(a, 10, gray, true);
             t->row()->setContentsMargins(12, 8, 12, 8);
             t->row()->addWidget(new LzText(QStringLiteral("发布中心"), {}));
             return self(t, c);
         }},
        {"LzCard", true,
         [](auto a, auto c) { return self(new LzCard(new LzText(QStringLiteral("卡片"), {}), {.onTap = a}), c); }},
    };
}

// A window with a line edit, where the focus starts, then the control on a tint.
struct Host
{
    std::unique_ptr<QWidget> window{new QWidget};
    QLineEdit *start = new QLineEdit;
    QWidget *control = nullptr;
    int acts = 0;

    explicit Host(int kind)
    {
        window->setAutoFillBackground(true);
        QPalette pal = window->palette();
        pal.setColor(QPalette::Window, QColor::fromRgba(Lz::kBrandTint));
        window->setPalette(pal);
        auto *l = new QVBoxLayout(window.get());
        l->setContentsMargins(16, 16, 16, 16);
        start->setProperty(LzStyle::kFocusRing, false); // its ring would reach into the control's pictures
        l->addWidget(start);
        l->addWidget(kinds()[kind].make([this] { ++acts; }, &control), 0, Qt::AlignLeft);
        window->resize(320, 150);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        start->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), start);
    }

    // The control's picture in its window, with margin around it (the room of its ring), once its
    // fades, ripples and lifts have run out.
    QImage settled(int margin = LzStyle::kRingOutset + 1) const
    {
        const auto still = [this] {
            const QList<QAbstractAnimation *> running = control->findChildren<QAbstractAnimation *>();
            return std::none_of(running.begin(), running.end(),
                                [](const QAbstractAnimation *a) { return a->state() == QAbstractAnimation::Running; });
        };
        if (!QTest::qWaitFor(still, 5000))
            qWarning("animations still running");
        const int o = margin;
        return window->grab(QRect(control->mapTo(window.get(), QPoint()), control->size()).adjusted(-o, -o, o, o))
            .toImage();
    }
};

// Pixels that clearly changed between two pictures of one widget.
int changedPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (qAbs(p.red() - q.red()) + qAbs(p.green() - q.green()) + qAbs(p.blue() - q.blue()) > 90)
                ++n;
        }
    return n;
}

void walk(QAccessibleInterface *a, const std::function<void(QAccessibleInterface *)> &visit)
{
    if (!a)
        return;
    visit(a);
    for (int i = 0; i < a->childCount(); ++i)
        walk(a->child(i), visit);
}

// A screen's root that steps the focus in reading order, as the main frame does.
class OrderedRoot : public QWidget
{
protected:
    bool focusNextPrevChild(bool next) override { return LzFocusOrder::step(this, next); }
};

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT

    using Answer = std::shared_ptr<std::optional<std::optional<int>>>;
    // Outlives a failed case: the dialog answers after it.
    static Answer ask(QWidget *context, LzDialogSpec desc)
    {
        auto out = std::make_shared<std::optional<std::optional<int>>>();
        [](QWidget *context, LzDialogSpec desc, Answer out) -> QCoro::Task<> {
            *out = co_await showLzDialog<int>(context, std::move(desc));
        }(context, std::move(desc), out);
        return out;
    }

private slots:
    void initTestCase() { Lz::apply(*qApp); }

    void kinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("returnActs");
        const QList<Kind> all = kinds();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(all[i].name) << i << all[i].returnActs;
    }

    // Tab reaches the control and marks it clearly, along its edge: a line of changed pixels at
    // least half its outline long.
    void tabMarks_data() { kinds_data(); }
    void tabMarks()
    {
        QFETCH(int, kind);
        Host h(kind);
        QVERIFY(h.control->focusPolicy() & Qt::TabFocus);
        const QImage unfocused = h.settled();
        QTest::keyClick(h.start, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), h.control);
        const QImage focused = h.settled();
        const int outline = h.control->width() + h.control->height();
        QVERIFY2(changedPixels(unfocused, focused) >= outline,
                 qPrintable(QStringLiteral("%1 changed pixels").arg(changedPixels(unfocused, focused))));
        QTest::keyClick(h.control, Qt::Key_Tab, Qt::ShiftModifier);
        QTRY_COMPARE(QApplication::focusWidget(), h.start);
        QCOMPARE(h.settled(), unfocused);
    }

    // Space works the focused control; Return too, but for toggles.
    void keysAct_data() { kinds_data(); }
    void keysAct()
    {
        QFETCH(int, kind);
        QFETCH(bool, returnActs);
        Host h(kind);
        QTest::keyClick(h.start, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), h.control);
        QTest::keyClick(h.control, Qt::Key_Space);
        QCOMPARE(h.acts, 1);
        QTest::keyClick(h.control, Qt::Key_Return);
        QTest::keyClick(h.control, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(h.acts, returnActs ? 3 : 1);
    }

    // A key held down works the control once: the presses that the key's repeat sends do nothing.
    void heldKeyActsOnce_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("acts");
        const QList<Kind> all = kinds();
        for (int i = 0; i < all.size(); ++i) {
            QTest::addRow("%s, Space", all[i].name) << i << int(Qt::Key_Space) << 1;
            QTest::addRow("%s, Return", all[i].name) << i << int(Qt::Key_Return) << (all[i].returnActs ? 1 : 0);
        }
    }
    void heldKeyActsOnce()
    {
        QFETCH(int, kind);
        QFETCH(int, key);
        QFETCH(int, acts);
        Host h(kind);
        QTest::keyClick(h.start, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), h.control);
        const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
        const auto send = [&](QEvent::Type type, bool repeat) {
            QKeyEvent e(type, key, Qt::NoModifier, text, repeat);
            QApplication::sendEvent(QApplication::focusWidget(), &e);
        };
        send(QEvent::KeyPress, false);
        for (int i = 0; i < 5; ++i) {
            send(QEvent::KeyRelease, true);
            send(QEvent::KeyPress, true);
        }
        send(QEvent::KeyRelease, false);
        QCOMPARE(h.acts, acts);
    }

    // A pointer press leaves no mark: the control looks as it does without the focus, whether the
    // press gave it the focus or it had it from Tab.
    void pressLeavesNoMark_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("tabFirst");
        const QList<Kind> all = kinds();
        for (int i = 0; i < all.size(); ++i) {
            QTest::addRow("%s", all[i].name) << i << false;
            QTest::addRow("%s, after Tab", all[i].name) << i << true;
        }
    }
    void pressLeavesNoMark()
    {
        QFETCH(int, kind);
        QFETCH(bool, tabFirst);
        Host h(kind);
        if (tabFirst) {
            QTest::keyClick(h.start, Qt::Key_Tab);
            QTRY_COMPARE(QApplication::focusWidget(), h.control);
        }
        auto *box = qobject_cast<QCheckBox *>(h.control);
        const QPoint at(4, h.control->height() / 2);
        QTest::mouseClick(h.control, Qt::LeftButton, {}, at);
        if (box) // back to how it was
            QTest::mouseClick(h.control, Qt::LeftButton, {}, at);
        QTest::mouseMove(h.start, h.start->rect().center());
        const QImage pressed = h.settled();
        const bool focused = h.control->hasFocus();
        QCOMPARE(focused, tabFirst || (h.control->focusPolicy() & Qt::ClickFocus));
        h.control->clearFocus();
        QVERIFY(!h.control->hasFocus());
        QCOMPARE(pressed, h.settled());
    }

    // The ring goes round the control, outside what it shows, with the control's corners grown by
    // its width: all of the control's pixels look as they do without the focus.
    void ringOutsideContent_data() { kinds_data(); }
    void ringOutsideContent()
    {
        QFETCH(int, kind);
        Host h(kind);
        const QImage unfocused = h.settled(0);
        QTest::keyClick(h.start, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), h.control);
        QVERIFY(LzStyle::focusMarkShown(h.control));
        const LzStyle::Ring ring = LzStyle::focusRing(h.control);
        const int o = LzStyle::kRingOutset;
        QCOMPARE(ring.rect, h.control->rect().adjusted(-o, -o, o, o));
        const QVariant set = h.control->property(LzStyle::kFocusRadius);
        const qreal radius = !set.isValid() ? 8 : set.toReal() < 0 ? h.control->height() / 2.0 : set.toReal();
        QCOMPARE(ring.radius, radius + o);
        QVERIFY(ringSeen(h.control));
        // What the window shows inside the control's shape: the control as it looks unfocused.
        const QImage focused = h.settled(0);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(h.control->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        QStringList changed;
        for (int y = 0; y < focused.height(); ++y)
            for (int x = 0; x < focused.width(); ++x) {
                if (!shape.contains(QRectF(x, y, 1, 1)))
                    continue;
                const QColor p = unfocused.pixelColor(x, y), q = focused.pixelColor(x, y);
                if (qAbs(p.red() - q.red()) + qAbs(p.green() - q.green()) + qAbs(p.blue() - q.blue()) > 30)
                    changed << QStringLiteral("%1,%2").arg(x).arg(y);
            }
        QVERIFY2(changed.isEmpty(), qPrintable(changed.mid(0, 12).join(u' ')));
    }

    // The ring follows the last input in the window, as a browser's :focus-visible: a focus that the
    // program moves after a click has none, after a key it has; a dialog opened by a click shows
    // none on its first control, opened by a key it does; Tab always brings it, a click takes it away.
    void ringFollowsInput_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("ring");
        for (const char *what : {"moves the focus", "opens a dialog"}) {
            QTest::addRow("click %s", what) << "click" << what << false;
            QTest::addRow("Space %s", what) << "space" << what << true;
            QTest::addRow("Return %s", what) << "return" << what << true;
        }
    }
    void ringFollowsInput()
    {
        QFETCH(QString, how);
        QFETCH(QString, what);
        QFETCH(bool, ring);
        QWidget window;
        auto *l = new QVBoxLayout(&window);
        l->setContentsMargins(16, 16, 16, 16);
        auto *other = new LzBtn(QStringLiteral("返回"), [] {}, {.kind = LzBtnKind::ghost});
        Answer out;
        auto *act = new LzBtn(QStringLiteral("扫码登录"), [&] {
            if (what == "moves the focus") {
                other->setFocus(Qt::OtherFocusReason);
                return;
            }
            out = ask(&window, {.title = QStringLiteral("确认"),
                                .actions = {LzDialog::action(QStringLiteral("取消"), 0, {.kind = LzBtnKind::ghost}),
                                            LzDialog::action(QStringLiteral("确定"), 1)}});
        });
        l->addWidget(act);
        l->addWidget(other);
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        act->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(act, Qt::Key_Tab, Qt::ShiftModifier); // round to the other button and back
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), act);
        QVERIFY(LzStyle::focusMarkShown(act));
        if (how == "click")
            QTest::mouseClick(act, Qt::LeftButton);
        else
            QTest::keyClick(act, how == "space" ? Qt::Key_Space : Qt::Key_Return);
        QWidget *focused = other;
        if (what == "opens a dialog") {
            LzDialog *d = nullptr;
            QTRY_VERIFY((d = window.findChild<LzDialog *>()) && d->isVisible());
            QTRY_VERIFY(QApplication::focusWidget() && d->isAncestorOf(QApplication::focusWidget()));
            focused = QApplication::focusWidget();
        }
        QTRY_COMPARE(QApplication::focusWidget(), focused);
        QCOMPARE(LzStyle::focusMarkShown(focused), ring);
        QCOMPARE(ringSeen(focused), ring);
        // Tab brings the ring wherever it goes; a press takes it away.
        QTest::keyClick(focused, Qt::Key_Tab);
        QWidget *next = QApplication::focusWidget();
        QVERIFY(next && next != focused);
        QVERIFY(LzStyle::focusMarkShown(next));
        // A press where nothing takes it: the window's corner, the dialog's title.
        QWidget *plain = &window;
        QPoint at(2, 2);
        if (auto *d = window.findChild<LzDialog *>()) {
            LzText *title = nullptr;
            for (LzText *t : d->findChildren<LzText *>())
                if (t->text() == QStringLiteral("确认"))
                    title = t;
            QVERIFY(title);
            plain = title->parentWidget();
            at = title->geometry().center();
        }
        QTest::mouseClick(plain, Qt::LeftButton, {}, at);
        QCOMPARE(QApplication::focusWidget(), next);
        QVERIFY(!LzStyle::focusMarkShown(next));
        QTest::keyClick(next, Qt::Key_Escape);
        if (what == "opens a dialog")
            QTRY_VERIFY(out && out->has_value());
    }

    // The ring is on by default: a widget that takes Tab focus without any kit part of its own is
    // marked after Tab and not after a click, and the mark is seen (no child of the widget, a list's
    // viewport, covers it); Return clicks a stock button; the editor of an input is left to its
    // frame's outline.
    void stockStopsMarked_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("marked");
        QTest::newRow("stock button") << "button" << true;
        QTest::newRow("selectable text") << "text" << true;
        QTest::newRow("select") << "select" << true;
        QTest::newRow("list") << "list" << true;
        QTest::newRow("input's editor") << "input" << false;
    }
    void stockStopsMarked()
    {
        QFETCH(QString, kind);
        QFETCH(bool, marked);
        QWidget window;
        auto *l = new QVBoxLayout(&window);
        auto *start = new QLineEdit;
        l->addWidget(start);
        int clicks = 0;
        QWidget *holder = nullptr;
        QWidget *stop = nullptr;
        if (kind == "button") {
            auto *b = new QPushButton(QStringLiteral("重试"));
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, b, [&clicks] { ++clicks; });
            holder = stop = b;
        } else if (kind == "text") {
            holder = stop = new LzSelectableText(QStringLiteral("可以选中的正文"), 14, 400, QColor::fromRgba(Lz::kText));
        } else if (kind == "select") {
            auto *select = new LzSelect;
            select->addItems({QStringLiteral("经验分享"), QStringLiteral("求助")});
            holder = stop = select;
        } else if (kind == "list") {
            auto *list = new QListWidget;
            list->addItems({QStringLiteral("早"), QStringLiteral("大家好")});
            list->setFixedHeight(80);
            holder = stop = list;
        } else {
            auto *input = new LzInput(QStringLiteral("标题"));
            holder = input;
            stop = input->editor();
        }
        l->addWidget(holder);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        start->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), start);
        QVERIFY(!ringSeen(stop));
        QTest::keyClick(start, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), stop);
        QCOMPARE(LzStyle::focusMarkShown(stop), marked);
        QCOMPARE(ringSeen(stop), marked);
        if (kind == "button") {
            QTest::keyClick(stop, Qt::Key_Return);
            QCOMPARE(clicks, 1);
        }
        // A click takes the mark away.
        QTest::mouseClick(stop, Qt::LeftButton, {}, QPoint(4, stop->height() / 2));
        QVERIFY(!LzStyle::focusMarkShown(stop));
        QVERIFY(!ringSeen(stop));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }

    // A scroll area, a page and a card that hold controls are no Tab stops; the controls are.
    void holdersAreNoStops()
    {
        QWidget window;
        auto *l = new QVBoxLayout(&window);
        auto *start = new QLineEdit;
        l->addWidget(start);
        auto *a = new LzBtn(QStringLiteral("一"), [] {});
        auto *kitScroll = new LzScrollArea;
        kitScroll->setWidget(a);
        l->addWidget(kitScroll);
        auto *b = new LzBtn(QStringLiteral("二"), [] {});
        auto *plainScroll = new QScrollArea;
        plainScroll->setWidget(b);
        l->addWidget(plainScroll);
        auto *c = new LzBtn(QStringLiteral("三"), [] {});
        l->addWidget(new LzCard(c, {}));
        auto *d = new LzBtn(QStringLiteral("四"), [] {});
        l->addWidget(new LzPage(d));
        window.resize(300, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        start->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), start);
        QList<QWidget *> stops;
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            stops << QApplication::focusWidget();
        }
        const QList<QWidget *> expected{a, b, c, d, start};
        QCOMPARE(stops, expected);
    }

    // A control replaced while another window holds the focus (a file dialog it opened) hands its window's
    // focus over: back in the window, the focus is on the control that took its place.
    void handOverWhileAnotherWindowIsActive()
    {
        QWidget window;
        auto *l = new QVBoxLayout(&window);
        l->addWidget(new LzBtn(QStringLiteral("前"), [] {}));
        auto *leaving = new LzBtn(QStringLiteral("选择视频文件"), [] {});
        l->addWidget(leaving);
        auto *heir = new LzBtn(QStringLiteral("spring.mp4"), [] {});
        heir->hide();
        l->addWidget(heir);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        leaving->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), leaving);

        auto dialog = std::make_unique<QWidget>();
        auto *name = new QLineEdit(dialog.get());
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        name->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), name);

        heir->show();
        QVERIFY(LzFocusOrder::handOver(leaving, heir));
        leaving->hide();
        dialog.reset();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(QApplication::focusWidget(), heir);
    }

    // An icon's ligature is nobody's text: not the icon's, not that of the control around it, nowhere
    // in a dialog; an icon-only control keeps the name it was given.
    void iconsAreNoText()
    {
        QWidget context;
        context.resize(800, 600);
        context.show();
        QVERIFY(QTest::qWaitForWindowExposed(&context));
        auto *body = new QWidget;
        auto *l = new QVBoxLayout(body);
        l->addWidget(new LzIcon(QStringLiteral("task_alt"), 18, Qt::black));
        l->addWidget(new LzIconTile(QStringLiteral("download"), 40, 10, Qt::gray, 20, Qt::white));
        l->addWidget(new LzTap(new LzIcon(QStringLiteral("content_copy"), 16, Qt::black), [] {}));
        l->addWidget(new LzBtn(QStringLiteral("上传"), [] {}, {.icon = QStringLiteral("upload")}));
        const Answer out = ask(&context, {.title = QStringLiteral("素材"), .child = body, .titleIcon = QStringLiteral("folder")});
        LzDialog *d = nullptr;
        QTRY_VERIFY((d = context.window()->findChild<LzDialog *>()) && d->isVisible());
        const QStringList ligatures{"task_alt", "download", "content_copy", "upload", "folder", "close"};
        QStringList heard;
        int graphics = 0;
        walk(QAccessible::queryAccessibleInterface(d), [&](QAccessibleInterface *a) {
            for (QAccessible::Text t : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
                for (const QString &lig : ligatures)
                    if (a->text(t).contains(lig))
                        heard << a->text(t);
            if (a->role() == QAccessible::Graphic) {
                ++graphics;
                QCOMPARE(a->text(QAccessible::Name), QString());
            }
        });
        QCOMPARE(heard, QStringList());
        QCOMPARE(graphics, 5); // the button paints its icon
        QAccessibleInterface *close = QAccessible::queryAccessibleInterface(d->closeButton());
        QCOMPARE(close->text(QAccessible::Name), QStringLiteral("关闭"));
        QCOMPARE(QAccessible::queryAccessibleInterface(buttonLabelled(d, QStringLiteral("上传")))
                     ->text(QAccessible::Name),
                 QStringLiteral("上传"));
        d->reject();
        QTRY_VERIFY(out->has_value());
    }

    // A check box, a switch and a tickable chip say whether they are on, and follow it.
    void onOffStates_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *k : {"check box", "switch", "labelled switch", "target chip", "chip"})
            QTest::newRow(k) << QString::fromLatin1(k);
    }
    void onOffStates()
    {
        QFETCH(QString, kind);
        QWidget *w = nullptr;
        std::function<void(bool)> set;
        if (kind == "check box") {
            auto *b = new LzCheckBox(QStringLiteral("同意"));
            set = [b](bool on) { b->setChecked(on); };
            w = b;
        } else if (kind == "switch" || kind == "labelled switch") {
            auto *s = kind == "switch" ? new LzSwitch(false, {}) : new LzSwitch(QStringLiteral("自启"), false, {});
            set = [s](bool on) { s->setOn(on); };
            w = s;
        } else if (kind == "target chip") {
            auto *c = new LzTargetChip(QStringLiteral("抖音"), QStringLiteral("main"), true);
            set = [c](bool on) { c->setSelected(on); };
            w = c;
        } else {
            auto *c = new LzChip(QStringLiteral("全部"), false, [] {});
            set = [c](bool on) { c->setSelected(on); };
            w = c;
        }
        std::unique_ptr<QWidget> owner(w);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        QVERIFY(a);
        QVERIFY(a->state().checkable);
        QVERIFY(!a->state().checked);
        set(true);
        QVERIFY(a->state().checked);
        set(false);
        QVERIFY(!a->state().checked);
        QVERIFY(a->actionInterface());
        QVERIFY(!a->actionInterface()->actionNames().isEmpty());
    }

    // A dialog opens with the focus on its first input; Tab and Shift+Tab go round its own controls;
    // however it closes, the focus goes back to where it was.
    void dialogFocus_data()
    {
        QTest::addColumn<QString>("close");
        for (const char *c : {"escape", "close button", "action"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void dialogFocus()
    {
        QFETCH(QString, close);
        QWidget context;
        auto *l = new QVBoxLayout(&context);
        auto *before = new LzBtn(QStringLiteral("新建"), [] {});
        l->addWidget(new QLineEdit);
        l->addWidget(before);
        context.resize(800, 600);
        context.show();
        QVERIFY(QTest::qWaitForWindowActive(&context));
        before->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), before);

        auto *body = new QWidget;
        auto *col = new QVBoxLayout(body);
        col->addWidget(new LzCheckBox(QStringLiteral("同时保存为模板")));
        auto *name = new LzInput(QStringLiteral("名称"));
        col->addWidget(name);
        col->addWidget(new LzInput(QStringLiteral("说明")));
        const Answer out = ask(&context,
            {.title = QStringLiteral("新建队列"), .child = body,
             .actions = {LzDialog::action(QStringLiteral("取消"), 0, {.kind = LzBtnKind::ghost}),
                         LzDialog::action(QStringLiteral("创建"), 1)}});
        LzDialog *d = nullptr;
        QTRY_VERIFY((d = context.findChild<LzDialog *>()) && d->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), name->lineEdit());

        // The close button, the check box, two inputs, two actions: round once each way.
        for (bool forward : {true, false}) {
            QList<QWidget *> seen;
            for (int i = 0; i < 6; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
                QWidget *fw = QApplication::focusWidget();
                QVERIFY2(fw && d->isAncestorOf(fw), fw ? fw->metaObject()->className() : "no focus");
                QVERIFY(!seen.contains(fw));
                seen << fw;
            }
            QCOMPARE(seen.last(), name->lineEdit());
        }

        if (close == "escape") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else if (close == "close button") {
            d->closeButton()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(d->closeButton(), Qt::Key_Return);
        } else {
            LzBtn *create = buttonLabelled(d, QStringLiteral("创建"));
            create->setFocus(Qt::TabFocusReason);
            QTest::keyClick(create, Qt::Key_Space);
        }
        QTRY_VERIFY(out->has_value());
        QCOMPARE(**out, close == "action" ? std::optional<int>(1) : std::optional<int>());
        QTRY_COMPARE(QApplication::focusWidget(), before);
        QVERIFY(LzStyle::focusMarkShown(before));
    }

    // Tab reads cards as lines of text: along a row first, then down to the next row, whatever the
    // heights in a row; cards beside a taller one stand in a column of their own.
    void tabReadsRows_data()
    {
        QTest::addColumn<QList<QRect>>("cards");
        QTest::addColumn<QList<int>>("order");
        const auto grid = [](const QList<int> &heights, int columns) {
            QList<QRect> out;
            int y = 0, rowHeight = 0;
            for (int i = 0; i < heights.size(); ++i) {
                if (i > 0 && i % columns == 0) {
                    y += rowHeight + 12;
                    rowHeight = 0;
                }
                out << QRect((i % columns) * 112, y, 100, heights[i]);
                rowHeight = std::max(rowHeight, heights[i]);
            }
            return out;
        };
        QTest::newRow("3 by 2") << grid({60, 60, 60, 60, 60, 60}, 3) << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("2 by 3") << grid({60, 60, 60, 60, 60, 60}, 2) << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("heights differ in a row") << grid({40, 90, 60, 50, 30, 70}, 3) << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("a tall card beside a column")
            << QList<QRect>{{0, 0, 100, 200}, {112, 0, 100, 60}, {112, 70, 100, 60}, {112, 140, 100, 60}}
            << QList<int>{0, 1, 2, 3};
    }
    void tabReadsRows()
    {
        QFETCH(QList<QRect>, cards);
        QFETCH(QList<int>, order);
        OrderedRoot root;
        QList<QWidget *> stops;
        for (int i = 0; i < cards.size(); ++i) {
            auto *card = new LzCard(new LzText(QString::number(i), {}), {.onTap = [] {}}, &root);
            card->setGeometry(cards[i]);
            card->setAccessibleName(QString::number(i));
            stops << card;
        }
        root.resize(400, 360);
        root.show();
        QVERIFY(QTest::qWaitForWindowActive(&root));
        if (QWidget *f = QApplication::focusWidget())
            f->clearFocus(); // the window gave its first stop the focus
        QList<int> seen;
        for (int i = 0; i < cards.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &root, Qt::Key_Tab);
            seen << int(stops.indexOf(QApplication::focusWidget()));
        }
        QCOMPARE(seen, order);
    }

    // A stop that Tab reaches below or above the visible part of a scroll area is scrolled into view,
    // also when the focus comes from outside the area.
    void tabScrollsToStop_data()
    {
        QTest::addColumn<bool>("next");
        QTest::addColumn<bool>("scrolledToEnd");
        QTest::addColumn<int>("reached"); // the button's index, -1 for the last
        QTest::newRow("Shift+Tab round to the last, below the fold") << false << false << -1;
        QTest::newRow("Tab to the first, scrolled past it") << true << true << 0;
    }
    void tabScrollsToStop()
    {
        QFETCH(bool, next);
        QFETCH(bool, scrolledToEnd);
        QFETCH(int, reached);
        OrderedRoot root;
        auto *col = new QVBoxLayout(&root);
        auto *start = new QLineEdit;
        col->addWidget(start);
        auto *area = new LzScrollArea;
        area->setWidgetResizable(true);
        area->setFixedHeight(150);
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        QList<LzBtn *> buttons;
        for (int i = 0; i < 16; ++i) {
            buttons << new LzBtn(QStringLiteral("第 %1 项").arg(i + 1), [] {});
            rows->addWidget(buttons.last());
        }
        area->setWidget(list);
        col->addWidget(area);
        root.resize(300, 220);
        root.show();
        QVERIFY(QTest::qWaitForWindowActive(&root));
        QScrollBar *bar = area->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        if (scrolledToEnd)
            bar->setValue(bar->maximum());
        start->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), start);
        QTest::keyClick(start, Qt::Key_Tab, next ? Qt::NoModifier : Qt::ShiftModifier);
        LzBtn *target = reached < 0 ? buttons.last() : buttons[reached];
        QCOMPARE(QApplication::focusWidget(), target);
        const QRect shown(target->mapTo(area->viewport(), QPoint(0, 0)), target->size());
        QVERIFY2(area->viewport()->rect().contains(shown),
                 qPrintable(QStringLiteral("at %1, %2 high, in a port %3 high")
                                .arg(shown.top()).arg(shown.height()).arg(area->viewport()->height())));
    }
};

LZ_TEST_MAIN(TestKeyboard)
} // namespace tst_keyboard
#include "tst_keyboard.moc"
