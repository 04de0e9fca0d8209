// Renders every kit widget in its states offscreen; with LANZO_GALLERY_DIR set it also writes the
// pictures there to be looked at. The checks read colours off the pictures.
#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "start/boot_splash.h"
#include "start/lz.h"
#include "ui/lz_avatar.h"
#include "ui/lz_banner.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_dialog.h"
#include "ui/lz_toast.h"
#include "ui/lz_chip.h"
#include "ui/lz_empty.h"
#include "ui/lz_field.h"
#include "ui/lz_flow_layout.h"
#include "ui/lz_input.h"
#include "ui/lz_page.h"
#include "ui/lz_page_head.h"
#include "ui/lz_search.h"
#include "ui/lz_section_title.h"
#include "ui/lz_skeleton.h"
#include "ui/lz_stat_card.h"
#include "ui/lz_status_dot.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace tst_gallery {

namespace {

// Lays items left to right with no margins. The trailing stretch keeps each item at its natural
// width, packed to the left.
QWidget *row(QList<QWidget *> items, int spacing = 12)
{
    auto *w = new QWidget;
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    for (QWidget *i : items)
        l->addWidget(i);
    l->addStretch(1);
    return w;
}

// Stacks items with 24 px margins on every side; buttons relies on this when it expects a block
// button 720 - 48 wide. The trailing stretch keeps the items at the top.
QWidget *column(QList<QWidget *> items, int spacing = 14)
{
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(24, 24, 24, 24);
    l->setSpacing(spacing);
    for (QWidget *i : items)
        l->addWidget(i);
    l->addStretch(1);
    return w;
}

// Sheets are top-level and have no parent, so cleanup deletes them after each test function, once
// the checks have read the widgets.
QList<QWidget *> g_sheets; // kept until the test function ends, so checks can read the widgets

// A top-level sheet on the page colour, shown and laid out, then grabbed.
QImage shoot(QWidget *content, QSize size, const QString &name)
{
    auto *sheet = new QWidget;
    g_sheets << sheet;
    // Auto fill with the Window colour set to the page colour gives every shot the page behind its
    // widgets; near tests depend on this for colours blended with the page.
    sheet->setAutoFillBackground(true);
    QPalette pal = sheet->palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(Lz::kPage));
    sheet->setPalette(pal);
    auto *l = new QVBoxLayout(sheet);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(content);
    sheet->resize(size);
    sheet->show();
    // Only a warning here, because QVERIFY cannot be used in a function that returns a value; the
    // checks that follow still run on the grab.
    if (!QTest::qWaitForWindowExposed(sheet))
        qWarning("the sheet %s is not shown", qPrintable(name));
    const QImage img = sheet->grab().toImage();
    // With LANZO_GALLERY_DIR set, its folder is created if needed and the picture is written there
    // as name.png; without it nothing is written.
    const QString dir = qEnvironmentVariable("LANZO_GALLERY_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        img.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    return img;
}

// Reads a pixel of a sheet's grab at a point given in w's own coordinates. The point is mapped to
// the window and scaled by the image's device pixel ratio. At ratio 2, window point (10, 20) reads
// pixel (20, 40). A negative local point reads above w, as hoveredCard does with y -2.
QColor at(const QImage &img, QWidget *w, QPoint local)
{
    const QPoint p = w->mapTo(w->window(), local) * img.devicePixelRatio();
    return img.pixelColor(p);
}

// Compares red, green and blue, each within tol; alpha is ignored. With tol 6, channels of 250 and
// 244 still match, but 250 and 243 do not.
bool near(QColor a, QRgb b, int tol = 6)
{
    const QColor c = QColor::fromRgba(b);
    return qAbs(a.red() - c.red()) <= tol && qAbs(a.green() - c.green()) <= tol && qAbs(a.blue() - c.blue()) <= tol;
}

// Hex ARGB text for failure messages, so a failed colour check shows what was read.
QString describe(QColor c)
{
    return c.name(QColor::HexArgb);
}

} // namespace

class TestGallery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Applies the kit's look once, before any widget is built.
        Lz::apply(*qApp);
    }

    void cleanup()
    {
        // Runs after each test function, so sheets never pile up from one test to the next.
        qDeleteAll(g_sheets);
        g_sheets.clear();
    }

    void buttons()
    {
        // The buttons given noop are the enabled ones; a button built with an empty action is the
        // one the test expects drawn dimmed.
        auto noop = [] {};
        QList<QWidget *> lines;
        QList<LzBtn *> plainEnabled;
        for (LzBtnKind kind : {LzBtnKind::primary, LzBtnKind::plain, LzBtnKind::ghost, LzBtnKind::danger,
                               LzBtnKind::soft}) {
            auto *enabled = new LzBtn(QStringLiteral("保存设置"), noop, {.icon = QStringLiteral("save"), .kind = kind});
            auto *disabled = new LzBtn(QStringLiteral("不可用"), {}, {.icon = QStringLiteral("block"), .kind = kind});
            auto *loading = new LzBtn(QStringLiteral("加载中"), noop, {.kind = kind, .loading = true});
            auto *small = new LzBtn(QStringLiteral("小按钮"), noop, {.icon = QStringLiteral("add"), .kind = kind, .small = true});
            auto *tiny = new LzBtn(QStringLiteral("微小"), noop, {.kind = kind, .tiny = true});
            lines << row({enabled, disabled, loading, small, tiny});
            // The plain kind's enabled and disabled buttons are kept for the colour check below:
            // index 0 enabled, 1 disabled.
            if (kind == LzBtnKind::plain)
                plainEnabled << enabled << disabled;
        }
        auto *block = new LzBtn(QStringLiteral("整行按钮"), noop, {.block = true});
        auto *longLabel = new LzBtn(QStringLiteral("一个非常非常长的按钮标签会被省略号截断"), noop, {.kind = LzBtnKind::ghost});
        // The width cap keeps the long label from fitting.
        longLabel->setMaximumWidth(160);
        lines << block << row({longLabel});
        const QImage img = shoot(column(lines), QSize(720, 420), QStringLiteral("buttons"));
        // Plain fill, and the same fill at 60 % over the page when disabled.
        const QColor on = at(img, plainEnabled[0], QPoint(4, 18));
        const QColor off = at(img, plainEnabled[1], QPoint(4, 18));
        QVERIFY2(near(on, Lz::kGrayFill), qPrintable(describe(on)));
        const QColor page = QColor::fromRgba(Lz::kPage), fill = QColor::fromRgba(Lz::kGrayFill);
        // Disabled is expected as 60 % fill over 40 % page, channel by channel, cut to int. With a
        // fill channel of 240 and a page channel of 250: 144 + 100 = 244.
        const QRgb dimmed = qRgb(int(fill.red() * 0.6 + page.red() * 0.4), int(fill.green() * 0.6 + page.green() * 0.4),
                                 int(fill.blue() * 0.6 + page.blue() * 0.4));
        // The tolerance is tighter here, 3, since the blend is computed exactly.
        QVERIFY2(near(off, dimmed, 3), qPrintable(describe(off)));
        // The block button fills the column: 720 wide less the two 24 px margins.
        QCOMPARE(block->width(), 720 - 48);
    }

    void tagsChipsStatus()
    {
        QList<QWidget *> tags, dotted;
        // One plain tag and one with a dot for every tone from 0 up to yellow; the text of each
        // plain tag is its tone's name without its first ten characters.
        for (int t = 0; t <= int(LzTagTone::yellow); ++t) {
            tags << new LzTag(toString(LzTagTone(t)).mid(10), LzTagTone(t));
            dotted << new LzTag(QStringLiteral("状态"), LzTagTone(t), true);
        }
        // A selected chip, an unselected one, and one made with no callback.
        auto *chipOn = new LzChip(QStringLiteral("全部"), true, [] {}, 12);
        auto *chipOff = new LzChip(QStringLiteral("抖音"), false, [] {}, 0);
        auto *chipBare = new LzChip(QStringLiteral("小红书"), false);
        auto *ok = new LzStatusDot(true, QStringLiteral("已连接"));
        auto *bad = new LzStatusDot(false, QStringLiteral("未连接"));
        auto *pending = new LzStatusDot(true, QStringLiteral("连接中"), true);
        const QImage img = shoot(column({row(tags, 8), row(dotted, 8), row({chipOn, chipOff, chipBare}, 10),
                                         row({ok, bad, pending}, 10)}),
                                 QSize(720, 260), QStringLiteral("tags_chips_status"));
        // The fourth tone's fill, read 2 px in from the left at half height.
        QVERIFY(near(at(img, tags[3], QPoint(2, tags[3]->height() / 2)), 0xFFEAF3FF));
        QVERIFY(near(at(img, pending, QPoint(3, pending->height() / 2)), 0xFFFFF4E5));
        // The top edge of the unselected chip, where its outline is drawn, must be near the line
        // colour.
        QVERIFY(near(at(img, chipOff, QPoint(chipOff->width() / 2, 0)), Lz::kLine, 10));
    }

    void cardsAndHeads()
    {
        auto *head = new LzPageHead(QStringLiteral("内容库"), QStringLiteral("管理你的全部素材与草稿"),
                                    QStringLiteral("folder"),
                                    {new LzBtn(QStringLiteral("导入"), [] {}, {.icon = QStringLiteral("upload"), .kind = LzBtnKind::ghost}),
                                     new LzBtn(QStringLiteral("新建"), [] {}, {.icon = QStringLiteral("add")})});
        auto *headBare = new LzPageHead(QStringLiteral("没有副标题"), QString(), QStringLiteral("home"));
        auto *section = new LzSectionTitle(QStringLiteral("最近发布"), QStringLiteral("schedule"),
                                           new LzBtn(QStringLiteral("查看全部"), [] {}, {.kind = LzBtnKind::soft, .tiny = true}),
                                           QStringLiteral("近 7 天"));
        auto *stat = new LzStatCard(QStringLiteral("trending_up"), QStringLiteral("12,480"), QStringLiteral("总播放量"),
                                    QStringLiteral("较上周 +12%"), QColor::fromRgba(Lz::kBrandTint),
                                    QColor::fromRgba(Lz::kBrand));
        auto *stat2 = new LzStatCard(QStringLiteral("group"), QStringLiteral("36"), QStringLiteral("账号数"), QString(),
                                     QColor::fromRgba(0xFFE7F8F0), QColor::fromRgba(0xFF0B8A51));
        auto *card = new LzCard(new LzText(QStringLiteral("普通卡片：白底、描边与静止阴影"), {}));
        auto *flat = new LzCard(new LzText(QStringLiteral("扁平卡片"), {}), {.flat = true});
        auto *tap = new LzCard(new LzText(QStringLiteral("可点击卡片（悬停）"), {}), {.onTap = [] {}});
        // Fixed widths make both stat cards the same size whatever their texts need.
        stat->setFixedWidth(200);
        stat2->setFixedWidth(200);
        const QImage img = shoot(column({head, headBare, section, row({stat, stat2}, 14), row({card, flat, tap}, 14)}),
                                 QSize(760, 520), QStringLiteral("cards_heads"));
        QVERIFY(headBare->subtitleLabel() == nullptr);
        // The pixel in the middle of the plain card's top edge must be near the card outline
        // colour.
        QVERIFY(near(at(img, card, QPoint(card->width() / 2, 0)), Lz::kCardOutline, 8));
    }

    void hoveredCard()
    {
        // Built on a sheet of its own, on the stack and outside g_sheets, since it is grabbed
        // again and again.
        auto *tap = new LzCard(new LzText(QStringLiteral("悬停中的卡片"), {}), {.onTap = [] {}});
        tap->setFixedSize(240, 80);
        QWidget *content = column({tap});
        QWidget sheet;
        auto *l = new QVBoxLayout(&sheet);
        l->addWidget(content);
        sheet.resize(320, 160);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // The enter event is sent straight to the card, so no real pointer is needed for the hover
        // state.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(tap, &enter);
        // Drawn 2 higher, with the brand outline along its top edge, once the lift has run (a loaded
        // machine may take longer than its 200 ms).
        QImage img;
        // Grabs the sheet again until the pixel 2 px above the card's old top shows the brand
        // outline, waiting up to 3000 ms.
        const bool lifted = QTest::qWaitFor([&] {
            img = sheet.grab().toImage();
            return near(at(img, tap, QPoint(tap->width() / 2, -2)), Lz::kBrandOutline, 12);
        }, 3000);
        // The last grab is written whether or not the lift was seen.
        if (!qEnvironmentVariable("LANZO_GALLERY_DIR").isEmpty())
            img.save(qEnvironmentVariable("LANZO_GALLERY_DIR") + QStringLiteral("/card_hovered.png"));
        QVERIFY2(lifted, qPrintable(describe(at(img, tap, QPoint(tap->width() / 2, -2)))));
    }

    void inputs()
    {
        auto *search = new LzSearch(QStringLiteral("搜索标题或话题"), {.width = 240});
        auto *searchTyped = new LzSearch(QStringLiteral("搜索"), {.width = 240, .text = QStringLiteral("春季穿搭")});
        auto *input = lzInput(QStringLiteral("请输入账号名称"));
        auto *focused = lzInput(QStringLiteral("聚焦"), {.text = QStringLiteral("已聚焦的输入")});
        auto *error = lzInput(QStringLiteral("错误"), {.text = QStringLiteral("格式不正确")});
        error->setError(true);
        auto *multi = lzInput(QStringLiteral("多行描述"), {.maxLines = 3});
        auto *suffix = lzInput(QStringLiteral("带后缀"), {.suffix = new LzBtn(QStringLiteral("发送"), [] {}, {.kind = LzBtnKind::soft, .tiny = true})});
        auto *field = new LzField(QStringLiteral("标题"), input, QStringLiteral("最多 20 个字"), true);
        auto *fieldBare = new LzField(QStringLiteral("备注"), multi);
        const QImage img = shoot(column({row({search, searchTyped}), field, focused, error, suffix, fieldBare}, 8),
                                 QSize(560, 560), QStringLiteral("inputs"));
        // This grab is only written out; the checks below read the inputs' border state instead.
        Q_UNUSED(img);
        focused->editor()->setFocus();
        focused->window()->activateWindow();
        // An unfocused input has the line colour as its border, and one set to error has the error
        // outline.
        QVERIFY(input->currentBorder().color == QColor::fromRgba(Lz::kLine));
        QCOMPARE(error->currentBorder().color, QColor::fromRgba(Lz::kErrorOutline));
    }

    // Focus is only tracked in an active window, so the sheet is made active and the test waits
    // for that before setting focus.
    void focusedInput()
    {
        auto *focused = lzInput(QStringLiteral("聚焦"), {.text = QStringLiteral("已聚焦的输入")});
        auto *errorFocused = lzInput(QStringLiteral("错误"), {.text = QStringLiteral("聚焦且错误")});
        errorFocused->setError(true);
        QWidget sheet;
        auto *l = new QVBoxLayout(&sheet);
        l->addWidget(focused);
        l->addWidget(errorFocused);
        sheet.resize(400, 140);
        sheet.show();
        QApplication::setActiveWindow(&sheet);
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        focused->editor()->setFocus();
        // A focused input has a brand border 1.4 wide.
        QCOMPARE(focused->currentBorder().color, QColor::fromRgba(Lz::kBrand));
        QCOMPARE(focused->currentBorder().width, 1.4);
        // Moving focus to the input in error gives it the danger colour, and the input that lost
        // focus goes back to the line colour.
        errorFocused->editor()->setFocus();
        QCOMPARE(errorFocused->currentBorder().color, QColor::fromRgba(Lz::kDanger));
        QCOMPARE(focused->currentBorder().color, QColor::fromRgba(Lz::kLine));
        if (!qEnvironmentVariable("LANZO_GALLERY_DIR").isEmpty())
            sheet.grab().save(qEnvironmentVariable("LANZO_GALLERY_DIR") + QStringLiteral("/input_focus_error.png"));
    }

    void bannersEmptySkeleton()
    {
        QList<QWidget *> banners;
        // One banner per tone; only the first, tone 0, gets a button.
        for (int t = 0; t <= int(LzTagTone::yellow); ++t)
            banners << new LzBanner(toString(LzTagTone(t)) + QStringLiteral("：引擎未连接时无法发布，请先在设置中启动引擎。"),
                                    QStringLiteral("info"), LzTagTone(t),
                                    t == 0 ? new LzBtn(QStringLiteral("去设置"), [] {}, {.kind = LzBtnKind::soft, .small = true})
                                           : nullptr);
        auto *empty = new LzEmpty(QStringLiteral("还没有内容"), QStringLiteral("导入视频或图片后，这里会列出你的素材。\n支持批量导入。"),
                                  QStringLiteral("inbox"), new LzBtn(QStringLiteral("导入素材"), [] {}, {.icon = QStringLiteral("upload")}));
        // Three skeletons built with different arguments, shown only for the pictures.
        auto *sk1 = new LzSkeleton(16);
        auto *sk2 = new LzSkeleton(16, 200);
        auto *sk3 = new LzSkeleton(64, 0, 12);
        banners << empty << sk1 << sk2 << sk3;
        const QImage img = shoot(column(banners, 10), QSize(640, 860), QStringLiteral("banners_empty_skeleton"));
        // The fourth and fifth banners' fills are read 3 px in from their left edge at half
        // height.
        QVERIFY(near(at(img, banners[3], QPoint(3, banners[3]->height() / 2)), 0xFFF2F4F8));
        QVERIFY(near(at(img, banners[4], QPoint(3, banners[4]->height() / 2)), 0xFFFEECEB));
    }

    void avatarsAndText()
    {
        // No avatar is checked; they are only drawn for the picture, one of them with an empty
        // name.
        auto *a1 = new LzAvatar(QStringLiteral("lanzo"), QString(), 40);
        auto *a2 = new LzAvatar(QString(), QString(), 32);
        auto *a3 = new LzAvatar(QStringLiteral("岚舟"), QString(), 56);
        auto *a4 = new LzAvatar(QStringLiteral("zed"), QStringLiteral("file:///etc/passwd"), 40);
        auto *t1 = new LzText(QStringLiteral("一行文字太长的时候会在末尾显示省略号，而不会换到下一行去显示更多内容"), {.size = 13});
        auto *t2 = new LzText(QStringLiteral("两行文字：这段话足够长，会换行到第二行，然后在第二行的末尾被截断并显示省略号，剩下的文字不会显示。更多更多更多更多更多"),
                              {.size = 13, .maxLines = 2, .lineHeight = 1.7});
        auto *t3 = new LzText(QStringLiteral("<b>不是粗体</b> & 纯文本"), {.size = 13});
        // A fixed width of 300 makes both texts too long to fit in their line limits.
        t1->setFixedWidth(300);
        t2->setFixedWidth(300);
        const QImage img = shoot(column({row({a1, a2, a3, a4}), t1, t2, t3}), QSize(420, 300), QStringLiteral("avatars_text"));
        Q_UNUSED(img);
        QVERIFY(t1->isElided());
        QVERIFY(t2->isElided());
        // The two-line text is given exactly the height its width asks for.
        QCOMPARE(t2->height(), t2->heightForWidth(300));
    }

    void page()
    {
        auto *content = new QWidget;
        auto *col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(new LzPageHead(QStringLiteral("页面框架"), QStringLiteral("居中，最大宽度 600"), QStringLiteral("dashboard")));
        for (int i = 0; i < 12; ++i)
            col->addWidget(new LzCard(new LzText(QStringLiteral("第 %1 张卡片").arg(i + 1), {})));
        // The content holds a page head and 12 cards, more than 500 px can show, inside a page
        // capped at 600 wide.
        auto *pageW = new LzPage(content, 600);
        shoot(pageW, QSize(900, 500), QStringLiteral("page_scroll"));
        // In a 900 px sheet the content stops at the cap of 600.
        QCOMPARE(content->width(), 600);
    }

    void dialogAndToast()
    {
        QWidget window;
        window.resize(900, 600);
        auto *l = new QVBoxLayout(&window);
        l->addWidget(new LzPageHead(QStringLiteral("页面"), QStringLiteral("对话框在上"), QStringLiteral("home")));
        l->addStretch(1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The toast is shown on the window only to be caught in the written picture.
        lzToast(&window, QStringLiteral("已复制链接到剪贴板"));
        auto *body = new LzText(QStringLiteral("删除后，这条内容会从所有草稿中移除，且无法恢复。确定要继续吗？"),
                                {.size = 13, .color = QColor::fromRgba(Lz::kSecondaryText), .maxLines = 0, .lineHeight = 1.7});
        // Built directly rather than awaited, with two actions that carry false and true.
        auto *d = new LzDialog(&window, {.title = QStringLiteral("删除内容"), .subtitle = QStringLiteral("共 3 项"),
                                         .child = body,
                                         .actions = {LzDialog::action(QStringLiteral("取消"), false, {.kind = LzBtnKind::ghost}),
                                                     LzDialog::action(QStringLiteral("删除"), true, {.fill = QColor::fromRgba(Lz::kDanger)})},
                                         .width = 420});
        d->open();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        const QString dir = qEnvironmentVariable("LANZO_GALLERY_DIR");
        if (!dir.isEmpty()) {
            window.grab().save(dir + QStringLiteral("/toast.png"));
            d->grab().save(dir + QStringLiteral("/dialog.png"));
        }
        QCOMPARE(d->frameRect().width(), 420);
        // Built directly, the dialog is rejected and then deleted by the test itself.
        d->reject();
        delete d;
    }

    void splash()
    {
        auto *s = new BootSplash(nullptr);
        // The first splash is grabbed as soon as it is shown.
        shoot(s, QSize(720, 480), QStringLiteral("splash_start"));
        auto *s2 = new BootSplash(nullptr);
        QWidget sheet;
        auto *l = new QVBoxLayout(&sheet);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(s2);
        sheet.resize(720, 480);
        sheet.show();
        // The second splash's entrance() is polled for up to 5000 ms until it reaches 1.0, and
        // then it is grabbed.
        QTRY_COMPARE_WITH_TIMEOUT(s2->entrance(), 1.0, 5000);
        if (!qEnvironmentVariable("LANZO_GALLERY_DIR").isEmpty())
            sheet.grab().save(qEnvironmentVariable("LANZO_GALLERY_DIR") + QStringLiteral("/splash_done.png"));
        // The third splash is given an image path and shot under the fallback name; nothing about
        // it is asserted.
        auto *s3 = new BootSplash(QStringLiteral(":/missing.png"), nullptr);
        const QImage img = shoot(s3, QSize(720, 480), QStringLiteral("splash_fallback"));
        Q_UNUSED(img);
    }
};

LZ_TEST_MAIN(TestGallery)
} // namespace tst_gallery
#include "tst_gallery.moc"
