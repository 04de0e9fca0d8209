/*
 * Implements the account centre's layout helpers, the AccountData fallbacks and three of its
 * sections: the gradient banner, the profile card and the security card. Each section builds its
 * widgets once in its constructor and keeps pointers to the labels that show values. Each apply()
 * rewrites only those labels from an AccountData snapshot. When the snapshot has no profile, the
 * accessors and the banner fall back to the signed-in user from Session, and after that to
 * placeholders. Links leave through the openWeb callback with a site path.
 */
#include "pages/account/account_sections.h"

#include "start/core/session.h"
#include "pages/account/account_center_page.h"
#include "start/lz.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_divider.h"
#include "ui/lz_icon.h"
#include "ui/lz_section_title.h"
#include "ui/lz_tag.h"
#include "ui/lz_tap.h"
#include "ui/lz_text.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A rounded square with translucent white fill (the banner's initial).
class GlyphBox : public QWidget
{
public:
    explicit GlyphBox(QWidget *child, QWidget *parent = nullptr) : QWidget(parent)
    {
        // The 50x50 box has a zero-margin layout that centres the child, so the glyph sits in the
        // middle.
        setFixedSize(50, 50);
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(child, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // An alpha of 56 out of 255 lets the banner gradient show through the white.
        p.setBrush(QColor(255, 255, 255, 56));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

// A wrapped note in a left-column card, high enough for its lines at the column's width.
LzText *note(const QString &s)
{
    LzText *t = AccountLook::text(s, 12, Lz::kMutedText, 400, 0);
    // 330 − 28 = 302 px of text width. The height is computed once here, so it does not follow
    // later changes to the width.
    t->setMinimumHeight(t->heightForWidth(330 - 28));
    return t;
}

// A value over a small label, in white on the banner.
QWidget *figure(LzText *value, const QString &label)
{
    auto *w = new QWidget;
    auto *l = AccountLook::vbox(w, 2);
    l->addWidget(value);
    // The label's alpha of 200 makes it slightly fainter than the white value above it.
    l->addWidget(new LzText(label, {.size = 11.5, .color = QColor(255, 255, 255, 200)}));
    return w;
}

} // namespace

QHBoxLayout *AccountLook::hbox(QWidget *host, int spacing)
{
    // Passing host installs the layout on it, so the host must not already have one; Qt refuses to
    // set a second layout.
    auto *l = new QHBoxLayout(host);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

QVBoxLayout *AccountLook::vbox(QWidget *host, int spacing)
{
    auto *l = new QVBoxLayout(host);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

// Always two decimals after a yuan sign: 12.5 gives ¥12.50, and a negative value gives ¥-3.00.
QString AccountLook::money(double v) { return QStringLiteral("¥") + QString::number(v, 'f', 2); }

LzText *AccountLook::text(const QString &s, qreal size, QRgb color, int weight, int lines)
{
    return new LzText(s, {.size = size, .weight = weight, .color = QColor::fromRgba(color), .maxLines = lines});
}

// ---- data

QString AccountData::displayName() const
{
    // Prefers the loaded profile's name, then the session user's name, then an em dash.
    // AccountBanner::apply checks for that exact dash to detect that there is no name.
    if (profile && !profile->username.isEmpty())
        return profile->username;
    const std::optional<QorUser> user = Session::I().user();
    if (user && !user->username.isEmpty())
        return user->username;
    return QStringLiteral("—");
}

double AccountData::balance() const
{
    // A present profile wins even if its coin is zero. The session user is read only when there is
    // no profile, and the result is 0 when nobody is signed in.
    if (profile)
        return profile->coin;
    const std::optional<QorUser> user = Session::I().user();
    return user ? user->coin : 0;
}

QString AccountData::email() const
{
    // An empty profile email falls through to the session user's email, which may itself be empty.
    if (profile && !profile->email.isEmpty())
        return profile->email;
    const std::optional<QorUser> user = Session::I().user();
    return user ? user->email : QString();
}

// ---- banner

AccountBanner::AccountBanner()
{
    auto *l = AccountLook::hbox(this, 16);
    l->setContentsMargins(20, 18, 24, 18);
    m_glyph = new LzText(QString(), {.size = 22, .weight = 700, .color = Qt::white, .align = Qt::AlignCenter});
    l->addWidget(new GlyphBox(m_glyph));
    auto *who = new QWidget;
    auto *w = AccountLook::vbox(who, 6);
    m_name = new LzText(QString(), {.size = 18, .weight = 700, .color = Qt::white});
    w->addWidget(m_name);
    auto *tags = new QWidget;
    auto *tl = AccountLook::hbox(tags, 6);
    m_level = new LzTag(QString(), LzTagTone::brand);
    m_mode = new LzTag(QString(), LzTagTone::green);
    tl->addWidget(m_level);
    tl->addWidget(m_mode);
    tl->addStretch(1);
    w->addWidget(tags);
    l->addWidget(who, 1);
    // All three banner figures share one style so their values line up at the same size and
    // weight.
    const LzText::Style figureStyle{.size = 18, .weight = 700, .color = Qt::white};
    m_coin = new LzText(QString(), figureStyle);
    m_expire = new LzText(QString(), figureStyle);
    m_unread = new LzText(QString(), figureStyle);
    l->addWidget(figure(m_coin, QStringLiteral("账户余额")));
    l->addSpacing(12);
    l->addWidget(figure(m_expire, QStringLiteral("会员到期")));
    l->addSpacing(12);
    l->addWidget(figure(m_unread, QStringLiteral("未读通知")));
}

void AccountBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs diagonally from the top-left to the bottom-right corner, under a rounded
    // outline with no border.
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, QColor::fromRgba(0xFF6D5CE8));
    g.setColorAt(1, QColor::fromRgba(0xFF8B7BF5));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(rect()), 14, 14);
}

void AccountBanner::apply(const AccountData &data)
{
    const QString name = data.displayName();
    // Compares against the placeholder dash from displayName, so a real name that is only a dash
    // also counts as unnamed.
    const bool named = name != QStringLiteral("—");
    // Takes the first UTF-16 unit of the name, so "Alice" gives "A". With no name, a fixed glyph
    // is shown instead.
    m_glyph->setText(named ? name.left(1) : QStringLiteral("岚"));
    m_name->setText(name);
    QString level = QStringLiteral("普通会员");
    // A loaded profile's levelText is used as it is, even if empty. Otherwise the session user's
    // level code is mapped to a label, and unknown codes or no user keep the default label.
    if (data.profile) {
        level = data.profile->levelText;
    } else if (const std::optional<QorUser> user = Session::I().user()) {
        if (user->level == QLatin1String("vip"))
            level = QStringLiteral("VIP 会员");
        else if (user->level == QLatin1String("svip"))
            level = QStringLiteral("SVIP 会员");
        else if (user->level == QLatin1String("staff"))
            level = QStringLiteral("运营");
    }
    m_level->setText(level);
    // The mode tag appears only when the status is opened. Its text picks the cloud or the local
    // label.
    m_mode->setVisible(data.status.opened);
    m_mode->setText(data.status.isCloud() ? QStringLiteral("云托管") : QStringLiteral("本地模式"));
    m_coin->setText(AccountLook::money(data.balance()));
    const QString expire = data.profile ? data.profile->expireAt : QString();
    m_expire->setText(expire.isEmpty() ? QStringLiteral("—") : expire);
    m_unread->setText(QString::number(data.notices.unread));
}

// ---- profile card

AccountProfileCard::AccountProfileCard(const AccountActions &actions) : m_card(new LzCard)
{
    QVBoxLayout *b = m_card->body();
    b->setSpacing(10);
    b->addWidget(new LzSectionTitle(QStringLiteral("账号资料"), QStringLiteral("badge")));
    // Each row pairs a fixed 72 px caption with a value label. The row is returned so the caller
    // can hide it, as is done for the phone row.
    auto addRow = [b](const QString &label, LzText *value) {
        auto *row = new QWidget;
        auto *l = AccountLook::hbox(row, 8);
        auto *name = AccountLook::text(label, 12.5, Lz::kMutedText);
        name->setFixedWidth(72);
        l->addWidget(name);
        l->addWidget(value, 1);
        b->addWidget(row);
        return row;
    };
    m_id = AccountLook::text(QString(), 13, Lz::kText);
    m_expire = AccountLook::text(QString(), 13, Lz::kText);
    m_coin = AccountLook::text(QString(), 13, Lz::kText);
    m_email = AccountLook::text(QString(), 13, Lz::kText);
    m_phone = AccountLook::text(QString(), 13, Lz::kText);
    addRow(QStringLiteral("用户 ID"), m_id);
    addRow(QStringLiteral("会员到期"), m_expire);
    addRow(QStringLiteral("余额"), m_coin);
    addRow(QStringLiteral("邮箱"), m_email);
    m_phoneRow = addRow(QStringLiteral("手机号"), m_phone);
    b->addWidget(new LzDivider);
    // The callback is copied so the button holds it by value; the card keeps no AccountActions of
    // its own.
    const auto openWeb = actions.openWeb;
    b->addWidget(new LzBtn(
        QStringLiteral("在网页端修改资料"), [openWeb] { openWeb(QStringLiteral("/console/index.php?page=account")); },
        {.icon = QStringLiteral("open_in_new"), .kind = LzBtnKind::ghost, .small = true, .block = true}));
    b->addWidget(note(QStringLiteral("改昵称、换头像、改密码都要二次验证，这部分留在网页端做更安全。")));
}

void AccountProfileCard::apply(const AccountData &data)
{
    const std::optional<QorUser> user = Session::I().user();
    // The ID comes from the profile when there is one, then from the session user, and is a dash
    // when neither exists.
    if (data.profile)
        m_id->setText(QString::number(data.profile->id));
    else
        m_id->setText(user ? QString::number(user->id) : QStringLiteral("—"));
    const QString expire = data.profile ? data.profile->expireAt : QString();
    m_expire->setText(expire.isEmpty() ? QStringLiteral("以网页端为准") : expire);
    m_coin->setText(AccountLook::money(data.balance()));
    const QString mail = data.email();
    // The profile card masks with maskEmail, while the security card uses maskMail for the same
    // kind of value.
    m_email->setText(mail.isEmpty() ? QStringLiteral("未绑定") : AccountCenterPage::maskEmail(mail));
    const QString phone = data.profile ? data.profile->phone : QString();
    // The phone row is hidden when there is no profile or no phone number, but mask() is still
    // called with the empty string.
    m_phoneRow->setVisible(!phone.isEmpty());
    m_phone->setText(AccountCenterPage::mask(phone));
}

// ---- security card

AccountSecurityCard::AccountSecurityCard(const AccountActions &actions) : m_card(new LzCard)
{
    QVBoxLayout *b = m_card->body();
    b->setSpacing(12);
    b->addWidget(new LzSectionTitle(QStringLiteral("账号安全"), QStringLiteral("shield")));
    const auto openWeb = actions.openWeb;
    // Every link opens the same console path, whichever row it sits on.
    auto addRow = [openWeb, b](const QString &icon, const QString &label, LzText *value, const QString &action) {
        auto *row = new QWidget;
        auto *l = AccountLook::hbox(row, 10);
        l->addWidget(new LzIcon(icon, 18, QColor::fromRgba(Lz::kSecondaryText)));
        auto *name = AccountLook::text(label, 13, Lz::kText);
        l->addWidget(name);
        l->addStretch(1);
        l->addWidget(value);
        QWidget *link = nullptr;
        // A row gets a link only when its action text is non-empty. The link is returned, or null
        // when there is none, so apply() can toggle the bind link.
        if (!action.isEmpty()) {
            link = new LzTap(AccountLook::text(action, 12.5, Lz::kBrand, 600),
                             [openWeb] { openWeb(QStringLiteral("/console/index.php")); });
            link->setCursor(Qt::PointingHandCursor);
            link->setAccessibleName(action);
            l->addWidget(link);
        }
        b->addWidget(row);
        return link;
    };
    m_mail = AccountLook::text(QString(), 12.5, Lz::kSecondaryText);
    m_devices = AccountLook::text(QString(), 12.5, Lz::kSecondaryText);
    m_created = AccountLook::text(QString(), 12.5, Lz::kSecondaryText);
    m_bindLink = addRow(QStringLiteral("mail_outline"), QStringLiteral("登录邮箱"), m_mail, QStringLiteral("去绑定"));
    addRow(QStringLiteral("lock_outline"), QStringLiteral("登录密码"),
           AccountLook::text(QStringLiteral("已设置"), 12.5, Lz::kSecondaryText), QStringLiteral("去修改"));
    addRow(QStringLiteral("devices"), QStringLiteral("登录设备"), m_devices, QStringLiteral("查看"));
    addRow(QStringLiteral("verified_user"), QStringLiteral("二次验证"),
           AccountLook::text(QStringLiteral("未开启"), 12.5, Lz::kSecondaryText), QStringLiteral("去开启"));
    // The registration row has no action, so its returned link is null and is discarded.
    addRow(QStringLiteral("event"), QStringLiteral("注册时间"), m_created, QString());
    b->addWidget(new LzDivider);
    b->addWidget(note(QStringLiteral("同一个账号在多台设备登录会互相顶号，发布前建议只留一台。")));
    b->addStretch(1);
}

void AccountSecurityCard::apply(const AccountData &data)
{
    // Reads only the profile's email, with no session fallback, so a session email alone still
    // shows as unbound here.
    const QString mail = data.profile ? data.profile->email : QString();
    m_mail->setText(mail.isEmpty() ? QStringLiteral("未绑定") : AccountCenterPage::maskMail(mail));
    // The bind link is shown only while no email is bound.
    m_bindLink->setVisible(mail.isEmpty());
    // Counts every listed device whether online or not; for example, three devices show "3"
    // followed by the suffix.
    m_devices->setText(QString::number(data.devices.size()) + QStringLiteral(" 台在用"));
    const QString created = data.profile ? data.profile->createdAt : QString();
    // Falls back to a dash both when there is no profile and when it has an empty creation time.
    m_created->setText(created.isEmpty() ? QStringLiteral("—") : created);
}
