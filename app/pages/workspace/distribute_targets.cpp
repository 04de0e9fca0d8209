/*
 * Builds and syncs the target picker of the distribution card. sync() reads the accounts and
 * platforms from GatewayState each time: with accounts it shows one selectable chip per account
 * and a line counting the invalid logins; with none it shows a prompt and one add-chip per
 * platform. Chips are rebuilt only when a signature list made from the fields they display
 * changes; otherwise only their selection is updated. Every user action leaves through the Actions
 * callbacks, and the widget keeps no selection of its own.
 */
#include "pages/workspace/distribute_targets.h"

#include "core/platform_name.h"

#include "core/gateway_state.h"
#include "start/lz.h"
#include "ui/lz_btn.h"
#include "ui/lz_flow_layout.h"
#include "ui/lz_icon.h"
#include "ui/lz_target_chip.h"
#include "ui/lz_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Tiny ghost button, used for the header actions.
LzBtn *tinyGhost(const QString &label, const QString &icon, std::function<void()> onPressed)
{
    return new LzBtn(label, std::move(onPressed), {.icon = icon, .kind = LzBtnKind::ghost, .tiny = true});
}

} // namespace

DistributeTargets::DistributeTargets(Actions actions, QWidget *parent) : QWidget(parent), m_actions(std::move(actions))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    m_count = new LzText(QString(), {.size = 12.5, .color = QColor::fromRgba(Lz::kMutedText)});
    // The button only reports the tap; the owner decides what gets toggled, and the next sync()
    // sets its label.
    m_all = tinyGhost(QStringLiteral("全选"), QString(), [this] { m_actions.toggleAll(); });
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(
        new LzText(QStringLiteral("发布目标"), {.size = 13, .weight = 600, .color = QColor::fromRgba(Lz::kText)}));
    head->addWidget(m_count);
    head->addStretch(1);
    head->addWidget(m_all);
    head->addWidget(tinyGhost(QStringLiteral("管理账号"), QStringLiteral("people"), [this] { m_actions.openAccounts(); }));
    col->addLayout(head);
    col->addSpacing(8);

    m_chipBox = new QWidget;
    // The flow layout is parented to the box, so chips added through m_chipBox->layout() wrap onto
    // new lines.
    new LzFlowLayout(7, 7, m_chipBox);
    col->addWidget(m_chipBox);
    m_invalidLine = new LzText(QString(), {.size = 12.5, .color = QColor::fromRgba(Lz::kWarning)});
    col->addSpacing(6);
    col->addWidget(m_invalidLine);

    m_matrix = new QWidget;
    auto *matrixCol = new QVBoxLayout(m_matrix);
    matrixCol->setContentsMargins(0, 0, 0, 0);
    matrixCol->setSpacing(10);
    auto *matrixHead = new QHBoxLayout;
    matrixHead->setSpacing(7);
    matrixHead->addWidget(new LzIcon(QStringLiteral("info"), 16, QColor::fromRgba(Lz::kWarning)), 0, Qt::AlignTop);
    m_matrixText = new LzText(QString(), {.size = 12.5, .color = QColor::fromRgba(Lz::kSecondaryText), .maxLines = 0});
    matrixHead->addWidget(m_matrixText, 1);
    matrixCol->addLayout(matrixHead);
    m_matrixChips = new QWidget;
    new LzFlowLayout(7, 7, m_matrixChips);
    matrixCol->addWidget(m_matrixChips);
    col->addWidget(m_matrix);
}

// Filters the shared account list on each call; nothing is cached.
QList<AccountInfo> DistributeTargets::validAccounts()
{
    QList<AccountInfo> out;
    for (const AccountInfo &a : GatewayState::I().accounts())
        if (a.valid)
            out << a;
    return out;
}

void DistributeTargets::sync(const QStringList &targets, bool local)
{
    const QList<AccountInfo> &accounts = GatewayState::I().accounts();
    const int valid = int(validAccounts().size());
    // The denominator counts valid accounts only: two chosen out of five valid accounts, with two
    // more invalid, shows "2/5".
    m_count->setText(QStringLiteral("%1/%2").arg(targets.size()).arg(valid));
    m_all->setVisible(valid > 0);
    // Only sizes are compared: three targets and three valid accounts give 全不选, anything else 全选.
    m_all->setText(targets.size() == valid ? QStringLiteral("全不选") : QStringLiteral("全选"));
    // Lets the header layout take the width of the new label.
    m_all->updateGeometry();

    // With no account at all the chip box is swapped for the platform matrix, whose prompt depends
    // on local or cloud mode.
    const bool empty = accounts.isEmpty();
    m_chipBox->setVisible(!empty);
    m_matrix->setVisible(empty);
    if (empty) {
        m_invalidLine->hide();
        m_matrixText->setText(local ? QStringLiteral("还没有登录任何平台账号。扫码登录一次，之后就能在这里一键分发。")
                                    : QStringLiteral("云端主机上还没有平台账号。账号登录态跟着执行器走，需要先登录。"));
        // Key, name and colour are joined with the \x1f separator so neighbouring fields cannot
        // run together; the matrix chips are rebuilt only when this list differs from the last
        // one.
        QStringList signature;
        for (const PlatformInfo &p : GatewayState::I().platforms())
            signature << p.key + u'\x1f' + p.name + u'\x1f' + QString::number(p.color);
        if (signature != m_matrixSignature) {
            QLayout *flow = m_matrixChips->layout();
            // Each item is taken out, its widget deleted and the item freed, which empties the
            // flow before it is refilled.
            while (QLayoutItem *item = flow->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            for (const PlatformInfo &p : GatewayState::I().platforms()) {
                auto *chip = new LzAddChip(p.name, QColor::fromRgba(p.color));
                // Every platform chip leads to the account screen; none of them picks a platform
                // directly.
                connect(chip, &QAbstractButton::clicked, this, [this] { m_actions.openAccounts(); });
                flow->addWidget(chip);
            }
            m_matrixSignature = signature;
        }
        // Returns early: the account chips and the invalid line are left as they are, only hidden.
        return;
    }

    // Validity and platform name are part of the signature, so a login turning invalid or a
    // renamed platform also rebuilds the chips.
    QStringList signature;
    for (const AccountInfo &a : accounts)
        signature << targetKey(a) + u'\x1f' + a.nickname + u'\x1f' + QString::number(a.valid) + u'\x1f' +
                         platformName(a.platform);
    if (signature != m_chipSignature) {
        qDeleteAll(m_chips);
        m_chips.clear();
        for (const AccountInfo &a : accounts) {
            // Shows the nickname, else the raw account; the platform|account key is kept as a chip
            // property so selection can be matched later without the account.
            auto *chip = new LzTargetChip(platformName(a.platform), a.nickname.isEmpty() ? a.account : a.nickname, a.valid);
            chip->setProperty("targetKey", targetKey(a));
            // The account is captured by value, so a tap reports it as it was when the chip was
            // built.
            connect(chip, &QAbstractButton::clicked, this, [this, a] { m_actions.tapChip(a); });
            m_chipBox->layout()->addWidget(chip);
            m_chips << chip;
        }
        m_chipSignature = signature;
    }
    for (LzTargetChip *chip : m_chips)
        chip->setSelected(targets.contains(chip->property("targetKey").toString()));
    // All accounts minus the valid ones; the warning line shows only when this is above zero.
    const int invalid = int(accounts.size()) - valid;
    m_invalidLine->setVisible(invalid > 0);
    m_invalidLine->setText(QStringLiteral("有 %1 个账号登录态失效，点击后去重新扫码").arg(invalid));
}
