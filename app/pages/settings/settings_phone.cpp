/*
 * Builds the phone pairing section. It shows a warning when no LAN token was found and chips for
 * up to three LAN addresses. Its pairing string is built from the chosen address, the engine's
 * port and the token, with buttons to copy it, put the token into the local connection and retest.
 * loadLan scans the addresses and reads the token, then rebuilds the chips. sync pushes that state
 * into every widget and runs at construction, after each load or address choice, and on every
 * GatewayState change. adoptToken and retest await the gateway and check that the widget still
 * exists before showing a toast.
 */
#include "pages/settings/settings_phone.h"

#include "core/gateway_state.h"
#include "core/lan_pairing.h"
#include "pages/settings/settings_parts.h"
#include "ui/lz_card.h"
#include "start/lz.h"
#include "ui/lz_btn.h"
#include "ui/lz_chip.h"
#include "ui/lz_field.h"
#include "ui/lz_icon.h"
#include "ui/lz_section_title.h"
#include "ui/lz_text.h"
#include "ui/lz_tint_box.h"
#include "ui/lz_toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr QRgb kPaleOrange = 0xFFFFF6ED;
constexpr QRgb kOrangeText = 0xFFB54708;

} // namespace

SettingsPhone::SettingsPhone(std::function<void(const QString &)> setToken, QWidget *parent)
    : QWidget(parent), m_setToken(std::move(setToken))
{
    LzCard *card = SettingsParts::card();
    QVBoxLayout *col = card->body();
    // The refresh button gets its handler from sync, so the handler can be removed while a load
    // runs.
    m_refresh = new LzBtn(QStringLiteral("刷新"), nullptr, {.kind = LzBtnKind::ghost, .tiny = true});
    col->addWidget(new LzSectionTitle(QStringLiteral("手机连接"), QStringLiteral("phone_iphone"), m_refresh,
                                      QStringLiteral("把配对串贴到手机端，手机就能用这台电脑的执行器")));

    // No token: the engine listens on loopback only.
    m_warning = new LzTintBox(QColor::fromRgba(kPaleOrange), 10);
    auto *warnRow = new QHBoxLayout(m_warning);
    warnRow->setContentsMargins(12, 10, 12, 10);
    warnRow->setSpacing(8);
    warnRow->addWidget(new LzIcon(QStringLiteral("warning_amber"), 16, QColor::fromRgba(Lz::kWarning)), 0,
                       Qt::AlignTop);
    warnRow->addWidget(
        new LzText(QStringLiteral("手机还连不上：当前执行器只监听 127.0.0.1（只有本机能访问）。\n"
                                  "先用「启动网关-局域网.bat」启动执行器，它会开放局域网并生成一个令牌。"),
                   {.size = 12.5, .color = QColor::fromRgba(kOrangeText), .maxLines = 0, .lineHeight = 1.6}),
        1);
    col->addWidget(m_warning);
    col->addSpacing(12);

    m_addressRow = new QWidget;
    m_chipRow = new QHBoxLayout(m_addressRow);
    m_chipRow->setContentsMargins(0, 0, 0, 12);
    m_chipRow->setSpacing(8);
    m_chipRow->addWidget(
        new LzText(QStringLiteral("本机地址"), {.size = 12.5, .color = QColor::fromRgba(Lz::kSecondaryText)}));
    m_chipRow->addStretch(1);
    col->addWidget(m_addressRow);
    m_noAddress = new QWidget;
    auto *noAddress = new QVBoxLayout(m_noAddress);
    noAddress->setContentsMargins(0, 0, 0, 12);
    noAddress->addWidget(
        new LzText(QStringLiteral("没有检测到局域网地址（电脑可能没连 WiFi / 网线）"),
                   {.size = 12.5, .color = QColor::fromRgba(Lz::kWarning), .maxLines = 0, .lineHeight = 1.5}));
    col->addWidget(m_noAddress);

    auto *pairBox = new LzTintBox(QColor::fromRgba(Lz::kBrandTint), 10);
    auto *pairRow = new QHBoxLayout(pairBox);
    pairRow->setContentsMargins(12, 10, 12, 10);
    m_pair = new QLabel;
    m_pair->setTextFormat(Qt::PlainText);
    m_pair->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pair->setWordWrap(true);
    // A long token has no blank to wrap at: it is cut rather than widening the card (copying takes it whole).
    m_pair->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_pair->setAccessibleName(QStringLiteral("配对串"));
    m_pair->setFont(SettingsParts::mono(12));
    QPalette pal = m_pair->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(Lz::kBrand));
    m_pair->setPalette(pal);
    pairRow->addWidget(m_pair);
    col->addWidget(new LzField(QStringLiteral("配对串"), pairBox, QStringLiteral("手机端「连接执行器 → 粘贴」即可，含地址和令牌")));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(new LzBtn(QStringLiteral("复制配对串"), [this] { copyPairString(); },
                                 {.icon = QStringLiteral("content_copy"), .kind = LzBtnKind::primary, .small = true}));
    // The adopt button also gets its handler from sync, which gives it none while there is no
    // token.
    m_adopt = new LzBtn(QStringLiteral("令牌填到本机连接"), nullptr, {.kind = LzBtnKind::ghost, .small = true});
    buttons->addWidget(m_adopt);
    buttons->addWidget(new LzBtn(QStringLiteral("重测本机连接"), [this] { retest(); },
                                 {.kind = LzBtnKind::ghost, .small = true}));
    buttons->addStretch(1);
    col->addLayout(buttons);
    col->addSpacing(12);
    col->addWidget(
        new LzText(QStringLiteral("开了局域网访问后，本机连接也必须带令牌（执行器对所有请求校验）。"
                                  "所以「令牌填到本机连接」要和手机端一起做。"),
                   {.size = 12, .color = QColor::fromRgba(Lz::kMutedText), .maxLines = 0, .lineHeight = 1.5}));

    connect(&GatewayState::I(), &GatewayState::changed, this, [this] { sync(); });
    sync();
    SettingsParts::place(this, card, 3);
}

// The port is read from the engine address GatewayState holds each time, so the pairing string
// follows a changed engine address at the next sync.
int SettingsPhone::port()
{
    return GatewayState::enginePort(GatewayState::I().url());
}

QString SettingsPhone::pairString() const
{
    return LanPairing::pairString(m_lanAddress, port(), m_lanToken);
}

QList<LzChip *> SettingsPhone::chips() const
{
    // Only direct children count, which excludes anything nested in them. Deleting the chips in
    // loadLan also takes them out of the row's layout.
    return m_addressRow->findChildren<LzChip *>(Qt::FindDirectChildrenOnly);
}

bool SettingsPhone::warningShown() const
{
    return !m_warning->isHidden();
}

bool SettingsPhone::noAddressShown() const
{
    return !m_noAddress->isHidden();
}

void SettingsPhone::loadLan()
{
    // A call during a running load is ignored.
    if (m_lanLoading)
        return;
    m_lanLoading = true;
    // This sync runs with m_lanLoading set, so refresh has no handler until the scan and the token
    // read finish.
    sync();
    const QStringList addresses = LanPairing::scan();
    const QString token = LanPairing::readToken();
    m_lanAddresses = addresses;
    // The first address found is chosen; QList::value gives an empty string when none was found.
    m_lanAddress = addresses.value(0);
    m_lanToken = token;
    m_lanLoading = false;

    // Old chips are removed before new ones are made, so a rescan never doubles them.
    for (LzChip *c : chips())
        delete c;
    // At most three chips are made. Each is inserted at count()-1, before the trailing stretch, so
    // the chips sit after the label in scan order.
    for (int i = 0; i < m_lanAddresses.size() && i < 3; ++i) {
        const QString a = m_lanAddresses[i];
        auto *chip = new LzChip(a, false, [this, a] { chooseAddress(a); });
        m_chipRow->insertWidget(m_chipRow->count() - 1, chip);
    }
    sync();
}

void SettingsPhone::chooseAddress(const QString &address)
{
    m_lanAddress = address;
    sync();
}

void SettingsPhone::sync()
{
    // While a load runs, an empty std::function is passed instead of a call to loadLan.
    m_refresh->setOnPressed(m_lanLoading ? std::function<void()>() : [this] { loadLan(); });
    m_warning->setVisible(m_lanToken.isEmpty());
    m_addressRow->setVisible(!m_lanAddresses.isEmpty());
    m_noAddress->setVisible(m_lanAddresses.isEmpty());
    for (LzChip *c : chips())
        c->setSelected(c->text() == m_lanAddress);
    m_pair->setText(pairString());
    m_adopt->setOnPressed(m_lanToken.isEmpty() ? std::function<void()>() : [this] { adoptToken(); });
}

void SettingsPhone::copyPairString()
{
    if (QClipboard *clip = QGuiApplication::clipboard())
        clip->setText(pairString());
    // The string is copied either way; the toast says whether the engine has a LAN token yet.
    lzToast(this, m_lanToken.isEmpty() ? QStringLiteral("已复制，但执行器还没开放局域网，手机仍连不上")
                                       : QStringLiteral("已复制，去手机端粘贴"));
}

QCoro::Task<> SettingsPhone::adoptToken()
{
    // The token is copied before the await, so a rescan during saving cannot change what gets
    // stored.
    const QString token = m_lanToken;
    if (token.isEmpty())
        co_return;
    QPointer<SettingsPhone> self(this);
    GatewayState &g = GatewayState::I();
    // The engine's token input is filled first, so it shows the token that is being saved.
    if (m_setToken)
        m_setToken(token);
    std::optional<QString> failure;
    try {
        // Saves the current engine address together with the LAN token. A thrown std::exception
        // becomes the failure text instead of escaping the coroutine.
        co_await g.save(g.url(), token);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // The section may be destroyed while saving; the QPointer is then null, and nothing more is
    // touched.
    if (!self)
        co_return;
    // A save failure is shown as an error. A successful save with no api afterwards is also
    // reported as an error, since the local connection still failed.
    if (failure)
        lzToast(this, QStringLiteral("保存失败：") + *failure, true);
    else if (!g.api())
        lzToast(this, QStringLiteral("已填令牌，但仍连不上：确认执行器是用局域网脚本启动的"), true);
    else
        lzToast(this, QStringLiteral("本机连接也带上令牌了"));
}

QCoro::Task<> SettingsPhone::retest()
{
    QPointer<SettingsPhone> self(this);
    GatewayState &g = GatewayState::I();
    // Forces a refresh of the gateway state, then toasts its status text, flagged as an error when
    // no api is available.
    co_await g.refresh(true);
    if (!self)
        co_return;
    lzToast(this, g.statusText(), !g.api());
}
