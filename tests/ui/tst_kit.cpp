/*
 * Exercises the widget kit through Qt Test, with each private slot building kit widgets and
 * checking sizes, positions, colours, callbacks or drawn pixels. Slots named with a _data suffix
 * add rows, and QtTest runs the slot of the same name once per row, reading the values back with
 * QFETCH. Widgets are created on the stack, under a host or window, or under a QScopedPointer, so
 * each test's widgets are deleted when it returns. Layouts and animations settle only after events
 * are processed, so many checks wait with qWaitForWindowExposed or poll with the QTRY_ macros.
 */
#include "start/lz.h"
#include "ui/lz_banner.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_chip.h"
#include "ui/lz_columns.h"
#include "ui/lz_edge_fade.h"
#include "ui/lz_field.h"
#include "ui/lz_flow_layout.h"
#include "ui/lz_input.h"
#include "ui/lz_page.h"
#include "ui/lz_page_head.h"
#include "ui/lz_search.h"
#include "start/lz_shadow_effect.h"
#include "ui/lz_skeleton.h"
#include "ui/lz_status_dot.h"
#include "ui/lz_tag.h"
#include "ui/lz_tap.h"
#include "ui/lz_text.h"
#include "ui/lz_tint_box.h"

#include "fakes/suite.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

namespace tst_kit {

// QtTest finds the private slots through the meta-object and runs them as test functions, in the
// order they are declared; the moc include at the end supplies that meta-object.
class TestKit : public QObject
{
    Q_OBJECT
private slots:
    void borderWidths()
    {
        // With no width given the border is 1 px, an explicit width such as 1.4 passes through
        // unchanged, and the default corner radius is 9.
        QCOMPARE(Lz::border(Qt::red).width, 1.0);
        QCOMPARE(Lz::border(Qt::red, 1.4).width, 1.4);
        QCOMPARE(Lz::border(Qt::red).radius, 9.0);
    }

    void fontStack()
    {
        const QFont f = Lz::font(12.5, 600);
        // The family list is compared in order, so reordering it or adding a fallback family
        // breaks this check.
        QCOMPARE(f.families(), QStringList({QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Microsoft YaHei"),
                                            QStringLiteral("PingFang SC"), QStringLiteral("Segoe UI")}));
        // A requested weight of 600 must come back as QFont::DemiBold.
        QCOMPARE(f.weight(), QFont::DemiBold);
        // Fractional sizes survive as pixel sizes.
        QVERIFY(qAbs(QFontInfo(f).pixelSize() - 12.5) <= 0.5);
    }

    void tapRunsAnywhereInside()
    {
        int taps = 0;
        auto *inner = new LzText(QStringLiteral("内容"), {});
        LzTap tap(inner, [&taps] { ++taps; });
        tap.resize(200, 40);
        tap.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tap));
        // This click lands in the tap's empty area at (190, 35), outside the 200 x 40 widget's
        // text; the next lands on the child text itself, and both must run the callback.
        QTest::mouseClick(&tap, Qt::LeftButton, {}, QPoint(190, 35)); // empty part
        QTest::mouseClick(inner, Qt::LeftButton, {}, QPoint(2, 2));   // on the text
        QCOMPARE(taps, 2);
        QCOMPARE(tap.cursor().shape(), Qt::PointingHandCursor);
    }

    void tagInsets()
    {
        LzTag plain(QStringLiteral("草稿"), LzTagTone::gray);
        LzTag dotted(QStringLiteral("草稿"), LzTagTone::gray, true);
        // A tag with a dot uses a side inset of 8 instead of 9, so it loses 1 px on each side.
        QCOMPARE(plain.sideInset(), 9);
        QCOMPARE(dotted.sideInset(), 8);
        // The dotted tag is wider by 5 + 5 for the dot and its gap, minus the 2 px of inset it
        // loses: 8 px in all.
        QCOMPARE(dotted.sizeHint().width() - plain.sizeHint().width(), 5 + 5 - 2);
        // toString prefixes the tone's name with its enum type name.
        QCOMPARE(toString(LzTagTone::yellow), QStringLiteral("LzTagTone.yellow"));
        QCOMPARE(lzTone(LzTagTone::red).text, QColor::fromRgba(0xFFC0291F));
    }

    void bannerTones_data()
    {
        // The tone is stored as an int column and cast back to LzTagTone in the test body.
        QTest::addColumn<int>("tone");
        QTest::addColumn<QRgb>("text");
        QTest::addColumn<QRgb>("tint");
        QTest::newRow("brand") << int(LzTagTone::brand) << QRgb(0xFF6D5CE8) << QRgb(0xFFF1EDFF);
        QTest::newRow("green") << int(LzTagTone::green) << QRgb(0xFF0B8A51) << QRgb(0xFFE7F8F0);
        QTest::newRow("orange") << int(LzTagTone::orange) << QRgb(0xFFB45309) << QRgb(0xFFFFF4E5);
        QTest::newRow("red") << int(LzTagTone::red) << QRgb(0xFFC0291F) << QRgb(0xFFFEECEB);
        // The blue and yellow rows expect the same text and tint as gray, so the banner has no
        // colours of its own for those two tones.
        QTest::newRow("blue shows gray") << int(LzTagTone::blue) << QRgb(0xFF5B6172) << QRgb(0xFFF2F4F8);
        QTest::newRow("gray") << int(LzTagTone::gray) << QRgb(0xFF5B6172) << QRgb(0xFFF2F4F8);
        QTest::newRow("yellow shows gray") << int(LzTagTone::yellow) << QRgb(0xFF5B6172) << QRgb(0xFFF2F4F8);
    }

    void bannerTones()
    {
        QFETCH(int, tone);
        QFETCH(QRgb, text);
        QFETCH(QRgb, tint);
        LzBanner banner(QStringLiteral("提示"), QStringLiteral("info"), LzTagTone(tone));
        QCOMPARE(banner.colours().text.rgba(), text);
        QCOMPARE(banner.colours().tint.rgba(), tint);
        // The banner's text label is painted in the same colour that colours() reports for text.
        QCOMPARE(banner.textLabel()->color().rgba(), text);
    }

    void statusColours_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QRgb>("dot");
        // Pending outranks ok: the last row sets both flags and still expects the warning colour,
        // not success.
        QTest::newRow("ok") << true << false << Lz::kSuccess;
        QTest::newRow("failed") << false << false << Lz::kDanger;
        QTest::newRow("pending") << false << true << Lz::kWarning;
        QTest::newRow("ok and pending") << true << true << Lz::kWarning;
    }

    void statusColours()
    {
        QFETCH(bool, ok);
        QFETCH(bool, pending);
        QFETCH(QRgb, dot);
        LzStatusDot s(ok, QStringLiteral("引擎"), pending);
        QCOMPARE(s.dotColor().rgba(), dot);
        QCOMPARE(s.text(), QStringLiteral("引擎"));
    }

    void chips()
    {
        int taps = 0;
        // A count of 0 is still shown as "0", unlike a chip built with no count, whose count text
        // is empty and which is narrower.
        LzChip zero(QStringLiteral("全部"), false, [&taps] { ++taps; }, 0);
        LzChip bare(QStringLiteral("全部"), false);
        QCOMPARE(zero.countText(), QStringLiteral("0"));
        QCOMPARE(bare.countText(), QString());
        QVERIFY(zero.sizeHint().width() > bare.sizeHint().width());
        // The chip's size hint is 32 px high.
        QCOMPARE(zero.sizeHint().height(), 32);
        QCOMPARE(bare.cursor().shape(), Qt::PointingHandCursor);
        zero.click();
        QCOMPARE(taps, 1);
        bare.click(); // no action: nothing happens
        // Unselected, the chip's shadow effect is fully transparent; selecting it switches the
        // shadow to the selected-chip colour.
        auto *shadow = qobject_cast<LzShadowEffect *>(zero.graphicsEffect());
        QCOMPARE(shadow->color().alpha(), 0);
        zero.setSelected(true);
        QCOMPARE(shadow->color().rgba(), Lz::kSelectedChip.color);
    }

    void fieldParts()
    {
        // A field built without hint or required flag has no hint or mark widget at all, and both
        // accessors return null.
        LzField bare(QStringLiteral("名称"), lzInput(QStringLiteral("输入")));
        LzField full(QStringLiteral("名称"), lzInput(QStringLiteral("输入")), QStringLiteral("提示"), true);
        QVERIFY(!bare.hintText());
        QVERIFY(!bare.requiredMark());
        QCOMPARE(full.hintText()->text(), QStringLiteral("提示"));
        // The required mark carries a leading space before the asterisk.
        QCOMPARE(full.requiredMark()->text(), QStringLiteral(" *"));
        QCOMPARE(full.requiredMark()->color().rgba(), Lz::kDanger);
        bare.resize(300, bare.sizeHint().height());
        bare.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bare));
        // QRect::bottom() is y + height - 1, so subtracting one more gives the true gap between
        // the label and the input below it, which must be 6 px.
        QCOMPARE(bare.child()->y() - bare.labelText()->geometry().bottom() - 1, 6);
    }

    void inputLines_data()
    {
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<bool>("newline");
        // With one line, Return is swallowed and "ab", Return, "cd" reads back as "abcd"; with
        // three lines it becomes "ab\ncd" and the keyboard kind is multiline.
        QTest::newRow("one line") << 1 << false;
        QTest::newRow("three lines") << 3 << true;
    }

    void inputLines()
    {
        QFETCH(int, maxLines);
        QFETCH(bool, newline);
        LzInput *input = lzInput(QStringLiteral("描述"), {.maxLines = maxLines});
        // The input has no parent, so the scoped pointer deletes it even when a QCOMPARE returns
        // early.
        QScopedPointer<LzInput> owner(input);
        input->show();
        // Keystrokes reach the editor only once its window is active and the editor holds focus.
        QApplication::setActiveWindow(input);
        QVERIFY(QTest::qWaitForWindowActive(input));
        input->editor()->setFocus();
        QTest::keyClicks(input->editor(), QStringLiteral("ab"));
        QTest::keyClick(input->editor(), Qt::Key_Return);
        QTest::keyClicks(input->editor(), QStringLiteral("cd"));
        QCOMPARE(input->text(), newline ? QStringLiteral("ab\ncd") : QStringLiteral("abcd"));
        QCOMPARE(input->keyboard(), newline ? LzKeyboard::multiline : LzKeyboard::text);
    }

    // A multi-line input shows the lines it has room for without scrolling, whatever the script.
    void inputFitsItsLines_data()
    {
        // Rows cover CJK, Latin, mixed and empty text; the empty string and two bare newlines
        // (three empty lines) must both fit in the minimum of three lines.
        QTest::addColumn<int>("minLines");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<QString>("text");
        QTest::newRow("two chinese") << 1 << 2 << QStringLiteral(" 口语化\n ");
        QTest::newRow("four latin") << 3 << 6 << QStringLiteral("\n  {\"a\":1}\n\n");
        QTest::newRow("six mixed") << 3 << 6 << QStringLiteral("一\nb\n三 c\nd\n五\nf");
        QTest::newRow("three empty") << 3 << 6 << QString();
        QTest::newRow("three typed empty") << 3 << 6 << QStringLiteral("\n\n");
    }
    void inputFitsItsLines()
    {
        QFETCH(int, minLines);
        QFETCH(int, maxLines);
        QFETCH(QString, text);
        QScopedPointer<LzInput> input(lzInput(QStringLiteral("描述"), {.maxLines = maxLines, .minLines = minLines}));
        // The input starts at its own size-hint height, so any later growth comes from setText.
        input->resize(400, input->sizeHint().height());
        input->show();
        QVERIFY(QTest::qWaitForWindowExposed(input.data()));
        input->setText(text);
        auto *edit = input->findChild<QPlainTextEdit *>();
        QVERIFY(edit);
        // Setting the text may change the size hint, so the test polls until the height follows
        // it.
        QTRY_COMPARE(input->height(), input->sizeHint().height());
        // The scroll bar's range updates through pending events; a maximum of 0 means every line
        // is visible without scrolling.
        QCoreApplication::processEvents();
        QCOMPARE(edit->verticalScrollBar()->maximum(), 0);
    }

    void searchCallbacks()
    {
        QStringList changed, submitted;
        // onChanged fires once per keystroke, so typing "a+b" gives "a", "a+" and "a+b"; Return
        // fires onSubmitted once with the full text.
        LzSearch search(QStringLiteral("搜索"), {.onChanged = [&](const QString &t) { changed << t; },
                                                .onSubmitted = [&](const QString &t) { submitted << t; },
                                                .width = 220});
        QCOMPARE(search.width(), 220);
        // The width comes from the options; the height is a fixed 34.
        QCOMPARE(search.height(), 34);
        QTest::keyClicks(search.lineEdit(), QStringLiteral("a+b"));
        QTest::keyClick(search.lineEdit(), Qt::Key_Return);
        QCOMPARE(changed, QStringList({QStringLiteral("a"), QStringLiteral("a+"), QStringLiteral("a+b")}));
        QCOMPARE(submitted, QStringList{QStringLiteral("a+b")});
    }

    void pageInsets_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("inset");
        // The side inset changes at 760 px: 759 gets 12 on each side and 760 gets 14.
        QTest::newRow("759") << 759 << 12;
        QTest::newRow("760") << 760 << 14;
    }

    void pageInsets()
    {
        QFETCH(int, width);
        QFETCH(int, inset);
        auto *child = new QWidget;
        child->setMinimumHeight(50);
        // The second argument caps the content width; at 1560 it does not bind at these widths.
        LzPage page(child, 1560);
        page.resize(width, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.sideInset(), inset);
        // The top inset stays 12 on both sides of the breakpoint, and the child keeps the rest of
        // the width, e.g. 760 - 2 x 14 = 732.
        QTRY_COMPARE(child->mapTo(&page, QPoint(0, 0)), QPoint(inset, 12));
        QCOMPARE(child->width(), width - 2 * inset);
    }

    void pageCentresAtMaxWidth()
    {
        auto *child = new QWidget;
        LzPage page(child, 600);
        page.resize(1000, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Content capped at 600 in a 1000 px page is centred: (1000 - 600) / 2 = 200 from the
        // left.
        QTRY_COMPARE(child->width(), 600);
        QCOMPARE(child->mapTo(&page, QPoint(0, 0)).x(), 200);
    }

    void pageFill_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("filling");
        // A filling page gives its child the height minus 28: 400 leaves 372 and 29 leaves 1,
        // while 28 would leave 0, so the page scrolls instead.
        QTest::newRow("room") << 400 << true;
        QTest::newRow("29") << 29 << true;
        QTest::newRow("28 falls back to scrolling") << 28 << false;
    }

    void pageFill()
    {
        QFETCH(int, height);
        QFETCH(bool, filling);
        // Inside a window, so the page can be any height.
        QWidget window;
        window.resize(800, 500);
        auto *child = new QWidget;
        // The third argument makes the page fill; being the window's child, the page can be set to
        // any height and is deleted with the window.
        auto *page = new LzPage(child, 1560, true, &window);
        page->setGeometry(0, 0, 800, height);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(page->filling(), filling);
        if (filling)
            QTRY_COMPARE(child->height(), height - 28);
    }

    // A filling page whose content needs more than the height left keeps the content's own
    // height and scrolls; with room to spare the content fills it exactly.
    void pageFillScrollsWhatDoesNotFit_data()
    {
        // At 420 px wide the four wrapping cards fit in 900 px but not in 300, so only the short
        // row expects a scroll bar.
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("room") << 900 << false;
        QTest::newRow("short") << 300 << true;
    }
    void pageFillScrollsWhatDoesNotFit()
    {
        QFETCH(int, height);
        QFETCH(bool, scrolls);
        auto *child = new QWidget;
        auto *col = new QVBoxLayout(child);
        col->setContentsMargins(0, 0, 0, 0);
        QList<LzCard *> cards;
        for (int i = 0; i < 4; ++i) {
            // maxLines 0 lets the text wrap over as many lines as it needs.
            cards << new LzCard(new LzText(QStringLiteral("第 %1 张卡片：一段要折行的说明文字，放不下时整页滚动而不是压扁卡片。").arg(i),
                                           {.maxLines = 0, .lineHeight = 1.7}));
            col->addWidget(cards.last());
        }
        // The stretch soaks up spare height, so the cards keep their natural height when the page
        // has room.
        col->addStretch(1);
        LzPage page(child, 1560, true);
        page.resize(420, height);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QScrollBar *bar = page.scrollArea()->verticalScrollBar();
        // The scroll range and the bar's visibility settle after layout, so both are polled.
        QTRY_COMPARE(bar->maximum() > 0, scrolls);
        QTRY_COMPARE(bar->isVisible(), scrolls);
        QVERIFY(page.filling());
        // No card may be squeezed below the height its width needs, whether the page scrolls or
        // not.
        for (LzCard *c : cards)
            QVERIFY2(c->height() >= c->heightForWidth(c->width()),
                     qPrintable(QStringLiteral("%1 of %2").arg(c->height()).arg(c->heightForWidth(c->width()))));
        if (!scrolls)
            QCOMPARE(child->height(), height - 28);
        // New content that no longer fits makes the page scroll.
        for (int i = 0; i < 20; ++i)
            col->insertWidget(0, new LzCard(new LzText(QStringLiteral("又一张"), {})));
        // Twenty cards added after layout must switch the already filling page to scrolling
        // without any resize.
        QTRY_VERIFY(bar->maximum() > 0);
        QTRY_VERIFY(bar->isVisible());
    }

    void columnsFit_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("widths");
        // Asks 300, 100, 100, 150, 200 (850 in all); leasts 100, 40, 60, 120, 150.
        QTest::newRow("room: the first takes the rest") << 1000 << QList<int>{450, 100, 100, 150, 200};
        QTest::newRow("exactly") << 850 << QList<int>{300, 100, 100, 150, 200};
        // 765 is 0.9 x 850, so every ask is scaled by 0.9, e.g. 300 becomes 270.
        QTest::newRow("each gives up a tenth") << 765 << QList<int>{270, 90, 90, 135, 180};
        // At 0.7 the last two would drop below their leasts: they keep them, the rest share 325.
        QTest::newRow("held at the leasts") << 595 << QList<int>{195, 65, 65, 120, 150};
        // When even the leasts (470) exceed the width, the leasts are returned unchanged, wider
        // than the 300 available.
        QTest::newRow("no room: the leasts") << 300 << QList<int>{100, 40, 60, 120, 150};
    }
    void columnsFit()
    {
        QFETCH(int, width);
        QFETCH(QList<int>, widths);
        // Each column is given as an ask followed by the least it may shrink to.
        const QList<LzColumn> columns{{300, 100}, {100, 40}, {100, 60}, {150, 120}, {200, 150}};
        QCOMPARE(lzFitColumns(width, columns), widths);
    }

    // The fades of a scrolling view show where more lies past an edge.
    void edgeFades()
    {
        QScrollArea area;
        auto *content = new QWidget;
        content->setMinimumHeight(600);
        QPalette dark = content->palette();
        dark.setColor(QPalette::Window, Qt::black);
        content->setPalette(dark);
        content->setAutoFillBackground(true);
        area.setWidget(content);
        area.setWidgetResizable(true);
        // Black content under a white fade makes the fade measurable from grayscale values.
        auto *fade = new LzEdgeFade(&area, Qt::Vertical, Qt::white);
        area.resize(200, 300);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QScrollBar *bar = area.verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // At the top, nothing lies before the view, so only the end fades.
        QVERIFY(!fade->fadesStart() && fade->fadesEnd());
        const QImage shown = area.grab().toImage();
        // The last rows of the view are faded to white, the middle is not.
        const int bottom = area.viewport()->geometry().bottom();
        // The bottom row is near white and the row 40 px above is pure black, so the fade band
        // ends within 40 px of the edge.
        QVERIFY(qGray(shown.pixel(100, bottom)) > 240);
        QCOMPARE(QColor(shown.pixel(100, bottom - 40)).rgb(), QColor(Qt::black).rgb());
        // A row 14 px above the bottom must be partly faded, neither black nor white.
        QVERIFY(qGray(shown.pixel(100, bottom - 14)) > 40 && qGray(shown.pixel(100, bottom - 14)) < 215);
        bar->setValue(bar->maximum() / 2);
        QVERIFY(fade->fadesStart() && fade->fadesEnd());
        bar->setValue(bar->maximum());
        QVERIFY(fade->fadesStart() && !fade->fadesEnd());
        // Shrinking the content removes the scroll range after relayout, so both fades must turn
        // off; this is polled because the relayout is deferred.
        content->setMinimumHeight(100);
        QTRY_VERIFY(!fade->fadesStart() && !fade->fadesEnd());
    }

    void pageScrolls()
    {
        auto *child = new QWidget;
        auto *col = new QVBoxLayout(child);
        for (int i = 0; i < 30; ++i)
            col->addWidget(new LzCard(new LzText(QStringLiteral("行 %1").arg(i), {})));
        LzPage page(child);
        page.resize(800, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QScrollBar *bar = page.scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // Scrolling to the end must stick, i.e. the content height is not changing under the bar.
        bar->setValue(bar->maximum());
        QCOMPARE(bar->value(), bar->maximum());
        page.resize(500, 300); // narrower and lower: still one column, still scrolling
        // At 500 px wide the page uses 12 px insets, so the child is the viewport width minus 2 x
        // 12.
        QTRY_COMPARE(child->width(), page.scrollArea()->viewport()->width() - 24);
    }

    void pageHeadParts()
    {
        LzPageHead bare(QStringLiteral("标题"), QString(), QStringLiteral("home"));
        // Parts that are not given are not created: with no subtitle or actions, both accessors
        // return null.
        QVERIFY(!bare.subtitleLabel());
        QVERIFY(!bare.actionsBox());
        LzPageHead full(QStringLiteral("标题"), QStringLiteral("副标题"), QStringLiteral("home"),
                        {new LzBtn(QStringLiteral("一"), [] {}), new LzBtn(QStringLiteral("二"), [] {})});
        QCOMPARE(full.subtitleLabel()->text(), QStringLiteral("副标题"));
        QVERIFY(full.actionsBox());
        // Empty subtitle adds no height.
        LzPageHead empty(QStringLiteral("标题"), QStringLiteral(""), QStringLiteral("home"));
        // An empty subtitle string is treated like no subtitle and adds no height.
        QCOMPARE(empty.sizeHint().height(), bare.sizeHint().height());
        // Without an icon the title starts at the left edge.
        LzPageHead plain(QStringLiteral("标题"), QString(), QString());
        plain.resize(400, 60);
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        QCOMPARE(plain.titleLabel()->x(), 0);
    }

    // The first line of actions and the title share one middle, whatever the buttons' sizes; the
    // subtitle stays under the title.
    void pageHeadActionsCentred_data()
    {
        // The number chooses the button: 0 a primary button, 1 a small ghost button, 2 a tiny
        // ghost button.
        QTest::addColumn<QList<int>>("sizes"); // 0 normal, 1 small, 2 tiny
        QTest::addColumn<bool>("subtitle");
        QTest::newRow("one button") << QList<int>{0} << true;
        QTest::newRow("small beside normal") << QList<int>{1, 0} << true;
        QTest::newRow("two small") << QList<int>{1, 1} << true;
        QTest::newRow("tiny, no subtitle") << QList<int>{2} << false;
    }
    void pageHeadActionsCentred()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(bool, subtitle);
        QList<QWidget *> actions;
        for (int size : sizes)
            actions << new LzBtn(QStringLiteral("按钮"), [] {},
                                 {.kind = size == 0 ? LzBtnKind::primary : LzBtnKind::ghost, .small = size == 1,
                                  .tiny = size == 2});
        LzPageHead head(QStringLiteral("定时队列"), subtitle ? QStringLiteral("到点自动提交") : QString(),
                        QStringLiteral("schedule"), actions);
        head.resize(900, 120);
        head.show();
        QVERIFY(QTest::qWaitForWindowExposed(&head));
        // A widget's middle is taken in the head's coordinates as its top plus half its height, in
        // floating point so odd heights are not rounded.
        const auto middle = [&](QWidget *w) { return w->mapTo(&head, QPointF(0, w->height() / 2.0)).y(); };
        const qreal title = middle(head.titleLabel());
        for (QWidget *a : actions)
            QVERIFY2(std::abs(middle(a) - title) <= 1,
                     qPrintable(QStringLiteral("action middle %1, title middle %2").arg(middle(a)).arg(title)));
        int top = head.height();
        // The highest action top is found, and it must be the head's top edge.
        for (QWidget *a : actions)
            top = std::min(top, a->mapTo(&head, QPoint()).y());
        QCOMPARE(top, 0); // the head's top is the tallest button's
        if (subtitle) {
            const QWidget *sub = head.subtitleLabel();
            // The subtitle must start at or below the title's bottom, never overlapping it.
            QVERIFY(sub->mapTo(&head, QPoint()).y() >= head.titleLabel()->mapTo(&head, QPoint()).y() + head.titleLabel()->height());
        }
    }

    // A subtitle that wraps gets the height its lines need, and the head no more than its parts:
    // no line cut, no gap under it.
    void pageHeadWrapsSubtitle_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("actions");
        // Five widths, each with and without actions, give ten rows.
        for (int w : {320, 420, 560, 760, 1000}) {
            QTest::addRow("%d, actions", w) << w << true;
            QTest::addRow("%d", w) << w << false;
        }
    }
    void pageHeadWrapsSubtitle()
    {
        QFETCH(int, width);
        QFETCH(bool, actions);
        QWidget window;
        // With no margins or spacing, the widget below must start exactly where the head ends.
        auto *col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        QList<QWidget *> buttons;
        if (actions)
            buttons = {new LzBtn(QStringLiteral("刷新"), [] {}, {.icon = QStringLiteral("refresh"), .kind = LzBtnKind::ghost, .small = true}),
                       new LzBtn(QStringLiteral("每日签到 +5"), [] {}, {.icon = QStringLiteral("calendar_today"), .small = true})};
        // The subtitle mixes CJK with a long unbroken Latin run, so it must wrap at every tested
        // width.
        auto *head = new LzPageHead(QStringLiteral("综合数据面板"),
                                    QStringLiteral("岚舟坊 · 一个很长很长的用户名字_abcdefghijklmnopqrstuvwxyz的 AI 资源工作台，今天也在正常运转"),
                                    QStringLiteral("show_chart"), buttons);
        col->addWidget(head);
        auto *below = new QWidget;
        below->setFixedHeight(40);
        col->addWidget(below);
        col->addStretch(1);
        window.resize(width, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The head reaches the window width only after layout, and the checks below depend on that
        // width.
        QTRY_VERIFY(head->width() == width);
        const LzText *sub = head->subtitleLabel();
        // The height the subtitle needs is asked for at its actual laid-out width.
        const int needed = sub->heightForWidth(sub->width());
        QVERIFY2(sub->height() >= needed, qPrintable(QStringLiteral("subtitle %1 high, needs %2").arg(sub->height()).arg(needed)));
        int bottom = sub->mapTo(head, QPoint(0, needed)).y();
        // When the actions box ends lower than the subtitle's text, the head's parts end at the
        // box instead.
        if (QWidget *box = head->actionsBox())
            bottom = std::max(bottom, box->mapTo(head, QPoint(0, box->height())).y());
        // The head may be at most 10 + 1 px taller than where its lowest part ends.
        QVERIFY2(head->height() <= bottom + 10 + 1,
                 qPrintable(QStringLiteral("head %1 high, its parts end at %2").arg(head->height()).arg(bottom)));
        QCOMPARE(below->y(), head->y() + head->height());
    }

    // Wrapping text in a card gets the height its width needs; a card taller than its content
    // keeps the content at the top.
    void cardWrapsText_data()
    {
        // With extra 0 a stretch below the card keeps it at its natural height; with 80 and no
        // stretch the card gets 80 px beyond its content.
        QTest::addColumn<int>("extra"); // height the card gets past its content
        QTest::newRow("fitting") << 0;
        QTest::newRow("taller") << 80;
    }
    void cardWrapsText()
    {
        QFETCH(int, extra);
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        // A flat card is built with no content, and the widgets are added to its body layout
        // instead.
        auto *card = new LzCard(nullptr, {.flat = true});
        auto *title = new LzText(QStringLiteral("一个很长很长的标题，在这张卡片里要折成两行才放得下，Mixed with English words"),
                                 {.size = 15, .maxLines = 2});
        auto *below = new LzText(QStringLiteral("下一行"), {});
        card->body()->addWidget(title);
        card->body()->addWidget(below);
        layout->addWidget(card);
        if (extra == 0)
            layout->addStretch(1);
        // The host is given the card's height for 260 px plus the extra.
        host.resize(260, card->heightForWidth(260) + extra);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTRY_COMPARE(card->width(), 260);
        QCoreApplication::processEvents();
        // The title must really wrap here, so the height checks below cover two lines.
        QVERIFY(title->heightForWidth(title->width()) > title->sizeHint().height()); // two lines here
        QCOMPARE(title->height(), title->heightForWidth(title->width()));
        // The title starts at the body's top margin, even in the taller card.
        QCOMPARE(title->y(), card->body()->contentsMargins().top());
        // The next text starts right under the title, with no gap.
        QCOMPARE(below->y(), title->geometry().bottom() + 1);
    }

    void cardHover()
    {
        int taps = 0;
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(30, 30, 30, 30);
        // Giving the card an onTap turns it into a pointing-hand, clickable card.
        auto *card = new LzCard(new LzText(QStringLiteral("卡片"), {}), {.onTap = [&taps] { ++taps; }});
        layout->addWidget(card);
        host.resize(300, 150);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(card->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(card->outlineColor().rgba(), Lz::kCardOutline);
        // The enter event is sent directly, so the test does not depend on where the real mouse
        // is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(card, &enter);
        QVERIFY(card->isHovered());
        // The outline switches at once, while the lift animates to 2.0 and is polled.
        QCOMPARE(card->outlineColor().rgba(), Lz::kBrandOutline); // at once
        QTRY_COMPARE(card->lift(), 2.0);
        QCOMPARE(card->shadow()->color().rgba(), Lz::kCardHover.color);
        // Once hovered, the shadow takes the hover colour with a 12 px vertical offset.
        QCOMPARE(card->shadow()->dy(), 12.0);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(card, &leave);
        QCOMPARE(card->outlineColor().rgba(), Lz::kCardOutline);
        // Leaving restores the outline at once and animates the lift back to 0.
        QTRY_COMPARE(card->lift(), 0.0);
        QCOMPARE(card->shadow()->color().rgba(), Lz::kCardRest.color);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(taps, 1);

        LzCard still(new LzText(QStringLiteral("静态"), {}));
        // A card without onTap keeps the arrow cursor.
        QCOMPARE(still.cursor().shape(), Qt::ArrowCursor);
        // A flat card has no graphics effect.
        QVERIFY(LzCard(nullptr, {.flat = true}).graphicsEffect() == nullptr);
    }

    // A shadowed button in a shadowed card: drawn in its place, on the window and in a render, with no
    // painter refused on the way.
    void shadowInsideAShadow()
    {
        // Any warning that starts with "QPainter" fails the test, which catches a painter being
        // refused while the nested shadows draw.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^QPainter")));
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(30, 30, 30, 30);
        auto *button = new LzBtn(QStringLiteral("登录"), [] {});
        layout->addWidget(new LzCard(button));
        host.resize(300, 150);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(button->graphicsEffect());
        QCoreApplication::processEvents();
        // The sample point is 8 px in from the left of the button, left of its label, so it reads
        // the button's own fill.
        const QPoint inButton(8, button->height() / 2); // left of the label
        const QImage alone = button->grab().toImage();
        // Grabbed images are in device pixels, so the logical point is scaled by the image's
        // device pixel ratio before sampling.
        const QColor expected(alone.pixel(inButton * alone.devicePixelRatio()));
        // Both the screen grab and the widget grab must show the same colour at the button as the
        // button grabbed alone.
        for (const QImage &shown : {host.screen()->grabWindow(host.winId()).toImage(), host.grab().toImage()})
            QCOMPARE(QColor(shown.pixel(button->mapTo(&host, inButton) * shown.devicePixelRatio())), expected);
    }

    void skeletonLifecycle()
    {
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        auto *sk = new LzSkeleton(16);
        layout->addWidget(sk);
        // The skeleton does not animate before it is shown.
        QVERIFY(!sk->animating());
        host.resize(300, 60);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(sk->animating());
        const qreal first = sk->phase();
        // The phase must move while the skeleton is shown; the 5 s timeout allows for a slow first
        // frame.
        QTRY_VERIFY_WITH_TIMEOUT(sk->phase() != first, 5000);
        // Hiding stops the animation, and showing it again starts it once more.
        sk->hide(); // removed from the screen
        QVERIFY(!sk->animating());
        sk->show();
        QVERIFY(sk->animating());
    }

    // A tint box with an outline draws it on its edge pixels; a pill rounds its ends by half its height.
    void tintBoxOutline_data()
    {
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<bool>("outlined");
        // kPill asks for ends rounded by half the height, here 15 for a 30 px box.
        QTest::newRow("pill with outline") << LzTintBox::kPill << true;
        QTest::newRow("rounded a little, no outline") << qreal(2) << false;
    }
    void tintBoxOutline()
    {
        QFETCH(qreal, radius);
        QFETCH(bool, outlined);
        const QColor fill(Qt::white), line(Qt::red);
        LzTintBox box(fill, radius);
        if (outlined)
            box.setOutline(line);
        box.resize(80, 30);
        QImage img(box.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        // Only DrawChildren is passed, leaving out DrawWindowBackground, so pixels the box does
        // not paint stay transparent.
        box.render(&img, QPoint(), QRegion(), QWidget::DrawChildren); // without the window's background
        QCOMPARE(img.pixelColor(40, 15).rgb(), fill.rgb());
        // Rows 0 and 29 are the top and bottom edges of the 30 px box; they show the outline
        // colour only when an outline is set.
        QCOMPARE(img.pixelColor(40, 0).rgb(), (outlined ? line : fill).rgb());
        QCOMPARE(img.pixelColor(40, 29).rgb(), (outlined ? line : fill).rgb());
        // A pill's corner is outside it; a small radius leaves ink there.
        QCOMPARE(qAlpha(img.pixel(1, 1)) == 0, radius == LzTintBox::kPill);
    }

    void textElides_data()
    {
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("elided");
        QTest::addColumn<int>("lines");
        // Rows give max lines, width, whether the text is cut, and the expected line count, with
        // -1 meaning no line limit.
        QTest::newRow("one line, narrow") << 1 << 80 << true << 1;
        QTest::newRow("one line, wide") << 1 << 2000 << false << 1;
        QTest::newRow("two lines, narrow") << 2 << 80 << true << 2;
        QTest::newRow("unlimited") << 0 << 80 << false << -1;
    }

    void textElides()
    {
        QFETCH(int, maxLines);
        QFETCH(int, width);
        QFETCH(bool, elided);
        QFETCH(int, lines);
        const QString text = QStringLiteral("这是一段会被截断的比较长的文字内容，用来检查省略号");
        LzText t(text, {.size = 13, .maxLines = maxLines, .lineHeight = 1.7});
        t.resize(width, 100);
        // Eliding is decided by the resize alone, and text() still returns the full, uncut string.
        QCOMPARE(t.isElided(), elided);
        QCOMPARE(t.text(), text);
        if (lines > 0)
            QCOMPARE(t.heightForWidth(width), maxLines == 1 ? t.sizeHint().height() : int(std::ceil(13 * 1.7 * lines)));
        else
            QVERIFY(t.heightForWidth(width) > 13 * 1.7 * 2);
    }

    // One-line texts at every size the kit uses: each glyph's ink lies inside the label. The label
    // is compared column by column with the same text drawn on a canvas with room to spare.
    void oneLineInk_data()
    {
        // Each size is one row, named with %g, so 12.5 becomes row "12.5".
        QTest::addColumn<qreal>("size");
        for (qreal size : {10.0, 10.5, 11.0, 11.5, 11.8, 12.0, 12.5, 12.8, 13.0, 13.5, 14.0, 14.5, 15.0, 16.5, 17.0,
                           18.0, 19.0, 20.0, 22.0, 24.0, 25.0, 26.0, 34.0})
            QTest::addRow("%g", size) << size;
    }

    void oneLineInk()
    {
        QFETCH(qreal, size);
        // The texts mix descenders, brackets, CJK, digits and symbols, so ink that reaches past
        // the usual bounds gets checked.
        const QStringList texts{QStringLiteral("vlog_上海外滩夜景_4K_60fps.mov"), QStringLiteral("jpg"),
                                QStringLiteral("累计发出回复"), QStringLiteral("冬日封面.jpg"), QStringLiteral("gjpqy_(|)[]"),
                                QStringLiteral("本地模式 · 已连接 ¥1,234.50")};
        QStringList cut;
        for (int weight : {400, 500, 600, 700}) {
            for (const QString &text : texts) {
                LzText label(text, {.size = size, .weight = weight, .color = Qt::black,
                                    .letterSpacing = size >= 25 ? -0.5 : 0.0});
                // The label is sized to its own size hint, so this checks that the hint leaves
                // room for all the ink.
                label.resize(label.sizeHint());
                // Converting to RGB32 drops alpha, so both images compare on plain gray values.
                const QImage shown = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
                const QColor ground = label.palette().color(QPalette::Window);

                const QFont font = Lz::font(size, weight, size >= 25 ? -0.5 : 0.0);
                // The reference canvas gets twice the font size as room, e.g. 24 px at size 12, to
                // the right and above and below the text.
                const int room = int(size * 2);
                QImage canvas(shown.width() + room, shown.height() + 2 * room, QImage::Format_RGB32);
                canvas.fill(ground);
                {
                    QPainter p(&canvas);
                    p.setFont(font);
                    p.setPen(Qt::black);
                    // The baseline sits room + ascent down, so ink above the ascent still lands on
                    // the canvas.
                    p.drawText(QPointF(0, room + QFontMetricsF(font).ascent()), text);
                }
                // A column's ink is the sum of how much darker than the background each pixel is,
                // clamped at 0, so lighter pixels add nothing.
                auto ink = [&](const QImage &img, int x) {
                    int sum = 0;
                    for (int y = 0; y < img.height(); ++y)
                        sum += qMax(0, qGray(ground.rgb()) - qGray(img.pixel(x, y)));
                    return sum;
                };
                int lostAt = -1;
                // The scan stops at the first column that loses ink; columns past the label's
                // width count as holding none.
                for (int x = 0; x < canvas.width() && lostAt < 0; ++x) {
                    const int drawn = ink(canvas, x);
                    const int kept = x < shown.width() ? ink(shown, x) : 0;
                    // A difference of up to 24 gray levels per column is allowed for antialiasing
                    // differences between the two renderings.
                    if (drawn - kept > 24)
                        lostAt = x;
                }
                // Each cut combination is recorded, and all are reported in one failure message at
                // the end.
                if (lostAt >= 0)
                    cut << QStringLiteral("%1 (weight %2, %3 px high) loses ink at x %4")
                               .arg(text).arg(weight).arg(shown.height()).arg(lostAt);
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    void flowWraps()
    {
        QWidget host;
        // The numbers below show 10 px between items on a line and 8 px between lines.
        auto *flow = new LzFlowLayout(10, 8, &host);
        for (int i = 0; i < 4; ++i) {
            auto *w = new QWidget;
            w->setFixedSize(100, 30);
            flow->addWidget(w);
        }
        QCOMPARE(flow->heightForWidth(430), 30);      // 4 × 100 + 3 × 10
        // At 429 only three items fit (3 x 100 + 2 x 10 = 320), so the fourth starts a second
        // line: 30 + 8 + 30.
        QCOMPARE(flow->heightForWidth(429), 30 + 8 + 30);
        // At 100 px each item takes its own line: 4 x 30 + 3 x 8 = 144.
        QCOMPARE(flow->heightForWidth(100), 4 * 30 + 3 * 8);
        // At 220 two items fit (100 + 10 + 100 = 210), so the second starts at x 110 and the third
        // wraps to y 30 + 8 = 38.
        host.resize(220, flow->heightForWidth(220));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(flow->itemAt(1)->geometry().topLeft(), QPoint(110, 0));
        QCOMPARE(flow->itemAt(2)->geometry().topLeft(), QPoint(0, 38));

        // A shorter item sits in the middle of its line, or at its top when asked.
        flow->itemAt(1)->widget()->setFixedSize(100, 50);
        // activate() lays the items out again at once, instead of waiting for the event loop.
        flow->activate();
        // Item 1 is now 50 px high, so the 30 px item 0 is centred on the line: (50 - 30) / 2 =
        // 10.
        QCOMPARE(flow->itemAt(0)->geometry().top(), 10);
        flow->setLineAlignment(Qt::AlignTop);
        flow->activate();
        QCOMPARE(flow->itemAt(0)->geometry().top(), 0);
        // Top-aligned, the second line starts below the 50 px line: 50 + 8 = 58.
        QCOMPARE(flow->itemAt(2)->geometry().top(), 58);
    }

    // The tooltip of a cut name shows the name as written, markup-like or not.
    void cutNameTipIsPlain()
    {
        const QString name = QStringLiteral("<b>粗</b><img src=\"x.png\">一个很长很长很长很长很长的账号名字");
        QWidget window;
        window.resize(400, 200);
        auto *text = new LzText(name, {}, &window);
        // The chip has no action and no count, and shows the same name as the text.
        auto *chip = new LzChip(name, false, {}, {}, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (QWidget *w : {static_cast<QWidget *>(text), static_cast<QWidget *>(chip)}) {
            // At 90 px the name is cut, and the tooltip must hold the full name exactly as
            // written.
            w->resize(90, w->sizeHint().height());
            QTRY_COMPARE(w->toolTip(), name);
            QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(w, &tip);
            QTRY_VERIFY(QToolTip::isVisible());
            // The tip actually shown, read as HTML, must give back the name unchanged, so the tags
            // in the name are shown as text and not interpreted.
            QCOMPARE(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), name);
            // The tip is hidden before the next widget, so the next visibility check cannot pass
            // on the old tip.
            QToolTip::hideText();
        }
    }
};

LZ_TEST_MAIN(TestKit)
} // namespace tst_kit
#include "tst_kit.moc"
