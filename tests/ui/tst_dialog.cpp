/*
 * Tests the modal dialog and the confirm dialog built on it. Each test shows a window and starts a
 * coroutine, ask or confirm, that awaits the dialog's answer into a local optional. It then picks
 * up the open dialog with openDialog, drives it by clicks or keys through closeBy, and waits for
 * the optional to be filled. An empty outer optional means the await has not returned yet. With
 * ask, an inner nullopt means the dialog ended without an action's value. Beside the answers, the
 * tests check the frame's size against the window, scrolling, deletion after the answer, and the
 * confirm dialog's colours read off grabbed pixels.
 */
#include "fakes/shots.h"
#include "fakes/suite.h"
#include "fakes/ui_find.h"
#include "ui/confirm_dialog.h"
#include "start/lz.h"
#include "ui/lz_btn.h"
#include "ui/lz_dialog.h"
#include "ui/lz_text.h"
#include "ui/lz_text_btn.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

namespace tst_dialog {

namespace {

// The ways a test ends a dialog; test data stores them as int and converts back with Close(how).
enum class Close { Action, Cancel, CloseButton, Backdrop, Escape };

// Action and Cancel click a button found by its label; the other cases act on the dialog itself,
// so actionLabel is read only for Action.
void closeBy(LzDialog *d, Close how, const QString &actionLabel)
{
    switch (how) {
    case Close::Action:
    case Close::Cancel: {
        // Cancel always searches for the fixed cancel label, whatever actionLabel holds.
        const QString label = how == Close::Cancel ? QStringLiteral("取消") : actionLabel;
        QAbstractButton *b = nullptr;
        // Buttons with the same text that are hidden are skipped, and when several visible ones
        // match, the last one found is clicked.
        for (QAbstractButton *c : d->findChildren<QAbstractButton *>())
            if (c->text() == label && c->isVisible())
                b = c;
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        break;
    }
    case Close::CloseButton: {
        // Only the closing test uses this case, with a dialog that has a close button; confirm
        // dialogs have none (see confirmAnswers).
        QWidget *c = d->closeButton();
        QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
        break;
    }
    case Close::Backdrop:
        // The dialog covers the whole window (closing checks its geometry), so (4, 4) lies outside
        // the centred frame and lands on the backdrop.
        QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(4, 4));
        break;
    case Close::Escape:
        QTest::keyClick(d, Qt::Key_Escape);
        break;
    }
}

} // namespace

// ask and confirm write *out only when the awaited dialog returns, so an empty optional is the
// test's sign that the dialog is still open.
class TestDialog : public QObject
{
    Q_OBJECT

    QCoro::Task<> ask(QWidget *context, std::optional<std::optional<int>> *out, LzDialogSpec desc)
    {
        *out = co_await showLzDialog<int>(context, std::move(desc));
    }

    // danger picks the fill of the confirming button, red or primary, which confirmAnswers reads
    // back from pixels.
    QCoro::Task<> confirm(QWidget *context, std::optional<bool> *out, bool danger)
    {
        *out = co_await confirmDialog(context, {.title = QStringLiteral("删除内容"),
                                                .message = QStringLiteral("删除后无法恢复。"),
                                                .confirm = QStringLiteral("删除"),
                                                .danger = danger});
    }

private slots:
    // Only the Action row expects a value, the 7 tied to the action. In the last row the backdrop
    // must not close the dialog, so the test clicks it first and then closes with Escape.
    void closing_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<std::optional<int>>("expected");
        QTest::addColumn<bool>("closeOnBackdrop");
        QTest::newRow("action") << int(Close::Action) << std::optional<int>(7) << true;
        QTest::newRow("close button") << int(Close::CloseButton) << std::optional<int>() << true;
        QTest::newRow("backdrop") << int(Close::Backdrop) << std::optional<int>() << true;
        QTest::newRow("escape") << int(Close::Escape) << std::optional<int>() << true;
        QTest::newRow("backdrop ignored, then escape") << int(Close::Escape) << std::optional<int>() << false;
    }

    void closing()
    {
        QFETCH(int, how);
        QFETCH(std::optional<int>, expected);
        QFETCH(bool, closeOnBackdrop);
        QWidget window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::optional<std::optional<int>> result;
        // The task is kept in a local for the whole test; the dialog is looked up right after this
        // call, so it has to be open by the time ask returns.
        auto task = ask(&window, &result,
                        {.title = QStringLiteral("选择"),
                         .subtitle = QStringLiteral("副标题"),
                         .child = new LzText(QStringLiteral("正文"), {}),
                         .actions = {LzDialog::action(QStringLiteral("七"), 7)},
                         .width = 420,
                         .closeOnBackdrop = closeOnBackdrop});
        LzDialog *d = openDialog();
        QVERIFY(d);
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QVERIFY(!result);
        // With closeOnBackdrop false, a backdrop click plus a short wait must leave the dialog
        // shown and the result unset.
        if (!closeOnBackdrop) {
            closeBy(d, Close::Backdrop, {});
            QTest::qWait(20); // nothing closes it meanwhile
            QVERIFY(!result);
            QVERIFY(d->isVisible());
        }
        // The dialog is laid over its parent window, while the frame inside it takes the spec's
        // width of 420.
        QCOMPARE(d->geometry(), window.geometry());
        QCOMPARE(d->frameRect().width(), 420);
        // The guard lets the test see the dialog deleted after it has answered.
        QPointer<LzDialog> guard(d);
        closeBy(d, Close(how), QStringLiteral("七"));
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, expected);
        QTRY_VERIFY(!guard); // deleted once answered
    }

    // No actions are given, so no divider is shown. The 2000 px child cannot fit in a 500 px
    // window, so the frame stops at 500 - 48 = 452 and its body scrolls.
    void frame()
    {
        QWidget window;
        window.resize(900, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::optional<std::optional<int>> result;
        auto tall = new QWidget;
        tall->setMinimumHeight(2000);
        auto task = ask(&window, &result, {.title = QStringLiteral("无操作"), .child = tall, .width = 480});
        LzDialog *d = openDialog();
        QVERIFY(d);
        QVERIFY(!d->divider());
        // Kept 24 from the window's edges; the body scrolls inside.
        QCOMPARE(d->frameRect().height(), 500 - 48);
        QVERIFY(d->scrollArea()->verticalScrollBar()->maximum() > 0);
        // At a window width of 400 the frame is 400 - 48 = 352, narrower than the spec's 480.
        window.resize(400, 500);
        QTRY_COMPARE(d->frameRect().width(), 400 - 48);
        // Rejecting ends the wait with no value.
        d->reject();
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, std::nullopt);
    }

    // Text that grows inside a nested box after the dialog opened gets room: the box follows, nothing scrolls.
    void followsItsBody()
    {
        QWidget window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::optional<std::optional<int>> result;
        auto *body = new QWidget;
        auto *col = new QVBoxLayout(body);
        auto *box = new QWidget;
        auto *inner = new QVBoxLayout(box);
        auto *text = new LzText(QString(), {.maxLines = 0});
        inner->addWidget(text);
        col->addWidget(box);
        auto task = ask(&window, &result, {.title = QStringLiteral("标题"), .child = body, .width = 420});
        LzDialog *d = openDialog();
        QVERIFY(d);
        QVERIFY(QTest::qWaitForWindowExposed(d));
        // The text starts empty, so the frame's first height is for an empty body.
        const int before = d->frameRect().height();
        text->setText(QStringLiteral("第一行\n第二行\n第三行"));
        QTRY_VERIFY(d->frameRect().height() > before);
        QTRY_COMPARE(d->scrollArea()->verticalScrollBar()->maximum(), 0);
        // Three lines must get their full height for the width, not a squeezed one.
        QCOMPARE(text->height(), text->heightForWidth(text->width()));
        d->reject();
        QTRY_VERIFY(result.has_value());
    }

    // The window going away while a dialog is open still ends the wait, with no value.
    void windowGone()
    {
        // The window is on the heap so the test can delete it while the dialog is still open.
        auto *window = new QWidget;
        window->resize(600, 400);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        std::optional<std::optional<int>> result;
        auto task = ask(window, &result, {.title = QStringLiteral("标题"), .width = 400});
        QVERIFY(openDialog());
        delete window;
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, std::nullopt);
    }

    // Only the confirming button answers true; cancel, a tap outside and Escape all answer false.
    void confirmAnswers_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("danger");
        QTest::addColumn<bool>("expected");
        QTest::newRow("confirm") << int(Close::Action) << false << true;
        QTest::newRow("confirm danger") << int(Close::Action) << true << true;
        QTest::newRow("cancel") << int(Close::Cancel) << false << false;
        QTest::newRow("cancel danger") << int(Close::Cancel) << true << false;
        QTest::newRow("tap outside") << int(Close::Backdrop) << true << false;
        QTest::newRow("escape") << int(Close::Escape) << false << false;
    }

    void confirmAnswers()
    {
        QFETCH(int, how);
        QFETCH(bool, danger);
        QFETCH(bool, expected);
        QWidget window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::optional<bool> result;
        auto task = confirm(&window, &result, danger);
        LzDialog *d = openDialog();
        QVERIFY(d);
        QVERIFY(QTest::qWaitForWindowExposed(d));
        // A confirm dialog has no close button.
        QVERIFY(!d->closeButton());
        // "取消" is a text button: nothing drawn behind its label.
        LzTextBtn *cancel = nullptr;
        for (LzTextBtn *t : d->findChildren<LzTextBtn *>())
            if (t->text() == QStringLiteral("取消"))
                cancel = t;
        QVERIFY(cancel);
        // buttonLabelled finds LzBtn buttons; none with the cancel label means cancel is only a
        // text button.
        QVERIFY(!buttonLabelled(d, QStringLiteral("取消")));
        // The look without the focus ring the first action opens with.
        if (QWidget *focused = d->focusWidget())
            focused->clearFocus();
        const QImage shown = d->grab().toImage();
        // The cancel button's box in dialog coordinates, so points in it can be read from the
        // dialog's grab.
        const QRect cancelBox(cancel->mapTo(d, QPoint()), cancel->size());
        // Three points inside the box, left of centre and near two corners, must all be white:
        // nothing is painted behind the cancel label.
        for (const QPoint at : {cancelBox.topLeft() + QPoint(1, cancelBox.height() / 2), cancelBox.topLeft() + QPoint(2, 2),
                                cancelBox.bottomRight() - QPoint(2, 2)})
            QCOMPARE(shown.pixelColor(at), QColor(Qt::white));
        // The confirming button is one flat colour, primary or red, without a shadow.
        LzBtn *ok = buttonLabelled(d, QStringLiteral("删除"));
        QVERIFY(ok);
        // No graphics effect on the button means no shadow.
        QVERIFY(!ok->graphicsEffect());
        const QColor fill = QColor::fromRgba(danger ? Lz::kDanger : Lz::kBrand);
        const QImage okImg = ok->grab().toImage();
        const int mid = okImg.height() / 2;
        // Four points 6 px in from the left and right edges and 3 px in from the top and bottom
        // must all show the fill, so the button is one flat colour.
        for (const QPoint at : {QPoint(6, mid), QPoint(okImg.width() - 6, mid), QPoint(okImg.width() / 2, 3),
                                QPoint(okImg.width() / 2, okImg.height() - 3)})
            QCOMPARE(okImg.pixelColor(at), fill);
        // Shots are taken only in the Action rows, once for each danger value.
        if (how == int(Close::Action))
            shoot(d, danger ? QStringLiteral("confirm_danger") : QStringLiteral("confirm"));
        closeBy(d, Close(how), QStringLiteral("删除"));
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, expected);
    }
};

LZ_TEST_MAIN(TestDialog)
} // namespace tst_dialog
#include "tst_dialog.moc"
