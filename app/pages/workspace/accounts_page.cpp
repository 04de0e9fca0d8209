/*
 * Shows the account matrix: each platform the engine reports, with its capabilities and a
 * scan-code login button, and under it its signed-in accounts, filtered by a local group chosen
 * from toolbar chips. rebuild runs on every GatewayState change and on the page's own busy and
 * group changes, but updates the view only when signature() differs from the last one shown; rows
 * are kept by key through LzRowKeeper and updated in place. Row actions are coroutines that call
 * the engine or platform API, toast the outcome and refresh GatewayState, which in turn calls
 * rebuild, guarding the page with a QPointer across awaits.
 */
#include "pages/workspace/accounts_page.h"

#include "core/api.h"
#include "core/engine_api.h"
#include "core/gateway_state.h"
#include "core/navigation.h"
#include "core/platform_api.h"
#include "ui/lz_dot.h"
#include "ui/lz_spinner_slot.h"
#include "pages/workspace/platform_login_dialog.h"
#include "ui/confirm_dialog.h"
#include "ui/lz_accessible.h"
#include "start/lz.h"
#include "ui/lz_banner.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_chip.h"
#include "ui/lz_dialog.h"
#include "ui/lz_divider.h"
#include "ui/lz_empty.h"
#include "ui/lz_field.h"
#include "ui/lz_flow_layout.h"
#include "ui/lz_icon.h"
#include "ui/lz_input.h"
#include "ui/lz_keyed_rows.h"
#include "ui/lz_page.h"
#include "ui/lz_page_head.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"
#include "ui/lz_tint_box.h"
#include "ui/lz_toast.h"

#include <QHBoxLayout>
#include <QHash>
#include <QSet>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <memory>

namespace {

// Poll counts and waits of the checks; timings() and setTimingsForTest read and replace them, and
// each check copies them once at its start so a change mid-run does not affect it.
AccountsPage::Timings g_accountsTimings;

// The busy label of "批量巡检".
const QString kAllAccounts = QStringLiteral("全部账号");

QWidget *miniStat(const QString &value, const QString &label, QRgb color)
{
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto *v = new LzText(value, {.size = 19, .weight = 700, .color = QColor::fromRgba(color)});
    // buildToolbar finds the value label by this object name to change the number later.
    v->setObjectName(QStringLiteral("statValue"));
    col->addWidget(v);
    col->addWidget(new LzText(label, {.size = 12, .color = QColor::fromRgba(Lz::kMutedText)}));
    w->setAccessibleName(label);
    return w;
}

QWidget *capLabel(const QString &text)
{
    auto *box = new LzTintBox(QColor::fromRgba(Lz::kPage), 5);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(7, 3, 7, 3);
    row->addWidget(new LzText(text, {.size = 11, .color = QColor::fromRgba(Lz::kSecondaryText)}));
    return box;
}

// Title is platform and account; 取消 answers false and 保存 true, which editGroup reads as whether to
// save.
LzDialogSpec groupDialog(const AccountInfo &account, QWidget *form)
{
    return {.title = account.platform + QStringLiteral(" · ") + account.account,
            .subtitle = QStringLiteral("分组只存在本机，用来把一批号归类管理"),
            .child = form,
            .actions = {LzDialog::action(QStringLiteral("取消"), false, {.kind = LzBtnKind::ghost, .small = true}),
                        LzDialog::action(QStringLiteral("保存"), true, {.small = true})},
            .width = 420};
}

} // namespace

const AccountsPage::Timings &AccountsPage::timings() { return g_accountsTimings; }
void AccountsPage::setTimingsForTest(Timings timings) { g_accountsTimings = timings; }

// One label per feature flag in a fixed order; note shows its image limit only when noteMax is at
// least 1, e.g. noteMax 9 gives the note label with 9. A non-empty category is worded as required
// for the bilibili key. samePlatform compares these lists, so a change here makes platform rows be
// built anew.
QStringList AccountsPage::capabilities(const PlatformInfo &p)
{
    QStringList out;
    if (p.video)
        out << QStringLiteral("视频");
    if (p.note)
        out << (p.noteMax >= 1 ? QStringLiteral("图文 ") + QString::number(p.noteMax) + QStringLiteral(" 张")
                               : QStringLiteral("图文"));
    if (p.thumb)
        out << QStringLiteral("封面");
    if (p.collection)
        out << QStringLiteral("合集");
    if (p.schedule)
        out << QStringLiteral("定时");
    if (p.draft)
        out << QStringLiteral("草稿");
    if (p.shortTitle)
        out << QStringLiteral("短标题");
    if (!p.category.isEmpty())
        out << (p.key == QLatin1String("bilibili") ? QStringLiteral("必选分区") : QStringLiteral("分区"));
    return out;
}

// Distinct non-empty groups sorted by QString::compare, case-sensitive, by UTF-16 code unit; this
// sets the order of the group chips.
QStringList AccountsPage::groups(const QList<AccountInfo> &accounts)
{
    QSet<QString> seen;
    for (const AccountInfo &a : accounts)
        if (!a.group.isEmpty())
            seen.insert(a.group);
    QStringList out(seen.begin(), seen.end());
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) { return a.compare(b) < 0; });
    return out;
}

bool AccountsPage::matchGroup(const AccountInfo &a) const
{
    // An empty filter matches every account; "#none" matches only accounts without a group; any
    // other value needs an exact match.
    if (m_group.isEmpty())
        return true;
    if (m_group == QLatin1String("#none"))
        return a.group.isEmpty();
    return a.group == m_group;
}

AccountsPage::AccountsPage(QWidget *parent) : QWidget(parent)
{
    auto *column = new QWidget;
    m_col = new QVBoxLayout(column);
    m_col->setContentsMargins(0, 0, 0, 0);
    m_col->setSpacing(14);
    auto *refresh = new LzBtn(QStringLiteral("刷新"), [] { GatewayState::I().refresh(true); },
                              {.icon = QStringLiteral("refresh"), .kind = LzBtnKind::ghost, .small = true});
    auto *publish = new LzBtn(QStringLiteral("去发布"), [] { shellNavigate().set(QStringLiteral("publish")); },
                              {.icon = QStringLiteral("rocket_launch"), .small = true});
    m_col->addWidget(new LzPageHead(QStringLiteral("账号矩阵"),
                                    QStringLiteral("每个平台扫一次码，登录态存在本机；发布时自动带上，不用反复登录"),
                                    QStringLiteral("people_alt"), {refresh, publish}));
    m_col->addWidget(new LzBanner(
        QStringLiteral("登录态就是一份浏览器 cookie 文件，只存在你自己的机器上（云托管时在你自己的云主机上），"
                       "我们服务器不存。失效了会标出来，点「检查」可以随时复核。"),
        QStringLiteral("shield"), LzTagTone::brand));
    // The stretch keeps the head and banner at the top; buildContent later inserts the content
    // right after the head.
    m_col->addStretch(1);

    m_page = new LzPage(column);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_page);

    // Every state change goes through rebuild, which skips the work when the shown signature is
    // unchanged.
    connect(&GatewayState::I(), &GatewayState::changed, this, [this] { rebuild(); });
    // The first call builds the content, since m_content is still null.
    rebuild();
}

AccountsPage::~AccountsPage()
{
    // The login dialog sits on the window: it closes with the page, and its polling stops.
    if (m_dialog)
        QMetaObject::invokeMethod(m_dialog.data(), &QDialog::reject, Qt::QueuedConnection);
}

void AccountsPage::setGroup(const QString &group)
{
    m_group = group;
    // The group is part of the signature, so the rebuild does redraw the rows and chips.
    rebuild();
}

namespace {
QString checkingText(const QString &label)
{
    return QStringLiteral("正在检查 ") + label + QStringLiteral("…");
}
} // namespace

void AccountsPage::setBusy(bool busy, const QString &label)
{
    m_busy = busy;
    m_busyLabel = label;
    // busy and label are part of the signature, so rebuild updates the spinner, the toolbar and
    // every row's buttons.
    rebuild();
    // The pressed button has nothing to say while the check runs: a reader hears that it started.
    if (busy)
        LzAccessible::notify(this, checkingText(label));
}

// Joins the ready flag, whether an Api exists, the busy state and label, the group filter, each
// platform's shown fields with its seven capability flags as one piece, a "|" and each account's
// fields; two calls with the same state give the same string, and rebuild then returns early.
QString AccountsPage::signature() const
{
    const GatewayState &g = GatewayState::I();
    QStringList parts{QString::number(g.ready()), QString::number(g.api().has_value()), QString::number(m_busy),
                      m_busyLabel, m_group};
    for (const PlatformInfo &p : g.platforms())
        parts << p.key << p.name << p.shortName << QString::number(p.color)
              << QStringLiteral("%1%2%3%4%5%6%7")
                     .arg(p.video)
                     .arg(p.note)
                     .arg(p.thumb)
                     .arg(p.collection)
                     .arg(p.schedule)
                     .arg(p.draft)
                     .arg(p.shortTitle)
              << QString::number(p.noteMax) << p.category;
    parts << QStringLiteral("|");
    for (const AccountInfo &a : g.accounts())
        parts << a.platform << a.account << a.loginAt << a.group << a.note << QString::number(a.valid);
    return parts.join(QChar(0x1f));
}

namespace {

// The actions of the rows, on the page.
struct RowActions
{
    // Built by buildContent around a guarded page pointer, so a row's button does nothing once the
    // page is gone.
    std::function<void(const AccountInfo &)> group, check, remove;
    std::function<void(const PlatformInfo &)> login;
};

// One account under its platform, updated in place as the state changes.
class AccountRow : public LzTintBox
{
public:
    AccountRow(const AccountInfo &a, const RowActions &actions)
        : LzTintBox(QColor::fromRgba(Lz::kPage), 9), m_actions(actions)
    {
        // rowsWith and accountRow find this row by the platform/account key; it is set once, as
        // rows are kept by account within one platform.
        setProperty("accountKey", a.platform + u'/' + a.account);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 10, 8);
        row->setSpacing(10);
        m_dot = new LzDot(QColor::fromRgba(0xFF12B76A));
        row->addWidget(m_dot, 0, Qt::AlignVCenter);
        auto *names = new QVBoxLayout;
        names->setSpacing(1);
        m_name = new LzText(a.account, {.size = 13, .weight = 500, .color = QColor::fromRgba(Lz::kText)});
        m_name->setMinimumWidth(40);
        names->addWidget(m_name);
        m_loginAt = new LzText(QString(), {.size = 11.5, .color = QColor::fromRgba(Lz::kMutedText)});
        names->addWidget(m_loginAt);
        row->addLayout(names, 1);
        m_group = new LzTag(QString(), LzTagTone::brand);
        row->addWidget(m_group, 0, Qt::AlignVCenter);
        m_valid = new LzTag(QString(), LzTagTone::green);
        row->addWidget(m_valid, 0, Qt::AlignVCenter);
        m_groupBtn = new LzBtn(QStringLiteral("分组"), {}, {.kind = LzBtnKind::ghost, .tiny = true});
        row->addWidget(m_groupBtn);
        m_check = new LzBtn(QStringLiteral("检查"), {}, {.kind = LzBtnKind::ghost, .tiny = true});
        row->addWidget(m_check);
        m_remove = new LzBtn(QStringLiteral("删除"), {}, {.kind = LzBtnKind::danger, .tiny = true});
        row->addWidget(m_remove);
    }

    // busy: a check runs; checking: it is this account's, and its button shows it.
    void setAccount(const AccountInfo &a, bool busy, bool checking)
    {
        // Green dot and a green 有效 tag for a valid login; orange and 待校验 otherwise.
        m_dot->setColor(QColor::fromRgba(a.valid ? 0xFF12B76A : 0xFFF79009));
        m_name->setText(a.account);
        // Shows only the first ten characters of loginAt; the line hides when loginAt is empty.
        m_loginAt->setText(QStringLiteral("登录于 ") + a.loginAt.left(10));
        m_loginAt->setVisible(!a.loginAt.isEmpty());
        m_group->setText(a.group);
        m_group->setVisible(!a.group.isEmpty());
        m_valid->setText(a.valid ? QStringLiteral("有效") : QStringLiteral("待校验"));
        m_valid->setTone(a.valid ? LzTagTone::green : LzTagTone::orange);
        const RowActions &act = m_actions;
        // Handlers are rebound on every update, so they capture the current account copy rather
        // than the one the row was made with.
        m_groupBtn->setOnPressed([f = act.group, a] { f(a); });
        m_check->setLoading(checking);
        // While another account's check runs, this check button has no handler; during its own
        // check it shows loading and keeps its handler.
        m_check->setOnPressed(busy && !checking ? std::function<void()>() : [f = act.check, a] { f(a); });
        m_remove->setOnPressed([f = act.remove, a] { f(a); });
        // The row's buttons say which account they act on, and how it stands.
        const QString who =
            a.account + QStringLiteral("，") + (a.valid ? QStringLiteral("有效") : QStringLiteral("待校验"));
        // Each button's description names the account and its state, as the three buttons share
        // their labels across rows.
        for (LzBtn *b : {m_groupBtn, m_check, m_remove})
            LzAccessible::setDescription(b, who);
    }

private:
    RowActions m_actions;
    LzDot *m_dot;
    LzText *m_name;
    LzText *m_loginAt;
    LzTag *m_group;
    LzTag *m_valid;
    LzBtn *m_groupBtn;
    LzBtn *m_check;
    LzBtn *m_remove;
};

// What a platform row is made from; the rest of its look follows the state in place.
bool samePlatform(const PlatformInfo &a, const PlatformInfo &b)
{
    // Only these fields are fixed when a PlatformRow is built; the take callback in buildContent
    // returns this, so a row is reused only while it holds.
    return a.key == b.key && a.name == b.name && a.badge() == b.badge() && a.color == b.color
           && AccountsPage::capabilities(a) == AccountsPage::capabilities(b);
}

// One platform: its badge, name, account count, capabilities and "扫码登录", and its accounts under it.
class PlatformRow : public QWidget
{
public:
    // Account rows are keyed by account name alone and take always returns true, so an existing
    // row is reused and refreshed through setAccount; make reads m_actions, which is declared, and
    // so initialised, before m_accounts.
    PlatformRow(const PlatformInfo &p, const RowActions &actions)
        : m_platform(p), m_actions(actions),
          m_accounts({.key = [](const AccountInfo &a) { return a.account; },
                      .make = [this](const AccountInfo &a) -> QWidget * { return new AccountRow(a, m_actions); },
                      .take = [](QWidget *, const AccountInfo &, const AccountInfo &) { return true; }})
    {
        setProperty("platformKey", p.key);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        m_divider = new LzDivider;
        outer->addWidget(m_divider);
        auto *col = new QVBoxLayout;
        col->setContentsMargins(0, 12, 0, 12);
        col->setSpacing(10);
        outer->addLayout(col);

        auto *line = new QHBoxLayout;
        line->setSpacing(10);
        line->addWidget(new PlatformBadge(p.badge(), p.color, 32, 0.11, 14), 0, Qt::AlignTop);
        line->addWidget(new LzText(p.name, {.size = 14, .weight = 600, .color = QColor::fromRgba(Lz::kText)}), 0,
                        Qt::AlignVCenter);
        m_count = new LzTag(QString(), LzTagTone::gray);
        line->addWidget(m_count, 0, Qt::AlignVCenter);
        line->addStretch(1);
        const QStringList caps = AccountsPage::capabilities(p);
        if (!caps.isEmpty()) {
            auto *capsBox = new QWidget;
            auto *flow = new LzFlowLayout(6, 6, capsBox);
            flow->setContentsMargins(0, 0, 0, 0);
            for (const QString &c : caps)
                flow->addWidget(capLabel(c));
            capsBox->setObjectName(QStringLiteral("caps"));
            line->addWidget(capsBox, 0, Qt::AlignVCenter);
        }
        m_login = new LzBtn(QStringLiteral("扫码登录"), {},
                            {.icon = QStringLiteral("qr_code_scanner"), .kind = LzBtnKind::soft, .tiny = true});
        m_login->setAccessibleDescription(p.name); // which platform it signs in to
        line->addWidget(m_login, 0, Qt::AlignVCenter);
        col->addLayout(line);

        m_under = new QVBoxLayout;
        // The 42 px indent is the 32 px badge plus the 10 px spacing, so accounts line up under
        // the platform name.
        m_under->setContentsMargins(42, 0, 0, 0);
        m_under->setSpacing(8);
        m_hint = new LzText(QStringLiteral("第一次用，点「扫码登录」用平台 App 扫一下就行。"),
                            {.size = 12, .color = QColor::fromRgba(Lz::kMutedText), .maxLines = 0});
        m_under->addWidget(m_hint);
        col->addLayout(m_under);
    }

    const PlatformInfo &platform() const { return m_platform; }

    // first hides the divider on the top row; mine is already filtered by the page's group.
    void setAccounts(const QList<AccountInfo> &mine, bool first, bool busy, const QString &busyLabel)
    {
        m_divider->setVisible(!first);
        // No accounts gives a gray 未接入 tag; otherwise green when every account is valid, orange if
        // any is not; e.g. three accounts with one invalid show 3 个账号 in orange.
        if (mine.isEmpty()) {
            m_count->setText(QStringLiteral("未接入"));
            m_count->setTone(LzTagTone::gray);
        } else {
            const bool allValid = std::all_of(mine.begin(), mine.end(), [](const AccountInfo &a) { return a.valid; });
            m_count->setText(QString::number(mine.size()) + QStringLiteral(" 个账号"));
            m_count->setTone(allValid ? LzTagTone::green : LzTagTone::orange);
        }
        // No login handler while any check runs.
        m_login->setOnPressed(busy ? std::function<void()>() : [f = m_actions.login, p = m_platform] { f(p); });
        m_hint->setVisible(mine.isEmpty());
        // The rows come back in mine's order, so rows[i] is paired with mine[i] below.
        const QList<QWidget *> rows = m_accounts.update(mine, m_under);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const AccountInfo &a = mine[i];
            // checking holds only when the busy label equals this account's platform/account key,
            // the same form check() passes to setBusy.
            static_cast<AccountRow *>(rows[i])->setAccount(a, busy, busy && busyLabel == a.platform + u'/' + a.account);
        }
        lzPlaceRows(m_under, rows);
    }

private:
    PlatformInfo m_platform;
    RowActions m_actions;
    LzRowKeeper<AccountInfo> m_accounts; // by account
    LzDivider *m_divider;
    LzTag *m_count;
    LzBtn *m_login;
    QVBoxLayout *m_under;
    LzText *m_hint;
};

} // namespace

void AccountsPage::rebuild()
{
    const QString sig = signature();
    // With the content built and the signature unchanged, nothing below runs.
    if (m_content && sig == m_shownSignature)
        return;
    m_shownSignature = sig;
    if (!m_content)
        buildContent();

    // The view follows the state in place: the control that acted keeps its focus.
    const GatewayState &g = GatewayState::I();
    m_offline->setVisible(!g.ready());
    const int total = int(g.accounts().size());
    m_toolbar->setVisible(total > 0);
    // The toolbar's numbers and chips are only filled when there is an account to count.
    if (total > 0)
        showToolbar(total, g.validAccounts());

    m_noPlatforms->setVisible(g.platforms().isEmpty());
    QList<PlatformInfo> platforms;
    QHash<QString, QList<AccountInfo>> mine;
    // A platform is dropped only when a filter is set and it has accounts, none in the group; one
    // with no accounts stays, keeping its login button reachable. E.g. with filter A, a platform
    // whose two accounts are in B is hidden, one without accounts shows 未接入.
    for (const PlatformInfo &p : g.platforms()) {
        QList<AccountInfo> own;
        bool any = false;
        for (const AccountInfo &a : g.accounts()) {
            if (a.platform != p.key)
                continue;
            any = true;
            if (matchGroup(a))
                own << a;
        }
        if (!m_group.isEmpty() && own.isEmpty() && any)
            continue;
        platforms << p;
        mine.insert(p.key, own);
    }
    const QList<QWidget *> rows = m_platformRows->update(platforms, m_platformsCol);
    for (qsizetype i = 0; i < rows.size(); ++i)
        static_cast<PlatformRow *>(rows[i])->setAccounts(mine.value(platforms[i].key), i == 0, m_busy, m_busyLabel);
    lzPlaceRows(m_platformsCol, rows);
}

void AccountsPage::buildContent()
{
    // Row callbacks hold a QPointer, so they do nothing if the page is gone when pressed.
    QPointer<AccountsPage> self(this);
    const RowActions actions{
        .group = [self](const AccountInfo &a) { if (self) self->editGroup(a); },
        .check = [self](const AccountInfo &a) { if (self) self->check(a); },
        .remove = [self](const AccountInfo &a) { if (self) self->remove(a); },
        .login = [self](const PlatformInfo &p) { if (self) self->login(p); },
    };
    // Platform rows are keyed by platform key; take reuses an existing row only while samePlatform
    // holds, else a new PlatformRow is made.
    m_platformRows = std::make_unique<LzRowKeeper<PlatformInfo>>(LzRowKeeper<PlatformInfo>::Rows{
        .key = [](const PlatformInfo &p) { return p.key; },
        .make = [actions](const PlatformInfo &p) -> QWidget * { return new PlatformRow(p, actions); },
        .take = [](QWidget *row, const PlatformInfo &, const PlatformInfo &now) {
            return samePlatform(static_cast<PlatformRow *>(row)->platform(), now);
        }});

    m_content = new QWidget;
    auto *col = new QVBoxLayout(m_content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    m_offline =
        new LzBanner(QStringLiteral("本地引擎未连接，扫码登录需要引擎驱动浏览器。到「设置 → 本地引擎」接通后再来。"),
                     QStringLiteral("cable"), LzTagTone::orange);
    col->addWidget(m_offline);
    // m_content already exists when buildToolbar runs, which it needs for the spinner.
    m_toolbar = buildToolbar();
    col->addWidget(m_toolbar);

    auto *platforms = new LzCard(nullptr, {.padding = {16, 6, 16, 6}});
    m_noPlatforms = new LzEmpty(QStringLiteral("还没有平台信息"),
                                QStringLiteral("引擎接通后，这里会列出所有支持的平台"), QStringLiteral("power_off"));
    platforms->body()->addWidget(m_noPlatforms);
    auto *rowsBox = new QWidget;
    m_platformsCol = new QVBoxLayout(rowsBox);
    m_platformsCol->setContentsMargins(0, 0, 0, 0);
    m_platformsCol->setSpacing(0);
    platforms->body()->addWidget(rowsBox);
    col->addWidget(platforms);
    // Index 1 puts the content right after the page head.
    m_col->insertWidget(1, m_content);
}

QWidget *AccountsPage::buildToolbar()
{
    auto *card = new LzCard;
    card->body()->setSpacing(12);
    auto *top = new QHBoxLayout;
    top->setSpacing(28);
    // Adds a stat with an empty value and returns its value label for showToolbar to fill.
    const auto stat = [top](const QString &label, QRgb color) {
        QWidget *w = miniStat(QString(), label, color);
        top->addWidget(w);
        return w->findChild<LzText *>(QStringLiteral("statValue"));
    };
    m_totalText = stat(QStringLiteral("账号总数"), Lz::kBrand);
    m_validText = stat(QStringLiteral("登录有效"), 0xFF12B76A);
    m_handleText = stat(QStringLiteral("待处理"), 0xFF9AA1B2);
    top->addStretch(1);
    m_busyBox = new QWidget;
    auto *busyRow = new QHBoxLayout(m_busyBox);
    busyRow->setContentsMargins(0, 0, 0, 0);
    busyRow->setSpacing(8);
    busyRow->addWidget(new LzSpinnerSlot(LzSpinnerLook::ring(16, QColor::fromRgba(Lz::kBrand), Qt::white), m_content));
    m_busyText = new LzText(QString(), {.size = 12.5, .color = QColor::fromRgba(Lz::kSecondaryText)});
    m_busyText->setObjectName(QStringLiteral("busyText"));
    busyRow->addWidget(m_busyText);
    top->addWidget(m_busyBox);
    // The handler is replaced by showToolbar on every rebuild with accounts.
    m_checkAll = new LzBtn(QStringLiteral("批量巡检"), [this] { checkAll(); },
                           {.icon = QStringLiteral("checklist"), .kind = LzBtnKind::soft, .tiny = true});
    top->addWidget(m_checkAll);
    card->body()->addLayout(top);
    card->body()->addWidget(new LzDivider);

    auto *chipsRow = new QHBoxLayout;
    chipsRow->setSpacing(10);
    chipsRow->addWidget(new LzIcon(QStringLiteral("label"), 16, QColor::fromRgba(Lz::kMutedText)), 0, Qt::AlignTop);
    m_chipsBox = new QWidget;
    auto *chips = new LzFlowLayout(8, 8, m_chipsBox);
    chips->setContentsMargins(0, 0, 0, 0);
    chipsRow->addWidget(m_chipsBox, 1);
    card->body()->addLayout(chipsRow);
    return card;
}

void AccountsPage::showToolbar(int total, int valid)
{
    // handle counts accounts not valid; e.g. 5 total and 3 valid give 2 in orange, 0 would be
    // gray.
    const int handle = total - valid;
    m_totalText->setText(QString::number(total));
    m_validText->setText(QString::number(valid));
    m_handleText->setText(QString::number(handle));
    m_handleText->setColor(QColor::fromRgba(handle >= 1 ? 0xFFF79009 : 0xFF9AA1B2));
    m_busyBox->setVisible(m_busy);
    m_busyText->setText(checkingText(m_busyLabel));
    // It stays in place while a check runs, so that it keeps the focus: busy during its own check,
    // without an action during an account's.
    const bool all = m_busy && m_busyLabel == kAllAccounts;
    m_checkAll->setLoading(all);
    // checkAll also returns at once if m_busy is set.
    m_checkAll->setOnPressed(m_busy && !all ? std::function<void()>() : [this] { checkAll(); });

    // The chips: made again only when the groups change; else marked and counted in place.
    const QList<AccountInfo> &accounts = GatewayState::I().accounts();
    struct Chip
    {
        QString group; // the filter it sets: "" all, "#none" without a group
        QString label;
        int count;
    };
    // 全部 comes first with the total, then one chip per group in groups() order, then 未分组 if any
    // account has no group; e.g. A with 2, B with 1 and 2 ungrouped give 全部 5, A 2, B 1, 未分组 2.
    QList<Chip> chips{{QString(), QStringLiteral("全部"), total}};
    for (const QString &g : groups(accounts))
        chips.append({g, g, int(std::count_if(accounts.begin(), accounts.end(),
                                               [&](const AccountInfo &a) { return a.group == g; }))});
    const int ungrouped =
        int(std::count_if(accounts.begin(), accounts.end(), [](const AccountInfo &a) { return a.group.isEmpty(); }));
    if (ungrouped > 0)
        chips.append({QStringLiteral("#none"), QStringLiteral("未分组"), ungrouped});
    QStringList groupsShown;
    for (const Chip &c : chips)
        groupsShown << c.group;
    // Chips are made again only when the list of filters changes, compared with the one last
    // built.
    if (groupsShown != m_chipGroups) {
        QLayout *flow = m_chipsBox->layout();
        for (LzChip *chip : std::as_const(m_chips))
            lzDropRow(chip, flow);
        m_chips.clear();
        for (const Chip &c : chips) {
            const QString group = c.group;
            auto *chip = new LzChip(c.label, false, [this, group] { setGroup(group); });
            flow->addWidget(chip);
            m_chips << chip;
        }
        m_chipGroups = groupsShown;
    }
    // m_chips matches chips index by index here, as either it was just made from them or their
    // filters equal m_chipGroups.
    for (qsizetype i = 0; i < chips.size(); ++i) {
        m_chips[i]->setSelected(m_group == chips[i].group);
        m_chips[i]->setCount(chips[i].count);
    }
}

namespace {

// Not hidden by hand, itself or a parent below root (a dropped row, a part the row does not show);
// a new row counts before its first layout pass shows it.
bool shownIn(const QWidget *w, const QWidget *root)
{
    // WA_WState_ExplicitShowHide is set only after show or hide was called, so a widget never
    // shown or hidden yet still counts.
    for (const QWidget *p = w; p && p != root; p = p->parentWidget())
        if (p->isHidden() && p->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return false;
    return true;
}

} // namespace

// Walks every descendant of the content, so rows are found by property anywhere inside it; before
// buildContent it returns nothing.
QList<QWidget *> AccountsPage::rowsWith(const char *property) const
{
    QList<QWidget *> out;
    if (m_content)
        for (QWidget *w : m_content->findChildren<QWidget *>())
            if (w->property(property).isValid() && shownIn(w, m_content))
                out << w;
    return out;
}

QStringList AccountsPage::shownPlatforms() const
{
    QStringList out;
    for (QWidget *w : rowsWith("platformKey"))
        out << w->property("platformKey").toString();
    return out;
}

QStringList AccountsPage::shownAccounts() const
{
    QStringList out;
    for (QWidget *w : rowsWith("accountKey"))
        out << w->property("accountKey").toString();
    return out;
}

QWidget *AccountsPage::platformRow(const QString &key) const
{
    const QList<QWidget *> rows = rowsWith("platformKey");
    // The first shown row with the key, or null when none is shown.
    auto it = std::find_if(rows.begin(), rows.end(), [&](QWidget *w) { return w->property("platformKey") == key; });
    return it == rows.end() ? nullptr : *it;
}

QWidget *AccountsPage::accountRow(const QString &platform, const QString &account) const
{
    const QString key = platform + u'/' + account;
    const QList<QWidget *> rows = rowsWith("accountKey");
    auto it = std::find_if(rows.begin(), rows.end(), [&](QWidget *w) { return w->property("accountKey") == key; });
    return it == rows.end() ? nullptr : *it;
}

// ---- actions ----

QCoro::Task<> AccountsPage::check(AccountInfo account)
{
    const std::optional<Api> start = GatewayState::I().api();
    // No Api means the engine is not reachable; the check returns before marking the page busy.
    if (!start)
        co_return;
    QPointer<AccountsPage> self(this);
    const Timings t = g_accountsTimings;
    // The label is the account's platform/account key, which setAccounts compares to mark this row
    // as checking.
    setBusy(true, account.platform + u'/' + account.account);
    try {
        const QString taskId = co_await EngineApi(*start).checkAccount(account.platform, account.account);
        // At most checkPolls polls, checkPoll apart; if every answer is still under way the loop
        // ends with no toast, and the busy state is cleared all the same.
        for (int i = 0; i < t.checkPolls; ++i) {
            co_await QCoro::sleepFor(t.checkPoll);
            // The Api is read again each round, since the engine may disconnect during the check;
            // a lost one ends as an error toast.
            const std::optional<Api> client = GatewayState::I().api();
            if (!client)
                throw EngineError(QStringLiteral("本地引擎已断开，检查没有完成"));
            const TaskStatus state = co_await EngineApi(*client).task(taskId);
            // Any status but running or queued ends the check, none at all included.
            if (state.status.underWay())
                continue;
            if (self)
                lzToast(self, account.account + QStringLiteral("：") + state.message, !state.status.succeeded());
            break;
        }
    } catch (const std::exception &e) {
        if (self)
            lzToast(self, QString::fromUtf8(e.what()), true);
    }
    // Called through self, as the page may have been destroyed during the awaits.
    if (self)
        self->setBusy(false);
    // GatewayState is reached directly, so this refresh also runs if the page is gone.
    co_await GatewayState::I().refresh(true);
}

QCoro::Task<> AccountsPage::checkAll()
{
    if (m_busy)
        co_return;
    QPointer<AccountsPage> self(this);
    const Timings t = g_accountsTimings;
    setBusy(true, kAllAccounts);
    try {
        // The count is the number of check tasks queued; an error from the request skips the
        // rounds and ends in a toast.
        const qint64 count = co_await PlatformApi(GatewayState::I().api()).checkAll();
        if (self)
            lzToast(self, QStringLiteral("已排入 ") + QString::number(count) +
                              QStringLiteral(" 个巡检任务，结果会在任务中心滚动更新"));
        // checkAllRounds refreshes, checkAllWait apart, so results show while they come in; it
        // stops early once the page is gone.
        for (int i = 0; i < t.checkAllRounds; ++i) {
            co_await QCoro::sleepFor(t.checkAllWait);
            if (!self)
                break;
            co_await GatewayState::I().refresh(true);
        }
    } catch (const std::exception &e) {
        if (self)
            lzToast(self, QString::fromUtf8(e.what()), true);
    }
    if (self)
        self->setBusy(false);
    co_await GatewayState::I().refresh(true);
}

QCoro::Task<> AccountsPage::remove(AccountInfo account)
{
    QPointer<AccountsPage> self(this);
    // Built before the await: a braced temporary inside a co_await expression is destroyed twice by GCC 12.
    ConfirmOptions ask{.title = QStringLiteral("删除账号登录态"),
                       .message = QStringLiteral("会删掉本机的 ") + account.account
                                  + QStringLiteral(" 登录态，之后要重新扫码。账号本身在平台上不受影响。"),
                       .confirm = QStringLiteral("删除"),
                       .danger = true};
    const bool confirmed = co_await confirmDialog(this, std::move(ask));
    if (!confirmed)
        co_return;
    // The Api is read only after the user confirmed, as the engine may have gone during the
    // dialog.
    const std::optional<Api> client = GatewayState::I().api();
    try {
        if (!client)
            throw EngineError(QStringLiteral("本地引擎未连接，没法删除登录态"));
        co_await EngineApi(*client).deleteAccount(account.platform, account.account);
        if (self)
            lzToast(self, QStringLiteral("已删除"));
    } catch (const std::exception &e) {
        if (self)
            lzToast(self, QString::fromUtf8(e.what()), true);
    }
    // Refreshes whether the delete succeeded or failed.
    co_await GatewayState::I().refresh(true);
}

QCoro::Task<> AccountsPage::editGroup(AccountInfo account)
{
    QPointer<AccountsPage> self(this);
    // Distinct groups in first-seen order, listed in the hint under the group field.
    QStringList existing;
    for (const AccountInfo &a : GatewayState::I().accounts())
        if (!a.group.isEmpty() && !existing.contains(a.group))
            existing << a.group;

    struct Typed
    {
        QString group;
        QString note;
    };
    // The inputs' texts are copied here on each change, and after the await the values are read
    // from this shared struct rather than from the form's widgets.
    auto typed = std::make_shared<Typed>(Typed{account.group, account.note});
    auto *form = new QWidget;
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    LzInput *group = lzInput(QStringLiteral("主号 / 矩阵A / 备用"), {.text = account.group});
    LzInput *note = lzInput(QStringLiteral("这个号发什么内容"), {.text = account.note});
    QObject::connect(group, &LzInput::textChanged, form, [typed](const QString &t) { typed->group = t; });
    QObject::connect(note, &LzInput::textChanged, form, [typed](const QString &t) { typed->note = t; });
    col->addWidget(new LzField(QStringLiteral("分组"), group,
                               existing.isEmpty() ? QStringLiteral("还没有分组，随便起一个")
                                                  : QStringLiteral("已有：") + existing.join(QStringLiteral("、"))));
    col->addWidget(new LzField(QStringLiteral("备注"), note));

    LzDialogSpec dialogSpec = groupDialog(account, form);
    const std::optional<bool> save = co_await showLzDialog<bool>(this, std::move(dialogSpec));
    // An empty answer and false both cancel.
    if (!save.value_or(false))
        co_return;
    try {
        // Both values are trimmed before saving; on an error the toast shows and no refresh
        // follows.
        co_await PlatformApi(GatewayState::I().api())
            .patchAccount(account.platform, account.account, typed->group.trimmed(), typed->note.trimmed());
    } catch (const std::exception &e) {
        if (self)
            lzToast(self, QString::fromUtf8(e.what()), true);
        co_return;
    }
    co_await GatewayState::I().refresh(true);
    if (self)
        lzToast(self, QStringLiteral("已保存分组"));
}

QCoro::Task<> AccountsPage::login(PlatformInfo platform)
{
    QPointer<AccountsPage> self(this);
    // The platform's existing account names go to the name field.
    QStringList existing;
    for (const AccountInfo &a : GatewayState::I().accounts())
        if (a.platform == platform.key)
            existing << a.account;
    LzDialogSpec dialogSpec{.title = QStringLiteral("登录 ") + platform.name,
                      .subtitle = QStringLiteral("同一平台可以登多个号，给这个号起个代号便于区分"),
                      .child = new AccountNameField(platform, existing),
                      .width = 460};
    const std::optional<QString> name = co_await showLzDialog<QString>(this, std::move(dialogSpec));
    // An empty optional means the dialog was dismissed without a name.
    if (!name || !self)
        co_return;
    const std::optional<Api> client = GatewayState::I().api();
    if (!client) {
        lzToast(this, QStringLiteral("本地引擎未连接"), true);
        co_return;
    }
    QString taskId;
    try {
        taskId = co_await EngineApi(*client).loginAccount(platform.key, *name);
    } catch (const std::exception &e) {
        if (self)
            lzToast(self, QString::fromUtf8(e.what()), true);
        co_return;
    }
    if (!self)
        co_return;

    auto *view = new QrLoginView(platform.key, platform.name, platform.color, *name, taskId);
    auto *dialog = new LzDialog(this, {.title = QStringLiteral("登录 ") + platform.name, .child = view, .width = 400,
                                       .closeOnBackdrop = false});
    // Stops the login view's polling whenever the dialog finishes, whatever ends it.
    connect(dialog, &QDialog::finished, view, &QrLoginView::stop);
    // The outcome is shared, so it stays readable after the dialog is gone; a dialog already
    // closed skips the wait.
    const std::shared_ptr<LzDialogOutcome> outcome = dialog->outcome();
    // Kept so the destructor can reject a dialog still open when the page goes.
    m_dialog = dialog;
    dialog->open();
    if (!outcome->closed)
        co_await qCoro(outcome.get(), &LzDialogOutcome::done);
    if (!outcome->dialogGone)
        dialog->deleteLater();
    // The value holds a QrLoginResult only when the login view reported one; any other end shows
    // no toast.
    if (self && outcome->value.canConvert<QrLoginResult>()) {
        const QrLoginResult result = outcome->value.value<QrLoginResult>();
        if (result.succeeded)
            lzToast(self, platform.name + QStringLiteral(" 登录成功"));
        else
            lzToast(self, result.message, true);
    }
    // Refreshes so a new account appears, whether or not the page still exists.
    co_await GatewayState::I().refresh(true);
}
