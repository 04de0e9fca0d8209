// The sign-in screen against the fake service: requests, refusals, countdowns, registration, QR
// sign-in, the ticket hand-over and the two layouts. With LANZO_SHOTS_DIR set it also writes
// pictures of the panes there to be looked at.
#include "core/http_call.h"
#include "start/core/session.h"
#include "pages/signin/login_page.h"
#include "start/lz.h"
#include "start/lz_style.h"
#include "ui/lz_banner.h"
#include "ui/lz_btn.h"
#include "ui/lz_input.h"
#include "ui/lz_tap.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"
#include "ui/qr_code_view.h"

#include "fakes/fake_service.h"
#include "fakes/heard.h"
#include "fakes/settle.h"
#include "fakes/shots.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "fakes/toasts.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace tst_login_page {

namespace {

// The fake service's script name that carries the login, create, poll and grant actions, told
// apart by the action query.
const QString kAuth = QStringLiteral("client_auth.php");
// Two distinct 32-character tickets, so the QR tests can tell an old ticket's answers from a new
// one's and check that neither reaches the log.
const QString kTicketA = QStringLiteral("aaaa1111bbbb2222cccc3333dddd4444");
const QString kTicketB = QStringLiteral("eeee5555ffff6666aaaa7777bbbb8888");

// Visibility relative to the window root, so widgets in hidden panes or tabs count as not shown
// even if their own flag is set.
bool shown(QWidget *w, QWidget *root)
{
    return w->isVisibleTo(root);
}

// The sign-in screen in a window against a fresh fake service.
struct Screen
{
    TestHome home;
    FakeService service;
    std::unique_ptr<QWidget> window;
    LoginPage *page = nullptr;

    // ticket is forwarded to the page as the hand-over ticket. size defaults to 900×900, and the
    // layout tests pass other sizes.
    explicit Screen(std::optional<QString> ticket = std::nullopt, QSize size = QSize(900, 900))
    {
        // An in-memory seal backend is installed for the screen's lifetime and removed again only
        // after the destructor's settle().
        Seal::setBackend(std::make_unique<MemorySealBackend>());
        home.seedPrefs({{Session::kBaseKey, service.origin()}});
        QCoro::waitFor(Session::I().load());
        window = std::make_unique<QWidget>();
        auto *l = new QVBoxLayout(window.get());
        l->setContentsMargins(0, 0, 0, 0);
        // The window owns the page, so resetting window deletes it. Tests that reset it early also
        // leave page dangling unless they null it.
        page = new LoginPage(std::move(ticket), window.get());
        l->addWidget(page);
        window->resize(size);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("the sign-in window was not exposed");
    }
    ~Screen()
    {
        // Deleting the window first means the page is gone before the pending-request check. A
        // false settle() only warns.
        window.reset();
        if (!settle())
            qWarning("requests still in flight when the screen goes");
        Seal::setBackend(nullptr);
    }

    // A shown button by its text.
    QAbstractButton *button(const QString &text) const
    {
        // Matching text or accessible name lets icon-only and segment buttons be found by label
        // too. The first visible match wins.
        for (auto *b : page->findChildren<QAbstractButton *>())
            if ((b->text() == text || b->accessibleName() == text) && shown(b, window.get()))
                return b;
        return nullptr;
    }
    void press(const QString &text) const
    {
        // A missing button fails the test with the text as message. QVERIFY2 returns only from
        // this helper, so the caller continues past it.
        QAbstractButton *b = button(text);
        QVERIFY2(b, qPrintable(text));
        b->click();
    }
    // A shown widget by its accessible name (the last one when several match).
    QWidget *named(const QString &name) const
    {
        // Keeps overwriting found, so among several visible widgets with the same accessible name
        // the last in findChildren order is returned.
        QWidget *found = nullptr;
        for (auto *w : page->findChildren<QWidget *>())
            if (w->accessibleName() == name && shown(w, window.get()))
                found = w;
        return found;
    }
    // A shown input by its label.
    LzInput *input(const QString &label) const
    {
        // The first visible input whose accessible name equals the label. Labels shared across
        // panes resolve to the one in the shown pane.
        for (auto *i : page->findChildren<LzInput *>())
            if (i->accessibleName() == label && shown(i, window.get()))
                return i;
        return nullptr;
    }
    void type(const QString &label, const QString &text) const
    {
        // A missing input fails with its label as message, and nothing is typed.
        LzInput *i = input(label);
        QVERIFY2(i, qPrintable(label));
        i->setText(text);
    }
    void enter(const QString &label) const
    {
        // The Return key goes to the labelled input's inner line edit, so the Enter path is
        // exercised rather than a button click.
        QTest::keyClick(input(label)->lineEdit(), Qt::Key_Return);
    }
    // The error box that is shown, empty when none.
    QString errorShown() const
    {
        // The first visible banner's text, or an empty string when no banner is shown.
        for (auto *b : page->findChildren<LzBanner *>())
            if (shown(b, window.get()))
                return b->text();
        return {};
    }
    QString toastShown() const { return toastText(window.get()); }
    // All requests the fake service recorded for one action of the auth script, in arrival order.
    QList<RecordedRequest> auth(const QString &action) const { return service.actionRequests(kAuth, action); }
    void shoot(const QString &name) const { ::shoot(window.get(), name); }
};

// key=value pairs of a form body, decoded as a form decoder does.
QList<QPair<QString, QString>> formFields(const QByteArray &body)
{
    // Splits on '&' and then at the first '=', and turns '+' into a space before percent-decoding,
    // so an encoded plus survives. For example "password=a%2Bb%26c%3Dd+e+" gives ("password",
    // "a+b&c=d e ").
    QList<QPair<QString, QString>> out;
    for (const QByteArray &pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        // Takes the bytes by value, so replace() works on a copy and never on the body.
        auto dec = [](QByteArray v) { return QUrl::fromPercentEncoding(v.replace('+', ' ')); };
        out.append({dec(pair.left(eq)), dec(pair.mid(eq + 1))});
    }
    return out;
}

} // namespace

class TestLoginPage : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test. A 10 ms tick and 40 ms poll keep countdowns and QR polling fast, the
    // ticket-confirm hook is emptied, and toast durations are reset, so no test inherits another's
    // settings.
    void init()
    {
        LoginPage::setTimings({.tickMs = 10, .pollMs = 40, .now = {}});
        LoginPage::setTicketConfirm({});
        LzToast::setDurations(3000, 5000);
    }

    void cleanupTestCase()
    {
        // Restores the default timings once all tests are done.
        LoginPage::setTimings({});
    }

    void signInRequests_data()
    {
        // The tab to use (0 password, 1 code) and the mode string the request must carry for it.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("mode");
        QTest::newRow("password") << 0 << "password";
        QTest::newRow("code") << 1 << "code";
    }

    // Both tabs send all five values, the password exactly as typed, then sign in.
    void signInRequests()
    {
        QFETCH(int, tab);
        QFETCH(QString, mode);
        Screen s;
        s.service.scriptAction(kAuth, "login", FakeService::signedIn("tok-secret-1", "alice"));
        // The account is typed with blanks around it, and the request must carry it trimmed to
        // "alice".
        s.type("账号", "  alice  ");
        // Blanks, '+' and '&' in the password must reach the JSON body untouched.
        s.type("密码", " p w+& ");
        if (tab == 1) {
            // On the password tab the first visible "验证码" button is the code tab's segment. Once
            // that tab shows, the same label names the code input typed into below.
            s.press("验证码");
            QCOMPARE(s.page->tab(), 1);
            s.type("手机号 / 邮箱", " a@b.cn ");
            s.type("验证码", "123456");
        }
        s.press("登 录");
        QTRY_VERIFY(Session::I().loggedIn());
        const auto reqs = s.auth("login");
        QCOMPARE(reqs.size(), 1);
        const RecordedRequest &r = reqs.first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, FakeService::api(kAuth));
        QCOMPARE(r.query.toString(), QStringLiteral("action=login"));
        QCOMPARE(r.header("Accept"), QByteArray("application/json"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(!r.hasHeader("Authorization"));
        // Both modes send all six keys. In password mode target and code are empty strings, and in
        // code mode the account and password typed earlier still go out.
        const QJsonObject expected{{"mode", mode},
                                   {"username", "alice"},
                                   {"password", " p w+& "},
                                   {"target", tab == 1 ? "a@b.cn" : ""},
                                   {"code", tab == 1 ? "123456" : ""},
                                   {"device", QStringLiteral("Windows 客户端")}};
        QCOMPARE(r.json(), expected);
        // The token and user come from the signedIn reply scripted above.
        QCOMPARE(Session::I().token().value_or(""), QStringLiteral("tok-secret-1"));
        QCOMPARE(Session::I().user()->username, QStringLiteral("alice"));
        QTRY_VERIFY(!s.page->busy());
        // None of the token, the password or the code may appear in the test home's log.
        const QString log = s.home.logText();
        QVERIFY(!log.contains("tok-secret-1"));
        QVERIFY(!log.contains(" p w+& "));
        QVERIFY(!log.contains("123456"));
    }

    // A sign-in that answers after the screen has gone still signs in; nothing is shown.
    void signInOutlivesScreen()
    {
        Screen s;
        // The 200 ms delay lets the request be recorded before the window is deleted.
        s.service.scriptAction(kAuth, "login", FakeService::signedIn("tok-late", "dora").after(200));
        s.type("账号", "dora");
        s.type("密码", "secret");
        s.press("登 录");
        QTRY_COMPARE(s.auth("login").size(), 1);
        // The page is deleted while its sign-in is pending. Session still takes the answer, and
        // the destructor's window.reset() is then harmless.
        s.window.reset();
        QTRY_VERIFY(Session::I().loggedIn());
        QCOMPARE(Session::I().user()->username, QStringLiteral("dora"));
    }

    void inputChecks_data()
    {
        QTest::addColumn<bool>("registration");
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("agreed");
        // label and text alternate, so entries 0, 2, … are input labels and 1, 3, … are what is
        // typed into them.
        QTest::addColumn<QStringList>("typed"); // label, text, label, text, ...
        QTest::addColumn<QString>("error");
        const QStringList full{"账号", "alice", "密码", "secret"};
        QTest::newRow("not agreed") << false << 0 << false << full << "请先同意用户协议与隐私政策";
        // An account of blanks only counts as empty.
        QTest::newRow("account blanks") << false << 0 << true << QStringList{"账号", "   ", "密码", "x"}
                                        << "请填写账号和密码";
        QTest::newRow("no password") << false << 0 << true << QStringList{"账号", "alice"} << "请填写账号和密码";
        QTest::newRow("code tab empty") << false << 1 << true << QStringList{"手机号 / 邮箱", "a@b.cn"}
                                        << "请填写手机/邮箱和验证码";
        const QStringList reg{"用户名", "bob", "邮箱", "bob@x.cn", "密码", "123456"};
        QTest::newRow("reg not agreed") << true << 0 << false << reg << "请先同意用户协议与隐私政策";
        QTest::newRow("reg missing email") << true << 0 << true << QStringList{"用户名", "bob", "密码", "123456"}
                                           << "请填写用户名、邮箱和密码";
        // An email without a dot after '@' is refused before anything is sent.
        QTest::newRow("reg no dot") << true << 0 << true << QStringList{"用户名", "bob", "邮箱", "bob@x", "密码", "123456"}
                                    << "邮箱格式不正确";
        // A blank inside the address is refused with the same message.
        QTest::newRow("reg blank inside") << true << 0 << true
                                          << QStringList{"用户名", "bob", "邮箱", "bo b@x.cn", "密码", "123456"}
                                          << "邮箱格式不正确";
        // The password " 1 2 " is five characters, one short of six.
        QTest::newRow("reg short password") << true << 0 << true
                                            << QStringList{"用户名", "bob", "邮箱", "bob@x.cn", "密码", " 1 2 "}
                                            << "密码至少 6 位";
    }

    // Checks report in the error box and send nothing, by button and by Enter alike.
    void inputChecks()
    {
        QFETCH(bool, registration);
        QFETCH(int, tab);
        QFETCH(bool, agreed);
        QFETCH(QStringList, typed);
        QFETCH(QString, error);
        Screen s;
        if (!agreed)
            s.page->findChild<QCheckBox *>()->setChecked(false);
        if (registration)
            s.press("立即注册");
        else if (tab == 1)
            s.press("验证码");
        // Walks the pairs. i + 1 < size ignores a trailing label that has no text.
        for (int i = 0; i + 1 < typed.size(); i += 2)
            s.type(typed[i], typed[i + 1]);
        // Collects spoken notices from here on, so only the two submits below are heard.
        Heard heard;
        s.press(registration ? "注册并登录" : "登 录");
        QCOMPARE(s.errorShown(), error);
        s.page->findChild<QCheckBox *>(); // the error stays until something clears it
        // Enter in the first typed input must run the same check as the button.
        s.enter(typed[0]);
        QCOMPARE(s.errorShown(), error);
        // Said each time, the same refusal again too.
        QCOMPARE(heard.notices(), (QStringList{error, error}));
        QTest::qWait(50); // nothing is sent meanwhile
        QCOMPARE(s.service.requests().size(), 0);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("flow");
        // Each row pairs a flow with the reply its endpoint gives and the error box text expected
        // from it.
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("error");
        QTest::newRow("login refused") << "login" << FakeService::refusal("账号或密码错误") << "账号或密码错误";
        // ok false with no error text falls back to the generic message.
        QTest::newRow("login no error") << "login" << Reply::json({{"ok", false}}) << "操作失败";
        // A non-JSON body is reported by its HTTP status.
        QTest::newRow("login html 502") << "login" << Reply::text("<html>bad gateway</html>", 502, "text/html")
                                        << "服务器返回异常（HTTP 502）";
        QTest::newRow("code refused") << "code" << FakeService::refusal("发送太频繁") << "发送太频繁";
        QTest::newRow("code no error") << "code" << Reply::json({{"ok", false}}) << "验证码发送失败";
        QTest::newRow("reg refused") << "register" << Reply::json({{"success", false}, {"message", "用户名已存在"}}, 409)
                                     << "用户名已存在";
        QTest::newRow("reg bare false") << "register" << Reply::json({{"success", false}}) << "注册失败";
        // success given as the string "true" rather than a boolean still counts as failure.
        QTest::newRow("reg text true") << "register" << Reply::json({{"success", "true"}}) << "注册失败";
        QTest::newRow("reg not json") << "register" << Reply::text("oops", 500) << "服务器返回异常（HTTP 500）";
    }

    // A refusal shows its text in the error box; the inputs keep what was typed.
    void refusals()
    {
        QFETCH(QString, flow);
        QFETCH(Reply, reply);
        QFETCH(QString, error);
        Screen s;
        // keep is what the flow's first input must still hold after the refusal.
        QString keep;
        if (flow == "login") {
            s.service.scriptAction(kAuth, "login", reply);
            s.type("账号", "alice");
            s.type("密码", "wrong");
            s.press("登 录");
            keep = "alice";
        } else if (flow == "code") {
            // The code request goes to its own endpoint, not the auth script, so it is scripted by
            // method and path.
            s.service.script("POST", FakeService::api("send_code.php"), reply);
            s.press("验证码");
            s.type("手机号 / 邮箱", "13800000000");
            s.press("获取验证码");
            keep = "13800000000";
        } else {
            s.service.script("POST", FakeService::api("register.php"), reply);
            s.press("立即注册");
            s.type("用户名", "bob");
            s.type("邮箱", "bob@x.cn");
            s.type("密码", "123456");
            s.press("注册并登录");
            keep = "bob";
        }
        QTRY_COMPARE(s.errorShown(), error);
        QTRY_VERIFY(!s.page->busy());
        QVERIFY(!Session::I().loggedIn());
        // Only the login flow reaches the login action. A refused registration does not go on to
        // sign in.
        QCOMPARE(s.auth("login").size(), flow == "login" ? 1 : 0);
        QCOMPARE(s.input(flow == "login" ? "账号" : flow == "code" ? "手机号 / 邮箱" : "用户名")->text(), keep);
        // A refused code request starts no countdown.
        QCOMPARE(s.page->codeLeft(), 0);
    }

    // A code request carries only its content type and the target and scene; success starts the
    // scene's countdown. The two countdowns run on their own and come back to "获取验证码".
    void codeRequestsAndCountdowns()
    {
        // A 40 ms tick instead of init's 10 ms keeps the countdown running long enough for its
        // mid-way values to be caught.
        LoginPage::setTimings({.tickMs = 40, .pollMs = 40, .now = {}});
        Screen s;
        s.press("验证码");
        s.type("手机号 / 邮箱", " 13800000000 ");
        s.press("获取验证码");
        QTRY_VERIFY(s.page->codeLeft() > 0);
        // Allows two ticks to pass between the successful answer and this check.
        QVERIFY(s.page->codeLeft() >= LoginPage::kCodeSeconds - 2);
        QCOMPARE(s.toastShown(), QStringLiteral("验证码已发送，请查收邮件"));
        const RecordedRequest r = *s.service.last(FakeService::api("send_code.php"));
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        // Unlike sign-in, the code request carries no Accept header, and the target arrives
        // trimmed.
        QVERIFY(!r.hasHeader("Accept"));
        QVERIFY(!r.hasHeader("Authorization"));
        QCOMPARE(r.json(), (QJsonObject{{"target", "13800000000"}, {"scene", "login"}}));
        // The button shows the seconds left and cannot be pressed.
        QTRY_VERIFY(s.button(QStringLiteral("%1 s").arg(s.page->codeLeft())) || s.page->codeLeft() == 0);
        // value(0) is a fallback. The loop then picks the visible button whose text ends in " s",
        // which is the counting code button.
        QAbstractButton *loginCode = s.page->findChildren<QAbstractButton *>().value(0);
        for (auto *b : s.page->findChildren<QAbstractButton *>())
            if (b->text().endsWith(" s") && shown(b, s.window.get()))
                loginCode = b;
        QVERIFY(!loginCode->isEnabled());
        QTRY_VERIFY(s.page->codeLeft() < 50);
        // The count is below 50 yet still running, so the registration countdown below starts
        // while this one continues.
        QTRY_VERIFY(s.page->codeLeft() > 0 && s.page->codeLeft() < 50);

        s.press("立即注册");
        s.type("邮箱", "bob@x.cn");
        // On the registration pane the visible "获取验证码" is that pane's own button, a separate one
        // from the counting login button.
        s.press("获取验证码");
        QTRY_VERIFY(s.page->regCodeLeft() > 0);
        QVERIFY(s.page->regCodeLeft() >= LoginPage::kCodeSeconds - 2);
        QCOMPARE(s.service.last(FakeService::api("send_code.php"))->json(),
                 (QJsonObject{{"target", "bob@x.cn"}, {"scene", "register"}}));
        // Starting the registration countdown left the login countdown where it was.
        QVERIFY(s.page->codeLeft() < 50); // the other countdown was not reset
        QVERIFY(s.page->codeLeft() > 0);
        // Both countdowns reach zero within 5 s, each on its own tick.
        QTRY_COMPARE_WITH_TIMEOUT(s.page->codeLeft(), 0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(s.page->regCodeLeft(), 0, 5000);
        QVERIFY(s.button("获取验证码")->isEnabled());
        // The login button found earlier gets its label back and is pressable again.
        QCOMPARE(loginCode->text(), QStringLiteral("获取验证码"));
        QVERIFY(loginCode->isEnabled());
    }

    void registrationChecksEmail_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("error");
        // An empty email and one without a dot each stop the registration code request before it
        // is sent.
        QTest::newRow("empty") << "" << "请先填写邮箱";
        QTest::newRow("no dot") << "bob@x" << "邮箱格式不正确";
    }

    void registrationChecksEmail()
    {
        QFETCH(QString, email);
        QFETCH(QString, error);
        Screen s;
        s.press("立即注册");
        s.type("邮箱", email);
        s.press("获取验证码");
        QCOMPARE(s.errorShown(), error);
        QCOMPARE(s.service.requests().size(), 0);
    }

    void registration_data()
    {
        QTest::addColumn<QString>("invite");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("notice");
        // The invite " IN 7 " is trimmed and sent as "IN+7". The name, email and code are trimmed,
        // and the password keeps its trailing blank: "a+b&c=d e " encodes as "a%2Bb%26c%3Dd+e+".
        // Fields go out in the order username, password, email, code, invite.
        QTest::newRow("with invite") << " IN 7 " << QByteArray("username=bob&password=a%2Bb%26c%3Dd+e+&email=bob%40x.cn&code=123456&invite=IN+7")
                                     << "" << "注册成功，正在登录…";
        // An invite of blanks only leaves the invite field out. A message in the reply becomes the
        // toast instead of the default notice.
        QTest::newRow("blank invite") << "   " << QByteArray("username=bob&password=a%2Bb%26c%3Dd+e+&email=bob%40x.cn&code=123456")
                                      << "欢迎加入" << "欢迎加入";
    }

    // The form goes out exactly, the password intact; then the user name signs in.
    void registration()
    {
        QFETCH(QString, invite);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, notice);
        Screen s;
        QJsonObject ok{{"success", true}};
        // The message key is added only for the row that expects it, so the other reply has none.
        if (!message.isEmpty())
            ok.insert("message", message);
        s.service.script("POST", FakeService::api("register.php"), Reply::json(ok));
        s.service.scriptAction(kAuth, "login", FakeService::signedIn("tok-new", "bob"));
        s.press("立即注册");
        QCOMPARE(s.page->pane(), LoginPage::Pane::registration);
        s.type("用户名", " bob ");
        s.type("邮箱", " bob@x.cn ");
        s.type("验证码", " 123456 ");
        s.type("密码", "a+b&c=d e ");
        s.type("邀请码（可选）", invite);
        // Enter in the last field, the optional invite, submits the whole form.
        s.enter("邀请码（可选）");
        QTRY_VERIFY(Session::I().loggedIn());
        const RecordedRequest r = *s.service.last(FakeService::api("register.php"));
        QCOMPARE(r.body, body);
        // Decoding the body as a form decoder would gives back the password exactly, which shows
        // the encoding is lossless.
        QCOMPARE(formFields(r.body).value(1), (QPair<QString, QString>("password", "a+b&c=d e ")));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded; charset=UTF-8"));
        QVERIFY(!r.hasHeader("Accept"));
        QVERIFY(!r.hasHeader("Authorization"));
        // Unlike the auth calls, registration has no query string and is sent form-encoded rather
        // than as JSON.
        QVERIFY(r.query.isEmpty());
        QCOMPARE(s.toastShown(), notice);
        // After registering, the page signs in in password mode with the trimmed name and the
        // password as typed, with no target.
        const QJsonObject login = s.auth("login").first().json();
        QCOMPARE(login.value("mode").toString(), QStringLiteral("password"));
        QCOMPARE(login.value("username").toString(), QStringLiteral("bob"));
        QCOMPARE(login.value("password").toString(), QStringLiteral("a+b&c=d e "));
        QCOMPARE(login.value("target").toString(), QString());
        QVERIFY(!s.home.logText().contains("a+b&c=d e "));
    }

    // While a sign-in runs, the button shows only a spinner and neither it nor Enter starts another.
    void busyBlocksSecondSignIn()
    {
        Screen s;
        // The 300 ms refusal keeps the sign-in running while the second click and the Enter below
        // are tried.
        s.service.scriptAction(kAuth, "login", FakeService::refusal("稍后再试").after(300));
        s.type("账号", "alice");
        s.type("密码", "secret");
        QAbstractButton *login = s.button("登 录");
        login->click();
        QVERIFY(s.page->busy());
        // While busy the button's text is empty, so only the spinner is drawn.
        QCOMPARE(login->text(), QString());
        // Busy: it takes no presses, and stays enabled so that it keeps the focus.
        QVERIFY(!qobject_cast<LzBtn *>(login)->active());
        login->click();
        // Neither this Enter nor the click above may start another request. One login request in
        // total is checked after busy ends.
        s.enter("密码");
        QTRY_VERIFY(!s.page->busy());
        QCOMPARE(s.auth("login").size(), 1);
        // When the refusal lands, the label and enabled state come back, the refusal fills the
        // error box and the password stays typed.
        QCOMPARE(login->text(), QStringLiteral("登 录"));
        QVERIFY(login->isEnabled());
        QCOMPARE(s.errorShown(), QStringLiteral("稍后再试"));
        QCOMPARE(s.input("密码")->text(), QStringLiteral("secret"));
    }

    // The eye shows and hides the password; the registration password is always hidden.
    void passwordEye()
    {
        Screen s;
        QLineEdit *edit = s.input("密码")->lineEdit();
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QWidget *eye = nullptr;
        // The eye is found by accessible name alone, visible or not, keeping the last match.
        for (auto *w : s.page->findChildren<QWidget *>())
            if (w->accessibleName() == "显示密码")
                eye = w;
        QVERIFY(eye);
        // A check box by the same name, checked while the password shows.
        const auto heard = [eye] {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(eye);
            return a->text(QAccessible::Name) + (a->role() == QAccessible::CheckBox ? "|check box" : "")
                + (a->state().checkable ? "|checkable" : "")
                + (a->state().checked ? "|checked" : "");
        };
        QCOMPARE(heard(), QStringLiteral("显示密码|check box|checkable"));
        // Each click toggles the echo mode and the accessible checked state together.
        QTest::mouseClick(eye, Qt::LeftButton);
        QCOMPARE(edit->echoMode(), QLineEdit::Normal);
        QVERIFY(!s.page->obscured());
        QCOMPARE(heard(), QStringLiteral("显示密码|check box|checkable|checked"));
        QTest::mouseClick(eye, Qt::LeftButton);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QCOMPARE(heard(), QStringLiteral("显示密码|check box|checkable"));
        s.press("立即注册");
        // The registration pane's own password input starts hidden.
        QCOMPARE(s.input("密码")->lineEdit()->echoMode(), QLineEdit::Password);
    }

    // A click on a tab gives its first field the focus, where typing goes, without the keyboard's
    // ring anywhere; a tab chosen with the keyboard keeps the focus, and the ring, on its segment.
    void tabFocus_data()
    {
        QTest::addColumn<QString>("from"); // where the focus is before the click
        QTest::newRow("from the first field") << "账号";
        QTest::newRow("from the password") << "密码";
        QTest::newRow("from the sign-in button") << "登 录";
    }
    void tabFocus()
    {
        QFETCH(QString, from);
        // Applied again here because the focus ring is drawn by the application's style.
        Lz::apply(*qApp); // the application's style draws the focus ring
        Screen s;
        s.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.window.get()));
        // from is either an input label, whose editor takes focus, or a button text.
        QWidget *start = s.input(from) ? s.input(from)->editor() : static_cast<QWidget *>(s.button(from));
        QVERIFY(start);
        // The click lands 4 px in from the left at mid height. setFocus with a mouse reason then
        // makes sure focus really starts on that widget.
        QTest::mouseClick(start, Qt::LeftButton, {}, QPoint(4, start->height() / 2));
        start->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(start->hasFocus());
        // Visits the code tab and then back to the password tab. Each mouse click must move focus
        // to that tab's first field.
        for (const auto &[tab, field] : {std::pair{"验证码", "手机号 / 邮箱"}, std::pair{"账号密码", "账号"}}) {
            QAbstractButton *segment = s.button(tab);
            QVERIFY(segment);
            QTest::mouseClick(segment, Qt::LeftButton);
            QTRY_COMPARE(QApplication::focusWidget(), s.input(field)->editor());
            QWidget *marked = nullptr;
            // Any widget whose focus mark shows after a mouse click fails the test, with its
            // accessible name as message.
            for (auto *w : s.page->findChildren<QWidget *>())
                if (LzStyle::focusMarkShown(w))
                    marked = w;
            QVERIFY2(!marked, marked ? qPrintable(marked->accessibleName()) : "");
            // Clears the field and types into whatever has focus, which proves keystrokes land in
            // that field.
            s.input(field)->setText(QString());
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab"));
            QCOMPARE(s.input(field)->text(), QStringLiteral("ab"));
        }
        QAbstractButton *code = s.button("验证码");
        // A Tab focus reason makes this keyboard focus. Space then selects the tab, and focus and
        // ring stay on the segment.
        code->setFocus(Qt::TabFocusReason);
        QTest::keyClick(code, Qt::Key_Space);
        QCOMPARE(s.page->tab(), 1);
        QCOMPARE(QApplication::focusWidget(), code);
        QVERIFY(LzStyle::focusMarkShown(code));
    }

    // Tabbed to, the password's eye has its ring round the icon, inside the password's box.
    void eyeRing()
    {
        Lz::apply(*qApp);
        Screen s;
        s.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.window.get()));
        LzInput *password = s.input("密码");
        auto *eye = qobject_cast<LzTap *>(s.named("显示密码"));
        QVERIFY(eye);
        password->lineEdit()->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(password->lineEdit()->hasFocus());
        // Tab from the password's line edit moves focus straight to the eye.
        QTest::keyClick(password->lineEdit(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), eye);
        QVERIFY(LzStyle::focusMarkShown(eye));
        // The ring rect, shrunk by kRingOutset on every side, must still contain the icon's
        // geometry.
        const LzStyle::Ring ring = LzStyle::focusRing(eye);
        const int o = LzStyle::kRingOutset;
        const QRect icon = eye->child()->geometry();
        QVERIFY(ring.rect.adjusted(o, o, -o, -o).contains(icon));
        // Mapped into the password input's coordinates, the whole ring must lie within the input.
        QVERIFY(password->rect().contains(ring.rect.translated(eye->mapTo(password, QPoint()))));
        // The corner radius is half the ring's height, so the ring's ends are fully rounded.
        QCOMPARE(ring.radius, ring.rect.height() / 2.0);
    }

    // Switching between the panes keeps what was typed and clears the error.
    void panesKeepInput()
    {
        Screen s;
        s.type("账号", "alice");
        // Signing in with the password empty puts an error in the box, so the switch below can be
        // seen to clear it.
        s.press("登 录");
        QVERIFY(!s.errorShown().isEmpty());
        s.press("立即注册");
        QCOMPARE(s.errorShown(), QString());
        s.type("用户名", "bob");
        s.press("已有账号，返回登录");
        QCOMPARE(s.page->pane(), LoginPage::Pane::login);
        QCOMPARE(s.input("账号")->text(), QStringLiteral("alice"));
        s.press("立即注册");
        QCOMPARE(s.input("用户名")->text(), QStringLiteral("bob"));
    }

    // The QR states come in order; overlapping polls that all report the confirmation grant once.
    void qrSignIn()
    {
        Screen s;
        // The create reply gives ticket A, the code's text and a 600 s lifetime.
        s.service.scriptAction(kAuth, "create",
                               Reply::json({{"ok", true}, {"ticket", kTicketA}, {"qr", "https://qor.example/s?t=" + kTicketA},
                                            {"expire_in", 600}}));
        // Polls answer in this order. The second pending, the refusal and the unknown status
        // change no state, as the recorded order below shows.
        QList<Reply> polls{FakeService::pollStatus("pending"), FakeService::pollStatus("scanned"),
                           FakeService::pollStatus("pending"), FakeService::refusal("忙"),
                           FakeService::pollStatus("something-new")};
        Reply confirmed = FakeService::pollStatus("confirmed", "carol");
        confirmed.after(200); // several polls overlap while it answers
        polls << confirmed;
        s.service.scriptAction(kAuth, "poll", polls);
        s.service.scriptAction(kAuth, "grant", FakeService::signedIn("tok-qr", "carol"));
        QSignalSpy states(s.page, &LoginPage::qrStateChanged);
        // The agreement box is unchecked to show QR sign-in goes ahead without it.
        s.page->findChild<QCheckBox *>()->setChecked(false); // QR sign-in needs no agreement
        s.press("扫码登录");
        QCOMPARE(s.page->pane(), LoginPage::Pane::qr);
        QTRY_COMPARE(s.page->qrState(), QStringLiteral("ready"));
        // The QR view shows the qr text from the create reply.
        QCOMPARE(s.page->qrView()->text(), "https://qor.example/s?t=" + kTicketA);
        QTRY_COMPARE(s.page->qrState(), QStringLiteral("scanned"));
        QCOMPARE(s.page->qrMessage(), QStringLiteral("已扫描，请在手机上确认"));
        QTRY_VERIFY(Session::I().loggedIn());
        QCOMPARE(Session::I().user()->username, QStringLiteral("carol"));
        QCOMPARE(s.page->qrMessage(), QStringLiteral("已确认：carol，正在登录…"));
        QTest::qWait(400); // the overlapping polls answer too, and no second grant follows
        // Although several polls report the confirmation, only one grant is sent, and it carries
        // ticket A.
        QCOMPARE(s.auth("grant").size(), 1);
        QCOMPARE(s.auth("grant").first().json(), (QJsonObject{{"ticket", kTicketA}}));
        // At least the six scripted polls were made, and each carries its ticket as a query value.
        QVERIFY(s.auth("poll").size() >= 6);
        QCOMPARE(s.auth("poll").first().queryValue("ticket"), kTicketA);
        QStringList order;
        for (const auto &args : states)
            order << args.first().toString();
        // Every state change was recorded, so this is the full sequence with no repeats or extra
        // steps.
        QCOMPARE(order, (QStringList{"loading", "ready", "scanned", "done"}));
        const QString log = s.home.logText();
        // Neither the ticket nor the granted token appears in the log.
        QVERIFY(!log.contains(kTicketA));
        QVERIFY(!log.contains("tok-qr"));
    }

    void qrEnds_data()
    {
        QTest::addColumn<QJsonObject>("create");
        QTest::addColumn<Reply>("poll");
        // The clock jump in seconds applied once the code is ready. The injected clock adds it to
        // real elapsed time.
        QTest::addColumn<qint64>("clockSkip"); // seconds the clock moves after the code appears
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("polled");
        const QJsonObject base{{"ok", true}, {"ticket", kTicketA}, {"qr", "x"}};
        QJsonObject zero = base;
        zero.insert("expire_in", 0);
        // A lifetime of 0 ends the code on the local clock before any poll goes out.
        QTest::newRow("expire_in 0") << zero << FakeService::pollStatus("pending") << qint64(0)
                                     << "二维码已过期，点下方「刷新二维码」" << false;
        // Without expire_in the code lasts 600 s, so a 601 s jump ends it, again without polling.
        QTest::newRow("default 600 s") << base << FakeService::pollStatus("pending") << qint64(601)
                                       << "二维码已过期，点下方「刷新二维码」" << false;
        // When the service itself reports the code expired or invalid, a different message is
        // shown and a poll has been made.
        QTest::newRow("reported expired") << base << FakeService::pollStatus("expired") << qint64(0)
                                          << "二维码已过期，点下方刷新" << true;
        QTest::newRow("reported invalid") << base << FakeService::pollStatus("invalid") << qint64(0)
                                          << "二维码已过期，点下方刷新" << true;
    }

    // The code ends by the local expiry without asking the service, or when the service says so.
    void qrEnds()
    {
        QFETCH(QJsonObject, create);
        QFETCH(Reply, poll);
        QFETCH(qint64, clockSkip);
        QFETCH(QString, message);
        QFETCH(bool, polled);
        // Shared with the clock lambda, so setting the skip later moves the page's clock at once.
        auto skip = std::make_shared<qint64>(0);
        const QDateTime start = QDateTime::currentDateTime();
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        // The first tick comes well after the code is shown, so the clock moves before it.
        LoginPage::setTimings({.tickMs = 10, .pollMs = 300, .now = [=] {
                                   return start.addMSecs(started->elapsed()).addSecs(*skip);
                               }});
        Screen s;
        s.service.scriptAction(kAuth, "create", Reply::json(create));
        s.service.scriptAction(kAuth, "poll", poll);
        QSignalSpy states(s.page, &LoginPage::qrStateChanged);
        s.press("扫码登录");
        QTRY_COMPARE(s.page->qrState(), QStringLiteral("ready"));
        *skip = clockSkip;
        QTRY_COMPARE_WITH_TIMEOUT(s.page->qrState(), QStringLiteral("dead"), 3000);
        // Exactly three state changes: loading, ready and dead.
        QCOMPARE(states.size(), 3);
        QCOMPARE(states.at(1).first().toString(), QStringLiteral("ready"));
        QCOMPARE(s.page->qrMessage(), message);
        // A poll was made only in the rows where the service reports the end.
        QCOMPARE(s.auth("poll").isEmpty(), !polled);
        QVERIFY(s.button("刷新二维码"));
        // The refresh button has the primary look, judged by its class name.
        QCOMPARE(s.button("刷新二维码")->metaObject()->className(), "LzBtn"); // the primary look
        const int polls = int(s.auth("poll").size());
        // 700 ms covers more than two 300 ms poll intervals, so a poll still running would show
        // up.
        QTest::qWait(700); // no poll comes in this time
        QCOMPARE(s.auth("poll").size(), polls); // polling stopped
    }

    void qrCreateFails()
    {
        Screen s;
        // The first create is refused and the second succeeds, so the refresh below reaches ready.
        s.service.scriptAction(kAuth, "create", {FakeService::refusal("服务维护中"),
                                                 Reply::json({{"ok", true}, {"ticket", kTicketB}, {"qr", "y"}})});
        s.press("扫码登录");
        QTRY_COMPARE(s.page->qrState(), QStringLiteral("dead"));
        // The refusal's text appears after a prefix in the QR message.
        QCOMPARE(s.page->qrMessage(), QStringLiteral("生成失败：服务维护中"));
        s.press("刷新二维码");
        QTRY_COMPARE(s.page->qrState(), QStringLiteral("ready"));
        QCOMPARE(s.auth("create").size(), 2);
        // The create body holds only the scene and the device name.
        QCOMPARE(s.auth("create").first().json(),
                 (QJsonObject{{"scene", "app"}, {"device", QStringLiteral("Windows 客户端")}}));
    }

    // After a refresh, a late confirmation of the old ticket neither grants nor changes the new code.
    void qrStaleAnswersDropped()
    {
        Screen s;
        s.service.scriptAction(kAuth, "create", {Reply::json({{"ok", true}, {"ticket", kTicketA}, {"qr", "a"}}),
                                                 Reply::json({{"ok", true}, {"ticket", kTicketB}, {"qr", "b"}})});
        // Polls for ticket A answer "confirmed" after 300 ms and all others answer pending, so A's
        // confirmation arrives after the refresh.
        s.service.handle("*", FakeService::api(kAuth) + "?action=poll", [](const RecordedRequest &r) {
            if (r.queryValue("ticket") == kTicketA)
                return FakeService::pollStatus("confirmed", "old").after(300);
            return FakeService::pollStatus("pending");
        });
        s.press("扫码登录");
        // A poll for ticket A is under way before the refresh.
        QTRY_VERIFY(!s.auth("poll").isEmpty());
        s.press("刷新二维码");
        QTRY_COMPARE(s.page->qrView()->text(), QStringLiteral("b"));
        QTest::qWait(500); // the old ticket's confirmation arrives meanwhile and changes nothing
        // The late confirmation leaves the new code ready, sends no grant and signs nobody in.
        QCOMPARE(s.page->qrState(), QStringLiteral("ready"));
        QCOMPARE(s.auth("grant").size(), 0);
        QVERIFY(!Session::I().loggedIn());
    }

    // "刷新二维码" pressed while the first code is loading: the first answer, arriving last, neither
    // replaces the newer code nor starts polling its ticket.
    void qrLateCreateDropped()
    {
        Screen s;
        s.service.scriptAction(kAuth, "create",
                               {Reply::json({{"ok", true}, {"ticket", kTicketA}, {"qr", "a"}}).after(300),
                                Reply::json({{"ok", true}, {"ticket", kTicketB}, {"qr", "b"}})});
        s.service.scriptAction(kAuth, "poll", FakeService::pollStatus("pending"));
        s.press("扫码登录");
        // The first create is recorded and still loading when refresh is pressed.
        QTRY_COMPARE(s.auth("create").size(), 1);
        QCOMPARE(s.page->qrState(), QStringLiteral("loading"));
        s.press("刷新二维码");
        QTRY_COMPARE(s.page->qrView()->text(), QStringLiteral("b"));
        QTest::qWait(500); // the first answer arrives meanwhile
        // Once the first create's answer arrives, the view still shows the second code and stays
        // ready.
        QCOMPARE(s.page->qrView()->text(), QStringLiteral("b"));
        QCOMPARE(s.page->qrState(), QStringLiteral("ready"));
        // Up to 10 s is allowed for a poll to appear. Every poll must carry ticket B, never A.
        QTRY_VERIFY_WITH_TIMEOUT(!s.auth("poll").isEmpty(), 10000);
        for (const RecordedRequest &r : s.auth("poll"))
            QCOMPARE(r.queryValue("ticket"), kTicketB);
    }

    // The screen goes while a request of its own is under way: the late answer touches nothing
    // (the sanitizers would see a touch of the deleted screen).
    void screenGoneMidCall_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("code send") << "code";
        QTest::newRow("registration code send") << "regCode";
        QTest::newRow("QR start") << "qr";
        // A failing QR start is covered too, so the error path is run after the page is gone.
        QTest::newRow("QR start failing") << "qrFails";
    }
    void screenGoneMidCall()
    {
        QFETCH(QString, call);
        Screen s;
        const QString code = FakeService::api("send_code.php");
        // Each request in these rows answers after 200 ms, giving time to delete the screen first.
        s.service.script("POST", code, Reply::json({{"ok", true}}).after(200));
        s.service.scriptAction(kAuth, "create",
                               call == "qrFails" ? FakeService::refusal("服务维护中").after(200)
                                                 : Reply::json({{"ok", true}, {"ticket", kTicketA}, {"qr", "a"}}).after(200));
        s.service.scriptAction(kAuth, "poll", FakeService::pollStatus("pending"));
        if (call == "code") {
            s.press("验证码");
            s.type("手机号 / 邮箱", "a@b.cn");
            s.press("获取验证码");
            // The request has left before the screen goes.
            QTRY_COMPARE(s.service.count(code), 1);
        } else if (call == "regCode") {
            s.press("立即注册");
            s.type("邮箱", "bob@x.cn");
            s.press("获取验证码");
            QTRY_COMPARE(s.service.count(code), 1);
        } else {
            s.press("扫码登录");
            QTRY_COMPARE(s.auth("create").size(), 1);
        }
        s.window.reset();
        // Nulled so nothing later reaches the deleted page through it.
        s.page = nullptr;
        QTRY_COMPARE_WITH_TIMEOUT(httpCallsInFlight(), 0, 5000); // the answer arrives and the call ends
        QTest::qWait(100); // no poll follows
        QVERIFY(s.auth("poll").isEmpty());
        // The late answers start no poll and sign nobody in.
        QVERIFY(!Session::I().loggedIn());
    }

    // The back arrow stops polling and shows the pane underneath; coming back makes a new ticket.
    void qrBack()
    {
        Screen s;
        s.service.scriptAction(kAuth, "create", Reply::json({{"ok", true}, {"ticket", kTicketA}, {"qr", "a"}}));
        s.service.scriptAction(kAuth, "poll", FakeService::pollStatus("pending"));
        s.press("扫码登录");
        QTRY_COMPARE(s.page->qrState(), QStringLiteral("ready"));
        QTRY_VERIFY(!s.auth("poll").isEmpty());
        // The back arrow is found by accessible name, and its tooltip must say the same.
        QWidget *back = s.named("返回");
        QVERIFY(back);
        QCOMPARE(back->toolTip(), QStringLiteral("返回"));
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(s.page->pane(), LoginPage::Pane::login);
        // Leaving the QR pane ends the poll that was under way.
        QTRY_COMPARE(httpCallsInFlight(), 0); // a poll under way ends
        const int polls = int(s.auth("poll").size());
        // 150 ms spans several 40 ms poll intervals.
        QTest::qWait(150); // no poll comes in this time
        QCOMPARE(s.auth("poll").size(), polls);
        s.press("扫码登录");
        // Returning to QR sign-in asks for a new ticket instead of reusing the old one.
        QTRY_COMPARE(s.auth("create").size(), 2);
    }

    // Leaving before the code arrives abandons it: nothing polls behind the login pane.
    void qrBackBeforeCode()
    {
        Screen s;
        s.service.scriptAction(kAuth, "create",
                               Reply::json({{"ok", true}, {"ticket", kTicketA}, {"qr", "a"}}).after(150));
        s.service.scriptAction(kAuth, "poll", FakeService::pollStatus("pending"));
        s.press("扫码登录");
        QTRY_VERIFY(!s.auth("create").isEmpty());
        QWidget *back = s.named("返回");
        QVERIFY(back);
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(s.page->pane(), LoginPage::Pane::login);
        // The late code still brings the state to ready, but no polling starts behind the login
        // pane.
        QTRY_COMPARE(s.page->qrState(), QStringLiteral("ready"));
        QTest::qWait(200); // no poll comes in this time
        QCOMPARE(s.auth("poll").size(), 0);
    }

    void ticketHandOver_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        QTest::newRow("confirmed") << true << "done" << "已确认，网页将自动登录";
        // A refused confirmation ends dead with its own message.
        QTest::newRow("not confirmed") << false << "dead" << "未确认";
    }

    // A ticket handed in before the first frame is confirmed once; the outcome shows in the QR pane.
    void ticketHandOver()
    {
        QFETCH(bool, ok);
        QFETCH(QString, state);
        QFETCH(QString, message);
        auto asked = std::make_shared<QStringList>();
        // Replaces the confirm hook. It records every ticket it is asked about and answers ok. The
        // page must pass a non-null context.
        LoginPage::setTicketConfirm([asked, ok](QWidget *context, QString ticket) -> QCoro::Task<bool> {
            Q_ASSERT(context);
            asked->append(ticket);
            co_return ok;
        });
        // The ticket is handed in at construction, before the first frame.
        Screen s(kTicketA);
        QTRY_COMPARE(s.page->qrState(), state);
        QCOMPARE(s.page->pane(), LoginPage::Pane::qr);
        QCOMPARE(s.page->qrMessage(), message);
        QCOMPARE(*asked, QStringList{kTicketA});
        // A ticket set after the first frame is kept but never sent to the hook.
        s.page->setTicket(kTicketB); // after the first frame: kept, not handled
        QTest::qWait(50); // nothing handles it meanwhile
        QCOMPARE(*asked, QStringList{kTicketA});
        // After a refused confirmation, a refresh starts an ordinary QR sign-in and reaches ready.
        if (!ok) {
            s.service.scriptAction(kAuth, "create", Reply::json({{"ok", true}, {"ticket", kTicketB}, {"qr", "b"}}));
            s.press("刷新二维码");
            QTRY_COMPARE(s.page->qrState(), QStringLiteral("ready"));
        }
    }

    // Signed out, nobody can let the browser in: the pane ends on "未确认", and a refresh starts a QR sign-in.
    void ticketWhileSignedOut()
    {
        // Runs with the confirm hook emptied by init() and nobody signed in.
        Screen s(kTicketA);
        QTRY_COMPARE(s.page->qrState(), QStringLiteral("dead"));
        QCOMPARE(s.page->qrMessage(), QStringLiteral("未确认"));
        // Ending on "未确认" sends no request at all.
        QCOMPARE(s.service.requests().size(), 0);
        QVERIFY(s.button("刷新二维码"));
    }

    void layout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        // 979 and 980 are the two widths on either side of the switch to the wide layout.
        QTest::newRow("979") << 979 << false;
        QTest::newRow("980") << 980 << true;
        QTest::newRow("1400") << 1400 << true;
    }

    // The brand pane joins from 980 px; the card stays at most 430 wide and inside the window.
    void layout()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        // 760 px high at the row's width.
        Screen s(std::nullopt, QSize(width, 760));
        QTRY_COMPARE(s.page->wide(), wide);
        QWidget *card = s.page->card();
        // The card stays between 340 px and kCardMaxWidth wide, and inside the window on both
        // sides.
        QVERIFY(card->width() <= LoginPage::kCardMaxWidth);
        QVERIFY(card->width() >= 340);
        const QRect inWindow(card->mapTo(s.window.get(), QPoint(0, 0)), card->size());
        QVERIFY(s.window->rect().contains(inWindow.topLeft()));
        QVERIFY(inWindow.right() < width);
        // In the wide layout the card sits entirely in the right half of the window.
        if (wide)
            QVERIFY(inWindow.left() > width / 2);
        // Writes a picture per width. What shoot() does without a directory set is not decided
        // here.
        s.shoot(QStringLiteral("login_%1").arg(width));
    }

    void narrowScrolls()
    {
        // At 640×420 the content is taller than the view, so the first scroll area can scroll.
        Screen s(std::nullopt, QSize(640, 420));
        QVERIFY(!s.page->wide());
        auto *scroll = s.page->findChild<QScrollArea *>();
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    }

    // Pictures of the panes, for people to look at.
    void pictures()
    {
        // Skipped unless a shots directory is given.
        if (qEnvironmentVariableIsEmpty("LANZO_SHOTS_DIR"))
            QSKIP("LANZO_SHOTS_DIR not set");
        Screen s(std::nullopt, QSize(1200, 820));
        s.type("账号", "alice");
        // With the password empty this gives the error picture. A refusal delayed by 2 s then
        // holds the busy picture.
        s.press("登 录");
        s.shoot("login_error");
        s.service.scriptAction(kAuth, "login", FakeService::refusal("稍后再试").after(2000));
        s.type("密码", "secret");
        s.press("登 录");
        s.shoot("login_busy");
        QTRY_VERIFY_WITH_TIMEOUT(!s.page->busy(), 5000);
        s.press("验证码");
        s.shoot("login_code_tab");
        s.press("立即注册");
        s.shoot("register");
        s.press("已有账号，返回登录");
        s.service.scriptAction(kAuth, "create", Reply::json({{"ok", true}, {"ticket", kTicketA},
                                                             {"qr", "https://qor.example/console/scan.php?t=" + kTicketA}}));
        // A shared flag steers the poll handler from pending to scanned without rescripting it.
        auto scanned = std::make_shared<bool>(false);
        s.service.handle("*", FakeService::api(kAuth) + "?action=poll", [scanned](const RecordedRequest &) {
            return FakeService::pollStatus(*scanned ? "scanned" : "pending");
        });
        s.press("扫码登录");
        QTRY_COMPARE(s.page->qrState(), QStringLiteral("ready"));
        s.shoot("qr_ready");
        *scanned = true;
        QTRY_COMPARE_WITH_TIMEOUT(s.page->qrState(), QStringLiteral("scanned"), 5000);
        s.shoot("qr_scanned");
        *scanned = false;
        // The new code's polls report "confirmed" while the grant is refused. The state still
        // reaches done, which is what the picture shows.
        s.service.scriptAction(kAuth, "create", Reply::json({{"ok", true}, {"ticket", kTicketB}, {"qr", "b"}}));
        s.service.scriptAction(kAuth, "grant", FakeService::refusal("票据已使用"));
        s.service.handle("*", FakeService::api(kAuth) + "?action=poll", [](const RecordedRequest &) {
            return FakeService::pollStatus("confirmed", "carol");
        });
        s.press("刷新二维码");
        QTRY_COMPARE_WITH_TIMEOUT(s.page->qrState(), QStringLiteral("done"), 5000);
        s.shoot("qr_done");
        // A refused create ends the pane in the dead state for the last picture.
        s.service.scriptAction(kAuth, "create", FakeService::refusal("服务维护中"));
        s.press("刷新二维码");
        QTRY_COMPARE(s.page->qrState(), QStringLiteral("dead"));
        s.shoot("qr_dead");
    }

    // With LANZO_SHOTS_DIR set: the focus after a click on a tab, and on the eye from the keyboard.
    void focusPictures()
    {
        if (qEnvironmentVariableIsEmpty("LANZO_SHOTS_DIR"))
            QSKIP("LANZO_SHOTS_DIR not set");
        Lz::apply(*qApp);
        Screen s(std::nullopt, QSize(1280, 800));
        s.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.window.get()));
        // A click on the code tab moves focus to its field. Typing goes there before the picture.
        QTest::mouseClick(s.button("验证码"), Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab@x.cn"));
        s.shoot("login_tab_clicked");
        QTest::mouseClick(s.button("账号密码"), Qt::LeftButton);
        s.input("密码")->lineEdit()->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(s.input("密码")->lineEdit(), QStringLiteral("secret"));
        // Tab from the password puts keyboard focus on the eye, so its ring is in the picture.
        QTest::keyClick(s.input("密码")->lineEdit(), Qt::Key_Tab);
        s.shoot("login_eye_ring");
    }
};

LZ_TEST_MAIN(TestLoginPage)
} // namespace tst_login_page
#include "tst_login_page.moc"
