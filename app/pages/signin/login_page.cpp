#include "pages/signin/login_page.h"

#include "core/http_call.h"
#include "core/log.h"
#include "core/session.h"
#include "ui/lz.h"
#include "ui/lz_banner.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_check_box.h"
#include "ui/lz_field.h"
#include "ui/lz_icon.h"
#include "ui/lz_icon_tile.h"
#include "ui/lz_icons.h"
#include "ui/lz_input.h"
#include "ui/lz_outline_btn.h"
#include "ui/lz_seg.h"
#include "ui/lz_spinner_view.h"
#include "ui/lz_tap.h"
#include "ui/lz_text.h"
#include "ui/lz_text_btn.h"
#include "ui/lz_toast.h"
#include "ui/qr_code_view.h"

#include "pages/signin/web_ticket_confirm.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kTag = QStringLiteral("login");
constexpr int kFieldHeight = 46;
constexpr int kNoticeMs = 4000;
constexpr QRgb kFieldFill = 0xFFF8F9FC;  // the lightly tinted input box
constexpr QRgb kPrimaryOff = 0xFFC5BEF6; // the main button without an action

LoginPage::Timings &timingsRef()
{
    static LoginPage::Timings t;
    return t;
}

LoginPage::TicketConfirm &confirmRef()
{
    static LoginPage::TicketConfirm c;
    return c;
}

QCoro::Task<bool> defaultConfirm(QWidget *context, QString ticket)
{
    co_return co_await confirmWebTicket(context, std::move(ticket));
}

QString failureText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

QColor rgba(QRgb c)
{
    return QColor::fromRgba(c);
}

// The left side of a wide window: the brand gradient with two faint circles, and the pitch.
class BrandPane : public QWidget
{
public:
    explicit BrandPane(QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(64, 48, 48, 48);
        outer->addStretch(1);

        auto *logo = new QHBoxLayout;
        logo->setSpacing(10);
        logo->addWidget(new LzIconTile(QStringLiteral("bolt"), 36, 10, Qt::white, 22, rgba(Lz::kBrand)));
        logo->addWidget(new LzText(QStringLiteral("岚舟坊"), {.size = 19, .weight = 700, .color = Qt::white}));
        logo->addStretch(1);
        outer->addLayout(logo);
        outer->addSpacing(30);

        auto *headline = new LzText(QStringLiteral("一个客户端\n管好你的内容与账号"),
                                    {.size = 34, .weight = 700, .color = Qt::white, .maxLines = 0, .lineHeight = 1.35});
        outer->addWidget(headline);
        outer->addSpacing(14);
        QColor soft(Qt::white);
        soft.setAlphaF(0.82);
        outer->addWidget(new LzText(QStringLiteral("内容库、账号矩阵、一键分发、会员权益，都在这里。"),
                                    {.size = 14.5, .color = soft, .maxLines = 0}));
        outer->addSpacing(26);
        for (const QString &text : {QStringLiteral("一次上传，多平台分发"), QStringLiteral("浏览器登录态托管，不用反复扫码"),
                                    QStringLiteral("本地代理 / 云托管两种模式自由切换")}) {
            auto *row = new QHBoxLayout;
            row->setSpacing(10);
            QColor disc(Qt::white);
            disc.setAlphaF(0.2);
            row->addWidget(new LzIconTile(QStringLiteral("check"), 22, 11, disc, 15, Qt::white));
            row->addWidget(new LzText(text, {.size = 14, .weight = 500, .color = Qt::white}), 1);
            outer->addLayout(row);
            outer->addSpacing(12);
        }
        outer->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        p.fillRect(r, Lz::brandGradient(r));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 20));
        p.drawEllipse(QPointF(r.right() - r.width() * 0.12, r.top() + r.height() * 0.12), r.width() * 0.34,
                      r.width() * 0.34);
        p.setBrush(QColor(255, 255, 255, 14));
        p.drawEllipse(QPointF(r.left() + r.width() * 0.1, r.bottom() - r.height() * 0.05), r.width() * 0.26,
                      r.width() * 0.26);
    }
};

// The white veil over a scanned code.
class Veil : public QWidget
{
public:
    explicit Veil(QWidget *parent) : QWidget(parent)
    {
        auto *col = new QVBoxLayout(this);
        col->addStretch(1);
        col->addWidget(new LzIcon(QStringLiteral("check_circle"), 46, rgba(Lz::kSuccess)), 0, Qt::AlignHCenter);
        col->addSpacing(8);
        col->addWidget(new LzText(QStringLiteral("已扫描\n请在手机上确认"),
                                  {.size = 13.5, .weight = 600, .color = rgba(Lz::kText), .maxLines = 2,
                                   .lineHeight = 1.5, .align = Qt::AlignHCenter}));
        col->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QColor c(Qt::white);
        c.setAlphaF(0.94);
        p.fillRect(rect(), c);
    }
};

// A column on w without margins or gaps.
QVBoxLayout *tightColumn(QWidget *w)
{
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    return col;
}

QWidget *centredColumn(QList<QWidget *> items, int gap)
{
    auto *w = new QWidget;
    QVBoxLayout *col = tightColumn(w);
    col->setSpacing(gap);
    col->addStretch(1);
    for (QWidget *i : items)
        col->addWidget(i, 0, Qt::AlignHCenter);
    col->addStretch(1);
    return w;
}

LzText *heading(QVBoxLayout *col, const QString &title, const QString &subtitle)
{
    col->addWidget(new LzText(title, {.size = 24, .weight = 700, .color = rgba(Lz::kText)}));
    col->addSpacing(6);
    auto *sub = new LzText(subtitle, {.size = 13, .color = rgba(Lz::kMutedText), .maxLines = 0});
    col->addWidget(sub);
    col->addSpacing(22);
    return sub;
}

LzBtn *primaryButton(const QString &label, std::function<void()> action)
{
    auto *b = new LzBtn(label, std::move(action),
                        {.kind = LzBtnKind::primary, .block = true, .offFill = QColor::fromRgba(kPrimaryOff)});
    b->setFixedHeight(48);
    b->setAccessibleName(label);
    return b;
}

// The error box sits in a holder that keeps a gap to the button under it; the holder hides with it.
LzBanner *errorBox(QVBoxLayout *col)
{
    auto *holder = new QWidget;
    auto *l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 12);
    auto *box = new LzBanner(QString(), QStringLiteral("error_outline"), LzTagTone::red);
    l->addWidget(box);
    holder->hide();
    col->addWidget(holder);
    return box;
}

QWidget *orLine()
{
    auto *w = new QWidget;
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto line = [] {
        auto *l = new QWidget;
        l->setFixedHeight(1);
        l->setAutoFillBackground(true);
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, rgba(Lz::kLine));
        l->setPalette(pal);
        return l;
    };
    row->addWidget(line(), 1);
    row->addWidget(new LzText(QStringLiteral("其他登录方式"), {.size = 12, .color = rgba(Lz::kMutedText)}));
    row->addWidget(line(), 1);
    return w;
}

} // namespace

void LoginPage::setTimings(Timings timings)
{
    timingsRef() = std::move(timings);
}

LoginPage::Timings LoginPage::timings()
{
    return timingsRef();
}

void LoginPage::setTicketConfirm(TicketConfirm confirm)
{
    confirmRef() = std::move(confirm);
}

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
    QByteArray body = "username=" + enc(username) + "&password=" + enc(password) + "&email=" + enc(email) +
                      "&code=" + enc(code);
    if (!invite.isEmpty())
        body += "&invite=" + enc(invite);
    return body;
}

LoginPage::LoginPage(std::optional<QString> ticket, QWidget *parent)
    : QWidget(parent), m_ticket(std::move(ticket)), m_codeTimer(new QTimer(this)), m_pollTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("LoginPage"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, rgba(Lz::kPage));
    setPalette(pal);

    const Timings t = timings();
    m_codeTimer->setInterval(t.tickMs);
    connect(m_codeTimer, &QTimer::timeout, this, &LoginPage::tick);
    m_pollTimer->setInterval(t.pollMs);
    connect(m_pollTimer, &QTimer::timeout, this, [this] { poll(); });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_brand = new BrandPane(this);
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
    m_qrPane = buildQrPane();
    for (QWidget *pane : {m_loginPane, m_registerPane, m_qrPane})
        card->body()->addWidget(pane);
    cardRow->addWidget(card, 100);
    cardRow->addStretch(1);
    colLayout->addLayout(cardRow);
    colLayout->addStretch(1);
    m_scroll->setWidget(column);
    row->addWidget(m_scroll, 4);

    showPane();
    setTab(0);
}

LoginPage::~LoginPage()
{
    m_codeTimer->stop();
    m_pollTimer->stop();
}

void LoginPage::setTicket(const QString &ticket)
{
    m_ticket = ticket;
}

LoginPage::Pane LoginPage::pane() const
{
    if (m_qrMode)
        return Pane::qr;
    return m_registering ? Pane::registration : Pane::login;
}

bool LoginPage::wide() const
{
    return !m_brand->isHidden();
}

void LoginPage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    m_brand->setVisible(width() >= kWideWidth);
}

void LoginPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    m_brand->setVisible(width() >= kWideWidth);
    if (m_firstShown)
        return;
    m_firstShown = true;
    if (m_ticket) {
        // Right after the first frame.
        QTimer::singleShot(0, this, [this, t = *m_ticket] { openTicket(t); });
    }
}

LzInput *LoginPage::field(QWidget *pane, const QString &label, const QString &hint, const QString &icon,
                          QWidget *tail, bool digits)
{
    auto *input = lzInput(hint, {.keyboard = digits ? std::optional(LzKeyboard::number) : std::nullopt, .suffix = tail});
    input->setAccessibleName(label);
    if (auto *row = qobject_cast<QHBoxLayout *>(input->layout())) {
        row->insertWidget(0, new LzIcon(icon, 18, rgba(Lz::kMutedText)), 0, Qt::AlignVCenter);
        row->insertSpacing(1, 9);
    }
    input->setFixedHeight(kFieldHeight); // the same with and without a trailing control
    input->setFill(QColor::fromRgba(kFieldFill));
    if (digits)
        input->lineEdit()->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), input->lineEdit()));
    connect(input, &LzInput::submitted, this, [this] { submit(); });
    auto *f = new LzField(label, input);
    pane->layout()->addWidget(f);
    return input;
}

QWidget *LoginPage::buildLoginPane()
{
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
    auto *eyeIcon = new LzIcon(QStringLiteral("visibility_off"), 19, rgba(Lz::kMutedText));
    auto *eye = new LzTap(eyeIcon, nullptr);
    eye->setAccessibleName(QStringLiteral("显示密码"));
    eye->setOnTap([this, eye, eyeIcon] {
        m_obscure = !m_obscure;
        m_password->lineEdit()->setEchoMode(m_obscure ? QLineEdit::Password : QLineEdit::Normal);
        eyeIcon->setName(m_obscure ? QStringLiteral("visibility_off") : QStringLiteral("visibility"));
        eye->setAccessibleName(m_obscure ? QStringLiteral("显示密码") : QStringLiteral("隐藏密码"));
    });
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
    connect(m_agree, &QCheckBox::toggled, this, [this](bool on) { m_agreed = on; });
    col->addWidget(m_agree);
    col->addSpacing(18);

    col->addWidget(orLine());
    col->addSpacing(16);
    col->addWidget(new LzOutlineBtn(QStringLiteral("qr_code_2"), QStringLiteral("扫码登录"), [this] { startQr(); }));
    col->addSpacing(16);

    auto *foot = new QHBoxLayout;
    foot->setSpacing(0);
    foot->addStretch(1);
    foot->addWidget(new LzText(QStringLiteral("还没有账号？"), {.size = 13, .color = rgba(Lz::kMutedText)}));
    foot->addWidget(new LzTextBtn(QStringLiteral("立即注册"), [this] { setRegistering(true); }));
    foot->addStretch(1);
    col->addLayout(foot);
    return pane;
}

QWidget *LoginPage::buildRegisterPane()
{
    auto *pane = new QWidget;
    QVBoxLayout *col = tightColumn(pane);
    heading(col, QStringLiteral("创建账号"), QStringLiteral("邮箱注册，注册后自动登录并领取新人礼"));
    m_regName = field(pane, QStringLiteral("用户名"), QStringLiteral("2-20 位，建议用字母数字"),
                      QStringLiteral("person_add_alt"));
    m_regEmail = field(pane, QStringLiteral("邮箱"), QStringLiteral("用于登录和接收验证码"), QStringLiteral("mail_outline"));
    m_regCodeBtn = new LzTextBtn(QStringLiteral("获取验证码"), [this] { sendCode(true); });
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
    col->addWidget(new LzTextBtn(QStringLiteral("已有账号，返回登录"), [this] { setRegistering(false); },
                                 rgba(Lz::kSecondaryText)),
                   0, Qt::AlignHCenter);
    return pane;
}

QWidget *LoginPage::buildQrBody()
{
    auto *box = new LzCard(nullptr, {.padding = QMargins(18, 18, 18, 18), .flat = true});
    box->setFixedSize(232, 232);
    auto *host = new QWidget;
    m_qrBody = new QStackedLayout(host);
    box->body()->addWidget(host);

    // 0: loading
    m_qrBody->addWidget(centredColumn({new LzSpinnerView(26)}, 0));
    // 1: the code, with the veil over it once scanned
    auto *codeHost = new QWidget;
    codeHost->setFixedSize(kQrSide, kQrSide);
    m_qrView = new QrCodeView(kQrSide, codeHost);
    m_veil = new Veil(codeHost);
    m_veil->setGeometry(0, 0, kQrSide, kQrSide);
    m_veil->hide();
    m_qrBody->addWidget(centredColumn({codeHost}, 0));
    // 2: confirmed
    m_qrBody->addWidget(centredColumn(
        {new LzIcon(QStringLiteral("check_circle"), 64, rgba(Lz::kSuccess)),
         new LzText(QStringLiteral("已确认，正在登录"), {.size = 14, .weight = 600, .color = rgba(Lz::kText)})},
        10));
    // 3: no longer valid
    m_qrBody->addWidget(centredColumn(
        {new LzIcon(QStringLiteral("qr_code_2"), 64, rgba(Lz::kScrollThumb)),
         new LzText(QStringLiteral("二维码已失效"), {.size = 13.5, .color = rgba(Lz::kMutedText)})},
        8));
    return box;
}

QWidget *LoginPage::buildQrPane()
{
    auto *pane = new QWidget;
    QVBoxLayout *col = tightColumn(pane);

    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *back = new LzTap(new LzIcon(QStringLiteral("arrow_back"), 22, rgba(Lz::kText)), [this] { leaveQr(); });
    back->setToolTip(QStringLiteral("返回"));
    back->setAccessibleName(QStringLiteral("返回"));
    back->setFixedSize(32, 32);
    head->addWidget(back);
    head->addWidget(new LzText(QStringLiteral("扫码登录"), {.size = 22, .weight = 700, .color = rgba(Lz::kText)}), 1);
    col->addLayout(head);
    col->addSpacing(10);

    m_qrMsgLabel = new LzText(QString(), {.size = 13, .color = rgba(Lz::kSecondaryText), .maxLines = 2,
                                          .align = Qt::AlignHCenter});
    col->addWidget(m_qrMsgLabel);
    col->addSpacing(16);
    col->addWidget(buildQrBody(), 0, Qt::AlignHCenter);
    col->addSpacing(20);

    m_qrRefreshPrimary = primaryButton(QStringLiteral("刷新二维码"), [this] { startQr(); });
    col->addWidget(m_qrRefreshPrimary);
    m_qrRefreshOutlined = new LzOutlineBtn(QStringLiteral("refresh"), QStringLiteral("刷新二维码"), [this] { startQr(); });
    col->addWidget(m_qrRefreshOutlined);
    col->addSpacing(16);
    col->addWidget(new LzText(QStringLiteral("手机扫码后，在手机上点「确认登录」即可；\n也可以用客户端已登录的身份在网页上直接确认。"),
                              {.size = 12, .color = rgba(Lz::kMutedText), .maxLines = 0, .lineHeight = 1.6,
                               .align = Qt::AlignHCenter}));
    return pane;
}

void LoginPage::showPane()
{
    m_qrPane->setVisible(m_qrMode);
    m_registerPane->setVisible(!m_qrMode && m_registering);
    m_loginPane->setVisible(!m_qrMode && !m_registering);
}

void LoginPage::setTab(int tab)
{
    m_tab = tab;
    m_seg->select(tab);
    m_passwordTab->setVisible(tab == 0);
    m_codeTab->setVisible(tab == 1);
    setErr(QString());
}

void LoginPage::setErr(const QString &text)
{
    m_error = text;
    for (LzBanner *box : {m_loginError, m_regError}) {
        box->textLabel()->setText(text);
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
    const auto &clock = timingsRef().now;
    return clock ? clock() : QDateTime::currentDateTime();
}

QCoro::Task<> LoginPage::doLogin()
{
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
    QPointer<LoginPage> self(this);
    const AuthApi auth = api();
    try {
        const LoginResult r = co_await auth.login(byCode ? QStringLiteral("code") : QStringLiteral("password"), account,
                                                  password, target, code);
        Log::i(kTag, QStringLiteral("登录成功 user=") + r.user.username);
        co_await Session::I().signIn(r.token, r.user);
    } catch (const std::exception &e) {
        Log::w(kTag, QStringLiteral("登录失败：") + failureText(e));
        if (self)
            self->setErr(failureText(e));
    }
    if (self)
        self->setBusy(false);
}

QCoro::Task<> LoginPage::sendCode(bool reg)
{
    const QString target = (reg ? m_regEmail : m_target)->text().trimmed();
    if (target.isEmpty()) {
        setErr(reg ? QStringLiteral("请先填写邮箱") : QStringLiteral("请先填写手机号或邮箱"));
        co_return;
    }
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
        self->countdown(reg);
        self->toast(QStringLiteral("验证码已发送，请查收邮件"));
    } catch (const std::exception &e) {
        Log::w(kTag, QStringLiteral("验证码发送失败：") + failureText(e));
        if (self)
            self->setErr(failureText(e));
    }
}

void LoginPage::countdown(bool reg)
{
    (reg ? m_regCodeLeft : m_codeLeft) = kCodeSeconds;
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
    if (m_codeLeft == 0 && m_regCodeLeft == 0)
        m_codeTimer->stop();
}

void LoginPage::refreshCodeButtons()
{
    const auto show = [](QAbstractButton *b, int left) {
        b->setText(left > 0 ? QStringLiteral("%1 s").arg(left) : QStringLiteral("获取验证码"));
        b->setEnabled(left == 0);
        b->updateGeometry();
        b->update();
    };
    show(m_codeBtn, m_codeLeft);
    show(m_regCodeBtn, m_regCodeLeft);
}

QCoro::Task<> LoginPage::doRegister()
{
    if (m_busy)
        co_return;
    if (!m_agreed) {
        setErr(QStringLiteral("请先同意用户协议与隐私政策"));
        co_return;
    }
    const QString name = m_regName->text().trimmed();
    const QString email = m_regEmail->text().trimmed();
    const QString password = m_regPassword->text();
    const QString code = m_regCode->text().trimmed();
    const QString invite = m_invite->text().trimmed();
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
    QPointer<LoginPage> self(this);
    const QString origin = Session::I().origin();
    try {
        QNetworkRequest request(QUrl(origin + QStringLiteral("/console/api/register.php")));
        request.setRawHeader("Content-Type", "application/x-www-form-urlencoded; charset=UTF-8");
        const HttpResult r = co_await httpSendOrThrow(request, "POST",
                                                      registrationBody(name, password, email, code, invite),
                                                      std::chrono::milliseconds(kRegisterLimitMs));
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(r.body, &err);
        if (err.error != QJsonParseError::NoError || !doc.isObject())
            throw AuthException(QStringLiteral("服务器返回异常（HTTP %1）").arg(r.status));
        const QJsonObject o = doc.object();
        const QJsonValue m = o.value(QStringLiteral("message"));
        QString message;
        if (m.isString())
            message = m.toString();
        else if (!m.isUndefined() && !m.isNull())
            message = QString::fromUtf8(QJsonDocument(QJsonArray{m}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
        if (o.value(QStringLiteral("success")) != QJsonValue(true))
            throw AuthException(message.isEmpty() ? QStringLiteral("注册失败") : message);
        Log::i(QStringLiteral("register"), QStringLiteral("注册成功 user=") + name);
        if (!self)
            co_return;
        self->toast(message.isEmpty() ? QStringLiteral("注册成功，正在登录…") : message);
        const LoginResult login = co_await AuthApi(origin).login(QStringLiteral("password"), name, password);
        co_await Session::I().signIn(login.token, login.user);
    } catch (const std::exception &e) {
        Log::w(QStringLiteral("register"), QStringLiteral("注册失败：") + failureText(e));
        if (self)
            self->setErr(failureText(e));
    }
    if (self)
        self->setBusy(false);
}

void LoginPage::setQrState(const QString &state, const QString &message)
{
    m_qrState = state;
    m_qrMessage = message;
    m_qrMsgLabel->setText(message);
    const bool showCode = state == QLatin1String("ready") || state == QLatin1String("scanned");
    int page = 3;
    if (state == QLatin1String("loading"))
        page = 0;
    else if (state == QLatin1String("done"))
        page = 2;
    else if (showCode && m_qrTicket)
        page = 1;
    m_qrBody->setCurrentIndex(page);
    m_veil->setVisible(state == QLatin1String("scanned"));
    const bool dead = state == QLatin1String("dead");
    m_qrRefreshPrimary->setVisible(dead);
    m_qrRefreshOutlined->setVisible(!dead);
    emit qrStateChanged(state);
}

void LoginPage::leaveQr()
{
    m_pollTimer->stop();
    m_qrMode = false;
    showPane();
}

QCoro::Task<> LoginPage::startQr()
{
    m_pollTimer->stop();
    m_qrMode = true;
    const int gen = ++m_qrGen;
    m_qrSettled = false;
    m_qrTicket.reset();
    m_qrExpiry.reset();
    setQrState(QStringLiteral("loading"), QStringLiteral("正在生成二维码…"));
    showPane();
    QPointer<LoginPage> self(this);
    const AuthApi auth = api();
    try {
        const Ticket t = co_await auth.create();
        if (!self || gen != self->m_qrGen)
            co_return;
        self->m_qrTicket = t;
        self->m_qrView->setText(t.qr);
        self->m_qrExpiry = self->now().addSecs(t.expireIn);
        self->setQrState(QStringLiteral("ready"), QStringLiteral("打开手机相机扫一扫，在手机上点「确认登录」"));
        // A code that arrives after the back arrow is abandoned with the pane.
        if (self->m_qrMode)
            self->m_pollTimer->start();
    } catch (const std::exception &e) {
        Log::w(kTag, QStringLiteral("二维码生成失败：") + failureText(e));
        if (self && gen == self->m_qrGen) {
            self->m_qrSettled = true;
            self->setQrState(QStringLiteral("dead"), QStringLiteral("生成失败：") + failureText(e));
        }
    }
}

QCoro::Task<> LoginPage::poll()
{
    if (!m_qrTicket || m_qrSettled)
        co_return;
    if (m_qrExpiry && now() > *m_qrExpiry) {
        m_pollTimer->stop();
        m_qrSettled = true;
        setQrState(QStringLiteral("dead"), QStringLiteral("二维码已过期，点下方「刷新二维码」"));
        co_return;
    }
    const int gen = m_qrGen;
    const QString id = m_qrTicket->ticket;
    QPointer<LoginPage> self(this);
    const AuthApi auth = api();
    try {
        const PollResult r = co_await auth.poll(id);
        // Answers for a ticket that is no longer current, or after this one ended, change nothing.
        if (!self || gen != self->m_qrGen || self->m_qrSettled)
            co_return;
        if (r.confirmed()) {
            self->m_pollTimer->stop();
            self->m_qrSettled = true; // the ticket is granted once
            self->setQrState(QStringLiteral("done"), QStringLiteral("已确认：%1，正在登录…").arg(r.username));
            const LoginResult login = co_await auth.grant(id);
            Log::i(kTag, QStringLiteral("扫码登录成功 user=") + login.user.username);
            co_await Session::I().signIn(login.token, login.user);
        } else if (r.status == QLatin1String("scanned")) {
            self->setQrState(QStringLiteral("scanned"), QStringLiteral("已扫描，请在手机上确认"));
        } else if (r.expired()) {
            self->m_pollTimer->stop();
            self->m_qrSettled = true;
            self->setQrState(QStringLiteral("dead"), QStringLiteral("二维码已过期，点下方刷新"));
        }
    } catch (const std::exception &) {
        // A failed poll or grant is silent; the pane keeps its state.
    }
}

QCoro::Task<> LoginPage::openTicket(QString ticket)
{
    m_pollTimer->stop();
    m_qrMode = true;
    const int gen = ++m_qrGen;
    m_qrSettled = true;
    m_qrTicket.reset();
    setQrState(QStringLiteral("loading"), QStringLiteral("正在确认…"));
    showPane();
    QPointer<LoginPage> self(this);
    const TicketConfirm confirm = confirmRef() ? confirmRef() : TicketConfirm(defaultConfirm);
    const bool ok = co_await confirm(this, std::move(ticket));
    if (!self || gen != self->m_qrGen)
        co_return;
    if (ok)
        self->setQrState(QStringLiteral("done"), QStringLiteral("已确认，网页将自动登录"));
    else
        self->setQrState(QStringLiteral("dead"), QStringLiteral("未确认"));
}
