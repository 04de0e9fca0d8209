/*
 * Builds the sign-in page. A brand pane shows only when the page is at least kWideWidth wide, next
 * to a scrolling card with three panes: password or code login, registration, and QR sign-in.
 * showPane keeps one of them visible. Form actions run as coroutines that guard against the page
 * being deleted during an await, show failures through setErr on both error banners, and pass a
 * successful login to Session. One timer counts down both verification-code buttons. Timings and
 * the web-ticket confirmation are shared by all pages through static setters; a ticket given at
 * construction opens after the first show.
 */
#include "pages/signin/login_page.h"

#include "start/core/log.h"
#include "start/core/session.h"
#include "pages/signin/login_parts.h"
#include "pages/signin/qr_sign_in.h"
#include "pages/signin/web_ticket_confirm.h"
#include "start/lz.h"
#include "start/lz_style.h"
#include "ui/lz_accessible.h"
#include "ui/lz_banner.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_check_box.h"
#include "ui/lz_field.h"
#include "ui/lz_focus_order.h"
#include "ui/lz_icon.h"
#include "ui/lz_input.h"
#include "ui/lz_outline_btn.h"
#include "ui/lz_seg.h"
#include "ui/lz_tap.h"
#include "ui/lz_text.h"
#include "ui/lz_text_btn.h"
#include "ui/lz_toast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kNoticeMs = 4000;

// A function-local static shared by all pages. The constructor reads tickMs and pollMs, so changes
// reach only pages made later, while now() reads the clock on every call.
LoginPage::Timings &loginTimingsRef()
{
    static LoginPage::Timings t;
    return t;
}

LoginPage::TicketConfirm &confirmRef()
{
    // Left empty, openTicket falls back to defaultConfirm.
    static LoginPage::TicketConfirm c;
    return c;
}

QCoro::Task<bool> defaultConfirm(QWidget *context, QString ticket)
{
    co_return co_await confirmWebTicket(context, std::move(ticket));
}

} // namespace

void LoginPage::setTimings(Timings timings)
{
    loginTimingsRef() = std::move(timings);
}

LoginPage::Timings LoginPage::timings()
{
    return loginTimingsRef();
}

void LoginPage::setTicketConfirm(TicketConfirm confirm)
{
    confirmRef() = std::move(confirm);
}

LoginPage::LoginPage(std::optional<QString> ticket, QWidget *parent)
    : QWidget(parent), m_ticket(std::move(ticket)), m_codeTimer(new QTimer(this))
{
    using namespace LoginParts;
    setObjectName(QStringLiteral("LoginPage"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(Lz::kPage));
    setPalette(pal);

    const Timings t = timings();
    // tickMs is the countdown step for the code buttons; pollMs goes to the QR pane.
    m_codeTimer->setInterval(t.tickMs);
    connect(m_codeTimer, &QTimer::timeout, this, &LoginPage::tick);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_brand = new LoginBrandPane(this);
    // The brand and form panes share the width 5:4.
    row->addWidget(m_brand, 5);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *column = new QWidget;
    column->setAutoFillBackground(false);
    auto *colLayout = new QVBoxLayout(column);
    colLayout->setContentsMargins(20, 28, 20, 28);
    colLayout->addStretch(1);
    auto *cardRow = new QHBoxLayout;
    cardRow->addStretch(1);

    auto *card = new LzCard(nullptr, {.padding = QMargins(32, 30, 32, 28), .radius = 18});
    card->setMaximumWidth(kCardMaxWidth);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_card = card;
    m_loginPane = buildLoginPane();
    m_registerPane = buildRegisterPane();
    // The QR pane gets the page's clock, and a callback that lets it make the page pick its
    // visible pane again.
    m_qr = new QrSignIn(t.pollMs, [this] { return now(); }, [this] { showPane(); });
    connect(m_qr, &QrSignIn::stateChanged, this, &LoginPage::qrStateChanged);
    for (QWidget *pane : {m_loginPane, m_registerPane, static_cast<QWidget *>(m_qr)})
        card->body()->addWidget(pane);
    cardRow->addWidget(card, 100);
    cardRow->addStretch(1);
    colLayout->addLayout(cardRow);
    colLayout->addStretch(1);
    m_scroll->setWidget(column);
    row->addWidget(m_scroll, 4);

    // setTab(0) needs the segment made by buildLoginPane. It hides the code tab and clears any
    // error.
    showPane();
    setTab(0);
}

LoginPage::~LoginPage()
{
    // Stops the countdown so no tick reaches a page being destroyed.
    m_codeTimer->stop();
}

void LoginPage::setTicket(const QString &ticket)
{
    m_ticket = ticket;
}

LoginPage::Pane LoginPage::pane() const
{
    // An active QR sign-in takes precedence over the registering flag.
    if (m_qr->active())
        return Pane::qr;
    return m_registering ? Pane::registration : Pane::login;
}

QString LoginPage::qrState() const
{
    return m_qr->state();
}

QString LoginPage::qrMessage() const
{
    return m_qr->message();
}

QrCodeView *LoginPage::qrView() const
{
    return m_qr->view();
}

bool LoginPage::wide() const
{
    return !m_brand->isHidden();
}

void LoginPage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The brand pane shows only at kWideWidth or wider, checked on every resize.
    m_brand->setVisible(width() >= kWideWidth);
}

void LoginPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Checked on show as well, in case no resize came first.
    m_brand->setVisible(width() >= kWideWidth);
    // Focus and the ticket are handled on the first show only.
    if (m_firstShown)
        return;
    m_firstShown = true;
    focusFirstInput();
    if (m_ticket) {
        // Right after the first frame.
        QTimer::singleShot(0, this, [this, t = *m_ticket] { openTicket(t); });
    }
}

bool LoginPage::focusNextPrevChild(bool next)
{
    // The custom focus order goes first; Qt's own chain is used only when it does not move the
    // focus.
    return LzFocusOrder::step(this, next) || QWidget::focusNextPrevChild(next);
}

void LoginPage::focusFirstInput()
{
    if (!isVisible() || m_qr->active())
        return;
    // Registration focuses the name field; the code tab focuses the phone or email field;
    // otherwise the account field.
    LzInput *first = m_registering ? m_regName : m_tab == 1 ? m_target : m_account;
    first->lineEdit()->setFocus(Qt::OtherFocusReason);
}

LzInput *LoginPage::field(QWidget *pane, const QString &label, const QString &hint, const QString &icon,
                          QWidget *tail, bool digits)
{
    using namespace LoginParts;
    auto *input = lzInput(hint, {.keyboard = digits ? std::optional(LzKeyboard::number) : std::nullopt, .suffix = tail});
    input->setLabel(label);
    if (auto *row = qobject_cast<QHBoxLayout *>(input->layout())) {
        // The icon goes in at index 0, with 9 px of spacing at index 1, before the edit.
        row->insertWidget(0, new LzIcon(icon, 18, QColor::fromRgba(Lz::kMutedText)), 0, Qt::AlignVCenter);
        row->insertSpacing(1, 9);
    }
    input->setFixedHeight(kFieldHeight); // the same with and without a trailing control
    input->setFill(QColor::fromRgba(kFieldFill));
    // Digits only; the * still allows an empty field.
    if (digits)
        input->lineEdit()->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), input->lineEdit()));
    // Enter in any field submits whichever pane is showing.
    connect(input, &LzInput::submitted, this, [this] { submit(); });
    auto *f = new LzField(label, input);
    pane->layout()->addWidget(f);
    return input;
}

QWidget *LoginPage::buildLoginPane()
{
    using namespace LoginParts;
    auto *pane = new QWidget;
    QVBoxLayout *col = tightColumn(pane);
    heading(col, QStringLiteral("欢迎回来"), QStringLiteral("登录后同步你的账号、会员权益与发布任务"));

    auto *seg = new LzSeg({QStringLiteral("账号密码"), QStringLiteral("验证码")}, [this](int i) { setTab(i); });
    m_seg = seg;
    col->addWidget(seg);
    col->addSpacing(20);

    m_passwordTab = new QWidget;
    tightColumn(m_passwordTab);
    m_account = field(m_passwordTab, QStringLiteral("账号"), QStringLiteral("用户名 / 手机号 / 邮箱"),
                      QStringLiteral("person_outline"));
    auto *eyeIcon = new LzIcon(QStringLiteral("visibility_off"), 19, QColor::fromRgba(Lz::kMutedText));
    auto *eye = new LzTap(eyeIcon, nullptr);
    // A check box to a reader, checked while the password shows: a name that changes under the focus
    // is not spoken, nor is the checked state of a push button.
    eye->setAccessibleName(QStringLiteral("显示密码"));
    LzAccessible::setRole(eye, QAccessible::CheckBox);
    LzAccessible::setChecked(eye, false);
    eye->setOnTap([this, eye, eyeIcon] {
        // m_obscure true means the password is hidden. The echo mode, the icon and the checked
        // state flip together.
        m_obscure = !m_obscure;
        m_password->lineEdit()->setEchoMode(m_obscure ? QLineEdit::Password : QLineEdit::Normal);
        eyeIcon->setName(m_obscure ? QStringLiteral("visibility_off") : QStringLiteral("visibility"));
        LzAccessible::setChecked(eye, !m_obscure);
    });
    LzStyle::setFocusRadius(eye, LzStyle::kRound);
    m_eye = eye;
    m_password = field(m_passwordTab, QStringLiteral("密码"), QStringLiteral("登录密码"), QStringLiteral("lock_outline"), eye);
    m_password->lineEdit()->setEchoMode(QLineEdit::Password);
    col->addWidget(m_passwordTab);

    m_codeTab = new QWidget;
    tightColumn(m_codeTab);
    m_target = field(m_codeTab, QStringLiteral("手机号 / 邮箱"), QStringLiteral("注册时填写的手机号或邮箱"),
                     QStringLiteral("alternate_email"));
    m_codeBtn = new LzTextBtn(QStringLiteral("获取验证码"), [this] { sendCode(false); });
    m_code = field(m_codeTab, QStringLiteral("验证码"), QStringLiteral("6 位验证码"), QStringLiteral("verified_user"),
                   m_codeBtn, true);
    col->addWidget(m_codeTab);

    col->addSpacing(4);
    m_loginError = errorBox(col);
    m_loginBtn = primaryButton(QStringLiteral("登 录"), [this] { doLogin(); });
    col->addWidget(m_loginBtn);
    col->addSpacing(14);

    m_agree = new LzCheckBox(QStringLiteral("我已阅读并同意《用户协议》与《隐私政策》"), m_agreed);
    // Mirrors the box into m_agreed, which doLogin checks before anything else.
    connect(m_agree, &QCheckBox::toggled, this, [this](bool on) { m_agreed = on; });
    col->addWidget(m_agree);
    col->addSpacing(18);

    col->addWidget(orLine());
    col->addSpacing(16);
    m_qrBtn = new LzOutlineBtn(QStringLiteral("qr_code_2"), QStringLiteral("扫码登录"), [this] { startQr(); });
    col->addWidget(m_qrBtn);
    col->addSpacing(16);

    auto *foot = new QHBoxLayout;
    foot->setSpacing(0);
    foot->addStretch(1);
    foot->addWidget(
        new LzText(QStringLiteral("还没有账号？"), {.size = 13, .color = QColor::fromRgba(Lz::kMutedText)}));
    foot->addWidget(new LzTextBtn(QStringLiteral("立即注册"), [this] { setRegistering(true); }));
    foot->addStretch(1);
    col->addLayout(foot);
    return pane;
}

void LoginPage::showPane()
{
    const bool qr = m_qr->active();
    QWidget *focus = QApplication::focusWidget();
    // Read before panes are hidden, since hiding the focused pane moves the focus.
    const bool focusHere = focus && m_card->isAncestorOf(focus);
    m_qr->setVisible(qr);
    m_registerPane->setVisible(!qr && m_registering);
    m_loginPane->setVisible(!qr && !m_registering);
    // Into the QR pane and out of it, the focus goes with the user: to its back arrow, and back to
    // the button that opened it.
    const bool entered = qr && !m_qrShown;
    const bool left = !qr && m_qrShown;
    m_qrShown = qr;
    // The focus moves only if it was inside the card, so a pane change does not take it from
    // elsewhere.
    if (!focusHere)
        return;
    if (entered)
        m_qr->backButton()->setFocus(Qt::OtherFocusReason);
    else if (left && !m_registering)
        m_qrBtn->setFocus(Qt::OtherFocusReason);
}

void LoginPage::setTab(int tab)
{
    m_tab = tab;
    m_seg->select(tab);
    // Chosen with the keyboard, the focus stays on the segment; after a click the tab's first field
    // takes it, before the other tab hides with the focus in it.
    QWidget *focus = QApplication::focusWidget();
    const bool onSeg = focus && m_seg->isAncestorOf(focus);
    (tab == 0 ? m_passwordTab : m_codeTab)->setVisible(true);
    if (!onSeg)
        focusFirstInput();
    (tab == 0 ? m_codeTab : m_passwordTab)->setVisible(false);
    // Switching tabs clears any error.
    setErr(QString());
}

void LoginPage::setErr(const QString &text)
{
    m_error = text;
    // One error text goes to both banners. Each banner's parent box is hidden while the text is
    // empty.
    for (LzBanner *box : {m_loginError, m_regError}) {
        box->setText(text);
        box->parentWidget()->setVisible(!text.isEmpty());
    }
}

void LoginPage::setBusy(bool busy)
{
    m_busy = busy;
    for (LzBtn *b : {m_loginBtn, m_regBtn}) {
        // While busy a spinner stands alone in place of the label.
        b->setText(busy ? QString() : b->accessibleName());
        b->setLoading(busy);
    }
}

void LoginPage::setRegistering(bool registering)
{
    m_registering = registering;
    setErr(QString());
    showPane();
    focusFirstInput();
}

void LoginPage::submit()
{
    if (m_registering)
        doRegister();
    else
        doLogin();
}

void LoginPage::toast(const QString &text)
{
    lzToast(this, text, false, kNoticeMs);
}

AuthApi LoginPage::api() const
{
    return AuthApi(Session::I().origin());
}

QDateTime LoginPage::now() const
{
    const auto &clock = loginTimingsRef().now;
    return clock ? clock() : QDateTime::currentDateTime();
}

QCoro::Task<> LoginPage::doLogin()
{
    using namespace LoginParts;
    // A second submit while one is running is ignored.
    if (m_busy)
        co_return;
    if (!m_agreed) {
        setErr(QStringLiteral("请先同意用户协议与隐私政策"));
        co_return;
    }
    const QString account = m_account->text().trimmed();
    const QString password = m_password->text();
    const QString target = m_target->text().trimmed();
    const QString code = m_code->text().trimmed();
    // Only the current tab's fields are checked and sent; the other tab's fields are passed as
    // they are.
    const bool byCode = m_tab == 1;
    if (byCode && (target.isEmpty() || code.isEmpty())) {
        setErr(QStringLiteral("请填写手机/邮箱和验证码"));
        co_return;
    }
    if (!byCode && (account.isEmpty() || password.isEmpty())) {
        setErr(QStringLiteral("请填写账号和密码"));
        co_return;
    }
    setBusy(true);
    setErr(QString());
    // After each await the page may be gone; self guards every later use.
    QPointer<LoginPage> self(this);
    const AuthApi auth = api();
    try {
        const LoginResult r = co_await auth.login(byCode ? QStringLiteral("code") : QStringLiteral("password"), account,
                                                  password, target, code);
        Log::i(kTag, QStringLiteral("登录成功 user=") + r.user.username);
        // Awaited inside the try, so a session failure shows as an error too.
        co_await Session::I().signIn(r.token, r.user);
    } catch (const std::exception &e) {
        Log::w(kTag, QStringLiteral("登录失败：") + LoginParts::failureText(e));
        if (self)
            self->setErr(LoginParts::failureText(e));
    }
    if (self)
        self->setBusy(false);
}

QCoro::Task<> LoginPage::sendCode(bool reg)
{
    using namespace LoginParts;
    const QString target = (reg ? m_regEmail : m_target)->text().trimmed();
    if (target.isEmpty()) {
        setErr(reg ? QStringLiteral("请先填写邮箱") : QStringLiteral("请先填写手机号或邮箱"));
        co_return;
    }
    // Registration requires an email; login accepts a phone number or an email without a format
    // check.
    if (reg && !isEmail(target)) {
        setErr(QStringLiteral("邮箱格式不正确"));
        co_return;
    }
    setErr(QString());
    QPointer<LoginPage> self(this);
    const AuthApi auth = api();
    try {
        co_await auth.sendCode(target, reg ? QStringLiteral("register") : QStringLiteral("login"));
        if (!self)
            co_return;
        // The countdown and the toast run only if the page still exists after sending.
        self->countdown(reg);
        self->toast(QStringLiteral("验证码已发送，请查收邮件"));
    } catch (const std::exception &e) {
        Log::w(kTag, QStringLiteral("验证码发送失败：") + LoginParts::failureText(e));
        if (self)
            self->setErr(LoginParts::failureText(e));
    }
}

void LoginPage::countdown(bool reg)
{
    (reg ? m_regCodeLeft : m_codeLeft) = kCodeSeconds;
    // Each button keeps its own count. Setting one leaves the other as it is, and the shared timer
    // starts only if it is not running.
    refreshCodeButtons();
    if (!m_codeTimer->isActive())
        m_codeTimer->start();
}

void LoginPage::tick()
{
    if (m_codeLeft > 0)
        --m_codeLeft;
    if (m_regCodeLeft > 0)
        --m_regCodeLeft;
    refreshCodeButtons();
    // The timer stops once both counts reach zero. For example, with code 60 and register 0, it
    // stops after 60 ticks.
    if (m_codeLeft == 0 && m_regCodeLeft == 0)
        m_codeTimer->stop();
}

void LoginPage::refreshCodeButtons()
{
    const auto show = [](QAbstractButton *b, int left) {
        b->setText(left > 0 ? QStringLiteral("%1 s").arg(left) : QStringLiteral("获取验证码"));
        // Disabled while counting, with the remaining seconds as "%1 s"; re-enabled with its label
        // at zero.
        b->setEnabled(left == 0);
        // The text width changes each tick, so the layout must recompute the size.
        b->updateGeometry();
        b->update();
    };
    show(m_codeBtn, m_codeLeft);
    show(m_regCodeBtn, m_regCodeLeft);
}

QCoro::Task<> LoginPage::openTicket(QString ticket)
{
    // Returns the QR pane's task, using the shared confirmation if set, otherwise defaultConfirm.
    return m_qr->openTicket(this, std::move(ticket), confirmRef() ? confirmRef() : TicketConfirm(defaultConfirm));
}

void LoginPage::startQr()
{
    m_qr->start();
}
