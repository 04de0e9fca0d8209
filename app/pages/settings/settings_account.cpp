/*
 * Builds the "账号" settings card from the session's current user and runs the local sign-out. The
 * constructor reads the user once, so the card shows whoever was signed in when it was built; only
 * the detail line is kept as a member, and detailLine reads it back. signOut asks first, calls the
 * session's sign-out when a token exists, and always ends by resetting the gateway state.
 */
#include "pages/settings/settings_account.h"

#include "core/gateway_state.h"
#include "start/core/log.h"
#include "start/core/session.h"
#include "core/user_level.h"
#include "pages/settings/settings_parts.h"
#include "ui/lz_card.h"
#include "ui/confirm_dialog.h"
#include "start/lz.h"
#include "ui/lz_avatar.h"
#include "ui/lz_banner.h"
#include "ui/lz_btn.h"
#include "ui/lz_section_title.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Built outside the coroutine: GCC cannot take these initializers inside one.
ConfirmOptions signOutQuestion()
{
    return {.title = QStringLiteral("退出登录"),
            .message = QStringLiteral("会清除本机保存的登录态，账号在各平台的发布登录态不受影响。"),
            .confirm = QStringLiteral("确认退出"),
            .danger = true};
}

} // namespace

SettingsAccount::SettingsAccount(QWidget *parent) : QWidget(parent)
{
    // With no signed-in user an empty QorUser is used, so every field below falls back to its
    // empty value.
    const QorUser user = Session::I().user().value_or(QorUser{});
    LzCard *card = SettingsParts::card();
    QVBoxLayout *col = card->body();
    col->addWidget(new LzSectionTitle(QStringLiteral("账号"), QStringLiteral("person")));

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    // The "-" fallback is only for the label; the avatar below still gets the raw, possibly empty,
    // username.
    const QString name = user.username.isEmpty() ? QStringLiteral("-") : user.username;
    row->addWidget(new LzAvatar(user.username, user.logo, 42), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    auto *nameText = new LzText(name, {.size = 15, .weight = 600, .color = QColor::fromRgba(Lz::kText)});
    nameText->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    nameRow->addWidget(nameText, 0, Qt::AlignVCenter);
    nameRow->addWidget(new LzTag(levelLabel(user.level), LzTagTone::brand), 0, Qt::AlignVCenter);
    nameRow->addStretch(1);
    texts->addLayout(nameRow);
    m_detail = new LzText((user.email.isEmpty() ? QStringLiteral("未绑定邮箱") : user.email)
                              + QStringLiteral("　·　余额 ¥") + QString::number(user.coin, 'f', 2),
                          {.size = 12.5, .color = QColor::fromRgba(Lz::kMutedText)});
    // The Ignored horizontal policy lets a long e-mail shrink with the card instead of widening
    // the row.
    m_detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
    row->addWidget(new LzBtn(QStringLiteral("退出登录"), [this] { signOut(); },
                             {.kind = LzBtnKind::danger, .small = true}),
                   0, Qt::AlignVCenter);
    col->addLayout(row);
    col->addSpacing(14);
    col->addWidget(new LzBanner(QStringLiteral("一个账号可以同时在多台设备登录，互不踢下线。"
                                               "手机端（规划中）登录的是同一个账号，用来扫码确认和看数据。"),
                                QStringLiteral("devices"), LzTagTone::gray));
    SettingsParts::place(this, card, 2);
}

QString SettingsAccount::detailLine() const
{
    return m_detail->text();
}

QCoro::Task<> SettingsAccount::signOut()
{
    const bool confirmed = co_await confirmDialog(this, signOutQuestion());
    if (!confirmed)
        co_return;
    // From here on nothing of this screen is touched: signing out removes it.
    Session &session = Session::I();
    // Only a present, non-empty token is passed to the session's sign-out; with none that call is
    // skipped and only the local reset runs.
    if (session.token() && !session.token()->isEmpty()) {
        try {
            co_await session.signOut();
        } catch (const std::exception &e) {
            Log::e(QStringLiteral("auth"), QStringLiteral("退出登录失败：") + QString::fromUtf8(e.what()));
        }
    }
    // Runs whether or not the session call succeeded.
    GatewayState::I().reset();
}
