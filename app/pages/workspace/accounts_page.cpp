#include "pages/workspace/accounts_page.h"

#include "core/api.h"
#include "core/engine_api.h"
#include "core/gateway_state.h"
#include "core/navigation.h"
#include "core/platform_api.h"
#include "ui/lz_convert.h"
#include "ui/lz_dot.h"
#include "ui/lz_spinner_slot.h"
#include "pages/workspace/platform_login_dialog.h"
#include "ui/confirm_dialog.h"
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
#include "ui/lz_page.h"
#include "ui/lz_page_head.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"
#include "ui/lz_tint_box.h"
#include "ui/lz_toast.h"

#include <QHBoxLayout>
#include <QSet>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <memory>

namespace {

AccountsPage::Timings g_accountsTimings;

using LzConvert::u8;

QWidget *miniStat(const QString &value, const QString &label, QRgb color)
{
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto *v = new LzText(value, {.size = 19, .weight = 700, .color = QColor::fromRgba(color)});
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

LzDialogSpec groupDialog(const AccountInfo &account, QWidget *form)
{
    return {.title = account.platform + u8(" · ") + account.account,
            .subtitle = u8("分组只存在本机，用来把一批号归类管理"),
            .child = form,
            .actions = {LzDialog::action(u8("取消"), false, {.kind = LzBtnKind::ghost, .small = true}),
                        LzDialog::action(u8("保存"), true, {.small = true})},
            .width = 420};
}

} // namespace

const AccountsPage::Timings &AccountsPage::timings() { return g_accountsTimings; }
void AccountsPage::setTimingsForTest(Timings timings) { g_accountsTimings = timings; }

QStringList AccountsPage::capabilities(const PlatformInfo &p)
{
    QStringList out;
    if (p.video)
        out << u8("视频");
    if (p.note)
        out << (p.noteMax >= 1 ? u8("图文 ") + QString::number(p.noteMax) + u8(" 张") : u8("图文"));
    if (p.thumb)
        out << u8("封面");
    if (p.collection)
        out << u8("合集");
    if (p.schedule)
        out << u8("定时");
    if (p.draft)
        out << u8("草稿");
    if (p.shortTitle)
        out << u8("短标题");
    if (!p.category.isEmpty())
        out << (p.key == QLatin1String("bilibili") ? u8("必选分区") : u8("分区"));
    return out;
}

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
    auto *refresh = new LzBtn(u8("刷新"), [] { GatewayState::I().refresh(true); },
                              {.icon = u8("refresh"), .kind = LzBtnKind::ghost, .small = true});
    auto *publish = new LzBtn(u8("去发布"), [] { shellNavigate().set(u8("publish")); },
                              {.icon = u8("rocket_launch"), .small = true});
    m_col->addWidget(new LzPageHead(u8("账号矩阵"), u8("每个平台扫一次码，登录态存在本机；发布时自动带上，不用反复登录"),
                                    u8("people_alt"), {refresh, publish}));
    m_col->addWidget(new LzBanner(u8("登录态就是一份浏览器 cookie 文件，只存在你自己的机器上（云托管时在你自己的云主机上），"
                                     "我们服务器不存。失效了会标出来，点「检查」可以随时复核。"),
                                  u8("shield"), LzTagTone::brand));
    m_col->addStretch(1);

    m_page = new LzPage(column);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_page);

    connect(&GatewayState::I(), &GatewayState::changed, this, [this] { rebuild(); });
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
    rebuild();
}

void AccountsPage::setBusy(bool busy, const QString &label)
{
    m_busy = busy;
    m_busyLabel = label;
    rebuild();
}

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

void AccountsPage::rebuild()
{
    const QString sig = signature();
    if (m_content && sig == m_shownSignature)
        return;
    m_shownSignature = sig;

    const GatewayState &g = GatewayState::I();
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    if (!g.ready())
        col->addWidget(new LzBanner(u8("本地引擎未连接，扫码登录需要引擎驱动浏览器。到「设置 → 本地引擎」接通后再来。"),
                                    u8("cable"), LzTagTone::orange));
    const int total = int(g.accounts().size());
    if (total > 0)
        col->addWidget(toolbar(total, g.validAccounts(), content));

    auto *platforms = new LzCard(nullptr, {.padding = {16, 6, 16, 6}});
    if (g.platforms().isEmpty()) {
        platforms->body()->addWidget(
            new LzEmpty(u8("还没有平台信息"), u8("引擎接通后，这里会列出所有支持的平台"), u8("power_off")));
    } else {
        QList<QWidget *> rows;
        const QList<PlatformInfo> &list = g.platforms();
        for (int i = 0; i < list.size(); ++i)
            if (QWidget *row = platformRowFor(list[i], false))
                rows << row;
        for (int i = 0; i < rows.size(); ++i) {
            if (i > 0)
                platforms->body()->addWidget(new LzDivider);
            platforms->body()->addWidget(rows[i]);
        }
    }
    col->addWidget(platforms);

    if (m_content) {
        delete m_col->replaceWidget(m_content, content);
        // The old rows may be handling the tap that led here: they go once it is done.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    } else {
        m_col->insertWidget(1, content);
    }
    m_content = content;
}

QWidget *AccountsPage::toolbar(int total, int valid, QWidget *host)
{
    auto *card = new LzCard;
    card->body()->setSpacing(12);
    auto *top = new QHBoxLayout;
    top->setSpacing(28);
    const int handle = total - valid;
    top->addWidget(miniStat(QString::number(total), u8("账号总数"), Lz::kBrand));
    top->addWidget(miniStat(QString::number(valid), u8("登录有效"), 0xFF12B76A));
    top->addWidget(miniStat(QString::number(handle), u8("待处理"), handle >= 1 ? 0xFFF79009 : 0xFF9AA1B2));
    top->addStretch(1);
    if (m_busy) {
        auto *busyBox = new QWidget;
        auto *busyRow = new QHBoxLayout(busyBox);
        busyRow->setContentsMargins(0, 0, 0, 0);
        busyRow->setSpacing(8);
        busyRow->addWidget(new LzSpinnerSlot(LzSpinnerLook::ring(16, QColor::fromRgba(Lz::kBrand), Qt::white), host));
        auto *progress = new LzText(u8("正在检查 ") + m_busyLabel + u8("…"),
                                    {.size = 12.5, .color = QColor::fromRgba(Lz::kSecondaryText)});
        progress->setObjectName(QStringLiteral("busyText"));
        busyRow->addWidget(progress);
        top->addWidget(busyBox);
    } else {
        top->addWidget(new LzBtn(u8("批量巡检"), [this] { checkAll(); },
                                 {.icon = u8("checklist"), .kind = LzBtnKind::soft, .tiny = true}));
    }
    card->body()->addLayout(top);
    card->body()->addWidget(new LzDivider);

    const QList<AccountInfo> &accounts = GatewayState::I().accounts();
    auto *chipsRow = new QHBoxLayout;
    chipsRow->setSpacing(10);
    chipsRow->addWidget(new LzIcon(u8("label"), 16, QColor::fromRgba(Lz::kMutedText)), 0, Qt::AlignTop);
    auto *chipsBox = new QWidget;
    auto *chips = new LzFlowLayout(8, 8, chipsBox);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->addWidget(new LzChip(u8("全部"), m_group.isEmpty(), [this] { setGroup(QString()); }, total));
    for (const QString &g : groups(accounts)) {
        const int n = int(std::count_if(accounts.begin(), accounts.end(), [&](const AccountInfo &a) { return a.group == g; }));
        chips->addWidget(new LzChip(g, m_group == g, [this, g] { setGroup(g); }, n));
    }
    const int ungrouped =
        int(std::count_if(accounts.begin(), accounts.end(), [](const AccountInfo &a) { return a.group.isEmpty(); }));
    if (ungrouped > 0)
        chips->addWidget(new LzChip(u8("未分组"), m_group == QLatin1String("#none"),
                                    [this] { setGroup(QStringLiteral("#none")); }, ungrouped));
    chipsRow->addWidget(chipsBox, 1);
    card->body()->addLayout(chipsRow);
    return card;
}

QWidget *AccountsPage::platformRowFor(const PlatformInfo &p, bool)
{
    const QList<AccountInfo> &all = GatewayState::I().accounts();
    QList<AccountInfo> mine;
    bool any = false;
    for (const AccountInfo &a : all) {
        if (a.platform != p.key)
            continue;
        any = true;
        if (matchGroup(a))
            mine << a;
    }
    if (!m_group.isEmpty() && mine.isEmpty() && any)
        return nullptr;

    auto *row = new QWidget;
    row->setProperty("platformKey", p.key);
    auto *col = new QVBoxLayout(row);
    col->setContentsMargins(0, 12, 0, 12);
    col->setSpacing(10);

    auto *line = new QHBoxLayout;
    line->setSpacing(10);
    line->addWidget(new PlatformBadge(p.badge(), p.color, 32, 0.11, 14), 0, Qt::AlignTop);
    auto *name = new LzText(p.name, {.size = 14, .weight = 600, .color = QColor::fromRgba(Lz::kText)});
    line->addWidget(name, 0, Qt::AlignVCenter);
    if (mine.isEmpty()) {
        line->addWidget(new LzTag(u8("未接入"), LzTagTone::gray), 0, Qt::AlignVCenter);
    } else {
        const bool allValid = std::all_of(mine.begin(), mine.end(), [](const AccountInfo &a) { return a.valid; });
        line->addWidget(new LzTag(QString::number(mine.size()) + u8(" 个账号"),
                                  allValid ? LzTagTone::green : LzTagTone::orange),
                        0, Qt::AlignVCenter);
    }
    line->addStretch(1);
    const QStringList caps = capabilities(p);
    if (!caps.isEmpty()) {
        auto *capsBox = new QWidget;
        auto *flow = new LzFlowLayout(6, 6, capsBox);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString &c : caps)
            flow->addWidget(capLabel(c));
        capsBox->setObjectName(QStringLiteral("caps"));
        line->addWidget(capsBox, 0, Qt::AlignVCenter);
    }
    QPointer<AccountsPage> self(this);
    auto *login = new LzBtn(u8("扫码登录"), {}, {.icon = u8("qr_code_scanner"), .kind = LzBtnKind::soft, .tiny = true});
    if (!m_busy)
        login->setOnPressed([self, p] {
            if (self)
                self->login(p);
        });
    login->setAccessibleDescription(p.name); // which platform it signs in to
    line->addWidget(login, 0, Qt::AlignVCenter);
    col->addLayout(line);

    auto *under = new QVBoxLayout;
    under->setContentsMargins(42, 0, 0, 0);
    under->setSpacing(8);
    if (mine.isEmpty()) {
        under->addWidget(new LzText(u8("第一次用，点「扫码登录」用平台 App 扫一下就行。"),
                                    {.size = 12, .color = QColor::fromRgba(Lz::kMutedText), .maxLines = 0}));
    } else {
        for (const AccountInfo &a : mine)
            under->addWidget(accountRowFor(a));
    }
    col->addLayout(under);
    return row;
}

QWidget *AccountsPage::accountRowFor(const AccountInfo &a)
{
    auto *box = new LzTintBox(QColor::fromRgba(Lz::kPage), 9);
    box->setProperty("accountKey", a.platform + u'/' + a.account);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 10, 8);
    row->setSpacing(10);
    row->addWidget(new LzDot(QColor::fromRgba(a.valid ? 0xFF12B76A : 0xFFF79009)), 0, Qt::AlignVCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    auto *name = new LzText(a.account, {.size = 13, .weight = 500, .color = QColor::fromRgba(Lz::kText)});
    name->setMinimumWidth(40);
    names->addWidget(name);
    if (!a.loginAt.isEmpty())
        names->addWidget(new LzText(u8("登录于 ") + a.loginAt.left(10),
                                    {.size = 11.5, .color = QColor::fromRgba(Lz::kMutedText)}));
    row->addLayout(names, 1);
    if (!a.group.isEmpty())
        row->addWidget(new LzTag(a.group, LzTagTone::brand), 0, Qt::AlignVCenter);
    row->addWidget(new LzTag(a.valid ? u8("有效") : u8("待校验"), a.valid ? LzTagTone::green : LzTagTone::orange), 0,
                   Qt::AlignVCenter);
    QPointer<AccountsPage> self(this);
    auto *group = new LzBtn(u8("分组"), [self, a] { if (self) self->editGroup(a); },
                            {.kind = LzBtnKind::ghost, .tiny = true});
    auto *check = new LzBtn(u8("检查"), {}, {.kind = LzBtnKind::ghost, .tiny = true});
    if (!m_busy)
        check->setOnPressed([self, a] { if (self) self->check(a); });
    auto *remove = new LzBtn(u8("删除"), [self, a] { if (self) self->remove(a); },
                             {.kind = LzBtnKind::danger, .tiny = true});
    // The row's buttons say which account they act on, and how it stands.
    const QString who = a.account + u8("，") + (a.valid ? u8("有效") : u8("待校验"));
    for (LzBtn *b : {group, check, remove}) {
        b->setAccessibleDescription(who);
        row->addWidget(b);
    }
    return box;
}

QList<QWidget *> AccountsPage::rowsWith(const char *property) const
{
    QList<QWidget *> out;
    if (m_content)
        for (QWidget *w : m_content->findChildren<QWidget *>())
            if (w->property(property).isValid())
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
    if (!start)
        co_return;
    QPointer<AccountsPage> self(this);
    const Timings t = g_accountsTimings;
    setBusy(true, account.platform + u'/' + account.account);
    try {
        const QString taskId = co_await EngineApi(*start).checkAccount(account.platform, account.account);
        for (int i = 0; i < t.checkPolls; ++i) {
            co_await QCoro::sleepFor(t.checkPoll);
            const std::optional<Api> client = GatewayState::I().api();
            if (!client)
                throw EngineError(u8("本地引擎已断开，检查没有完成"));
            const TaskStatus state = co_await EngineApi(*client).task(taskId);
            // Any status but running or queued ends the check, none at all included.
            if (state.status.underWay())
                continue;
            if (self)
                lzToast(self, account.account + u8("：") + state.message, !state.status.succeeded());
            break;
        }
    } catch (const std::exception &e) {
        if (self)
            lzToast(self, QString::fromUtf8(e.what()), true);
    }
    if (self)
        self->setBusy(false);
    co_await GatewayState::I().refresh(true);
}

QCoro::Task<> AccountsPage::checkAll()
{
    if (m_busy)
        co_return;
    QPointer<AccountsPage> self(this);
    const Timings t = g_accountsTimings;
    setBusy(true, u8("全部账号"));
    try {
        const qint64 count = co_await PlatformApi(GatewayState::I().api()).checkAll();
        if (self)
            lzToast(self, u8("已排入 ") + QString::number(count) + u8(" 个巡检任务，结果会在任务中心滚动更新"));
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
    ConfirmOptions ask{.title = u8("删除账号登录态"),
                       .message = u8("会删掉本机的 ") + account.account
                                  + u8(" 登录态，之后要重新扫码。账号本身在平台上不受影响。"),
                       .confirm = u8("删除"),
                       .danger = true};
    const bool confirmed = co_await confirmDialog(this, std::move(ask));
    if (!confirmed)
        co_return;
    const std::optional<Api> client = GatewayState::I().api();
    try {
        if (!client)
            throw EngineError(u8("本地引擎未连接，没法删除登录态"));
        co_await EngineApi(*client).deleteAccount(account.platform, account.account);
        if (self)
            lzToast(self, u8("已删除"));
    } catch (const std::exception &e) {
        if (self)
            lzToast(self, QString::fromUtf8(e.what()), true);
    }
    co_await GatewayState::I().refresh(true);
}

QCoro::Task<> AccountsPage::editGroup(AccountInfo account)
{
    QPointer<AccountsPage> self(this);
    QStringList existing;
    for (const AccountInfo &a : GatewayState::I().accounts())
        if (!a.group.isEmpty() && !existing.contains(a.group))
            existing << a.group;

    struct Typed
    {
        QString group;
        QString note;
    };
    auto typed = std::make_shared<Typed>(Typed{account.group, account.note});
    auto *form = new QWidget;
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    LzInput *group = lzInput(u8("主号 / 矩阵A / 备用"), {.text = account.group});
    LzInput *note = lzInput(u8("这个号发什么内容"), {.text = account.note});
    QObject::connect(group, &LzInput::textChanged, form, [typed](const QString &t) { typed->group = t; });
    QObject::connect(note, &LzInput::textChanged, form, [typed](const QString &t) { typed->note = t; });
    col->addWidget(new LzField(u8("分组"), group,
                               existing.isEmpty() ? u8("还没有分组，随便起一个") : u8("已有：") + existing.join(u8("、"))));
    col->addWidget(new LzField(u8("备注"), note));

    LzDialogSpec dialogSpec = groupDialog(account, form);
    const std::optional<bool> save = co_await showLzDialog<bool>(this, std::move(dialogSpec));
    if (!save.value_or(false))
        co_return;
    try {
        co_await PlatformApi(GatewayState::I().api())
            .patchAccount(account.platform, account.account, typed->group.trimmed(), typed->note.trimmed());
    } catch (const std::exception &e) {
        if (self)
            lzToast(self, QString::fromUtf8(e.what()), true);
        co_return;
    }
    co_await GatewayState::I().refresh(true);
    if (self)
        lzToast(self, u8("已保存分组"));
}

QCoro::Task<> AccountsPage::login(PlatformInfo platform)
{
    QPointer<AccountsPage> self(this);
    QStringList existing;
    for (const AccountInfo &a : GatewayState::I().accounts())
        if (a.platform == platform.key)
            existing << a.account;
    LzDialogSpec dialogSpec{.title = u8("登录 ") + platform.name,
                      .subtitle = u8("同一平台可以登多个号，给这个号起个代号便于区分"),
                      .child = new AccountNameField(platform, existing),
                      .width = 460};
    const std::optional<QString> name = co_await showLzDialog<QString>(this, std::move(dialogSpec));
    if (!name || !self)
        co_return;
    const std::optional<Api> client = GatewayState::I().api();
    if (!client) {
        lzToast(this, u8("本地引擎未连接"), true);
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
    auto *dialog = new LzDialog(this, {.title = u8("登录 ") + platform.name, .child = view, .width = 400,
                                       .closeOnBackdrop = false});
    connect(dialog, &QDialog::finished, view, &QrLoginView::stop);
    const std::shared_ptr<LzDialogOutcome> outcome = dialog->outcome();
    m_dialog = dialog;
    dialog->open();
    if (!outcome->closed)
        co_await qCoro(outcome.get(), &LzDialogOutcome::done);
    if (!outcome->dialogGone)
        dialog->deleteLater();
    if (self && outcome->value.canConvert<QrLoginResult>()) {
        const QrLoginResult result = outcome->value.value<QrLoginResult>();
        if (result.succeeded)
            lzToast(self, platform.name + u8(" 登录成功"));
        else
            lzToast(self, result.message, true);
    }
    co_await GatewayState::I().refresh(true);
}
