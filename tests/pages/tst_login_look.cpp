// How the sign-in screen looks and tells: its inputs are tinted, its main button without an action is
// a flat pale-violet surface, its notices stay 4 s, and its controls are the kit's.
#include "core/http_call.h"
#include "start/core/session.h"
#include "pages/signin/login_page.h"
#include "start/lz.h"
#include "ui/lz_btn.h"
#include "ui/lz_check_box.h"
#include "ui/lz_input.h"
#include "ui/lz_outline_btn.h"
#include "ui/lz_seg.h"
#include "ui/lz_text_btn.h"
#include "ui/lz_toast.h"

#include "fakes/fake_service.h"
#include "fakes/settle.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"

#include <QAccessible>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace tst_login_look {

namespace {

// The fake service's script name for the sign-in actions; the busy test scripts its "login"
// action.
const QString kAuth = QStringLiteral("client_auth.php");

// One sign-in page in a 900×900 window against its own fake service and test home. The destructor
// deletes the window first, so the page goes before the service and the home it talks to.
struct Window
{
    TestHome home;
    FakeService service;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    LoginPage *page = nullptr;

    Window()
    {
        // The session's base key is pointed at the fake service's origin, and the load is awaited
        // in place, so the page built next already sees that base.
        home.seedPrefs({{Session::kBaseKey, service.origin()}});
        QCoro::waitFor(Session::I().load());
        auto *l = new QVBoxLayout(window.get());
        l->setContentsMargins(0, 0, 0, 0);
        // No ticket is handed in. The window owns the page, so resetting the window deletes it.
        page = new LoginPage(std::nullopt, window.get());
        l->addWidget(page);
        window->resize(900, 900);
        window->show();
        // Waiting for exposure lets the later grab() calls read painted pixels. A failure here
        // only warns.
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("not exposed");
    }
    ~Window()
    {
        // The page is deleted before settle() runs. A false result from settle() is only logged as
        // requests still in flight, so the test does not fail on it.
        window.reset();
        if (!settle())
            qWarning("requests still in flight");
    }
    // Returns the first child of type T whose text() matches exactly and that is visible within
    // the window, or null. Controls in a hidden pane or tab are skipped even when their text
    // matches.
    template <class T> T *shown(const QString &text) const
    {
        for (T *w : page->findChildren<T *>())
            if (w->text() == text && w->isVisibleTo(window.get()))
                return w;
        return nullptr;
    }
    // The same search, matched by accessible name, because inputs are identified by their label
    // rather than by their text.
    LzInput *input(const QString &label) const
    {
        for (LzInput *i : page->findChildren<LzInput *>())
            if (i->accessibleName() == label && i->isVisibleTo(window.get()))
                return i;
        return nullptr;
    }
};

} // namespace

class TestLoginLook : public QObject
{
    Q_OBJECT
private slots:
    // Applies the kit's application style once before any window, so the fills and colours read
    // below are the ones the app paints.
    void initTestCase() { Lz::apply(*qApp); }

    // The controls are the kit's: assistive tools find and press them by their text.
    void kitControls()
    {
        Window w;
        QVERIFY(w.shown<LzOutlineBtn>(QStringLiteral("扫码登录")));
        QVERIFY(w.shown<LzTextBtn>(QStringLiteral("立即注册")));
        QVERIFY(w.shown<LzCheckBox>(QStringLiteral("我已阅读并同意《用户协议》与《隐私政策》")));
        // Reaches the tab control directly: segment(1) is the second tab, and the code tab is
        // pressed through its accessibility interface rather than by mouse.
        LzSeg *seg = w.page->findChild<LzSeg *>();
        QVERIFY(seg);
        QAccessibleInterface *codeTab = QAccessible::queryAccessibleInterface(seg->segment(1));
        QCOMPARE(codeTab->text(QAccessible::Name), QStringLiteral("验证码"));
        codeTab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The accessible press alone must switch the page to tab 1 and reveal that tab's code
        // button.
        QCOMPARE(w.page->tab(), 1);
        QVERIFY(w.shown<LzTextBtn>(QStringLiteral("获取验证码")));
    }

    // The input boxes are lightly tinted, not white.
    void tintedInputs()
    {
        Window w;
        LzInput *account = w.input(QStringLiteral("账号"));
        QVERIFY(account);
        // Pale but not white: lightness is on Qt's 0–255 scale, so above 240 leaves only a faint
        // tint.
        const QColor fill = account->fill();
        QVERIFY(fill != QColor(Qt::white));
        QVERIFY(fill.lightness() > 240);
        // Every input on the page, including those in hidden panes, must share this one fill.
        for (LzInput *i : w.page->findChildren<LzInput *>())
            QCOMPARE(i->fill(), fill);
        const QImage img = account->grab().toImage();
        // A pixel 6 px in from the right edge at mid height must be the fill itself. rgb() drops
        // alpha, so only the colour is compared.
        QCOMPARE(img.pixelColor(img.width() - 6, img.height() / 2).rgb(), fill.rgb());
    }

    // While a sign-in runs the main button has no action: a flat pale-violet surface with a white
    // spinner, not the dimmed gradient.
    void busyButtonIsFlatPaleViolet()
    {
        Window w;
        // The 800 ms delay keeps the page busy long enough to grab the button mid sign-in.
        w.service.scriptAction(kAuth, "login", FakeService::refusal("稍后再试").after(800));
        w.input(QStringLiteral("账号"))->setText(QStringLiteral("alice"));
        w.input(QStringLiteral("密码"))->setText(QStringLiteral("secret"));
        LzBtn *login = w.shown<LzBtn>(QStringLiteral("登 录"));
        QVERIFY(login);
        login->click();
        QVERIFY(w.page->busy());
        QVERIFY(login->offLook());
        const QImage img = login->grab().toImage();
        // Two pixels at mid height, 14 px in from each end, are compared. Any gradient across the
        // button would make them differ.
        const QColor edge = img.pixelColor(14, login->height() / 2);
        const QColor far = img.pixelColor(login->width() - 14, login->height() / 2);
        QCOMPARE(edge, far); // flat: no gradient
        // Pale violet means blue dominates red and green and lightness stays above 190.
        QVERIFY(edge.blue() > edge.red() && edge.blue() > edge.green() && edge.lightness() > 190);
        // Once the delayed refusal arrives, busy ends within 5 s and the button drops its off
        // look.
        QTRY_VERIFY_WITH_TIMEOUT(!w.page->busy(), 5000);
        QVERIFY(!login->offLook());
    }

    // Its notices stay 4 s.
    void noticesLastFourSeconds()
    {
        Window w;
        // select(1) switches to the code tab without a click, so its contact input and code button
        // are shown.
        w.page->findChild<LzSeg *>()->select(1);
        w.input(QStringLiteral("手机号 / 邮箱"))->setText(QStringLiteral("13800000000"));
        w.shown<LzTextBtn>(QStringLiteral("获取验证码"))->click();
        // The toast appears only after the code request answers, so it is polled for rather than
        // read at once.
        QTRY_VERIFY(LzToast::current(w.window.get()));
        QCOMPARE(LzToast::current(w.window.get())->text(), QStringLiteral("验证码已发送，请查收邮件"));
        // The page's notice length is checked here: 4000 ms.
        QCOMPARE(LzToast::current(w.window.get())->durationMs(), 4000);
    }
};

LZ_TEST_MAIN(TestLoginLook)
} // namespace tst_login_look
#include "tst_login_look.moc"
