/*
 * Drives the one-click publish page: a state bar with the mode switch, the publish card (asset
 * picker, title, targets, publish and bind buttons) and the recent-jobs list, inside a body that
 * shows a skeleton while loading and an error card on failure. All drawing goes through rebuild,
 * which reads the page's fields and pushes them into the child widgets. Each action sets fields
 * and then calls rebuild. load fetches the status, then the assets, then the jobs, and a ReplyGate
 * ticket lets only the newest load write. switchMode, bindDevice, publishCloud, publishLocal and
 * refreshJobs check a QPointer after awaiting, and all but refreshJobs hold m_busy while they run.
 * Local mode publishes through the gateway engine; cloud mode queues a job on the publish service.
 */
#include "pages/workspace/distribute_page.h"

#include "core/device_id.h"
#include "core/gateway_state.h"
#include "start/core/json_read.h"
#include "start/core/log.h"
#include "core/navigation.h"
#include "core/platform_api.h"
#include "core/publish/publish_batch.h"
#include "core/platform_name.h"
#include "core/publish_api.h"
#include "start/core/session.h"
#include "pages/workspace/distribute_assets.h"
#include "pages/workspace/distribute_recent.h"
#include "pages/workspace/distribute_state_bar.h"
#include "pages/workspace/distribute_targets.h"
#include "start/lz.h"
#include "ui/lz_banner.h"
#include "ui/lz_accessible.h"
#include "ui/lz_body_state.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_dialog.h"
#include "ui/lz_field.h"
#include "ui/lz_input.h"
#include "ui/lz_page.h"
#include "ui/lz_page_head.h"
#include "start/lz_scroll_area.h"
#include "ui/lz_section_title.h"
#include "ui/lz_skeleton.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QHostInfo>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace {

// The log tag of every warning this page writes.
const QString kDistributeTag = QStringLiteral("distribute");

LzBtn *tinyGhostLook(const QString &label, const QString &icon, std::function<void()> onPressed)
{
    return new LzBtn(label, std::move(onPressed), {.icon = icon, .kind = LzBtnKind::ghost, .tiny = true});
}

// A PublishException's own error text is preferred over what(), so the toast shows the service's
// message.
QString errorText(const std::exception &e)
{
    if (auto *p = dynamic_cast<const PublishException *>(&e))
        return p->error;
    return QString::fromUtf8(e.what());
}

} // namespace

// ---- texts ----

QString DistributePage::sizeText(qint64 bytes) { return DistributeAssets::sizeText(bytes); }

QString DistributePage::jobTime(const QString &createdAt) { return DistributeRecent::jobTime(createdAt); }

// The COMPUTERNAME variable is used whenever it is set, even if it is empty; otherwise the host
// name is used. An empty result becomes "本机", and any name is cut to 40 characters.
QString DistributePage::deviceName()
{
    QString name;
    if (qEnvironmentVariableIsSet("COMPUTERNAME"))
        name = qEnvironmentVariable("COMPUTERNAME");
    else
        name = QHostInfo::localHostName();
    if (name.isEmpty())
        return QStringLiteral("本机");
    return name.left(40);
}

// Case and surrounding spaces are ignored: " ab12cd34 " becomes "AB12CD34".
QString DistributePage::bindCode(const QString &typed)
{
    return typed.trimmed().toUpper();
}

// With targets, each distinct platform of the target keys is listed once, in first-seen order; two
// targets on one platform give one entry. With no targets, it falls back to the platforms of all
// valid accounts from the list passed in.
QStringList DistributePage::jobPlatforms(const QStringList &targets, const QList<AccountInfo> &accounts)
{
    QStringList out;
    if (!targets.isEmpty()) {
        for (const QString &key : targets) {
            const QString platform = PublishTarget::fromKey(key).platform;
            if (!out.contains(platform))
                out << platform;
        }
        return out;
    }
    for (const AccountInfo &a : accounts)
        if (a.valid && !out.contains(a.platform))
            out << a.platform;
    return out;
}

// ---- construction ----

DistributePage::DistributePage(QWidget *parent) : QWidget(parent)
{
    // These default handlers move the shell to the accounts and content pages. They are public
    // members, and goAccounts and the picker's openContent call them only when set.
    onAccounts = [] { shellNavigate().set(QStringLiteral("accounts")); };
    onContent = [] { shellNavigate().set(QStringLiteral("content")); };

    // This button reloads everything: the status, the assets and the jobs.
    m_refresh = new LzBtn(QStringLiteral("刷新"), [this] { load(); },
                          {.icon = QStringLiteral("refresh"), .kind = LzBtnKind::ghost, .small = true});
    // Two buttons read 刷新: each says what it loads again.
    LzAccessible::setDescription(m_refresh, QStringLiteral("发布状态、素材和最近提交"));
    auto *head = new LzPageHead(QStringLiteral("一键发布"), QStringLiteral("一条内容，同时发到你所有平台账号"),
                                QStringLiteral("rocket_launch"), {m_refresh});

    auto *workspace = new QWidget;
    auto *col = new QVBoxLayout(workspace);
    col->setContentsMargins(0, 0, 0, 8);
    col->setSpacing(14);
    m_stateBar = new DistributeStateBar([this](const QString &mode) { switchMode(mode); });
    m_recent = new DistributeRecent([this] { refreshJobs(); });
    col->addWidget(m_stateBar);
    col->addWidget(buildPublishCard());
    col->addWidget(m_recent);
    col->addStretch(1);

    auto *scroll = new LzScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(workspace);
    scroll->viewport()->setAutoFillBackground(false);
    workspace->setAutoFillBackground(false);

    auto *loading = new QWidget;
    auto *loadingCol = new QVBoxLayout(loading);
    loadingCol->setContentsMargins(0, 0, 0, 0);
    loadingCol->addStretch(1);
    loadingCol->addWidget(new LzSkeleton(160));
    loadingCol->addStretch(1);

    // The body switches between the scrolling workspace, the skeleton and an empty-state error
    // card; rebuild chooses among them.
    m_body = new LzBodyState(scroll, loading);

    auto *frame = new QWidget;
    auto *frameCol = new QVBoxLayout(frame);
    frameCol->setContentsMargins(0, 0, 0, 0);
    frameCol->setSpacing(14);
    frameCol->addWidget(head);
    frameCol->addWidget(m_body, 1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new LzPage(frame, 1080, true));
    // Draws once from the empty starting fields. The first load waits for the first showEvent.
    rebuild();
}

DistributePage::~DistributePage() = default;

QWidget *DistributePage::buildPublishCard()
{
    auto *card = new LzCard(nullptr, {.padding = QMargins(18, 16, 18, 18)});
    QVBoxLayout *col = card->body();
    col->setSpacing(0);

    // This button reloads only the asset list of the current mode, not the status or the jobs.
    m_refreshAssets = tinyGhostLook(QStringLiteral("刷新素材"), QStringLiteral("refresh"), [this] { loadAssets(); });
    m_cardTitle = new LzSectionTitle(QStringLiteral("一步发布"), QStringLiteral("send"), m_refreshAssets,
                                     QStringLiteral("跑在本机"));
    col->addWidget(m_cardTitle);

    m_engineBanner = new LzBanner(QStringLiteral("本地引擎没连上。去「设置」把引擎地址填好，或者先启动网关，再来这里发布。"),
                                  QStringLiteral("cable"), LzTagTone::orange);
    col->addWidget(m_engineBanner);
    col->addSpacing(12);

    col->addWidget(
        new LzText(QStringLiteral("选一条素材"), {.size = 13, .weight = 600, .color = QColor::fromRgba(Lz::kText)}));
    col->addSpacing(8);

    m_assetPicker = new DistributeAssets({.tap = [this](const QString &path, qint64 id) { tapTile(path, id); },
                                          .openContent = [this] { if (onContent) onContent(); }});
    col->addWidget(m_assetPicker);
    col->addSpacing(14);

    m_title = lzInput(QStringLiteral("这条内容的标题"));
    col->addWidget(new LzField(QStringLiteral("标题"), m_title, QStringLiteral("不填就用文件名")));
    col->addSpacing(14);

    m_targetPane = new DistributeTargets({.tapChip = [this](const AccountInfo &a) { tapChip(a); },
                                          .toggleAll = [this] { toggleAll(); },
                                          .openAccounts = [this] { goAccounts(); }});
    col->addWidget(m_targetPane);
    col->addSpacing(16);

    // The label is left empty here because rebuildPublishCard sets it for the mode and the target
    // count on every rebuild.
    m_publishBtn = new LzBtn(QString(), [this] { publish(); }, {.icon = QStringLiteral("rocket_launch")});
    m_bindBtn = new LzBtn(QStringLiteral("绑定这台电脑"), [this] { bindDevice(); },
                          {.icon = QStringLiteral("key"), .kind = LzBtnKind::ghost, .small = true});
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(m_publishBtn);
    buttons->addWidget(m_bindBtn);
    buttons->addStretch(1);
    m_hint = new LzText(QString(), {.size = 12, .color = QColor::fromRgba(Lz::kMutedText), .maxLines = 2});
    // The action row is a plain QBoxLayout so that applyWidth can turn its direction at narrow
    // widths.
    m_actionRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_actionRow->setSpacing(10);
    m_actionRow->addLayout(buttons, 1);
    m_actionRow->addWidget(m_hint, 0, Qt::AlignVCenter);
    col->addLayout(m_actionRow);
    return card;
}

// ---- reading the shared state ----

PublishApi DistributePage::api() const
{
    // A new client is made on each call from the session's current origin, so a change of origin
    // applies to the next request.
    return PublishApi(Session::I().origin());
}

QString DistributePage::token()
{
    // Without a session token an empty string is sent.
    return Session::I().token().value_or(QString());
}

bool DistributePage::cardLocal() const
{
    // Until a status has arrived this is false, so the card shows its cloud texts.
    return m_status && m_status->isLocal();
}

QString DistributePage::raisedSegment() const
{
    return m_stateBar->raisedSegment();
}

void DistributePage::goAccounts()
{
    if (onAccounts)
        onAccounts();
}

// ---- drawing ----

void DistributePage::rebuild()
{
    // Busy, it stays enabled (refused while loading), so that it keeps the focus.
    m_refresh->setLoading(m_loading);
    // While loading, only the refresh button and the skeleton are updated; the card and lists keep
    // their last state.
    if (m_loading) {
        if (m_body->mode() != LzBodyMode::loading)
            m_body->showLoading();
        return;
    }
    if (m_error) {
        // The error card is made again only when it is not the one already shown, so a rebuild
        // during an error does not replace the retry button and take its focus.
        if (m_body->mode() != LzBodyMode::empty || m_body->current() != m_errorCard) {
            auto *retry = new LzBtn(QStringLiteral("重试"), [this] { load(); }, {.kind = LzBtnKind::primary, .small = true});
            m_body->showEmpty(QStringLiteral("读不到服务状态"), *m_error, QStringLiteral("cloud_off"), retry);
            m_errorCard = m_body->current();
        }
        return;
    }
    // Forgetting the card lets the next error build a new one.
    m_errorCard = nullptr;
    // Without a status, the state bar is given a default PublishState.
    m_stateBar->sync(m_status.value_or(PublishState{}), m_busy);
    rebuildPublishCard();
    m_recent->sync(m_jobs);
    if (m_body->mode() != LzBodyMode::content)
        m_body->showContent();
}

void DistributePage::rebuildPublishCard()
{
    const bool local = cardLocal();
    m_cardTitle->subLabel()->setText(local ? QStringLiteral("跑在本机") : QStringLiteral("交给云端主机"));
    // Busy, it stays enabled (refused while loading), so that it keeps the focus.
    m_refreshAssets->setLoading(m_assetsLoading);
    // The engine banner only matters in local mode, and it shows only while the gateway is not
    // ready.
    m_engineBanner->setVisible(local && !GatewayState::I().ready());
    m_assetPicker->sync({.local = local, .loading = m_assetsLoading, .uploads = m_uploads, .assets = m_assets,
                         .file = m_file, .assetId = m_assetId});
    m_targetPane->sync(m_targets, local);
    // For example, three chosen targets give "发布到 3 个账号".
    if (local)
        m_publishBtn->setText(QStringLiteral("发布到 %1 个账号").arg(m_targets.size()));
    else
        m_publishBtn->setText(QStringLiteral("加入云端队列"));
    m_publishBtn->setLoading(m_busy);
    // The label's width changes with mode and count, so the layout is told to ask for the new
    // size.
    m_publishBtn->updateGeometry();
    m_bindBtn->setVisible(local);
    m_hint->setText(local ? QStringLiteral("由本机引擎执行，发完可以在「任务中心」看日志")
                          : QStringLiteral("由云端执行器执行，关掉电脑也会继续"));
}

void DistributePage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Only the first show loads the page; later shows keep the data and the user reloads with the
    // refresh buttons.
    if (!m_shown) {
        m_shown = true;
        load();
    }
}

void DistributePage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    applyWidth();
}

void DistributePage::applyWidth()
{
    // Under 700 the hint goes under the buttons and the mode switch under the state.
    const bool narrow = width() < 700;
    // Below 700 px wide the row turns vertical and the hint aligns left under the buttons.
    m_actionRow->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_actionRow->setAlignment(m_hint, narrow ? Qt::AlignLeft : Qt::AlignVCenter);
    m_stateBar->setNarrow(narrow);
}

// ---- taps ----

void DistributePage::tapTile(const QString &path, qint64 id)
{
    // A tap sets only the field of the current mode: the file path in local mode, the asset id in
    // cloud mode.
    if (cardLocal())
        m_file = path;
    else
        m_assetId = id;
    rebuild();
}

void DistributePage::tapChip(const AccountInfo &account)
{
    // An account whose login has expired cannot be a target; tapping it explains why and goes to
    // the accounts page.
    if (!account.valid) {
        lzToast(this, QStringLiteral("「%1」登录态已失效，去账号矩阵重新扫码").arg(platformName(account.platform)));
        goAccounts();
        return;
    }
    const QString key = DistributeTargets::targetKey(account);
    // The tap toggles: if the key is in the list, it is removed; if not, it is appended.
    if (!m_targets.removeOne(key))
        m_targets << key;
    rebuild();
}

void DistributePage::toggleAll()
{
    const QList<AccountInfo> valid = DistributeTargets::validAccounts();
    // Only the counts are compared: when the number of targets equals the number of valid
    // accounts, the tap clears all targets, otherwise it selects every valid account.
    const bool all = m_targets.size() == valid.size();
    m_targets.clear();
    if (!all)
        for (const AccountInfo &a : valid)
            if (!m_targets.contains(DistributeTargets::targetKey(a)))
                m_targets << DistributeTargets::targetKey(a);
    rebuild();
}

// ---- work ----

QCoro::Task<> DistributePage::load()
{
    // stale() is checked after every await, so only the newest load writes the page's fields.
    const ReplyGate::Ticket ticket = m_loads.start(this);
    // The client and token are read before the first await, so the whole load uses the same origin
    // and token.
    const PublishApi api = this->api();
    const QString token = DistributePage::token();
    m_loading = true;
    m_error.reset();
    // Clearing the error and setting m_loading before this rebuild switches the body to the
    // skeleton.
    rebuild();
    std::optional<QString> error;
    try {
        const PublishState state = co_await api.status(token);
        if (ticket.stale())
            co_return;
        m_status = state;
        // m_mode must be set before loadAssets, which reads it to choose between the engine's
        // uploads and the cloud assets.
        m_mode = state.isCloud() ? QStringLiteral("cloud") : QStringLiteral("local");
        co_await loadAssets();
        if (ticket.stale())
            co_return;
        const QList<PublishJob> jobs = co_await api.jobs(token);
        if (ticket.stale())
            co_return;
        m_jobs = jobs;
    } catch (const PublishException &e) {
        // A needLogin reply becomes a message asking to log in again; other service errors keep
        // their own text.
        error = e.needLogin ? QStringLiteral("登录已失效，请重新登录") : e.error;
    } catch (const std::exception &e) {
        error = QStringLiteral("连不上平台：") + QString::fromUtf8(e.what());
    }
    // The outcome of a load that a newer one replaced is dropped, error included.
    if (ticket.stale())
        co_return;
    if (error) {
        Log::w(kDistributeTag, *error);
        m_error = error;
    }
    // m_loading is cleared on failure too, and the rebuild then shows the error card.
    m_loading = false;
    rebuild();
}

QCoro::Task<> DistributePage::loadAssets()
{
    // The mode, client, readiness, service client and token are all read before any await, so a
    // mode switch during the request does not change which list is written.
    const ReplyGate::Ticket ticket = m_assetLoads.start(this);
    const QString mode = m_mode;
    const std::optional<Api> client = GatewayState::I().api();
    const bool ready = GatewayState::I().ready();
    const PublishApi api = this->api();
    const QString token = DistributePage::token();
    m_assetsLoading = true;
    rebuild();
    try {
        if (mode == QLatin1String("local")) {
            // Without a ready engine the uploads are cleared without a request, so the picker
            // shows the local empty state.
            if (!client || !ready) {
                m_uploads.clear();
            } else {
                const QList<AssetInfo> list = co_await PlatformApi(client).assets();
                if (ticket.stale())
                    co_return;
                m_uploads = list;
            }
        } else {
            const QList<PublishAsset> list = co_await api.assets(token);
            if (ticket.stale())
                co_return;
            m_assets = list;
        }
    } catch (const std::exception &e) {
        if (ticket.stale())
            co_return;
        Log::w(kDistributeTag, QStringLiteral("素材列表读取失败：") + QString::fromUtf8(e.what()));
    }
    // A superseded request leaves m_assetsLoading set for the newer one to clear.
    if (ticket.stale())
        co_return;
    m_assetsLoading = false;
    rebuild();
}

QCoro::Task<> DistributePage::switchMode(QString mode)
{
    // Nothing happens without a status, when the requested mode is already active, or while
    // another action holds m_busy.
    if (!m_status || m_status->mode == mode || m_busy)
        co_return;
    // The coroutine can resume after the page is destroyed, so self is checked after each await
    // before touching members.
    QPointer<DistributePage> self(this);
    const PublishApi api = this->api();
    const QString token = DistributePage::token();
    m_busy = true;
    rebuild();
    try {
        const PublishState state = co_await api.switchMode(mode, token);
        if (!self)
            co_return;
        m_status = state;
        m_mode = mode;
        // The chosen file and asset belong to the old mode's list, so both are cleared before the
        // new list loads.
        m_file.reset();
        m_assetId = 0;
        rebuild();
        co_await loadAssets();
        if (!self)
            co_return;
        lzToast(this, mode == QLatin1String("local") ? QStringLiteral("已切到本地模式") : QStringLiteral("已切到云空间模式"));
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        Log::w(kDistributeTag, QStringLiteral("切换模式失败：") + errorText(e));
        lzToast(this, errorText(e));
    }
    if (!self)
        co_return;
    // m_busy is cleared after success and after failure alike, as long as the page still exists.
    m_busy = false;
    rebuild();
}

QCoro::Task<> DistributePage::bindDevice()
{
    QPointer<DistributePage> self(this);
    // Each change of the input is copied into a shared string, so the code after the dialog reads
    // the typed code without touching the form.
    auto typed = std::make_shared<QString>();
    auto *form = new QWidget;
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    LzInput *input = lzInput(QStringLiteral("AB12CD34"));
    connect(input, &LzInput::textChanged, form, [typed](const QString &t) { *typed = t; });
    col->addWidget(new LzField(QStringLiteral("绑定码"), input, QStringLiteral("8 位，字母数字混排，忽略大小写")));
    col->addWidget(new LzBanner(QStringLiteral("绑定只是把这台电脑和执行器配对上，不上传任何素材。"), QStringLiteral("info"),
                                LzTagTone::brand));
    LzDialogSpec dialogSpec;
    dialogSpec.title = QStringLiteral("绑定这台电脑");
    dialogSpec.subtitle = QStringLiteral("在网页「一键发布 → 本地内容区」生成 8 位绑定码，输在这里");
    dialogSpec.child = form;
    dialogSpec.actions << LzDialog::action(QStringLiteral("取消"), false, {.kind = LzBtnKind::ghost, .small = true})
                 << LzDialog::action(QStringLiteral("绑定"), true, {.kind = LzBtnKind::primary, .small = true});
    dialogSpec.width = 400;
    const std::optional<bool> yes = co_await showLzDialog<bool>(this, std::move(dialogSpec));
    // Cancelling or closing the dialog (no value) stops here, as does a page destroyed while the
    // dialog was open.
    if (!self || !yes.value_or(false))
        co_return;
    const PublishApi api = this->api();
    const QString code = bindCode(*typed);
    const QString name = deviceName();
    m_busy = true;
    rebuild();
    try {
        // The device id is fetched first and sent with the code and the device name to claim the
        // binding.
        const QString id = co_await DeviceId::get();
        const QJsonObject reply = co_await api.bindClaim(code, id, name);
        if (!self)
            co_return;
        const QJsonValue user = reply.value(QStringLiteral("user"));
        const QJsonValue username = user.toObject().value(QStringLiteral("username"));
        // The username is appended only when the reply has one that is not null.
        lzToast(this, QStringLiteral("绑定成功：") + (username.isUndefined() || username.isNull() ? QString() : jsonTextForm(username)));
        // A full reload follows, so the state bar shows the new binding.
        co_await load();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        Log::w(kDistributeTag, QStringLiteral("绑定失败：") + errorText(e));
        lzToast(this, errorText(e));
    }
    if (!self)
        co_return;
    m_busy = false;
    rebuild();
}

QCoro::Task<> DistributePage::publish()
{
    // Nothing happens without a status or while another action holds m_busy.
    if (!m_status || m_busy)
        co_return;
    if (m_status->isCloud())
        co_await publishCloud();
    else if (m_status->isLocal())
        co_await publishLocal();
    else
        // The service named neither mode: nothing can say truthfully where the work would run.
        lzToast(this, QStringLiteral("先在上面选本地或云端模式"));
}

QCoro::Task<> DistributePage::publishCloud()
{
    // Cloud mode needs a chosen cloud asset; the target list may be empty because jobPlatforms
    // then falls back to all valid accounts.
    if (m_assetId == 0) {
        lzToast(this, QStringLiteral("先在云端内容区选一条素材"));
        co_return;
    }
    QPointer<DistributePage> self(this);
    const PublishApi api = this->api();
    const QString token = DistributePage::token();
    // The asset, platforms and title are read before m_busy is set and before the await, so taps
    // during the request do not change the job being created.
    const qint64 assetId = m_assetId;
    const QStringList platforms = jobPlatforms(m_targets, GatewayState::I().accounts());
    const QString title = m_title->text().trimmed();
    m_busy = true;
    rebuild();
    try {
        co_await api.createJob(assetId, platforms, title, token);
        if (!self)
            co_return;
        lzToast(this, QStringLiteral("已加入云端发布队列"));
        // After queueing, the job list is fetched again so the new job appears under recent
        // submissions.
        const QList<PublishJob> jobs = co_await api.jobs(token);
        if (!self)
            co_return;
        m_jobs = jobs;
        rebuild();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        Log::w(kDistributeTag, QStringLiteral("云端发布失败：") + errorText(e));
        lzToast(this, errorText(e));
    }
    if (!self)
        co_return;
    m_busy = false;
    rebuild();
}

QCoro::Task<> DistributePage::publishLocal()
{
    // The checks run in order: a chosen file, at least one target, a ready engine, then the
    // bilibili rule.
    if (!m_file) {
        lzToast(this, QStringLiteral("先选一条素材"));
        co_return;
    }
    if (m_targets.isEmpty()) {
        lzToast(this, QStringLiteral("至少勾一个发布目标"));
        co_return;
    }
    const std::optional<Api> client = GatewayState::I().api();
    if (!client || !GatewayState::I().ready()) {
        lzToast(this, QStringLiteral("本地引擎没连上，先去设置里连一下"));
        co_return;
    }
    // Targets whose account left the engine's list are sent too: the engine reports them as failed tasks.
    for (const QString &key : m_targets)
        if (key.startsWith(QLatin1String("bilibili|"))) {
            lzToast(this, QStringLiteral("B 站必须选分区，请到「发布与分发」页勾选后再发"));
            co_return;
        }
    QPointer<DistributePage> self(this);
    // The batch is built before m_busy is set, from the chosen file, the title as typed (not
    // trimmed) and the current targets.
    const PublishBatch batch = PublishBatch::card(*m_file, m_title->text(), m_targets);
    m_busy = true;
    rebuild();
    try {
        const PublishReceipt receipt = co_await batch.send(*client);
        if (!self)
            co_return;
        lzToast(this, QStringLiteral("已提交 %1 个发布任务").arg(receipt.taskCount));
        // On success the shell moves to the tasks page.
        shellNavigate().set(QStringLiteral("tasks"));
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        Log::w(kDistributeTag, QStringLiteral("提交失败：") + QString::fromUtf8(e.what()));
        lzToast(this, QStringLiteral("提交失败：") + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    m_busy = false;
    rebuild();
}

// This refresh does not set m_busy or a loading state; a failure is only logged and the old list
// stays.
QCoro::Task<> DistributePage::refreshJobs()
{
    QPointer<DistributePage> self(this);
    try {
        const QList<PublishJob> jobs = co_await api().jobs(token());
        if (!self)
            co_return;
        m_jobs = jobs;
        rebuild();
    } catch (const std::exception &e) {
        if (self)
            Log::w(kDistributeTag, QStringLiteral("最近提交读取失败：") + QString::fromUtf8(e.what()));
    }
}
