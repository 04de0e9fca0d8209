/*
 * AccountCenterPage shows a banner, a profile card, a security card and a list panel, all fed from
 * the one m_data that applyAll pushes into every card. The first show starts load, which sends
 * four account requests together, awaits each through settle, and either replaces the data or
 * keeps the old data and shows the orange card with the first failure. A ReplyGate ticket drops
 * the results of a load that a newer one has overtaken. The cards report opening the web console,
 * revoking a device, reading a notice and choosing a panel through AccountActions callbacks;
 * revoking and reading reload the page on success. resizeEvent moves the cards between a
 * two-column layout and a one-column scrolling layout.
 */
#include "pages/account/account_center_page.h"

#include "core/auth_api.h"
#include "start/core/json_read.h"
#include "core/launcher.h"
#include "start/core/log.h"
#include "core/publish_api.h"
#include "start/core/session.h"
#include "core/user_level.h"
#include "ui/confirm_dialog.h"
#include "start/lz.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_icon.h"
#include "ui/lz_keyed_rows.h"
#include "ui/lz_page.h"
#include "ui/lz_page_head.h"
#include "start/lz_scroll_area.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The tag under which this page writes its warnings.
const QString kLog = QStringLiteral("account");

// Built outside the coroutines: GCC cannot take these initialisers inside a co_await.
QueryPairs nextQuery(const QString &path) { return {{QStringLiteral("next"), path}}; }

// The question put before a device is revoked; its title names the device.
ConfirmOptions revokeQuestion(const AppDevice &d)
{
    return {.title = QStringLiteral("下线「") + d.deviceName + QStringLiteral("」？"),
            .message = QStringLiteral("那台设备上的客户端会被登出，要重新登录才能继续用。"),
            .confirm = QStringLiteral("下线"),
            .danger = true};
}

// The first failure of the four loads.
struct LoadFailure
{
    // Holding a value at all marks a failure, even an empty message; load then replaces an empty
    // or blank one with a generic text.
    std::optional<QString> text;
    bool offline = false; // unreachable or not deployed; else the service refused
};

// The task's value, or nothing with the failure noted; every task is awaited this way, also after
// one failed, so that none outlives the load.
template<typename T>
QCoro::Task<std::optional<T>> settle(QCoro::Task<T> task, LoadFailure *failure)
{
    // Exceptions of other types are not caught here and leave settle.
    try {
        co_return co_await std::move(task);
    } catch (const AppApiOffline &e) {
        // Only the first failure is kept: once text is set, later failures of either kind change
        // neither the text nor offline.
        if (!failure->text) {
            failure->text = e.message();
            failure->offline = true;
        }
    } catch (const AppApiException &e) {
        if (!failure->text)
            failure->text = e.message();
    }
    co_return std::nullopt;
}

} // namespace

// ---- masks

QString AccountCenterPage::mask(const QString &phone)
{
    // Example: "13812345678" becomes "138****78". A phone of four or fewer characters is returned
    // unchanged.
    if (phone.size() <= 4)
        return phone;
    return phone.left(3) + QStringLiteral("****") + phone.right(2);
}

QString AccountCenterPage::maskEmail(const QString &email)
{
    const qsizetype at = email.indexOf(u'@');
    if (at < 2)
        return email;
    return email.left(2) + QStringLiteral("****") + email.mid(at);
}

QString AccountCenterPage::maskMail(const QString &email)
{
    const qsizetype at = email.indexOf(u'@');
    if (at < 2)
        return email;
    return email.left(1) + QStringLiteral("***") + email.mid(at);
}

// ---- construction

AccountCenterPage::AccountCenterPage(QWidget *parent) : QWidget(parent)
{
    // The callbacks capture this; each card calls back into the page through them.
    const AccountActions actions{
        .openWeb = [this](const QString &path) { openWeb(path); },
        .revoke = [this](const AppDevice &d) { revoke(d); },
        .read = [this](const AppNotice &n) { read(n); },
        .selectPanel = [this](int panel) { setPanel(panel); },
    };
    auto *column = new QWidget;
    auto *col = AccountLook::vbox(column, 14);

    auto *refresh = new LzBtn(QStringLiteral("刷新"), [this] { load(); },
                              {.icon = QStringLiteral("refresh"), .kind = LzBtnKind::ghost, .tiny = true});
    auto *console =
        new LzBtn(QStringLiteral("打开网页控制台"), [this] { openWeb(QStringLiteral("/console/index.php")); },
                  {.icon = QStringLiteral("open_in_new"), .kind = LzBtnKind::soft, .tiny = true});
    col->addWidget(new LzPageHead(QStringLiteral("账户中心"),
                                  QStringLiteral("资料、订单、登录设备、通知 —— 与网页端同一份数据"),
                                  QStringLiteral("account_circle"), {refresh, console}));
    // The failure card sits above the banner and the body.
    noticeCards(col);
    m_banner = new AccountBanner;
    col->addWidget(m_banner);
    // The cards are made before body() and placeBody, which take their LzCards into the columns.
    m_profile = std::make_unique<AccountProfileCard>(actions);
    m_security = std::make_unique<AccountSecurityCard>(actions);
    m_panel = std::make_unique<AccountListPanel>(actions);
    col->addWidget(body(), 1);
    // The page starts wide; resizeEvent switches it when the width says otherwise.
    placeBody(true);

    m_page = new LzPage(column, 1360, true);
    auto *root = AccountLook::vbox(this, 0);
    root->addWidget(m_page);

    // The first apply runs with empty data and no failure, so the failure card stays hidden.
    applyAll();
}

// The orange card of a failed load: an unreachable or undeployed service says what to deploy, a
// refusal shows its message alone.
void AccountCenterPage::noticeCards(QVBoxLayout *col)
{
    m_offlineCard = new LzCard(
        nullptr, {.flat = true, .color = QColor::fromRgba(0xFFFFF4E5), .border = QColor::fromRgba(0xFFF7D9AE)});
    {
        auto *row = new QWidget;
        auto *l = AccountLook::hbox(row, 12);
        l->addWidget(new LzIcon(QStringLiteral("cloud_off"), 22, QColor::fromRgba(0xFFF79009)), 0, Qt::AlignTop);
        auto *texts = new QWidget;
        auto *t = AccountLook::vbox(texts, 4);
        // The title shows only when the service is unreachable; applyAll decides.
        m_offlineTitle = AccountLook::text(QStringLiteral("平台侧接口还没部署"), 14, Lz::kText, 600);
        t->addWidget(m_offlineTitle);
        // A roomier line keeps the underscores of the file name clear of the next line.
        m_offlineText = new LzText(
            QString(), {.size = 12.5, .color = QColor::fromRgba(Lz::kSecondaryText), .maxLines = 0, .lineHeight = 1.6});
        t->addWidget(m_offlineText);
        l->addWidget(texts, 1);
        m_offlineCard->body()->addWidget(row);
    }
    // Hidden until a load fails.
    m_offlineCard->hide();
    col->addWidget(m_offlineCard);

}

// Two columns when wide, one scrolling column when narrow; placeBody moves the cards between them.
QWidget *AccountCenterPage::body()
{
    // Both layouts exist at once; placeBody shows one and hides the other.
    auto *body = new QWidget;
    auto *bodyStack = AccountLook::vbox(body, 0);
    m_wideBox = new QWidget;
    auto *wl = AccountLook::hbox(m_wideBox, 14);
    auto *left = new QWidget;
    left->setFixedWidth(330);
    m_leftCol = AccountLook::vbox(left, 14);
    wl->addWidget(left);
    bodyStack->addWidget(m_wideBox);
    m_narrowScroll = new LzScrollArea;
    m_narrowScroll->setWidgetResizable(true);
    m_narrowScroll->setFrameShape(QFrame::NoFrame);
    m_narrowScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *narrow = new QWidget;
    m_narrowCol = AccountLook::vbox(narrow, 14);
    m_narrowScroll->setWidget(narrow);
    m_narrowScroll->viewport()->setAutoFillBackground(false);
    narrow->setAutoFillBackground(false);
    bodyStack->addWidget(m_narrowScroll);
    return body;
}

void AccountCenterPage::placeBody(bool wide)
{
    m_wide = wide;
    LzCard *profile = m_profile->card();
    LzCard *security = m_security->card();
    LzCard *panel = m_panel->card();
    // Taking the cards out of their parent also takes them out of the current column's layout, so
    // they can be added to the other.
    for (QWidget *w : {profile, security, panel})
        w->setParent(nullptr);
    if (wide) {
        // The fixed heights from the narrow layout are lifted so the cards stretch in the columns.
        panel->setMinimumHeight(0);
        panel->setMaximumHeight(QWIDGETSIZE_MAX);
        security->setMinimumHeight(0);
        security->setMaximumHeight(QWIDGETSIZE_MAX);
        m_leftCol->addWidget(profile);
        m_leftCol->addWidget(security, 1);
        static_cast<QHBoxLayout *>(m_wideBox->layout())->addWidget(panel, 1);
        m_narrowScroll->hide();
        m_wideBox->show();
    } else {
        // In the scrolling column the cards have fixed heights.
        panel->setFixedHeight(420);
        security->setFixedHeight(260);
        m_narrowCol->addWidget(profile);
        m_narrowCol->addWidget(panel);
        m_narrowCol->addWidget(security);
        // The stretch keeps the cards at the top of the scrolling column.
        m_narrowCol->addStretch(1);
        m_wideBox->hide();
        m_narrowScroll->show();
    }
    // Taking a widget out of its parent hides it, so each card is shown again.
    for (QWidget *w : {profile, security, panel})
        w->show();
    if (!wide)
        return;
    // The stretch left from a narrow layout goes with it.
    while (m_narrowCol->count() > 0)
        delete m_narrowCol->takeAt(0);
}

void AccountCenterPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Only the first show loads; later loads come from the refresh button, a revoke or a read.
    if (m_started)
        return;
    m_started = true;
    load();
}

void AccountCenterPage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Wide when the width less both side insets is at least kWideFrom; the cards move only when
    // that answer changes.
    const bool wide = width() - 2 * m_page->sideInset() >= kWideFrom;
    if (wide != m_wide)
        placeBody(wide);
    fitOfflineText();
}

void AccountCenterPage::fitOfflineText()
{
    // Once laid out at the current width, the wrapped card text asks for the lines it needs.
    QTimer::singleShot(0, this, [this] {
        const int w = m_offlineText->width();
        if (w > 0 && m_offlineText->minimumHeight() != m_offlineText->heightForWidth(w))
            m_offlineText->setMinimumHeight(m_offlineText->heightForWidth(w));
    });
}

void AccountCenterPage::setPanel(int panel)
{
    // Out-of-range panels are clamped, so 5 gives 2 and -1 gives 0; only the panel is applied
    // again.
    m_data.panel = qBound(0, panel, 2);
    m_panel->apply(m_data);
}

LzKeyedRows *AccountCenterPage::rows(int panel) const { return m_panel->rows(panel); }

// ---- loads and actions

QCoro::Task<> AccountCenterPage::load()
{
    // A newer load makes this ticket stale, and the checks after each await then drop this load's
    // results.
    const ReplyGate::Ticket ticket = m_loads.start(this);
    const Session &session = Session::I();
    const QString token = session.token().value_or(QString());
    const QString origin = session.origin();
    // Without a token nothing is sent; loading ends and the data held is shown.
    if (token.isEmpty()) {
        m_data.loading = false;
        applyAll();
        co_return;
    }
    m_data.loading = true;
    m_panel->apply(m_data);

    // All four at once; the client lives in this frame until every answer is in.
    const AppApi api(origin);
    QCoro::Task<AppProfile> profile = api.profile(token);
    QCoro::Task<QList<AppOrder>> orders = api.orders(token);
    QCoro::Task<QList<AppDevice>> devices = api.devices(token);
    QCoro::Task<AppNotices> notices = api.notices(token);
    LoadFailure failure;
    // Awaited one by one; settle catches each failure, so every later task is still awaited.
    std::optional<AppProfile> p = co_await settle(std::move(profile), &failure);
    std::optional<QList<AppOrder>> o = co_await settle(std::move(orders), &failure);
    std::optional<QList<AppDevice>> d = co_await settle(std::move(devices), &failure);
    std::optional<AppNotices> n = co_await settle(std::move(notices), &failure);
    if (ticket.stale())
        co_return;
    // No failure means every settle returned a value, so the lists can be unwrapped here.
    if (!failure.text) {
        m_data.profile = std::move(p);
        m_data.orders = std::move(*o);
        m_data.devices = std::move(*d);
        m_data.notices = std::move(*n);
        m_offline.clear();
    } else {
        // The data loaded before stays; the card stays until a load succeeds.
        Log::w(kLog, QStringLiteral("账户数据加载失败：") + *failure.text);
        // Example: a refusal whose message is "  " shows the generic text in place of a blank
        // card.
        m_offline = failure.text->trimmed().isEmpty() ? QStringLiteral("操作失败") : *failure.text;
        // On success m_unreachable is left as it was; the cleared message hides the card anyway.
        m_unreachable = failure.offline;
    }
    m_data.loading = false;
    applyAll();

    // The publish status comes after the page has been drawn and is checked again for staleness; a
    // failure leaves the status and banner as they were.
    try {
        const PublishState status = co_await PublishApi(origin).status(token);
        if (ticket.stale())
            co_return;
        m_data.status = status;
        m_banner->apply(m_data);
    } catch (const std::exception &) {
        // The mode tag is optional; without the publish service it stays hidden.
    }
}

QCoro::Task<> AccountCenterPage::openWeb(QString path)
{
    QPointer<AccountCenterPage> self(this);
    const Session &session = Session::I();
    const QString origin = session.origin();
    const QString token = session.token().value_or(QString());
    QString url;
    QString failure;
    try {
        const QueryPairs query = nextQuery(path);
        // The auth service answers with a signed-in address that leads to path; an empty or
        // missing url counts as a failure.
        const QJsonObject reply = co_await AuthApi(origin).get(QStringLiteral("web_sso"), query, token);
        url = JsonLenient::text(reply.value(QStringLiteral("url")));
        if (url.isEmpty())
            failure = QStringLiteral("未拿到入口");
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure.isEmpty()) {
        const bool opened = co_await openInBrowser(url);
        // The page may have gone while the browser was being opened, so self is checked before any
        // toast.
        if (!self)
            co_return;
        if (!opened)
            lzToast(self, QStringLiteral("没能唤起浏览器，链接已复制到剪贴板"), true);
        co_return;
    }
    Log::w(kLog, QStringLiteral("网页控制台入口失败：") + failure);
    // On any failure the plain console address opens instead, and the toast carries the reason.
    const bool opened = co_await openInBrowser(origin + QStringLiteral("/console/"));
    if (!self)
        co_return;
    if (opened)
        lzToast(self, QStringLiteral("已打开网页控制台（") + failure + QStringLiteral("）"));
    else
        lzToast(self, QStringLiteral("没能唤起浏览器，控制台地址已复制到剪贴板（") + failure + QStringLiteral("）"),
                true);
}

QCoro::Task<> AccountCenterPage::revoke(AppDevice device)
{
    QPointer<AccountCenterPage> self(this);
    const ConfirmOptions question = revokeQuestion(device);
    const bool yes = co_await confirmDialog(this, question);
    // Nothing is sent when the user declines or the page has gone.
    if (!yes || !self)
        co_return;
    const Session &session = Session::I();
    try {
        // A failure shows its message, or the generic text when blank, and does not reload.
        co_await AppApi(session.origin()).revokeDevice(session.token().value_or(QString()), device.deviceId);
    } catch (const std::exception &e) {
        if (self) {
            const QString text = QString::fromUtf8(e.what());
            lzToast(self, text.trimmed().isEmpty() ? QStringLiteral("操作失败") : text, true);
        }
        co_return;
    }
    if (!self)
        co_return;
    lzToast(this, QStringLiteral("已下线"));
    // Reloading brings in the device list without the revoked device.
    load();
}

QCoro::Task<> AccountCenterPage::read(AppNotice notice)
{
    QPointer<AccountCenterPage> self(this);
    const Session &session = Session::I();
    try {
        // Marks the notice read; success reloads, failure shows a toast.
        co_await AppApi(session.origin()).readNotice(session.token().value_or(QString()), notice.id);
    } catch (const std::exception &e) {
        if (self) {
            const QString text = QString::fromUtf8(e.what());
            lzToast(self, text.trimmed().isEmpty() ? QStringLiteral("操作失败") : text, true);
        }
        co_return;
    }
    if (self)
        load();
}

// ---- showing the state

void AccountCenterPage::applyAll()
{
    // The card shows exactly when a failure message is held.
    m_offlineCard->setVisible(!m_offline.isEmpty());
    // Deploying a server file is no answer to a refusal such as a frozen account.
    m_offlineTitle->setVisible(m_unreachable);
    // For an unreachable service the message is followed by the deployment hint; a refusal shows
    // its message alone.
    m_offlineText->setText(
        m_unreachable
            ? m_offline +
                  QStringLiteral(
                      "\n需要把 console/api/client_app.php 传到服务器。这个文件负责资料、订单、设备、通知四个端点，"
                      "部署后本页和手机端会同时生效——两端打的是同一个接口。")
            : m_offline);
    if (!m_offline.isEmpty())
        fitOfflineText();
    // Every card reads the same m_data.
    m_banner->apply(m_data);
    m_profile->apply(m_data);
    m_security->apply(m_data);
    m_panel->apply(m_data);
}
