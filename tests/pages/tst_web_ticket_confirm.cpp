/*
 * Tests the sign-in confirmation for a web ticket: the question text, the modal dialog that
 * confirmWebTicket opens over the screen's window, the floating notices, and the scan_confirm
 * request it sends. Fixture supplies the fake service, a user who is signed in or not, and a
 * window holding one screen widget. confirmInto starts the coroutine and writes its optional<bool>
 * answer into a slot of Fixture. The tests then find the dialog by its title, press a button or
 * close it, and check the answer, the notices and the recorded requests.
 */
#include "pages/signin/web_ticket_confirm.h"

#include "start/core/session.h"
#include "ui/lz_icon.h"
#include "ui/lz_text.h"
#include "ui/lz_text_btn.h"

#include "fakes/fake_service.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "fakes/ui_find.h"

#include <QApplication>
#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QtTest>

#include <memory>

namespace tst_web_ticket_confirm {

namespace {

// Two distinct tickets, so the two-dialog test can tell which dialog's confirm reached the
// service.
const QString kTicket = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kOther = QStringLiteral("fedcba9876543210fedcba9876543210");

QList<QDialog *> openDialogs()
{
    // Only visible dialogs titled 确认登录 count, which is the title the confirmation dialog carries.
    return visibleDialogs(QStringLiteral("确认登录"));
}

QAbstractButton *button(QDialog *dialog, const QString &text)
{
    return visibleButton(dialog, text);
}

QList<LzText *> lzTextsIn(QWidget *w)
{
    // findChildren searches at any depth, so nested texts are included, in findChildren order.
    return w->findChildren<LzText *>();
}

QStringList labelTexts(QWidget *w)
{
    QStringList out;
    for (LzText *t : lzTextsIn(w))
        out << t->text();
    return out;
}

// The letter disc's text and the name beside it, as the user box shows them.
std::pair<QString, QString> userBox(QDialog *d, const QString &letter)
{
    // Looks for the LzText showing the letter, then goes two parents up to reach the box. A box
    // holding exactly two LzTexts is read as the disc and the name, in that order, and an empty
    // pair means no such box was found.
    for (LzText *t : lzTextsIn(d))
        if (t->text() == letter && t->parentWidget() && t->parentWidget()->parentWidget()) {
            const QList<LzText *> inBox = lzTextsIn(t->parentWidget()->parentWidget());
            if (inBox.size() == 2)
                return {inBox[0]->text(), inBox[1]->text()};
        }
    return {};
}

// Texts of the floating notices shown on window, bottom first.
QStringList notices(QWidget *window)
{
    QList<QWidget *> shown;
    for (QWidget *n : window->findChildren<QWidget *>(QStringLiteral("floatingNotice")))
        if (n->isVisible())
            shown << n;
    // A larger y is lower on screen, so sorting by descending y puts the bottom notice first.
    std::sort(shown.begin(), shown.end(), [](QWidget *a, QWidget *b) { return a->y() > b->y(); });
    QStringList out;
    for (QWidget *n : shown)
        out << n->accessibleName();
    return out;
}

// Starts confirmWebTicket without waiting for it. The answer is written through out whenever the
// coroutine ends, so out must outlive the dialog.
QCoro::Task<> confirmInto(std::optional<bool> *out, QWidget *context, QString ticket, QString device)
{
    *out = co_await confirmWebTicket(context, ticket, device);
}

// A fake service, a fresh per-user folder and a window with one screen in it.
struct Fixture : ServiceHome
{
    // Answers outlive the dialogs that the fixture closes at its end.
    std::optional<bool> answers[2];
    std::unique_ptr<QWidget> window;
    QPointer<QWidget> screen;

    Fixture() : ServiceHome(QStringLiteral("tok-secret"))
    {
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        // screen is a child of window, so resetting window also deletes screen and clears the
        // QPointer.
        screen = new QWidget(window.get());
        window->show();
    }
    ~Fixture()
    {
        // Rejecting any dialog still open lets its coroutine end and write into answers before the
        // window goes.
        for (QDialog *d : openDialogs())
            d->reject();
        window.reset();
    }
    QList<RecordedRequest> confirms() const
    {
        // Only scan_confirm calls on client_auth.php count as confirms.
        return service.actionRequests(QStringLiteral("client_auth.php"), QStringLiteral("scan_confirm"));
    }
};

} // namespace

class TestWebTicketConfirm : public QObject
{
    Q_OBJECT
private slots:
    void question_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("text");
        // A device name is added in full-width parentheses before the colon; without one, the
        // question ends right after 登录.
        QTest::newRow("from the root") << "网页端" << "网页端请求使用你的账号登录（网页端）：";
        QTest::newRow("no device") << QString() << "网页端请求使用你的账号登录：";
    }

    void question()
    {
        QFETCH(QString, device);
        QFETCH(QString, text);
        QCOMPARE(webTicketQuestion(device), text);
    }

    void avatar_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        // The disc shows the first character, upper-cased for Latin. An empty name gives ?, and a
        // character outside the basic plane is kept whole rather than cut to its first UTF-16
        // unit.
        QTest::newRow("latin") << "alice" << "A";
        QTest::newRow("chinese") << "小岚" << "小";
        QTest::newRow("empty") << QString() << "?";
        QTest::newRow("outside the basic plane") << QString::fromUtf8("\xF0\x9F\x98\x80x") << QString::fromUtf8("\xF0\x9F\x98\x80");
    }

    // The letter disc in the user box, beside the name.
    void avatar()
    {
        QFETCH(QString, name);
        QFETCH(QString, letter);
        Fixture f;
        f.signIn(name);
        auto &result = f.answers[0];
        confirmInto(&result, f.screen, kTicket, QString());
        QTRY_COMPARE(openDialogs().size(), 1);
        QDialog *d = openDialogs().first();
        // Expects the disc first, then the name exactly as passed to signIn.
        QCOMPARE(userBox(d, letter), std::make_pair(letter, name));
        d->reject();
        // Rejecting ends the coroutine, so the answer is set before the fixture is torn down.
        QTRY_VERIFY(result);
    }

    // A new notice goes above the one on screen; both stay, each the notice width.
    void noticesStack()
    {
        Fixture f;
        showFloatingNotice(f.screen, QStringLiteral("一"));
        showFloatingNotice(f.screen, QStringLiteral("二"));
        // Bottom first: the first notice stays lowest and the second sits above it.
        QCOMPARE(notices(f.window.get()), (QStringList{"一", "二"}));
        for (QWidget *n : f.window->findChildren<QWidget *>(QStringLiteral("floatingNotice"))) {
            // Each notice is 420 px wide and ends at least 20 px above the window's bottom edge.
            QCOMPARE(n->width(), 420);
            QVERIFY(n->geometry().bottom() < f.window->height() - 19);
        }
        // A notice with no context widget shows nothing on this window, so the count stays at 2.
        showFloatingNotice(nullptr, QStringLiteral("三"));
        QCOMPARE(notices(f.window.get()).size(), 2);
    }

    void notSignedIn()
    {
        Fixture f;
        auto &result = f.answers[0];
        confirmInto(&result, f.screen, kTicket, QStringLiteral("网页端"));
        // Compared without waiting: with nobody signed in, the answer is already false when
        // confirmInto returns, no dialog opens and no request of any kind is made.
        QCOMPARE(result, std::optional<bool>(false));
        QVERIFY(openDialogs().isEmpty());
        QCOMPARE(notices(f.window.get()), QStringList{"客户端还没有登录，无法确认"});
        QVERIFY(f.service.requests().isEmpty());
    }

    void dialogShowsTheQuestion()
    {
        Fixture f;
        f.signIn(QStringLiteral("xiaolan"));
        auto &result = f.answers[0];
        confirmInto(&result, f.screen, kTicket, QStringLiteral("网页端"));
        QTRY_COMPARE(openDialogs().size(), 1);
        QDialog *d = openDialogs().first();
        // The dialog is window-modal and parented to the top window, not to the screen widget
        // passed in.
        QCOMPARE(d->windowModality(), Qt::WindowModal);
        QVERIFY(d->findChild<LzIcon *>() && d->findChild<LzIcon *>()->name() == QLatin1String("verified_user"));
        QCOMPARE(d->parentWidget(), f.window.get());
        const QStringList texts = labelTexts(d);
        for (const QString &t : {QStringLiteral("确认登录"), QStringLiteral("网页端请求使用你的账号登录（网页端）："),
                                 QStringLiteral("X"), QStringLiteral("xiaolan"),
                                 QStringLiteral("确认后，浏览器会立刻登录该账号。不是你本人的操作请点取消。")})
            QVERIFY2(texts.contains(t), qPrintable(t));
        // Every QLabel uses plain text, so names and device texts show literally instead of being
        // read as rich text.
        for (QLabel *l : d->findChildren<QLabel *>())
            QCOMPARE(l->textFormat(), Qt::PlainText);
        QVERIFY(qobject_cast<LzTextBtn *>(button(d, QStringLiteral("取消")))); // a text button
        QVERIFY(button(d, QStringLiteral("确认登录")));
        // A click beside the dialog leaves it open.
        QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::qWait(20); // nothing closes it meanwhile
        QVERIFY(d->isVisible());
        QVERIFY(!result);
        QVERIFY(f.service.requests().isEmpty());
        button(d, QStringLiteral("取消"))->click();
        QTRY_VERIFY(result);
    }

    void emptyName()
    {
        Fixture f;
        // An empty name shows ? in the disc with an empty name beside it, and without a device the
        // question has no parentheses.
        f.signIn(QString());
        auto &result = f.answers[0];
        confirmInto(&result, f.screen, kTicket, QString());
        QTRY_COMPARE(openDialogs().size(), 1);
        QDialog *d = openDialogs().first();
        QCOMPARE(userBox(d, QStringLiteral("?")), std::make_pair(QStringLiteral("?"), QString()));
        QVERIFY(labelTexts(d).contains(QStringLiteral("网页端请求使用你的账号登录：")));
        d->reject();
        QTRY_VERIFY(result);
    }

    // The user's answer and the service's, and what the user is told.
    void answers_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("requests");

        const Reply fine = Reply::json(QJsonObject{{"ok", true}, {"user", QJsonObject{{"username", "xiaolan"}}}});
        QTest::newRow("confirmed") << "确认登录" << fine << true << QStringList{"已确认，网页将自动登录"} << 1;
        QTest::newRow("service refuses") << "确认登录" << FakeService::refusal("票据已过期") << false
                                         << QStringList{"确认失败：票据已过期"} << 1;
        QTest::newRow("service broken") << "确认登录" << Reply::text("<html>", 502) << false
                                        << QStringList{"确认失败：服务器返回异常（HTTP 502）"} << 1;
        QTest::newRow("service gone") << "确认登录" << Reply::hangup() << false << QStringList{"确认失败："}
                                      << -1; // Qt's HTTP stack tries a dropped request once more
        QTest::newRow("cancelled") << "取消" << fine << false << QStringList() << 0;
        QTest::newRow("closed") << "close" << fine << false << QStringList() << 0;
        QTest::newRow("close button") << "关闭" << fine << false << QStringList() << 0;
    }

    void answers()
    {
        QFETCH(QString, action);
        QFETCH(Reply, reply);
        QFETCH(bool, result);
        QFETCH(QStringList, shown);
        QFETCH(int, requests);

        Fixture f;
        f.signIn(QStringLiteral("xiaolan"));
        f.service.scriptAction(QStringLiteral("client_auth.php"), QStringLiteral("scan_confirm"), reply);
        auto &answer = f.answers[0];
        confirmInto(&answer, f.screen, kTicket, QStringLiteral("网页端"));
        QTRY_COMPARE(openDialogs().size(), 1);
        QDialog *d = openDialogs().first();
        // close calls QDialog::close, 关闭 clicks the visible widget with that accessible name, and
        // any other action clicks the button with that text.
        if (action == QLatin1String("close")) {
            d->close();
        } else if (action == QStringLiteral("关闭")) {
            QWidget *closer = nullptr;
            // If several visible widgets share that name, the last one found is clicked.
            for (QWidget *w : d->findChildren<QWidget *>())
                if (w->accessibleName() == action && w->isVisible())
                    closer = w;
            QVERIFY(closer);
            QTest::mouseClick(closer, Qt::LeftButton, {}, closer->rect().center());
        } else
            button(d, action)->click();
        QTRY_VERIFY(answer);
        QCOMPARE(*answer, result);
        QTRY_VERIFY(openDialogs().isEmpty());

        // Notices are matched by prefix, since a failure notice can carry more text after 确认失败：.
        const QStringList seen = notices(f.window.get());
        QCOMPARE(seen.size(), shown.size());
        for (int i = 0; i < shown.size(); ++i)
            QVERIFY2(seen[i].startsWith(shown[i]), qPrintable(seen[i]));
        // A negative count asks only for at least one confirm, for the row where the request may
        // go out more than once.
        if (requests < 0)
            QVERIFY(!f.confirms().isEmpty());
        else
            QCOMPARE(f.confirms().size(), requests);
        // This also runs for -1. The first confirm must carry only the ticket, and the fixture's
        // token as a Bearer header.
        if (requests) {
            const RecordedRequest r = f.confirms().first();
            QCOMPARE(r.json(), (QJsonObject{{"ticket", kTicket}}));
            QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok-secret"));
        }
    }

    void screenGoneStillAnswers()
    {
        Fixture f;
        f.signIn(QStringLiteral("xiaolan"));
        auto &answer = f.answers[0];
        confirmInto(&answer, f.screen, kTicket, QString());
        QTRY_COMPARE(openDialogs().size(), 1);
        // The screen is deleted while the dialog stays open. The confirm still goes out and
        // answers true, and no notice appears on the window.
        delete f.screen.data();
        button(openDialogs().first(), QStringLiteral("确认登录"))->click();
        QTRY_VERIFY(answer);
        QCOMPARE(*answer, true);
        QCOMPARE(f.confirms().size(), 1);
        QVERIFY(notices(f.window.get()).isEmpty());
    }

    void windowGoneAnswersNo()
    {
        Fixture f;
        f.signIn(QStringLiteral("xiaolan"));
        auto &answer = f.answers[0];
        confirmInto(&answer, f.screen, kTicket, QString());
        QTRY_COMPARE(openDialogs().size(), 1);
        // Destroying the window takes its child dialog with it, which answers false and sends
        // nothing.
        f.window.reset();
        QTRY_VERIFY(answer);
        QCOMPARE(*answer, false);
        QVERIFY(f.confirms().isEmpty());
    }

    void twoTicketsEachAnsweredOnItsOwn()
    {
        Fixture f;
        f.signIn(QStringLiteral("xiaolan"));
        auto &first = f.answers[0];
        auto &second = f.answers[1];
        confirmInto(&first, f.screen, kTicket, QString());
        QTRY_COMPARE(openDialogs().size(), 1);
        QDialog *firstDialog = openDialogs().first();
        confirmInto(&second, f.screen, kOther, QString());
        QTRY_COMPARE(openDialogs().size(), 2);
        // openDialogs() has no fixed order, so the second dialog is whichever one is not the
        // first.
        QDialog *secondDialog = openDialogs().first() == firstDialog ? openDialogs().last() : openDialogs().first();

        // Cancelling the second dialog answers only it. The first stays unanswered until its own
        // button is pressed, and only the first ticket reaches the service.
        button(secondDialog, QStringLiteral("取消"))->click();
        QTRY_VERIFY(second);
        QCOMPARE(*second, false);
        QVERIFY(!first);
        button(firstDialog, QStringLiteral("确认登录"))->click();
        QTRY_VERIFY(first);
        QCOMPARE(*first, true);
        QCOMPARE(f.confirms().size(), 1);
        QCOMPARE(f.confirms().first().json().value("ticket"), QJsonValue(kTicket));
    }
};

LZ_TEST_MAIN(TestWebTicketConfirm)
} // namespace tst_web_ticket_confirm
#include "tst_web_ticket_confirm.moc"
