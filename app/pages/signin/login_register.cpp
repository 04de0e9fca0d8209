// The registration pane of the sign-in screen.
#include "pages/signin/login_page.h"

#include "core/http_call.h"
#include "start/core/log.h"
#include "start/core/session.h"
#include "pages/signin/login_parts.h"
#include "start/lz.h"
#include "ui/lz_banner.h"
#include "ui/lz_btn.h"
#include "ui/lz_input.h"
#include "ui/lz_text_btn.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

bool LoginPage::isEmail(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    return re.match(text).hasMatch();
}

QByteArray LoginPage::registrationBody(const QString &username, const QString &password, const QString &email,
                                       const QString &code, const QString &invite)
{
    // Form encoding: percent escapes for everything but the unreserved characters, blanks as "+".
    auto enc = [](const QString &v) { return QUrl::toPercentEncoding(v).replace("%20", "+"); };
    // Keys are fixed and only values are escaped, so a password "p w&1" is sent as "p+w%261" and
    // cannot break the field boundaries.
    QByteArray body = "username=" + enc(username) + "&password=" + enc(password) + "&email=" + enc(email) +
                      "&code=" + enc(code);
    if (!invite.isEmpty())
        body += "&invite=" + enc(invite);
    return body;
}

QWidget *LoginPage::buildRegisterPane()
{
    using namespace LoginParts;
    auto *pane = new QWidget;
    QVBoxLayout *col = tightColumn(pane);
    heading(col, QStringLiteral("创建账号"), QStringLiteral("邮箱注册，注册后自动登录并领取新人礼"));
    m_regName = field(pane, QStringLiteral("用户名"), QStringLiteral("2-20 位，建议用字母数字"),
                      QStringLiteral("person_add_alt"));
    m_regEmail = field(pane, QStringLiteral("邮箱"), QStringLiteral("用于登录和接收验证码"), QStringLiteral("mail_outline"));
    // The true flag tells sendCode the request belongs to the registration form rather than the
    // login form.
    m_regCodeBtn = new LzTextBtn(QStringLiteral("获取验证码"), [this] { sendCode(true); });
    // The code button is the field's tail, and the final true makes it a digits field.
    m_regCode = field(pane, QStringLiteral("验证码"), QStringLiteral("6 位验证码"), QStringLiteral("verified_user"),
                      m_regCodeBtn, true);
    m_regPassword = field(pane, QStringLiteral("密码"), QStringLiteral("至少 6 位"), QStringLiteral("lock_outline"));
    m_regPassword->lineEdit()->setEchoMode(QLineEdit::Password);
    m_invite = field(pane, QStringLiteral("邀请码（可选）"), QStringLiteral("有邀请码可领额外奖励"),
                     QStringLiteral("card_giftcard"));

    col->addSpacing(4);
    m_regError = errorBox(col);
    m_regBtn = primaryButton(QStringLiteral("注册并登录"), [this] { doRegister(); });
    col->addWidget(m_regBtn);
    col->addSpacing(12);
    // The link leaves the registration pane through setRegistering(false) instead of building a
    // new login pane.
    col->addWidget(new LzTextBtn(QStringLiteral("已有账号，返回登录"), [this] { setRegistering(false); },
                                 QColor::fromRgba(Lz::kSecondaryText)),
                   0, Qt::AlignHCenter);
    return pane;
}

QCoro::Task<> LoginPage::doRegister()
{
    using namespace LoginParts;
    // A second click while a request is in flight is ignored.
    if (m_busy)
        co_return;
    // The agreement is checked before any field, so its error takes precedence over missing
    // fields.
    if (!m_agreed) {
        setErr(QStringLiteral("请先同意用户协议与隐私政策"));
        co_return;
    }
    const QString name = m_regName->text().trimmed();
    const QString email = m_regEmail->text().trimmed();
    // The password is not trimmed: surrounding spaces count toward its length and are sent as
    // typed.
    const QString password = m_regPassword->text();
    const QString code = m_regCode->text().trimmed();
    const QString invite = m_invite->text().trimmed();
    // The code and invite are optional here; only name, email and password block submission.
    if (name.isEmpty() || email.isEmpty() || password.isEmpty()) {
        setErr(QStringLiteral("请填写用户名、邮箱和密码"));
        co_return;
    }
    if (!isEmail(email)) {
        setErr(QStringLiteral("邮箱格式不正确"));
        co_return;
    }
    if (password.size() < 6) {
        setErr(QStringLiteral("密码至少 6 位"));
        co_return;
    }
    setBusy(true);
    setErr(QString());
    // The page can be destroyed while a request is awaited, so every member access after an await
    // goes through self.
    QPointer<LoginPage> self(this);
    // The origin is read once, so the registration and the automatic login that follows go to the
    // same server.
    const QString origin = Session::I().origin();
    try {
        QNetworkRequest request(QUrl(origin + QStringLiteral("/console/api/register.php")));
        request.setRawHeader("Content-Type", "application/x-www-form-urlencoded; charset=UTF-8");
        // The call is bounded by kRegisterLimitMs (25 s); any exception it raises ends in the
        // catch below.
        const HttpResult r = co_await httpSendOrThrow(request, "POST",
                                                      registrationBody(name, password, email, code, invite),
                                                      std::chrono::milliseconds(kRegisterLimitMs));
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(r.body, &err);
        // A body that is not a JSON object becomes an error carrying the HTTP status.
        if (err.error != QJsonParseError::NoError || !doc.isObject())
            throw AuthException(QStringLiteral("服务器返回异常（HTTP %1）").arg(r.status));
        const QJsonObject o = doc.object();
        const QJsonValue m = o.value(QStringLiteral("message"));
        QString message;
        if (m.isString())
            message = m.toString();
        else if (!m.isUndefined() && !m.isNull())
            message = QString::fromUtf8(QJsonDocument(QJsonArray{m}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
        // Only a literal JSON true counts; "true" as a string or 1 is treated as failure.
        if (o.value(QStringLiteral("success")) != QJsonValue(true))
            throw AuthException(message.isEmpty() ? QStringLiteral("注册失败") : message);
        Log::i(QStringLiteral("register"), QStringLiteral("注册成功 user=") + name);
        // The success is logged even if the page is gone, but then the automatic login is skipped.
        if (!self)
            co_return;
        self->toast(message.isEmpty() ? QStringLiteral("注册成功，正在登录…") : message);
        // Signs in with the name and password just registered; Session then swaps the screen.
        const LoginResult login = co_await AuthApi(origin).login(QStringLiteral("password"), name, password);
        co_await Session::I().signIn(login.token, login.user);
    } catch (const std::exception &e) {
        Log::w(QStringLiteral("register"), QStringLiteral("注册失败：") + LoginParts::failureText(e));
        if (self)
            self->setErr(LoginParts::failureText(e));
    }
    // Busy is cleared on both paths, as long as the page still exists.
    if (self)
        self->setBusy(false);
}
