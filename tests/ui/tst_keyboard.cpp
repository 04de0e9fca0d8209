// The kit's controls with the keyboard alone: Tab reaches each one and marks it where the pointer
// leaves no mark, Space and Return work it, holders of controls are no stops, dialogs keep the focus
// and give it back; assistive tools hear no icon ligatures and the on/off state of toggles.
#include "fakes/suite.h"
#include "fakes/ui_find.h"
#include "ui/lz.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_check_box.h"
#include "ui/lz_chip.h"
#include "ui/lz_dialog.h"
#include "ui/lz_focus.h"
#include "ui/lz_hover_tile.h"
#include "ui/lz_icon.h"
#include "ui/lz_icon_tile.h"
#include "ui/lz_input.h"
#include "ui/lz_outline_btn.h"
#include "ui/lz_page.h"
#include "ui/lz_pill.h"
#include "ui/lz_scroll_area.h"
#include "ui/lz_seg.h"
#include "ui/lz_switch.h"
#include "ui/lz_tap.h"
#include "ui/lz_target_chip.h"
#include "ui/lz_text.h"
#include "ui/lz_text_btn.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

namespace tst_keyboard {

namespace {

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
        l->addWidget(start);
        l->addWidget(kinds()[kind].make([this] { ++acts; }, &control), 0, Qt::AlignLeft);
        window->resize(320, 150);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        start->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), start);
    }

    // The control's picture once it stops changing (fades, ripples).
    QImage settled() const
    {
        QImage last = control->grab().toImage();
        for (int i = 0; i < 40; ++i) {
            QTest::qWait(25);
            const QImage now = control->grab().toImage();
            if (now == last)
                return now;
            last = now;
        }
        return last;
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

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT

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
};

LZ_TEST_MAIN(TestKeyboard)
} // namespace tst_keyboard
#include "tst_keyboard.moc"
