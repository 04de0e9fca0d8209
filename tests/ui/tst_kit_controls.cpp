// The kit's tappable widgets share one press: taps, hover, cursor, a tap that deletes its widget;
// and every kit widget that shows text or takes taps tells assistive tools its role, name and action.
// With LANZO_GALLERY_DIR set it also writes a picture of the controls there.
#include "start/lz.h"
#include "ui/lz_accessible.h"
#include "ui/lz_banner.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_check_box.h"
#include "ui/lz_chip.h"
#include "ui/lz_dialog.h"
#include "ui/lz_field.h"
#include "ui/lz_hover_tile.h"
#include "ui/lz_input.h"
#include "ui/lz_outline_btn.h"
#include "ui/lz_press.h"
#include "ui/lz_search.h"
#include "ui/lz_seg.h"
#include "ui/lz_switch.h"
#include "ui/lz_spinner_view.h"
#include "ui/lz_status_dot.h"
#include "ui/lz_tag.h"
#include "ui/lz_tap.h"
#include "ui/lz_target_chip.h"
#include "ui/lz_text.h"
#include "ui/lz_text_btn.h"
#include "ui/lz_toast.h"

#include <QAccessible>
#include "fakes/heard.h"
#include "fakes/suite.h"
#include "fakes/ui_find.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

namespace tst_kit_controls {

namespace {

using Make = std::function<QWidget *(std::function<void()> onTap)>;

// Every tappable kit widget, built with an action.
QList<QPair<const char *, Make>> tappables()
{
    return {
        {"LzBtn", [](auto a) { return new LzBtn(QStringLiteral("保存"), a); }},
        {"LzChip", [](auto a) { return new LzChip(QStringLiteral("全部"), false, a, 3); }},
        {"LzCard", [](auto a) { return new LzCard(new LzText(QStringLiteral("卡片"), {}), {.onTap = a}); }},
        {"LzHoverTile",
         [](auto a) {
             auto *t = new LzHoverTile(a, 10, QColor::fromRgba(Lz::kGrayFill));
             t->row()->addWidget(new LzText(QStringLiteral("任务中心"), {}));
             return t;
         }},
        {"LzTap", [](auto a) { return new LzTap(new LzText(QStringLiteral("打开"), {}), a); }},
        {"LzTextBtn", [](auto a) { return new LzTextBtn(QStringLiteral("立即注册"), a); }},
        {"LzOutlineBtn", [](auto a) { return new LzOutlineBtn(QStringLiteral("qr_code_2"), QStringLiteral("扫码登录"), a); }},
    };
}

QWidget *host(QWidget *w)
{
    auto *window = new QWidget;
    auto *l = new QVBoxLayout(window);
    l->addWidget(w);
    window->resize(260, 120);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        qWarning("not exposed");
    return window;
}

} // namespace

class TestKitControls : public QObject
{
    Q_OBJECT
    static inline QStringList s_texts;
    static inline int s_textEvents = 0;
    // Keeps the texts that the events of text changes carry, and the accessible texts of their object.
    static void keepTexts(QAccessibleEvent *e)
    {
        switch (e->type()) {
        case QAccessible::TextInserted:
            s_texts << static_cast<QAccessibleTextInsertEvent *>(e)->textInserted();
            break;
        case QAccessible::TextRemoved:
            s_texts << static_cast<QAccessibleTextRemoveEvent *>(e)->textRemoved();
            break;
        case QAccessible::TextUpdated:
            s_texts << static_cast<QAccessibleTextUpdateEvent *>(e)->textInserted()
                    << static_cast<QAccessibleTextUpdateEvent *>(e)->textRemoved();
            break;
        default:
            return;
        }
        ++s_textEvents;
        if (QAccessibleInterface *a = e->accessibleInterface()) {
            for (QAccessible::Text t : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
                s_texts << a->text(t);
            if (QAccessibleTextInterface *text = a->textInterface())
                s_texts << text->text(0, text->characterCount());
        }
    }
private slots:
    void initTestCase() { Lz::apply(*qApp); }

    void press_data()
    {
        QTest::addColumn<int>("index");
        const auto all = tappables();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(all[i].first) << i;
    }

    // A press and release inside is one tap, a release outside none; hover and the hand follow the press.
    void press()
    {
        QFETCH(int, index);
        int taps = 0;
        QWidget *w = tappables()[index].second([&taps] { ++taps; });
        std::unique_ptr<QWidget> window(host(w));
        LzPress *p = LzPress::of(w);
        QVERIFY(p);
        QCOMPARE(w->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(taps, 1);
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(w->width() + 40, 3));
        QCOMPARE(taps, 1);
        QTest::mouseClick(w, Qt::RightButton, {}, QPoint(3, 3));
        QCOMPARE(taps, 1);
        sendBare(w, QEvent::Enter);
        QVERIFY(p->hovered());
        sendBare(w, QEvent::Leave);
        QVERIFY(!p->hovered());
        QVERIFY(p->trigger());
        QCOMPARE(taps, 2);
    }

    // Outside text on a kit button or check box is shown as it is: "&" is a character, and Alt with
    // the letter after it is no shortcut.
    void ampersandsAsTheyAre_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"LzBtn", "LzChip", "LzTextBtn", "LzOutlineBtn", "LzCheckBox"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void ampersandsAsTheyAre()
    {
        QFETCH(QString, kind);
        const QString text = QStringLiteral("A&B");
        int taps = 0;
        const auto tap = [&taps] { ++taps; };
        QAbstractButton *b = nullptr;
        if (kind == QLatin1String("LzBtn"))
            b = new LzBtn(text, tap);
        else if (kind == QLatin1String("LzChip"))
            b = new LzChip(text, false, tap);
        else if (kind == QLatin1String("LzTextBtn"))
            b = new LzTextBtn(text, tap);
        else if (kind == QLatin1String("LzOutlineBtn"))
            b = new LzOutlineBtn(QStringLiteral("qr_code_2"), text, tap);
        else
            b = new LzCheckBox(text);
        std::unique_ptr<QWidget> window(host(b));
        connect(b, &QAbstractButton::clicked, b, tap);
        QVERIFY(paintedTexts(b).contains(text));
        QTest::keyClick(window.get(), Qt::Key_B, Qt::AltModifier);
        QTest::qWait(200); // a shortcut clicks after its press animation: wait it out, nothing may happen
        QCOMPARE(taps, 0);
        QVERIFY(!b->isChecked());
    }

    void tapThatDeletesItsWidget_data() { press_data(); }

    // The action may delete the widget (a dialog closing, a page switch): nothing is touched after it.
    void tapThatDeletesItsWidget()
    {
        QFETCH(int, index);
        QPointer<QWidget> w;
        int taps = 0;
        w = tappables()[index].second([&] {
            ++taps;
            delete w.data();
        });
        std::unique_ptr<QWidget> window(host(w));
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(taps, 1);
        QVERIFY(!w);
    }

    // Without an action the pointer is the arrow and a press does nothing (a chip and a tap keep the hand).
    void withoutAction()
    {
        LzHoverTile tile({}, 10, Qt::gray);
        QCOMPARE(tile.cursor().shape(), Qt::ArrowCursor);
        LzTextBtn text(QStringLiteral("获取验证码"), {});
        QCOMPARE(text.cursor().shape(), Qt::ArrowCursor);
        LzChip chip(QStringLiteral("全部"), false);
        QCOMPARE(chip.cursor().shape(), Qt::PointingHandCursor);
        int taps = 0;
        text.setOnTap([&taps] { ++taps; });
        QCOMPARE(text.cursor().shape(), Qt::PointingHandCursor);
        text.setEnabled(false);
        QCOMPARE(text.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(text.shownColor(), QColor::fromRgba(Lz::kMutedText));
        QVERIFY(!LzPress::of(&text)->trigger());
        QCOMPARE(taps, 0);
    }

    // Assistive tools see a button (a chip: a check box) with the shown text, and its press action taps it.
    void tappablesAreButtons()
    {
        QFETCH(int, index);
        int taps = 0;
        QWidget *w = tappables()[index].second([&taps] { ++taps; });
        std::unique_ptr<QWidget> window(host(w));
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        QVERIFY(a);
        const bool chip = qstrcmp(tappables()[index].first, "LzChip") == 0;
        QCOMPARE(a->role(), chip ? QAccessible::CheckBox : QAccessible::Button);
        QVERIFY2(!a->text(QAccessible::Name).isEmpty(), tappables()[index].first);
        QVERIFY(a->actionInterface());
        QVERIFY(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(taps, 1);
    }
    void tappablesAreButtons_data() { press_data(); }

    void names_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::newRow("text") << "text" << int(QAccessible::StaticText) << "没有匹配的功能";
        QTest::newRow("tag") << "tag" << int(QAccessible::StaticText) << "已连接";
        QTest::newRow("status") << "status" << int(QAccessible::StaticText) << "在线";
        QTest::newRow("button") << "button" << int(QAccessible::Button) << "发布";
        QTest::newRow("card of texts") << "card" << int(QAccessible::Button) << "标题 说明";
        QTest::newRow("named tile") << "tile" << int(QAccessible::Button) << "设置";
        QTest::newRow("check box") << "check" << int(QAccessible::CheckBox) << "我已阅读";
        QTest::newRow("spinner") << "spinner" << int(QAccessible::Animation) << "";
        QTest::newRow("switch") << "seg" << int(QAccessible::PageTabList) << "";
    }

    // Kit widgets that paint their own text still give it, with their role.
    void names()
    {
        QFETCH(QString, kind);
        QFETCH(int, role);
        QFETCH(QString, name);
        QWidget *w = nullptr;
        if (kind == "text")
            w = new LzText(name, {});
        else if (kind == "tag")
            w = new LzTag(name);
        else if (kind == "status")
            w = new LzStatusDot(true, name);
        else if (kind == "button")
            w = new LzBtn(name, [] {}, {.icon = QStringLiteral("send")});
        else if (kind == "card") {
            auto *card = new LzCard(nullptr, {.onTap = [] {}});
            card->body()->addWidget(new LzText(QStringLiteral("标题"), {}));
            card->body()->addWidget(new LzText(QStringLiteral("说明"), {}));
            w = card;
        } else if (kind == "tile") {
            auto *tile = new LzHoverTile([] {}, 8, Qt::gray);
            tile->setAccessibleName(name); // an icon only: its name is given
            w = tile;
        } else if (kind == "check")
            w = new LzCheckBox(name, true);
        else if (kind == "spinner")
            w = new LzSpinnerView;
        else
            w = new LzSeg({QStringLiteral("账号密码"), QStringLiteral("验证码")}, {});
        std::unique_ptr<QWidget> window(host(w));
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        QVERIFY(a);
        QCOMPARE(int(a->role()), role);
        QCOMPARE(a->text(QAccessible::Name), name);
    }

    // A chip says whether it is selected, a check box whether it is ticked and toggles by its action,
    // a tile whether it is the current entry; a button without an action offers no press.
    void states()
    {
        auto *col = new QWidget;
        auto *l = new QVBoxLayout(col);
        auto *chip = new LzChip(QStringLiteral("已选"), true, [] {});
        auto *box = new LzCheckBox(QStringLiteral("同意"), false);
        auto *tile = new LzHoverTile([] {}, 8, Qt::gray, true);
        auto *idle = new LzBtn(QStringLiteral("不可用"), {});
        for (QWidget *w : {static_cast<QWidget *>(chip), static_cast<QWidget *>(box), static_cast<QWidget *>(tile),
                           static_cast<QWidget *>(idle)})
            l->addWidget(w);
        std::unique_ptr<QWidget> window(host(col));
        QVERIFY(QAccessible::queryAccessibleInterface(chip)->state().checked);
        chip->setSelected(false);
        QVERIFY(!QAccessible::queryAccessibleInterface(chip)->state().checked);
        QAccessibleInterface *b = QAccessible::queryAccessibleInterface(box);
        QVERIFY(!b->state().checked);
        b->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(box->isChecked());
        QVERIFY(QAccessible::queryAccessibleInterface(tile)->state().selected);
        QAccessibleInterface *i = QAccessible::queryAccessibleInterface(idle);
        QVERIFY(i->state().disabled);
        QVERIFY(!i->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }

    void heard_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QStringList>("states");
        const QStringList none;
        QTest::newRow("input in a field") << "input" << int(QAccessible::EditableText) << "账号"
                                          << "用户名 / 手机号 / 邮箱" << none;
        QTest::newRow("input in a field with a hint") << "hinted input" << int(QAccessible::EditableText) << "引擎地址"
                                                      << "http://127.0.0.1:8765；默认 http://127.0.0.1:8765" << none;
        QTest::newRow("input without a label") << "bare input" << int(QAccessible::EditableText)
                                               << "添加待办，回车保存…" << "" << none;
        QTest::newRow("multi-line input without a label") << "bare text" << int(QAccessible::EditableText)
                                                          << "要编码或解码的文本" << "" << none;
        QTest::newRow("search box") << "search" << int(QAccessible::EditableText) << "搜索帖子…" << "" << none;
        QTest::newRow("chip on, with its count") << "chip on" << int(QAccessible::CheckBox) << "全部 4" << ""
                                                 << QStringList{"checkable", "checked"};
        QTest::newRow("chip off") << "chip off" << int(QAccessible::CheckBox) << "失败 0" << ""
                                  << QStringList{"checkable"};
        QTest::newRow("current segment") << "segment 0" << int(QAccessible::PageTab) << "账号密码" << ""
                                         << QStringList{"selected"};
        QTest::newRow("other segment") << "segment 1" << int(QAccessible::PageTab) << "验证码" << "" << none;
        QTest::newRow("current side entry") << "entry" << int(QAccessible::PageTab) << "任务中心" << ""
                                            << QStringList{"selected"};
        QTest::newRow("checkable row") << "row" << int(QAccessible::CheckBox) << "抖音" << "1/1 个号 · wb"
                                       << QStringList{"checkable", "checked"};
        QTest::newRow("target whose sign-in expired") << "stale target" << int(QAccessible::CheckBox) << "抖音 抖音二号"
                                                      << "需重新登录" << QStringList{"checkable"};
        QTest::newRow("press box in a field") << "press box" << int(QAccessible::Button) << "执行时间"
                                              << "2026-12-24 20:05" << none;
        QTest::newRow("closed section") << "closed" << int(QAccessible::Button) << "进阶设置" << ""
                                        << QStringList{"collapsed"};
        QTest::newRow("open section") << "open" << int(QAccessible::Button) << "进阶设置" << ""
                                      << QStringList{"expanded"};
    }

    // What a reader hears on the widget that takes the focus: its role, its name (a field's label on
    // the input's editor), its description, and its states (no other of these).
    void heard()
    {
        QFETCH(QString, kind);
        QFETCH(int, role);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QStringList, states);
        QWidget *root = nullptr;
        QWidget *focus = nullptr;
        if (kind == "input" || kind == "hinted input") {
            auto *input = lzInput(kind == "input" ? QStringLiteral("用户名 / 手机号 / 邮箱") : QStringLiteral("http://127.0.0.1:8765"));
            root = kind == "input" ? new LzField(name, input) : new LzField(name, input, QStringLiteral("默认 http://127.0.0.1:8765"));
            focus = input->editor();
        } else if (kind == "bare input" || kind == "bare text") {
            auto *input = new LzInput(name, {.maxLines = kind == "bare text" ? 4 : 1});
            root = input;
            focus = input->editor();
        } else if (kind == "search") {
            auto *search = new LzSearch(name);
            root = search;
            focus = search->lineEdit();
        } else if (kind.startsWith("chip")) {
            const bool on = kind == "chip on";
            root = focus = new LzChip(on ? QStringLiteral("全部") : QStringLiteral("失败"), on, [] {}, on ? 4 : 0);
        } else if (kind.startsWith("segment")) {
            auto *seg = new LzSeg({QStringLiteral("账号密码"), QStringLiteral("验证码")}, {});
            root = seg;
            focus = seg->segment(kind.back().digitValue());
        } else if (kind == "entry") {
            auto *tile = new LzHoverTile([] {}, 10, Qt::gray, true);
            tile->setAccessibleName(name);
            LzAccessible::setRole(tile, QAccessible::PageTab);
            root = focus = tile;
        } else if (kind == "row") {
            auto *row = new QWidget;
            new LzPress(row, [] {});
            auto *l = new QVBoxLayout(row);
            l->addWidget(new LzText(name, {}));
            l->addWidget(new LzText(description, {}));
            LzAccessible::setRole(row, QAccessible::CheckBox);
            LzAccessible::setChecked(row, false);
            row->setAccessibleName(name);
            row->setAccessibleDescription(description);
            LzAccessible::setChecked(row, true);
            root = focus = row;
        } else if (kind == "press box") {
            auto *box = new QWidget;
            new LzPress(box, [] {});
            (new QHBoxLayout(box))->addWidget(new LzText(description, {}));
            box->setAccessibleDescription(description);
            root = new LzField(name, box);
            focus = box;
        } else if (kind == "stale target") {
            root = focus = new LzTargetChip(QStringLiteral("抖音"), QStringLiteral("抖音二号"), false);
        } else {
            auto *head = new LzTap(new LzText(name, {}), [] {});
            LzAccessible::setExpanded(head, kind == "open");
            root = focus = head;
        }
        std::unique_ptr<QWidget> window(host(root));
        QVERIFY(focus->focusPolicy() & Qt::TabFocus);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(focus);
        QVERIFY(a);
        QCOMPARE(int(a->role()), role);
        QCOMPARE(a->text(QAccessible::Name), name);
        QCOMPARE(a->text(QAccessible::Description), description);
        const QAccessible::State st = a->state();
        const QList<QPair<const char *, bool>> seen{{"checkable", bool(st.checkable)}, {"checked", bool(st.checked)},
                                                    {"selected", bool(st.selected)}, {"expanded", bool(st.expanded)},
                                                    {"collapsed", bool(st.collapsed)}};
        for (const auto &[state, on] : seen)
            QVERIFY2(on == states.contains(QLatin1String(state)), state);
    }

    // Toasts and error banners are notifications (a screen reader speaks those as they show, not
    // alerts); a banner of another tone is plain text.
    void noticesAreNotifications()
    {
        auto *col = new QWidget;
        auto *l = new QVBoxLayout(col);
        auto *error = new LzBanner(QString(), QStringLiteral("error_outline"), LzTagTone::red);
        auto *info = new LzBanner(QStringLiteral("失败先看日志"), QStringLiteral("help_outline"), LzTagTone::gray);
        l->addWidget(error);
        l->addWidget(info);
        std::unique_ptr<QWidget> window(host(col));
        QCOMPARE(QAccessible::queryAccessibleInterface(error)->role(), QAccessible::Notification);
        QCOMPARE(QAccessible::queryAccessibleInterface(info)->role(), QAccessible::StaticText);
        error->setText(QStringLiteral("账号或密码错误"));
        QCOMPARE(QAccessible::queryAccessibleInterface(error)->text(QAccessible::Name), QStringLiteral("账号或密码错误"));

        lzToast(col, QStringLiteral("已提交 1 个发布任务"));
        LzToast *toast = LzToast::current(window.get());
        QVERIFY(toast);
        QAccessibleInterface *t = QAccessible::queryAccessibleInterface(toast);
        QCOMPARE(t->role(), QAccessible::Notification);
        QCOMPARE(t->text(QAccessible::Name), QStringLiteral("已提交 1 个发布任务"));
    }

    // What a reader hears of notices: an error banner each time a text is set while it shows, the
    // same one again too (a refusal said twice happened twice), never a banner of another tone; a
    // toast as it shows; a notice without a look on its context's window, and nothing while that
    // is hidden.
    void noticesAreHeard()
    {
        auto *col = new QWidget;
        auto *l = new QVBoxLayout(col);
        auto *error = new LzBanner(QString(), QStringLiteral("error_outline"), LzTagTone::red);
        auto *info = new LzBanner(QStringLiteral("失败先看日志"), QStringLiteral("help_outline"), LzTagTone::gray);
        auto *hidden = new QWidget;
        l->addWidget(error);
        l->addWidget(info);
        l->addWidget(hidden);
        hidden->hide();
        std::unique_ptr<QWidget> window(host(col));
        Heard heard;
        error->setText(QStringLiteral("账号或密码错误"));
        error->setText(QStringLiteral("账号或密码错误"));
        info->setText(QStringLiteral("再看一次日志"));
        QCOMPARE(heard.notices(), (QStringList{"账号或密码错误", "账号或密码错误"}));
        error->setText(QString());
        QCOMPARE(heard.notices().size(), 2);

        heard.clear();
        lzToast(col, QStringLiteral("已提交 1 个发布任务"));
        LzAccessible::notify(col, QStringLiteral("连接成功：11 个平台，3 个账号"));
        LzAccessible::notify(hidden, QStringLiteral("不该听到"));
        LzAccessible::notify(col, QStringLiteral("连接成功：11 个平台，3 个账号"));
        QCOMPARE(heard.notices(), (QStringList{"已提交 1 个发布任务", "连接成功：11 个平台，3 个账号",
                                               "连接成功：11 个平台，3 个账号"}));
        // Nothing of it shows, takes a click or the focus.
        for (QWidget *w : window->findChildren<QWidget *>(QStringLiteral("LzNotice"))) {
            QVERIFY(w->testAttribute(Qt::WA_TransparentForMouseEvents));
            QCOMPARE(w->focusPolicy(), Qt::NoFocus);
            QVERIFY(w->width() * w->height() <= 1);
        }
    }

    // A name or description set again as it is tells nothing: a row refreshed without a change must
    // not fill a reader's queue.
    void namesToldOnlyOnChange()
    {
        auto *b = new LzBtn(QStringLiteral("重试"), [] {});
        b->setAccessibleName(QStringLiteral("重试 第 1 行"));
        auto *dot = new LzStatusDot(true, QStringLiteral("已连接"));
        auto *col = new QWidget;
        auto *l = new QVBoxLayout(col);
        l->addWidget(b);
        l->addWidget(dot);
        std::unique_ptr<QWidget> window(host(col));
        Heard heard;
        for (int i = 0; i < 3; ++i) {
            LzAccessible::setName(b, QStringLiteral("重试"));
            LzAccessible::setName(b, QStringLiteral("重试"));
            LzAccessible::setDescription(b, QStringLiteral("第 1 行"));
            dot->setState(true, QStringLiteral("已连接"));
        }
        QCOMPARE(heard.count(QAccessible::NameChanged, b), 1);
        QCOMPARE(heard.count(QAccessible::DescriptionChanged, b), 1);
        QCOMPARE(heard.count(QAccessible::NameChanged, dot), 0);
        LzAccessible::setDescription(b, QStringLiteral("第 2 行"));
        QCOMPARE(heard.count(QAccessible::DescriptionChanged, b), 2);
    }

    // A notice raised from a screen while a dialog is open over its window shows on the dialog,
    // above its backdrop; once the dialog is closed, notices go on the window again.
    void noticeAboveDialog_data()
    {
        QTest::addColumn<bool>("queued");
        QTest::newRow("notice") << false;
        QTest::newRow("queued notice") << true;
    }
    void noticeAboveDialog()
    {
        QFETCH(bool, queued);
        LzToast::setQueuedDuration(60000);
        auto *page = new QWidget;
        page->setMinimumSize(600, 400);
        std::unique_ptr<QWidget> window(host(page));
        auto *dialog = new LzDialog(page, {.title = QStringLiteral("发帖"), .child = new LzText(QStringLiteral("正文"), {})});
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const QString text = QStringLiteral("标题至少 3 个字");
        queued ? lzQueuedToast(page, text) : lzToast(page, text);
        LzToast *toast = LzToast::current(dialog);
        QVERIFY(toast);
        QCOMPARE(toast->text(), text);
        QCOMPARE(toast->window(), dialog);
        QVERIFY(toast->isVisible());
        QVERIFY(!LzToast::current(window.get()));
        dialog->reject();
        QTRY_VERIFY(!dialog->isVisible());
        queued ? lzQueuedToast(page, QStringLiteral("已发布")) : lzToast(page, QStringLiteral("已发布"));
        QTRY_VERIFY(LzToast::current(window.get()));
        delete dialog;
        LzToast::setQueuedDuration(4000);
    }

    // Whatever is typed, deleted or set in a hidden input never reaches an accessibility event; the
    // events still come, with the characters masked.
    void secretStaysOut_data()
    {
        QTest::addColumn<int>("echo");
        QTest::newRow("password") << int(QLineEdit::Password);
        QTest::newRow("shown while typed") << int(QLineEdit::PasswordEchoOnEdit);
    }
    void secretStaysOut()
    {
        QFETCH(int, echo);
        auto *input = lzInput(QStringLiteral("登录密码"));
        input->lineEdit()->setEchoMode(QLineEdit::EchoMode(echo));
        std::unique_ptr<QWidget> window(host(input));
        window->activateWindow();
        input->lineEdit()->setFocus();
        QTRY_VERIFY(input->lineEdit()->hasFocus());
        s_texts.clear();
        s_textEvents = 0;
        QAccessible::installUpdateHandler(&keepTexts);
        auto restore = qScopeGuard([] { QAccessible::installUpdateHandler(nullptr); });
        // Offscreen, Qt tells no accessibility events at all. While the text changes, the line edit's
        // events are told here as Qt tells them, to whoever takes events at that moment.
        QString before;
        QObject context;
        connect(input, &LzInput::textChanged, &context, [&](const QString &now) {
            const QAccessible::UpdateHandler current = QAccessible::installUpdateHandler(nullptr);
            QAccessible::installUpdateHandler(current);
            int at = 0;
            while (at < before.size() && at < now.size() && before[at] == now[at])
                ++at;
            QAccessibleTextRemoveEvent removed(input->lineEdit(), at, before.mid(at, before.size() - now.size() > 0 ? before.size() - at : 0));
            QAccessibleTextInsertEvent inserted(input->lineEdit(), at, now.mid(at));
            QAccessibleTextUpdateEvent updated(input->lineEdit(), 0, before, now);
            for (QAccessibleEvent *e : {static_cast<QAccessibleEvent *>(&removed), static_cast<QAccessibleEvent *>(&inserted),
                                        static_cast<QAccessibleEvent *>(&updated)})
                current(e);
            before = now;
        });
        QTest::keyClicks(input->lineEdit(), QStringLiteral("Mx4"));
        QTest::keyClick(input->lineEdit(), Qt::Key_Backspace);
        QTest::keyClick(input->lineEdit(), Qt::Key_Left);
        QTest::keyClick(input->lineEdit(), Qt::Key_Delete);
        QTest::keyClick(input->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(input->lineEdit(), QStringLiteral("q"));
        input->setText(QStringLiteral("Mx4q"));
        input->setText(QString());
        QCOMPARE(input->text(), QString());
        QVERIFY2(s_textEvents >= 6, qPrintable(QString::number(s_textEvents)));
        for (const QString &t : std::as_const(s_texts))
            for (QChar c : QStringLiteral("Mx4q"))
                QVERIFY2(!t.contains(c), qPrintable(t));
    }

    // Tab into an input: its editor moves its caret and selection before Qt tells that it has the
    // focus, and a reader that hears of the caret first takes the editor as focused already and never
    // speaks it. Those events stay back while the editor takes the focus, and while it gives it up;
    // those between go on. (Offscreen,
    // Qt tells no accessibility events: they are told here as Qt tells them, as the editor's caret
    // and selection move.)
    void caretQuietAsFocusComes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("echo");
        QTest::newRow("empty") << "" << int(QLineEdit::Normal);
        QTest::newRow("with text, selected as it takes the focus") << "海边 vlog" << int(QLineEdit::Normal);
        QTest::newRow("password") << "Mx4" << int(QLineEdit::Password);
    }
    void caretQuietAsFocusComes()
    {
        QFETCH(QString, text);
        QFETCH(int, echo);
        auto *col = new QWidget;
        auto *l = new QVBoxLayout(col);
        auto *before = new LzBtn(QStringLiteral("前"), [] {});
        auto *input = lzInput(QStringLiteral("标题"), {.text = text});
        QLineEdit *edit = input->lineEdit();
        edit->setEchoMode(QLineEdit::EchoMode(echo));
        l->addWidget(before);
        l->addWidget(input);
        std::unique_ptr<QWidget> window(host(col));
        window->activateWindow();
        before->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(before->hasFocus());
        static QList<QAccessible::Event> told;
        told.clear();
        QAccessible::installUpdateHandler([](QAccessibleEvent *e) { told << e->type(); });
        auto restore = qScopeGuard([] { QAccessible::installUpdateHandler(nullptr); });
        int moves = 0;
        const auto tell = [edit, &moves](QAccessibleEvent *e) {
            ++moves;
            const QAccessible::UpdateHandler current = QAccessible::installUpdateHandler(nullptr);
            QAccessible::installUpdateHandler(current);
            current(e);
        };
        QObject context;
        connect(edit, &QLineEdit::cursorPositionChanged, &context, [&](int, int now) {
            QAccessibleTextCursorEvent e(edit, now);
            tell(&e);
        });
        connect(edit, &QLineEdit::selectionChanged, &context, [&] {
            QAccessibleTextSelectionEvent e(edit, edit->selectionStart(), edit->selectionEnd());
            tell(&e);
        });
        QTest::keyClick(before, Qt::Key_Tab);
        QTRY_VERIFY(edit->hasFocus());
        if (!text.isEmpty())
            QVERIFY(moves > 0); // the line edit did move them as it took the focus
        QCOMPARE(told, QList<QAccessible::Event>());
        // With the focus, they go on.
        QTest::keyClicks(edit, QStringLiteral("x"));
        QTest::keyClick(edit, Qt::Key_Home);
        QVERIFY(told.contains(QAccessible::TextCaretMoved));
        // Giving the focus up, the line edit drops its selection, and a reader still on it would
        // say the text was unselected before it speaks the next control: that stays back too.
        edit->selectAll();
        told.clear();
        moves = 0;
        QTest::keyClick(edit, Qt::Key_Tab);
        QTRY_VERIFY(before->hasFocus());
        QVERIFY(moves > 0); // the line edit did drop its selection as it lost the focus
        QCOMPARE(told, QList<QAccessible::Event>());
    }

    // The segments are buttons of their own: pressing one selects it, pressing it again keeps it.
    void segmentedSwitch()
    {
        QList<int> picked;
        auto *seg = new LzSeg({QStringLiteral("账号密码"), QStringLiteral("验证码")}, [&picked](int i) { picked << i; });
        std::unique_ptr<QWidget> window(host(seg));
        QVERIFY(seg->segment(0)->isChecked());
        seg->segment(1)->click();
        QCOMPARE(seg->selected(), 1);
        seg->segment(1)->click();
        QCOMPARE(seg->selected(), 1);
        QVERIFY(seg->segment(1)->isChecked());
        QVERIFY(!seg->segment(0)->isChecked());
        QCOMPARE(picked, QList<int>{1});
        QAccessibleInterface *s0 = QAccessible::queryAccessibleInterface(seg->segment(0));
        QCOMPARE(s0->text(QAccessible::Name), QStringLiteral("账号密码"));
        s0->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(seg->selected(), 0);
    }

    // The pill form only reports taps: the owner raises a segment, or none, and can stop the taps.
    void pillSegments()
    {
        QList<int> tapped;
        auto *seg = new LzSeg({QStringLiteral("本地"), QStringLiteral("云端")},
                              LzSegPill{.icons = {QStringLiteral("desktop_windows"), QStringLiteral("cloud")}},
                              [&tapped](int i) { tapped << i; });
        std::unique_ptr<QWidget> window(host(seg));
        QCOMPARE(seg->size(), QSize(2 * 76 + 8, 36));
        QCOMPARE(seg->raised(), -1);
        seg->segment(1)->click();
        QCOMPARE(tapped, QList<int>{1});
        QCOMPARE(seg->raised(), -1);
        QVERIFY(!seg->segment(1)->isChecked());
        seg->raise(0);
        QVERIFY(seg->segment(0)->isChecked());
        seg->setTapsEnabled(false);
        seg->segment(1)->click();
        QCOMPARE(tapped, QList<int>{1});
        QCOMPARE(seg->segment(1)->cursor().shape(), Qt::ArrowCursor);
        seg->setTapsEnabled(true);
        seg->segment(0)->click();
        QCOMPARE(tapped, (QList<int>{1, 0}));
        seg->raise(5); // no such segment: none
        QCOMPARE(seg->raised(), -1);
    }

    // A labelled switch toggles from anywhere on its row, and the owner decides as with the bare one.
    void labelledSwitch()
    {
        QList<bool> asked;
        auto *sw = new LzSwitch(QStringLiteral("定时发布"), false, [&asked](bool on) { asked << on; });
        std::unique_ptr<QWidget> window(host(sw));
        QCOMPARE(sw->text(), QStringLiteral("定时发布"));
        QCOMPARE(sw->sizeHint().height(), 28);
        QVERIFY(sw->sizeHint().width() > 34 + 8);
        QTest::mouseClick(sw, Qt::LeftButton, {}, QPoint(sw->width() - 4, sw->height() / 2));
        QCOMPARE(asked, QList<bool>{true});
        QVERIFY(!sw->isOn());
        sw->setOn(true);
        QVERIFY(sw->isOn() && sw->isChecked());
        sw->click();
        QCOMPARE(asked, (QList<bool>{true, false}));
    }

    // The spinner runs only while it is shown.
    void spinnerRunsWhileShown()
    {
        auto *spinner = new LzSpinnerView(15, 1.8);
        std::unique_ptr<QWidget> window(host(spinner));
        QVERIFY(spinner->running());
        spinner->hide();
        QVERIFY(!spinner->running());
    }

    // A spinner's look: its size, its fill, and where its ring is drawn (centred, kept off the edge by its margin).
    void spinnerLooks_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<qreal>("margin");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QColor>("background");
        QTest::newRow("plain") << 15 << 0.0 << QSize() << QColor();
        QTest::newRow("ring on white") << 16 << 2.0 << QSize() << QColor(Qt::white);
        QTest::newRow("ring in a switch's place") << 16 << 0.0 << QSize(40, 22) << QColor(Qt::white);
        QTest::newRow("any width") << 22 << 0.0 << QSize(0, 60) << QColor(Qt::white);
    }
    void spinnerLooks()
    {
        QFETCH(int, side);
        QFETCH(qreal, margin);
        QFETCH(QSize, area);
        QFETCH(QColor, background);
        auto *spinner = new LzSpinnerView({.side = side, .stroke = 2, .color = Qt::black, .margin = margin,
                                           .background = background, .area = area});
        std::unique_ptr<QWidget> window(host(spinner));
        QVERIFY(spinner->running());
        if (!area.isValid())
            QCOMPARE(spinner->size(), QSize(side, side));
        else if (area.width() > 0)
            QCOMPARE(spinner->size(), area);
        else
            QCOMPARE(spinner->height(), area.height());
        QCOMPARE(spinner->testAttribute(Qt::WA_OpaquePaintEvent), background.isValid());
        const QImage img = spinner->grab().toImage();
        if (background.isValid())
            QCOMPARE(img.pixelColor(0, 0).rgb(), background.rgb());
        const QRgb base = img.pixel(0, 0);
        QRect ink;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) != base)
                    ink |= QRect(x, y, 1, 1);
        QVERIFY(!ink.isEmpty());
        const QRectF square((spinner->width() - side) / 2.0, (spinner->height() - side) / 2.0, side, side);
        // The arc's square caps may reach a pixel past the ring's square at some phases.
        const QRect allowed = square.adjusted(margin - 1, margin - 1, 1 - margin, 1 - margin).toAlignedRect();
        QVERIFY2(allowed.contains(ink), qPrintable(QStringLiteral("ink %1,%2 %3x%4 outside %5,%6 %7x%8")
                                                       .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
                                                       .arg(allowed.x()).arg(allowed.y()).arg(allowed.width())
                                                       .arg(allowed.height())));
    }

    // Hints are drawn at 13 while the typed text is 13.5: the hint's ink is as wide as 13 px text.
    void hintSize()
    {
        const QString hint = QStringLiteral("HHHHHHHHHHHHHHHHHHHHHHHH");
        auto *input = new LzInput(hint);
        std::unique_ptr<QWidget> window(host(input));
        window->resize(400, 80);
        window->layout()->activate();
        const QImage img = input->grab().toImage();
        int left = img.width(), right = -1;
        for (int y = 4; y < img.height() - 4; ++y)
            for (int x = 4; x < img.width() - 4; ++x)
                if (qGray(img.pixel(x, y)) < 200) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
        QVERIFY(right > left);
        const qreal at13 = QFontMetricsF(Lz::font(13)).horizontalAdvance(hint);
        const qreal at135 = QFontMetricsF(Lz::font(13.5)).horizontalAdvance(hint);
        QVERIFY2(qAbs((right - left) - at13) < qAbs((right - left) - at135),
                 qPrintable(QStringLiteral("ink %1, 13: %2, 13.5: %3").arg(right - left).arg(at13).arg(at135)));
        input->setText(QStringLiteral("x"));
        // Still there for assistive tools, as the editor's name.
        QCOMPARE(QAccessible::queryAccessibleInterface(input->editor())->text(QAccessible::Name), hint);
    }

    // While an input method composes a word in an empty box, the hint is gone from under it, as from
    // under Qt's own placeholder; a cancelled pre-edit brings it back.
    void hintHidesWhileComposing_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *k : {"input", "multi-line input", "search"})
            QTest::newRow(k) << QString::fromLatin1(k);
    }
    void hintHidesWhileComposing()
    {
        QFETCH(QString, kind);
        const QString hint = QStringLiteral("用户名 / 手机号 / 邮箱");
        QWidget *box = nullptr;
        QWidget *editor = nullptr;
        std::function<QString()> text;
        if (kind == "search") {
            auto *s = new LzSearch(hint);
            box = s;
            editor = s->lineEdit();
            text = [s] { return s->text(); };
        } else {
            auto *in = new LzInput(hint, {.maxLines = kind == "input" ? 1 : 3});
            box = in;
            editor = in->editor();
            text = [in] { return in->text(); };
        }
        std::unique_ptr<QWidget> window(host(box));
        window->resize(400, 120);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        editor->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(editor->hasFocus());
        // Ink right of where the composed word ends: the hint runs on there, the word does not.
        const QRect ed = editor->geometry();
        const int past = ed.x() + int(QFontMetricsF(Lz::font(13.5)).horizontalAdvance(QStringLiteral("zhang"))) + 10;
        const QRect beyond(past, ed.y(), ed.right() - past, qMin(ed.height(), 24));
        const auto ink = [&] {
            const QImage img = box->grab(beyond).toImage();
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    n += qGray(img.pixel(x, y)) < 230;
            return n;
        };
        QVERIFY(ink() > 20);
        QInputMethodEvent compose(QStringLiteral("zhang"), {});
        QApplication::sendEvent(editor, &compose);
        QCOMPARE(ink(), 0);
        QInputMethodEvent cancel;
        QApplication::sendEvent(editor, &cancel);
        QVERIFY(ink() > 20);
        QInputMethodEvent again(QStringLiteral("zh"), {});
        QApplication::sendEvent(editor, &again);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("张"));
        QApplication::sendEvent(editor, &commit);
        QCOMPARE(text(), QStringLiteral("张"));
        QCOMPARE(ink(), 0);
    }

    // A button without an action can show a flat fill of its own, undimmed, instead of the dimmed look.
    void offFill()
    {
        const QColor pale = QColor::fromRgba(0xFFC5BEF6);
        auto *btn = new LzBtn(QStringLiteral("登 录"), {}, {.block = true, .offFill = pale});
        btn->setFixedSize(200, 48);
        std::unique_ptr<QWidget> window(host(btn));
        QVERIFY(btn->offLook());
        const QImage img = btn->grab().toImage();
        QCOMPARE(img.pixelColor(12, 40).rgb(), pale.rgb());
        btn->setOnPressed([] {});
        QVERIFY(!btn->offLook());
    }

    void picture()
    {
        const QString dir = qEnvironmentVariable("LANZO_GALLERY_DIR");
        if (dir.isEmpty())
            QSKIP("LANZO_GALLERY_DIR not set");
        QWidget sheet;
        auto *l = new QVBoxLayout(&sheet);
        l->setContentsMargins(24, 24, 24, 24);
        l->setSpacing(14);
        l->addWidget(new LzSeg({QStringLiteral("账号密码"), QStringLiteral("验证码")}, {}));
        l->addWidget(new LzOutlineBtn(QStringLiteral("qr_code_2"), QStringLiteral("扫码登录"), [] {}));
        auto *row = new QHBoxLayout;
        row->addWidget(new LzTextBtn(QStringLiteral("立即注册"), [] {}));
        row->addWidget(new LzTextBtn(QStringLiteral("42 s"), {}));
        row->addWidget(new LzSpinnerView(26));
        row->addStretch(1);
        l->addLayout(row);
        l->addWidget(new LzCheckBox(QStringLiteral("我已阅读并同意《用户协议》与《隐私政策》"), true));
        l->addWidget(new LzCheckBox(QStringLiteral("未勾选"), false));
        auto *off = new LzBtn(QString(), {}, {.loading = true, .block = true, .offFill = QColor::fromRgba(0xFFC5BEF6)});
        off->setFixedHeight(48);
        l->addWidget(off);
        l->addWidget(new LzInput(QStringLiteral("用户名 / 手机号 / 邮箱")));
        sheet.resize(430, 420);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QTest::qWait(200); // pictures only: after the animations
        QDir().mkpath(dir);
        sheet.grab().save(dir + QStringLiteral("/kit_controls.png"));
    }
};

LZ_TEST_MAIN(TestKitControls)
} // namespace tst_kit_controls
#include "tst_kit_controls.moc"
