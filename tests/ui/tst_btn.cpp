/*
 * Tests LzBtn: which pairings of action and loading accept clicks, that going busy keeps width,
 * position and keyboard focus, the height and inset of each size, the spinner colour per kind,
 * kind names, and block buttons filling their column. initTestCase applies the Lz theme to the
 * whole application once, so the fonts and metrics the widgets use match those the size checks
 * compute. Each _data slot feeds its matching slot through QFETCH, and each test builds its own
 * buttons and host widgets.
 */
#include "start/lz.h"
#include "ui/lz_btn.h"

#include "fakes/suite.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QtTest>

namespace tst_btn {

class TestBtn : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Lz::apply(*qApp); }

    void states_data()
    {
        // enabled is whether clicks run the action: a button with no action is disabled, and a
        // loading one refuses clicks in both rows.
        QTest::addColumn<bool>("hasAction");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("action") << true << false << true;
        QTest::newRow("no action") << false << false << false;
        QTest::newRow("loading") << true << true << false;
        QTest::newRow("loading without action") << false << true << false;
    }

    // Clicks run the action only while the button takes presses; the pointer says whether a click
    // would do anything. Loading leaves the widget enabled (it keeps its focus).
    void states()
    {
        QFETCH(bool, hasAction);
        QFETCH(bool, loading);
        QFETCH(bool, enabled);
        int runs = 0;
        std::function<void()> action;
        if (hasAction)
            action = [&runs] { ++runs; };
        LzBtn btn(QStringLiteral("发布"), action, {.icon = QStringLiteral("send"), .loading = loading});
        btn.resize(btn.sizeHint());
        btn.show();
        QVERIFY(QTest::qWaitForWindowExposed(&btn));
        // Clicks near the top-left and bottom-right corners check that the whole button takes
        // presses, giving two runs when it is active.
        QTest::mouseClick(&btn, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(&btn, Qt::LeftButton, {}, QPoint(btn.width() - 3, btn.height() - 3));
        // active() and isEnabled() differ on purpose: a loading button with an action stays
        // enabled but is not active.
        QCOMPARE(btn.active(), enabled);
        QCOMPARE(btn.isEnabled(), hasAction);
        QCOMPARE(runs, enabled ? 2 : 0);
        QCOMPARE(btn.cursor().shape(), enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        QCOMPARE(btn.spinnerShown(), loading);
        QCOMPARE(btn.text(), QStringLiteral("发布"));
    }

    // A button that stops loading takes clicks again.
    void loadingToggles()
    {
        int runs = 0;
        LzBtn btn(QStringLiteral("保存"), [&runs] { ++runs; }, {.kind = LzBtnKind::ghost});
        // click() called from code is refused while loading, as well as real mouse presses.
        btn.setLoading(true);
        btn.click();
        QCOMPARE(runs, 0);
        btn.setLoading(false);
        btn.click();
        QCOMPARE(runs, 1);
        // Once loading ends the pointer turns back into a hand.
        QCOMPARE(btn.cursor().shape(), Qt::PointingHandCursor);
    }

    // A button that turns busy keeps its width, with or without an icon, so nothing beside it moves:
    // the spinner takes the icon's place, or the label gives way to it.
    void busyKeepsWidth_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("tiny");
        QTest::newRow("label, tiny") << QString() << true;
        QTest::newRow("label") << QString() << false;
        QTest::newRow("icon and label") << QStringLiteral("refresh") << false;
    }
    void busyKeepsWidth()
    {
        QFETCH(QString, icon);
        QFETCH(bool, tiny);
        QWidget host;
        auto *row = new QHBoxLayout(&host);
        // The stretch pushes both buttons to the right edge, so a busy button that grew or shrank
        // would move, which the pos check would catch.
        row->addStretch(1);
        auto *btn = new LzBtn(QStringLiteral("立即执行"), [] {}, {.icon = icon, .kind = LzBtnKind::ghost, .tiny = tiny});
        row->addWidget(btn);
        auto *next = new LzBtn(QStringLiteral("删除"), [] {}, {.kind = LzBtnKind::danger, .tiny = tiny});
        row->addWidget(next);
        host.resize(400, 60);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const int width = btn->width();
        const QPoint at = btn->pos();
        // Laid out at its size hint, so the width taken here is the one the hints must keep.
        QCOMPARE(width, btn->sizeHint().width());
        btn->setLoading(true);
        QCOMPARE(btn->sizeHint().width(), width);
        // Both hints stay the same, so the layout has no reason to resize the button.
        QCOMPARE(btn->minimumSizeHint().width(), width);
        // activate() makes the layout recompute at once instead of on a later event, so the
        // geometry checks see the new layout.
        host.layout()->activate();
        QCOMPARE(btn->width(), width);
        QCOMPARE(btn->pos(), at);
        QVERIFY(btn->spinnerShown());
        btn->setLoading(false);
        host.layout()->activate();
        QCOMPARE(btn->width(), width);
    }

    // A button that turns busy while it has the focus keeps it and refuses Return, Space and clicks
    // until it is done; then the same keys press it again.
    void busyKeepsFocus()
    {
        int runs = 0;
        QWidget host;
        auto *row = new QHBoxLayout(&host);
        auto *btn = new LzBtn(QStringLiteral("保存并测试"), [&runs] { ++runs; });
        row->addWidget(btn);
        row->addWidget(new LzBtn(QStringLiteral("用默认地址"), [] {}));
        host.show();
        // Focus only lands in an active window, so the test waits for activation, and QTRY_COMPARE
        // polls until focus moves.
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        btn->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), btn);
        btn->setLoading(true);
        QCOMPARE(QApplication::focusWidget(), btn);
        // Return, Space and a mouse click are all refused while busy.
        QTest::keyClick(btn, Qt::Key_Return);
        QTest::keyClick(btn, Qt::Key_Space);
        QTest::mouseClick(btn, Qt::LeftButton);
        QCOMPARE(runs, 0);
        QCOMPARE(btn->cursor().shape(), Qt::ArrowCursor);
        btn->setLoading(false);
        QCOMPARE(QApplication::focusWidget(), btn);
        QTest::keyClick(btn, Qt::Key_Return);
        QCOMPARE(runs, 1);
    }

    void sizes_data()
    {
        QTest::addColumn<bool>("small");
        QTest::addColumn<bool>("tiny");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("inset");
        QTest::newRow("normal") << false << false << 36 << 16;
        QTest::newRow("small") << true << false << 30 << 12;
        QTest::newRow("tiny") << false << true << 26 << 10;
        // When both flags are set tiny takes precedence over small.
        QTest::newRow("tiny wins") << true << true << 26 << 10;
    }

    void sizes()
    {
        QFETCH(bool, small);
        QFETCH(bool, tiny);
        QFETCH(int, height);
        QFETCH(int, inset);
        LzBtn btn(QStringLiteral("确定"), [] {}, {.small = small, .tiny = tiny});
        QCOMPARE(btn.sizeHint().height(), height);
        QCOMPARE(btn.metrics().inset, inset);
        // Label alone: insets either side, no icon gap.
        const qreal label = QFontMetricsF(Lz::font(btn.metrics().labelSize, 500)).horizontalAdvance(btn.text());
        QCOMPARE(btn.sizeHint().width(), int(std::ceil(label + 2 * inset)));
    }

    void spinnerColour_data()
    {
        // The kind is stored as an int in the table and cast back to LzBtnKind in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QColor>("colour");
        // Only primary's spinner is white; every other kind draws it in the brand colour.
        QTest::newRow("primary") << int(LzBtnKind::primary) << QColor(Qt::white);
        QTest::newRow("plain") << int(LzBtnKind::plain) << QColor::fromRgba(Lz::kBrand);
        QTest::newRow("ghost") << int(LzBtnKind::ghost) << QColor::fromRgba(Lz::kBrand);
        QTest::newRow("danger") << int(LzBtnKind::danger) << QColor::fromRgba(Lz::kBrand);
        QTest::newRow("soft") << int(LzBtnKind::soft) << QColor::fromRgba(Lz::kBrand);
    }

    void spinnerColour()
    {
        QFETCH(int, kind);
        QFETCH(QColor, colour);
        LzBtn btn(QString(), [] {}, {.kind = LzBtnKind(kind), .loading = true});
        QCOMPARE(btn.spinnerColor(), colour);
    }

    void kindNames()
    {
        // toString joins the enum's type name and value name with a dot.
        QCOMPARE(toString(LzBtnKind::primary), QStringLiteral("LzBtnKind.primary"));
        QCOMPARE(toString(LzBtnKind::soft), QStringLiteral("LzBtnKind.soft"));
    }

    void blockStretches()
    {
        QWidget host;
        auto *layout = new QHBoxLayout(&host);
        // With block set the button fills its column's width, while the left-aligned one keeps its
        // size hint.
        auto *block = new LzBtn(QStringLiteral("整行"), [] {}, {.block = true});
        auto *narrow = new LzBtn(QStringLiteral("短"), [] {});
        auto *col = new QVBoxLayout;
        col->addWidget(block);
        col->addWidget(narrow, 0, Qt::AlignLeft);
        layout->addLayout(col);
        host.resize(500, 120);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(block->width(), col->geometry().width());
        QCOMPARE(narrow->width(), narrow->sizeHint().width());
    }
};

LZ_TEST_MAIN(TestBtn)
} // namespace tst_btn
#include "tst_btn.moc"
