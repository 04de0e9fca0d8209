/*
 * Builds the target column of the publish page: a card of platform rows, one per offered platform,
 * and a summary card with the picked platforms as tags and the publish button. It also builds the
 * body of the account choice dialog. sync is the only entry point for state. Rows and tags are
 * kept by key through keepers, re-read on every call and re-placed only when their order changes.
 * Row clicks and buttons call back through Actions.
 */
#include "pages/publish/publish_targets.h"

#include "core/engine_records.h"
#include "core/navigation.h"
#include "ui/lz_accessible.h"
#include "ui/lz_dot.h"
#include "core/platform_name.h"
#include "core/publish/publish_draft.h"
#include "start/lz.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_empty.h"
#include "ui/lz_flow_layout.h"
#include "ui/lz_focus_order.h"
#include "start/lz_style.h"
#include "ui/lz_icon.h"
#include "ui/lz_press.h"
#include "ui/lz_section_title.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"
#include "ui/lz_tint_box.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// Border colour of a picked platform row; unpicked rows use the line colour.
constexpr QRgb kPickedBorder = 0xFFDCD4FF;

// Muted wrapped text for the notes under each card.
LzText *targetsGrey(const QString &t, qreal size = 12, int maxLines = 0)
{
    return new LzText(t, {.size = size, .color = QColor::fromRgba(Lz::kMutedText), .maxLines = maxLines, .lineHeight = 1.5});
}

// One account of the choice dialog; a click anywhere toggles it.
class AccountCheckRow : public QWidget
{
public:
    // The check starts from whether the shared working list holds this account. The press covers
    // the whole row, and the row presents itself as a checkbox to accessibility.
    AccountCheckRow(const AccountInfo &a, std::shared_ptr<QStringList> working)
        : m_name(a.account), m_working(std::move(working)), m_check(new PublishCheck(m_working->contains(a.account)))
    {
        new LzPress(this, [this] { toggle(); });
        setAccessibleName(a.account);
        LzAccessible::setRole(this, QAccessible::CheckBox);
        LzAccessible::setChecked(this, m_working->contains(a.account));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(4, 6, 4, 6);
        row->setSpacing(10);
        row->addWidget(m_check);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new LzText(a.account, {.size = 13, .weight = 500, .color = QColor::fromRgba(Lz::kText)}));
        // An account that is not valid is still listed and can be chosen; only its text and dot
        // turn to the warning colour.
        texts->addWidget(new LzText(a.valid ? QStringLiteral("登录态正常") : QStringLiteral("登录态待检，可能要重新扫码"),
                                    {.size = 11.5, .color = QColor::fromRgba(a.valid ? Lz::kMutedText : Lz::kWarning)}));
        row->addLayout(texts, 1);
        row->addWidget(new LzDot(QColor::fromRgba(a.valid ? Lz::kSuccess : Lz::kWarning), 8));
        setAccessibleDescription(a.valid ? QStringLiteral("登录态正常") : QStringLiteral("登录态待检，可能要重新扫码"));
    }
    // Re-reads the shared list. Toggling and the dialog's select all and select none buttons call
    // this, so every row reflects the list.
    void syncCheck()
    {
        m_check->setChecked(m_working->contains(m_name));
        LzAccessible::setChecked(this, m_check->isChecked());
    }

private:
    // Edits the shared list directly. Whoever opened the dialog reads it once the dialog closes.
    void toggle()
    {
        if (m_working->contains(m_name))
            m_working->removeAll(m_name);
        else
            m_working->append(m_name);
        syncCheck();
    }

    QString m_name;
    std::shared_ptr<QStringList> m_working;
    PublishCheck *m_check;
};

} // namespace

// The buttons capture rows, which is still empty when they are created; rows are appended
// afterwards, so the list is shared through a pointer. Select all appends the missing accounts in
// list order and keeps the ones already chosen. Select none empties the list.
QWidget *publishAccountChoice(const QList<AccountInfo> &accounts, std::shared_ptr<QStringList> working)
{
    auto *box = new QWidget;
    box->setFixedWidth(360);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto rows = std::make_shared<QList<AccountCheckRow *>>();
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(new LzBtn(QStringLiteral("全选"), [accounts, working, rows] {
        for (const AccountInfo &a : accounts)
            if (!working->contains(a.account))
                working->append(a.account);
        for (AccountCheckRow *r : *rows)
            r->syncCheck();
    }, {.kind = LzBtnKind::plain, .tiny = true}));
    buttons->addWidget(new LzBtn(QStringLiteral("全不选"), [working, rows] {
        working->clear();
        for (AccountCheckRow *r : *rows)
            r->syncCheck();
    }, {.kind = LzBtnKind::plain, .tiny = true}));
    buttons->addStretch(1);
    col->addLayout(buttons);
    col->addSpacing(6);
    for (const AccountInfo &a : accounts) {
        auto *r = new AccountCheckRow(a, working);
        rows->append(r);
        col->addWidget(r);
    }
    return box;
}

// m_onTap is kept so that sync can remove the tap action from a row without accounts and restore
// it later. A check, a badge and the name and status texts sit on the left, and the accounts and
// login buttons sit on the right.
PublishPlatRow::PublishPlatRow(const QString &key, std::function<void()> onTap, std::function<void()> onAccounts)
    : PublishBox(Qt::white, QColor::fromRgba(Lz::kLine), 1, 11), m_onTap(std::move(onTap)),
      m_press(new LzPress(this, m_onTap)), m_key(key)
{
    LzStyle::setFocusRadius(this, 11);
    LzAccessible::setRole(this, QAccessible::CheckBox);
    LzAccessible::setChecked(this, false);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 10, 9);
    row->setSpacing(10);
    auto *left = new QWidget;
    auto *leftRow = new QHBoxLayout(left);
    leftRow->setContentsMargins(0, 0, 0, 0);
    leftRow->setSpacing(10);
    m_check = new PublishCheck;
    m_badge = new PublishBadge;
    leftRow->addWidget(m_check);
    leftRow->addWidget(m_badge);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name = new LzText(QString(), {.size = 13, .weight = 500, .color = QColor::fromRgba(Lz::kText)});
    m_status = new LzText(QString(), {.size = 11.5, .color = QColor::fromRgba(Lz::kMutedText)});
    texts->addWidget(m_name);
    texts->addWidget(m_status);
    leftRow->addLayout(texts, 1);
    // Only the left part fades, so the login button of a row without accounts stays at full
    // strength.
    m_fade = new QGraphicsOpacityEffect(left);
    m_fade->setOpacity(1);
    left->setGraphicsEffect(m_fade);
    row->addWidget(left, 1);
    m_accounts = new LzBtn(QString(), std::move(onAccounts),
                           {.icon = QStringLiteral("arrow_drop_down"), .kind = LzBtnKind::ghost, .tiny = true});
    m_login = new LzBtn(QStringLiteral("去登录"), [] { shellNavigate().set(QStringLiteral("accounts")); },
                        {.icon = QStringLiteral("login"), .kind = LzBtnKind::soft, .tiny = true});
    row->addWidget(m_accounts);
    row->addWidget(m_login);
}

bool PublishPlatRow::picked() const { return m_check->isChecked(); }

// waiting counts chosen accounts whose login state is not valid. The status then follows one of
// three cases: no accounts (red), nothing waiting (muted count plus account text) or some waiting
// (warning). Example: 3 accounts with 2 chosen, 1 of which is not valid, gives "2/3 个号 · 1
// 个登录态待检".
void PublishPlatRow::sync(const PlatformInfo &p, const PublishDraft &s, const PublishDraft::Engine &engine)
{
    const QList<AccountInfo> accounts = engine.accountsOf(p.key);
    const QStringList chosen = s.accountsFor(engine, p.key);
    const bool picked = s.plats.contains(p.key);
    int waiting = 0;
    for (const AccountInfo &a : accounts)
        if (!a.valid && chosen.contains(a.account))
            ++waiting;
    m_bare = accounts.isEmpty();

    m_check->setChecked(picked);
    m_badge->set(p.badge(), QColor::fromRgba(p.color));
    m_name->setText(p.name);
    if (m_bare) {
        m_status->setText(QStringLiteral("未登录账号"));
        publishSetColor(m_status, QColor::fromRgba(Lz::kDanger));
    } else if (waiting == 0) {
        m_status->setText(QStringLiteral("%1/%2 个号 · ").arg(chosen.size()).arg(accounts.size()) +
                          s.accText(engine, p.key));
        publishSetColor(m_status, QColor::fromRgba(Lz::kMutedText));
    } else {
        m_status->setText(QStringLiteral("%1/%2 个号 · %3 个登录态待检").arg(chosen.size()).arg(accounts.size()).arg(waiting));
        publishSetColor(m_status, QColor::fromRgba(Lz::kWarning));
    }
    // The accounts button is labelled with chosen over total and shown only when there is more
    // than one account to choose from.
    const QString accountsLabel = QStringLiteral("%1/%2 个号").arg(chosen.size()).arg(accounts.size());
    if (m_accounts->text() != accountsLabel)
        m_accounts->setText(accountsLabel);
    publishSetShown(m_accounts, accounts.size() > 1);
    publishSetShown(m_login, m_bare);
    m_fade->setOpacity(m_bare ? 0.55 : 1.0);
    // Runs only on a mismatch. A row without accounts that still has its tap action loses it, and
    // a row with accounts but no action gets m_onTap back.
    if (m_press->hasAction() == m_bare)
        m_press->setOnTap(m_bare ? std::function<void()>() : m_onTap);
    // Set only on change: the rows are synced on every change of the draft.
    LzAccessible::setName(this, p.name);
    LzAccessible::setDescription(this, m_status->text());
    // The row's own buttons say which platform they act on.
    LzAccessible::setDescription(m_login, p.name);
    LzAccessible::setDescription(m_accounts, p.name);
    LzAccessible::setChecked(this, picked);
    // Picked rows get the brand tint and a slightly thicker border.
    if (picked)
        setColors(QColor::fromRgba(Lz::kBrandTint), QColor::fromRgba(kPickedBorder), 1.3);
    else
        setColors(Qt::white, QColor::fromRgba(Lz::kLine), 1);
}


// Rows are keyed by platform key, and take returns true, so a row is reused for any new record
// with the same key; sync then reads the new record into it. Tags are keyed by platform key and
// start with no text.
PublishTargets::PublishTargets(Actions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions)),
      m_rows({.key = [](const PlatformInfo &p) { return p.key; },
              .make = [this](const PlatformInfo &p) {
                  const QString key = p.key;
                  return new PublishPlatRow(key, [this, key] { m_actions.togglePlat(key); },
                                            [this, key] { m_actions.pickAccounts(key); });
              },
              .take = [](QWidget *, const PlatformInfo &, const PlatformInfo &) { return true; }}),
      m_tags({.key = [](const QString &key) { return key; },
              .make = [](const QString &) { return new LzTag(QString(), LzTagTone::brand); }})
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);

    // First card: the platforms.
    auto *first = new LzCard(nullptr, {.flat = true});
    m_cards.append(first);
    // One button acts as select all and select none; sync sets its label.
    m_all = new LzBtn(QStringLiteral("全选"), [this] { m_actions.toggleAll(); }, {.kind = LzBtnKind::ghost, .tiny = true});
    first->body()->addWidget(new LzSectionTitle(QStringLiteral("发布到"), QStringLiteral("apps"), m_all, QStringLiteral("第 3 步")));
    auto *rows = new QWidget;
    m_rowBox = new QVBoxLayout(rows);
    m_rowBox->setContentsMargins(0, 0, 0, 0);
    m_rowBox->setSpacing(8);
    first->body()->addWidget(rows);
    // Shown by sync only when no platform is offered.
    m_noPlatforms = new LzEmpty(QStringLiteral("还没有可选平台"), QStringLiteral("引擎连接后会列出支持的平台"),
                                QStringLiteral("power_off"));
    first->body()->addWidget(m_noPlatforms);
    first->body()->addSpacing(10);
    first->body()->addWidget(targetsGrey(QStringLiteral("灰色平台表示还没登录账号，去「账号矩阵」扫码后就能选。")));
    col->addWidget(first);

    // Second card: what will be sent.
    auto *second = new LzCard(nullptr, {.flat = true});
    m_cards.append(second);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new LzIcon(QStringLiteral("send"), 16, QColor::fromRgba(Lz::kBrand)));
    m_summary = new LzText(QString(), {.size = 14, .weight = 600, .color = QColor::fromRgba(Lz::kText)});
    head->addWidget(m_summary, 1);
    second->body()->addLayout(head);
    second->body()->addSpacing(10);
    m_tagBox = new QWidget;
    auto *flow = new LzFlowLayout(6, 6, m_tagBox);
    flow->setContentsMargins(0, 0, 0, 10);
    second->body()->addWidget(m_tagBox);

    // The empty state of the summary card, shown while no platform is picked.
    m_emptyPick = new LzTintBox(QColor::fromRgba(Lz::kGrayFill), 10);
    auto *emptyCol = new QVBoxLayout(m_emptyPick);
    emptyCol->setContentsMargins(14, 14, 14, 14);
    emptyCol->setSpacing(10);
    emptyCol->addWidget(new LzText(QStringLiteral("上面勾一个平台，这里就能一键发布"),
                                   {.size = 12.5, .color = QColor::fromRgba(Lz::kMutedText), .maxLines = 0, .align = Qt::AlignHCenter}));
    m_pickWithAccounts = new LzBtn(QStringLiteral("全选有号的"), [this] { m_actions.pickAllWithAccounts(); },
                                   {.kind = LzBtnKind::soft, .tiny = true});
    emptyCol->addWidget(m_pickWithAccounts, 0, Qt::AlignHCenter);
    second->body()->addWidget(m_emptyPick);

    // Created with no action; sync attaches the submit action when publishing becomes possible.
    m_publish = new LzBtn(QString(), {}, {.icon = QStringLiteral("rocket_launch"), .kind = LzBtnKind::primary, .block = true});
    second->body()->addWidget(m_publish);
    second->body()->addSpacing(10);
    second->body()->addWidget(targetsGrey(QStringLiteral("发布过程中会打开真实浏览器窗口，属正常现象，别手动关掉。")));
    col->addWidget(second);
    col->addStretch(1);
}

void PublishTargets::sync(const PublishDraft &s, const PublishDraft::Engine &engine)
{
    const QList<PlatformInfo> offered = s.offered(engine);

    // Platform rows by key, in the engine's order; each row follows the draft itself.
    const QList<QWidget *> rows = m_rows.update(offered, m_rowBox);
    QList<PublishPlatRow *> order;
    // rows comes back aligned with offered by index, which lets each row be synced with its own
    // record.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        order.append(static_cast<PublishPlatRow *>(rows[i]));
        order.last()->sync(offered[i], s, engine);
    }
    // The rows are re-placed only when the sequence of row widgets differs from the last call.
    if (order != m_order) {
        lzPlaceRows(m_rowBox, rows);
        m_order = order;
        publishRelayout(m_rowBox->parentWidget());
    }
    publishSetShown(m_noPlatforms, offered.isEmpty());
    publishSetShown(m_all, !offered.isEmpty());
    // Compares counts only. For example, 4 offered and 4 picked shows "取消全选", matching toggleAll's
    // own test.
    const QString allLabel = s.plats.size() == offered.size() ? QStringLiteral("取消全选") : QStringLiteral("全选");
    if (m_all->text() != allLabel)
        m_all->setText(allLabel);

    // Summary.
    m_summary->setText(QStringLiteral("将发布到 %1 个平台").arg(s.plats.size()));
    auto *flow = static_cast<LzFlowLayout *>(m_tagBox->layout());
    QList<LzTag *> tags;
    // One tag per picked platform, in plats order, with its text refreshed on every call.
    const QList<QWidget *> tagRows = m_tags.update(s.plats, flow);
    for (qsizetype i = 0; i < tagRows.size(); ++i) {
        auto *t = static_cast<LzTag *>(tagRows[i]);
        t->setText(platformName(s.plats[i]) + QStringLiteral(" · ") + s.accText(engine, s.plats[i]));
        tags.append(t);
    }
    // When the order changes, every tag is removed and added again in the new order, so the flow
    // layout shows them as plats lists them.
    if (tags != m_tagOrder) {
        for (LzTag *t : tags)
            flow->removeWidget(t);
        for (LzTag *t : tags) {
            flow->addWidget(t);
            t->show();
        }
        m_tagOrder = tags;
        publishRelayout(m_tagBox);
    }
    publishSetShown(m_tagBox, !s.plats.isEmpty());
    // Busy, it stays in place with its action (refused while loading), so that it keeps the focus
    // until the page goes.
    publishSetShown(m_publish, !s.plats.isEmpty() || s.busy);

    // While busy, the label shows the latest progress text, or a generic text before any arrives.
    const QString label = s.busy ? (s.progress.isEmpty() ? QStringLiteral("处理中…") : s.progress)
                                 : QStringLiteral("一键发布到 %1 个平台").arg(s.plats.size());
    if (m_publish->text() != label)
        m_publish->setText(label);
    if (m_publish->isLoading() != s.busy)
        m_publish->setLoading(s.busy);
    // Outside busy, publishing needs a picked platform, some media and a title that is not blank
    // after trimming. The action is replaced only when the wanted state differs from the button's
    // current isEnabled().
    const bool enabled = s.busy || (!s.plats.isEmpty() && s.hasMedia() && !s.trimmedTitle().isEmpty());
    if (enabled != m_publish->isEnabled())
        m_publish->setOnPressed(enabled ? std::function<void()>([this] { m_actions.submit(); }) : std::function<void()>());

    // The empty state goes once platforms are picked; the focus in it goes to what takes its place: the
    // publish button, or the first platform row while that cannot be pressed.
    if (!s.plats.isEmpty())
        LzFocusOrder::handOver(m_emptyPick, m_publish->isEnabled() ? static_cast<QWidget *>(m_publish)
                                                                   : m_order.value(0));
    // The pick-with-accounts button only has something to pick when platforms are offered.
    publishSetShown(m_emptyPick, s.plats.isEmpty());
    publishSetShown(m_pickWithAccounts, !offered.isEmpty());
}
