#include "pages/account/account_center_page.h"

#include "core/auth_api.h"
#include "core/json_read.h"
#include "core/launcher.h"
#include "core/log.h"
#include "core/publish_api.h"
#include "core/session.h"
#include "core/user_level.h"
#include "ui/confirm_dialog.h"
#include "ui/lz.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_chip.h"
#include "ui/lz_divider.h"
#include "ui/lz_empty.h"
#include "ui/lz_icon.h"
#include "ui/lz_page.h"
#include "ui/lz_page_head.h"
#include "ui/lz_section_title.h"
#include "ui/lz_spinner.h"
#include "ui/lz_tag.h"
#include "ui/lz_tap.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }
QColor rgba(QRgb c) { return QColor::fromRgba(c); }
const QString kLog = QStringLiteral("account");

QString money(double v) { return u8("¥") + QString::number(v, 'f', 2); }

// The brand-gradient banner behind the user's name and figures.
class GradientCard : public QWidget
{
public:
    explicit GradientCard(QWidget *parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, rgba(0xFF6D5CE8));
        g.setColorAt(1, rgba(0xFF8B7BF5));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(rect()), 14, 14);
    }
};

// A rounded square with translucent white fill (the banner's initial).
class GlyphBox : public QWidget
{
public:
    explicit GlyphBox(QWidget *child, QWidget *parent = nullptr) : QWidget(parent)
    {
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
        p.setBrush(QColor(255, 255, 255, 56));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

// A small brand spinner that runs while it is shown.
class SpinnerView : public QWidget
{
public:
    explicit SpinnerView(QWidget *parent = nullptr) : QWidget(parent), m_spinner(new LzSpinner(this))
    {
        setFixedSize(30, 30);
        setAccessibleName(u8("加载中"));
    }

protected:
    void showEvent(QShowEvent *) override { m_spinner->setRunning(true); }
    void hideEvent(QHideEvent *) override { m_spinner->setRunning(false); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        m_spinner->paint(p, QRectF(rect()).adjusted(2, 2, -2, -2), 2.4, rgba(Lz::kBrand));
    }

private:
    LzSpinner *m_spinner;
};

LzText *text(const QString &s, qreal size, QRgb color, int weight = 400, int lines = 1)
{
    return new LzText(s, {.size = size, .weight = weight, .color = rgba(color), .maxLines = lines});
}

QHBoxLayout *hbox(QWidget *host, int spacing)
{
    auto *l = new QHBoxLayout(host);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

QVBoxLayout *vbox(QWidget *host, int spacing)
{
    auto *l = new QVBoxLayout(host);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

// A wrapped note in a left-column card, high enough for its lines at the column's width.
LzText *note(const QString &s)
{
    LzText *t = text(s, 12, Lz::kMutedText, 400, 0);
    t->setMinimumHeight(t->heightForWidth(330 - 28));
    return t;
}

// A value over a small label, in white on the banner.
QWidget *figure(LzText *value, const QString &label)
{
    auto *w = new QWidget;
    auto *l = vbox(w, 2);
    l->addWidget(value);
    l->addWidget(new LzText(label, {.size = 11.5, .color = QColor(255, 255, 255, 200)}));
    return w;
}

// A light card for one list item.
LzCard *itemCard()
{
    auto *card = new LzCard(nullptr, {.padding = QMargins(12, 10, 12, 10), .flat = true,
                                      .color = rgba(0xFFFAFBFD), .radius = 10});
    card->body()->setSpacing(6);
    return card;
}

QString join(const QStringList &fields) { return fields.join(QChar(0x1f)); }

LzTagTone noticeTone(const QString &kind)
{
    if (kind == QLatin1String("audit"))
        return LzTagTone::orange;
    if (kind == QLatin1String("expire"))
        return LzTagTone::red;
    if (kind == QLatin1String("system"))
        return LzTagTone::blue;
    return LzTagTone::gray;
}

QString noticeKind(const QString &kind)
{
    if (kind == QLatin1String("audit"))
        return u8("审核");
    if (kind == QLatin1String("expire"))
        return u8("到期");
    if (kind == QLatin1String("system"))
        return u8("公告");
    return u8("消息");
}

// A small red dot (an unread notice).
class Dot : public QWidget
{
public:
    Dot() { setFixedSize(7, 7); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(rgba(Lz::kDanger));
        p.drawEllipse(QRectF(rect()));
    }
};

// Built outside the coroutines: GCC cannot take these initialisers inside a co_await.
QueryPairs nextQuery(const QString &path) { return {{QStringLiteral("next"), path}}; }

ConfirmOptions revokeQuestion(const AppDevice &d)
{
    return {.title = u8("下线「") + d.deviceName + u8("」？"),
            .message = u8("那台设备上的客户端会被登出，要重新登录才能继续用。"),
            .confirm = u8("下线"),
            .danger = true};
}

// The first failure of the four loads.
struct LoadFailure
{
    std::optional<QString> text;
    bool offline = false; // unreachable or not deployed
    bool expired = false; // the sign-in has expired
};

// The task's value, or nothing with the failure noted; every task is awaited this way, also after
// one failed, so that none outlives the load.
template<typename T>
QCoro::Task<std::optional<T>> settle(QCoro::Task<T> task, LoadFailure *failure)
{
    try {
        co_return co_await std::move(task);
    } catch (const AppApiOffline &e) {
        if (!failure->text) {
            failure->text = e.message();
            failure->offline = true;
        }
    } catch (const AppApiException &e) {
        if (!failure->text) {
            failure->text = e.message();
            failure->expired = e.needLogin();
        }
    }
    co_return std::nullopt;
}

QCoro::Task<> signInAgain()
{
    try {
        co_await Session::I().signOut();
    } catch (const std::exception &e) {
        Log::e(kLog, u8("退出登录失败：") + QString::fromUtf8(e.what()));
    }
}

} // namespace

// ---- KeyedRows

KeyedRows::KeyedRows(QWidget *parent) : QWidget(parent), m_col(vbox(this, 8)) {}

void KeyedRows::apply(const QList<Item> &items)
{
    QHash<QString, QWidget *> kept;
    for (int i = 0; i < items.size(); ++i) {
        const Item &item = items[i];
        QWidget *w = m_rows.take(item.key);
        if (w && w->property("signature").toString() != item.signature) {
            delete w;
            w = nullptr;
        }
        if (!w) {
            w = item.make();
            w->setProperty("signature", item.signature);
        }
        if (m_col->indexOf(w) != i) {
            m_col->removeWidget(w);
            m_col->insertWidget(i, w);
        }
        kept.insert(item.key, w);
    }
    qDeleteAll(m_rows);
    m_rows = kept;
}

// ---- masks

QString AccountCenterPage::mask(const QString &phone)
{
    if (phone.size() <= 4)
        return phone;
    return phone.left(3) + u8("****") + phone.right(2);
}

QString AccountCenterPage::maskEmail(const QString &email)
{
    const qsizetype at = email.indexOf(u'@');
    if (at < 2)
        return email;
    return email.left(2) + u8("****") + email.mid(at);
}

QString AccountCenterPage::maskMail(const QString &email)
{
    const qsizetype at = email.indexOf(u'@');
    if (at < 2)
        return email;
    return email.left(1) + u8("***") + email.mid(at);
}

// ---- construction

AccountCenterPage::AccountCenterPage(QWidget *parent) : QWidget(parent)
{
    auto *column = new QWidget;
    auto *col = vbox(column, 14);

    auto *refresh = new LzBtn(u8("刷新"), [this] { load(); },
                              {.icon = u8("refresh"), .kind = LzBtnKind::ghost, .tiny = true});
    auto *console = new LzBtn(u8("打开网页控制台"), [this] { openWeb(u8("/console/index.php")); },
                              {.icon = u8("open_in_new"), .kind = LzBtnKind::soft, .tiny = true});
    col->addWidget(new LzPageHead(u8("账户中心"), u8("资料、订单、登录设备、通知 —— 与网页端同一份数据"),
                                  u8("account_circle"), {refresh, console}));

    // The service is unreachable or its account endpoint is not deployed.
    m_offlineCard = new LzCard(nullptr, {.flat = true, .color = rgba(0xFFFFF4E5), .border = rgba(0xFFF7D9AE)});
    {
        auto *row = new QWidget;
        auto *l = hbox(row, 12);
        l->addWidget(new LzIcon(u8("cloud_off"), 22, rgba(0xFFF79009)), 0, Qt::AlignTop);
        auto *texts = new QWidget;
        auto *t = vbox(texts, 4);
        t->addWidget(text(u8("平台侧接口还没部署"), 14, Lz::kText, 600));
        // A roomier line keeps the underscores of the file name clear of the next line.
        m_offlineText = new LzText(QString(), {.size = 12.5, .color = rgba(Lz::kSecondaryText), .maxLines = 0,
                                               .lineHeight = 1.6});
        t->addWidget(m_offlineText);
        l->addWidget(texts, 1);
        m_offlineCard->body()->addWidget(row);
    }
    m_offlineCard->hide();
    col->addWidget(m_offlineCard);

    // The sign-in has expired: its own text and the way back to the sign-in screen.
    m_expiredCard = new LzCard(nullptr, {.flat = true, .color = rgba(Lz::kDangerTint), .border = rgba(Lz::kErrorOutline)});
    {
        auto *row = new QWidget;
        auto *l = hbox(row, 12);
        l->addWidget(new LzIcon(u8("lock_clock"), 22, rgba(Lz::kDanger)));
        auto *texts = new QWidget;
        auto *t = vbox(texts, 4);
        t->addWidget(text(u8("登录已失效，请重新登录"), 14, Lz::kText, 600));
        t->addWidget(text(u8("账户数据要用有效的登录才能读取，重新登录后再打开本页即可。"), 12.5, Lz::kSecondaryText, 400, 0));
        l->addWidget(texts, 1);
        l->addWidget(new LzBtn(u8("重新登录"), [] { signInAgain(); },
                               {.icon = u8("login"), .kind = LzBtnKind::primary, .small = true}));
        m_expiredCard->body()->addWidget(row);
    }
    m_expiredCard->hide();
    col->addWidget(m_expiredCard);

    // Banner.
    auto *banner = new GradientCard;
    {
        auto *l = hbox(banner, 16);
        l->setContentsMargins(20, 18, 24, 18);
        m_glyph = new LzText(QString(), {.size = 22, .weight = 700, .color = Qt::white, .align = Qt::AlignCenter});
        l->addWidget(new GlyphBox(m_glyph));
        auto *who = new QWidget;
        auto *w = vbox(who, 6);
        m_name = new LzText(QString(), {.size = 18, .weight = 700, .color = Qt::white});
        w->addWidget(m_name);
        auto *tags = new QWidget;
        auto *tl = hbox(tags, 6);
        m_level = new LzTag(QString(), LzTagTone::brand);
        m_mode = new LzTag(QString(), LzTagTone::green);
        tl->addWidget(m_level);
        tl->addWidget(m_mode);
        tl->addStretch(1);
        w->addWidget(tags);
        l->addWidget(who, 1);
        const LzText::Style figureStyle{.size = 18, .weight = 700, .color = Qt::white};
        m_bannerCoin = new LzText(QString(), figureStyle);
        m_bannerExpire = new LzText(QString(), figureStyle);
        m_bannerUnread = new LzText(QString(), figureStyle);
        l->addWidget(figure(m_bannerCoin, u8("账户余额")));
        l->addSpacing(12);
        l->addWidget(figure(m_bannerExpire, u8("会员到期")));
        l->addSpacing(12);
        l->addWidget(figure(m_bannerUnread, u8("未读通知")));
    }
    col->addWidget(banner);

    // Profile card.
    m_profileCard = new LzCard;
    {
        QVBoxLayout *b = m_profileCard->body();
        b->setSpacing(10);
        b->addWidget(new LzSectionTitle(u8("账号资料"), u8("badge")));
        auto addRow = [b](const QString &label, LzText *value) {
            auto *row = new QWidget;
            auto *l = hbox(row, 8);
            auto *name = text(label, 12.5, Lz::kMutedText);
            name->setFixedWidth(72);
            l->addWidget(name);
            l->addWidget(value, 1);
            b->addWidget(row);
            return row;
        };
        m_id = text(QString(), 13, Lz::kText);
        m_expire = text(QString(), 13, Lz::kText);
        m_coin = text(QString(), 13, Lz::kText);
        m_email = text(QString(), 13, Lz::kText);
        m_phone = text(QString(), 13, Lz::kText);
        addRow(u8("用户 ID"), m_id);
        addRow(u8("会员到期"), m_expire);
        addRow(u8("余额"), m_coin);
        addRow(u8("邮箱"), m_email);
        m_phoneRow = addRow(u8("手机号"), m_phone);
        b->addWidget(new LzDivider);
        b->addWidget(new LzBtn(u8("在网页端修改资料"), [this] { openWeb(u8("/console/index.php?page=account")); },
                               {.icon = u8("open_in_new"), .kind = LzBtnKind::ghost, .small = true, .block = true}));
        b->addWidget(note(u8("改昵称、换头像、改密码都要二次验证，这部分留在网页端做更安全。")));
    }

    // Security card.
    m_securityCard = new LzCard;
    {
        QVBoxLayout *b = m_securityCard->body();
        b->setSpacing(12);
        b->addWidget(new LzSectionTitle(u8("账号安全"), u8("shield")));
        auto addRow = [this, b](const QString &icon, const QString &label, LzText *value, const QString &action) {
            auto *row = new QWidget;
            auto *l = hbox(row, 10);
            l->addWidget(new LzIcon(icon, 18, rgba(Lz::kSecondaryText)));
            auto *name = text(label, 13, Lz::kText);
            l->addWidget(name);
            l->addStretch(1);
            l->addWidget(value);
            QWidget *link = nullptr;
            if (!action.isEmpty()) {
                link = new LzTap(text(action, 12.5, Lz::kBrand, 600), [this] { openWeb(u8("/console/index.php")); });
                link->setCursor(Qt::PointingHandCursor);
                link->setAccessibleName(action);
                l->addWidget(link);
            }
            b->addWidget(row);
            return link;
        };
        m_secMail = text(QString(), 12.5, Lz::kSecondaryText);
        m_secDevices = text(QString(), 12.5, Lz::kSecondaryText);
        m_secCreated = text(QString(), 12.5, Lz::kSecondaryText);
        m_bindLink = addRow(u8("mail_outline"), u8("登录邮箱"), m_secMail, u8("去绑定"));
        addRow(u8("lock_outline"), u8("登录密码"), text(u8("已设置"), 12.5, Lz::kSecondaryText), u8("去修改"));
        addRow(u8("devices"), u8("登录设备"), m_secDevices, u8("查看"));
        addRow(u8("verified_user"), u8("二次验证"), text(u8("未开启"), 12.5, Lz::kSecondaryText), u8("去开启"));
        addRow(u8("event"), u8("注册时间"), m_secCreated, QString());
        b->addWidget(new LzDivider);
        b->addWidget(note(u8("同一个账号在多台设备登录会互相顶号，发布前建议只留一台。")));
        b->addStretch(1);
    }

    // Right panel: three chips over the selected tab's list.
    m_panelCard = new LzCard;
    {
        QVBoxLayout *b = m_panelCard->body();
        b->setSpacing(12);
        auto *chips = new QWidget;
        auto *cl = hbox(chips, 8);
        const QStringList labels{u8("订单"), u8("登录设备"), u8("通知")};
        for (int i = 0; i < labels.size(); ++i) {
            auto *chip = new LzChip(labels[i], i == m_panel, [this, i] { setPanel(i); }, 0);
            cl->addWidget(chip);
            m_chips << chip;
        }
        cl->addStretch(1);
        b->addWidget(chips);

        m_tabs = new QStackedWidget;
        auto *spin = new QWidget;
        auto *sl = vbox(spin, 0);
        sl->addWidget(new SpinnerView, 0, Qt::AlignCenter);
        m_tabs->addWidget(spin);
        const QList<std::array<QString, 4>> tabs{
            {u8("还没有订单"), u8("会员与服务开通记录会出现在这里"), u8("receipt_long"),
             u8("退款与发票在网页端办理，客户端只做查询。")},
            {u8("没有已绑定的设备"), u8("登录过的客户端会出现在这里，可以远程下线"), u8("devices"),
             u8("在线判定：5 分钟内有心跳。与网页端「客户端在线」是同一个来源。")},
            {u8("没有新通知"), u8("作品审核结果、会员到期提醒会出现在这里"), u8("notifications_none"), QString()},
        };
        for (const auto &[title, desc, icon, note] : tabs) {
            auto *scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            auto *inner = new QWidget;
            auto *il = vbox(inner, 10);
            auto *list = new KeyedRows;
            il->addWidget(list);
            auto *empty = new LzEmpty(title, desc, icon);
            il->addWidget(empty);
            QWidget *noteLabel = nullptr;
            if (!note.isEmpty()) {
                noteLabel = text(note, 12, Lz::kMutedText, 400, 0);
                il->addWidget(noteLabel);
            }
            il->addStretch(1);
            scroll->setWidget(inner);
            scroll->viewport()->setAutoFillBackground(false);
            inner->setAutoFillBackground(false); // setWidget turned it on
            m_tabs->addWidget(scroll);
            m_lists << list;
            m_empties << empty;
            m_notes << noteLabel;
        }
        b->addWidget(m_tabs, 1);
    }

    // Body: two columns when wide, one scrolling column when narrow.
    m_body = new QWidget;
    auto *bodyStack = vbox(m_body, 0);
    m_wideBox = new QWidget;
    auto *wl = hbox(m_wideBox, 14);
    auto *left = new QWidget;
    left->setFixedWidth(330);
    m_leftCol = vbox(left, 14);
    wl->addWidget(left);
    bodyStack->addWidget(m_wideBox);
    m_narrowScroll = new QScrollArea;
    m_narrowScroll->setWidgetResizable(true);
    m_narrowScroll->setFrameShape(QFrame::NoFrame);
    m_narrowScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *narrow = new QWidget;
    m_narrowCol = vbox(narrow, 14);
    m_narrowScroll->setWidget(narrow);
    m_narrowScroll->viewport()->setAutoFillBackground(false);
    narrow->setAutoFillBackground(false);
    bodyStack->addWidget(m_narrowScroll);
    col->addWidget(m_body, 1);
    placeBody(true);

    m_page = new LzPage(column, 1360, true);
    auto *root = vbox(this, 0);
    root->addWidget(m_page);

    applyAll();
}

void AccountCenterPage::placeBody(bool wide)
{
    m_wide = wide;
    for (QWidget *w : {static_cast<QWidget *>(m_profileCard), static_cast<QWidget *>(m_securityCard),
                       static_cast<QWidget *>(m_panelCard)})
        w->setParent(nullptr);
    if (wide) {
        m_panelCard->setMinimumHeight(0);
        m_panelCard->setMaximumHeight(QWIDGETSIZE_MAX);
        m_securityCard->setMinimumHeight(0);
        m_securityCard->setMaximumHeight(QWIDGETSIZE_MAX);
        m_leftCol->addWidget(m_profileCard);
        m_leftCol->addWidget(m_securityCard, 1);
        static_cast<QHBoxLayout *>(m_wideBox->layout())->addWidget(m_panelCard, 1);
        m_narrowScroll->hide();
        m_wideBox->show();
    } else {
        m_panelCard->setFixedHeight(420);
        m_securityCard->setFixedHeight(260);
        m_narrowCol->addWidget(m_profileCard);
        m_narrowCol->addWidget(m_panelCard);
        m_narrowCol->addWidget(m_securityCard);
        m_narrowCol->addStretch(1);
        m_wideBox->hide();
        m_narrowScroll->show();
    }
    for (QWidget *w : {static_cast<QWidget *>(m_profileCard), static_cast<QWidget *>(m_securityCard),
                       static_cast<QWidget *>(m_panelCard)})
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
    if (m_started)
        return;
    m_started = true;
    load();
}

void AccountCenterPage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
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
    m_panel = qBound(0, panel, 2);
    applyLists();
}

KeyedRows *AccountCenterPage::rows(int panel) const { return m_lists.value(panel); }

// ---- loads and actions

QCoro::Task<> AccountCenterPage::load()
{
    const LoadGen::Ticket ticket = m_loads.start(this);
    const Session &session = Session::I();
    const QString token = session.token().value_or(QString());
    const QString origin = session.origin();
    if (token.isEmpty()) {
        m_loading = false;
        applyAll();
        co_return;
    }
    m_loading = true;
    applyLists();

    // All four at once; the client lives in this frame until every answer is in.
    const AppApi api(origin);
    QCoro::Task<AppProfile> profile = api.profile(token);
    QCoro::Task<QList<AppOrder>> orders = api.orders(token);
    QCoro::Task<QList<AppDevice>> devices = api.devices(token);
    QCoro::Task<AppNotices> notices = api.notices(token);
    LoadFailure failure;
    std::optional<AppProfile> p = co_await settle(std::move(profile), &failure);
    std::optional<QList<AppOrder>> o = co_await settle(std::move(orders), &failure);
    std::optional<QList<AppDevice>> d = co_await settle(std::move(devices), &failure);
    std::optional<AppNotices> n = co_await settle(std::move(notices), &failure);
    if (ticket.stale())
        co_return;
    if (!failure.text) {
        m_profile = std::move(p);
        m_orders = std::move(*o);
        m_devices = std::move(*d);
        m_notices = std::move(*n);
        m_offline.clear();
        m_expired = false;
    } else {
        // The data loaded before stays.
        Log::w(kLog, u8("账户数据加载失败：") + *failure.text);
        m_offline = failure.offline ? *failure.text : QString();
        m_expired = failure.expired;
        if (!failure.offline && !failure.expired)
            lzToast(this, *failure.text, true);
    }
    m_loading = false;
    applyAll();

    try {
        const PublishState status = co_await PublishApi(origin).status(token);
        if (ticket.stale())
            co_return;
        m_status = status;
        applyBanner();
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
        const QJsonObject reply = co_await AuthApi(origin).get(u8("web_sso"), query, token);
        url = JsonLenient::text(reply.value(u8("url")));
        if (url.isEmpty())
            failure = u8("未拿到入口");
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure.isEmpty()) {
        const bool opened = co_await openInBrowser(url);
        if (!self)
            co_return;
        lzToast(self, opened ? u8("已打开网页控制台") : u8("没能唤起浏览器，链接已复制到剪贴板"), !opened);
        co_return;
    }
    Log::w(kLog, u8("网页控制台入口失败：") + failure);
    const bool opened = co_await openInBrowser(origin + u8("/console/"));
    if (!self)
        co_return;
    if (opened)
        lzToast(self, u8("已打开网页控制台（") + failure + u8("）"));
    else
        lzToast(self, u8("没能唤起浏览器，控制台地址已复制到剪贴板（") + failure + u8("）"), true);
}

QCoro::Task<> AccountCenterPage::revoke(AppDevice device)
{
    QPointer<AccountCenterPage> self(this);
    const ConfirmOptions question = revokeQuestion(device);
    const bool yes = co_await confirmDialog(this, question);
    if (!yes || !self)
        co_return;
    const Session &session = Session::I();
    try {
        co_await AppApi(session.origin()).revokeDevice(session.token().value_or(QString()), device.deviceId);
    } catch (const std::exception &e) {
        if (self)
            lzToast(self, QString::fromUtf8(e.what()), true);
        co_return;
    }
    if (!self)
        co_return;
    lzToast(this, u8("已下线"));
    load();
}

QCoro::Task<> AccountCenterPage::read(AppNotice notice)
{
    QPointer<AccountCenterPage> self(this);
    const Session &session = Session::I();
    try {
        co_await AppApi(session.origin()).readNotice(session.token().value_or(QString()), notice.id);
    } catch (const std::exception &e) {
        if (self)
            lzToast(self, QString::fromUtf8(e.what()), true);
        co_return;
    }
    if (self)
        load();
}

// ---- showing the state

QString AccountCenterPage::displayName() const
{
    if (m_profile && !m_profile->username.isEmpty())
        return m_profile->username;
    const std::optional<QorUser> user = Session::I().user();
    if (user && !user->username.isEmpty())
        return user->username;
    return u8("—");
}

double AccountCenterPage::balance() const
{
    if (m_profile)
        return m_profile->coin;
    const std::optional<QorUser> user = Session::I().user();
    return user ? user->coin : 0;
}

QString AccountCenterPage::email() const
{
    if (m_profile && !m_profile->email.isEmpty())
        return m_profile->email;
    const std::optional<QorUser> user = Session::I().user();
    return user ? user->email : QString();
}

void AccountCenterPage::applyAll()
{
    m_offlineCard->setVisible(!m_offline.isEmpty());
    m_offlineText->setText(m_offline + u8("\n需要把 console/api/client_app.php 传到服务器。这个文件负责资料、订单、设备、通知四个端点，"
                                          "部署后本页和手机端会同时生效——两端打的是同一个接口。"));
    m_expiredCard->setVisible(m_expired);
    if (!m_offline.isEmpty())
        fitOfflineText();
    applyBanner();
    applyProfile();
    applySecurity();
    applyLists();
}

void AccountCenterPage::applyBanner()
{
    const QString name = displayName();
    const bool named = name != u8("—");
    m_glyph->setText(named ? name.left(1) : u8("岚"));
    m_name->setText(name);
    QString level = u8("普通会员");
    if (m_profile) {
        level = m_profile->levelText;
    } else if (const std::optional<QorUser> user = Session::I().user()) {
        level = levelLabel(user->level);
    }
    m_level->setText(level);
    m_mode->setVisible(m_status.opened);
    m_mode->setText(m_status.isCloud() ? u8("云托管") : u8("本地模式"));
    m_bannerCoin->setText(money(balance()));
    const QString expire = m_profile ? m_profile->expireAt : QString();
    m_bannerExpire->setText(expire.isEmpty() ? u8("—") : expire);
    m_bannerUnread->setText(QString::number(m_notices.unread));
}

void AccountCenterPage::applyProfile()
{
    const std::optional<QorUser> user = Session::I().user();
    if (m_profile)
        m_id->setText(QString::number(m_profile->id));
    else
        m_id->setText(user ? QString::number(user->id) : u8("—"));
    const QString expire = m_profile ? m_profile->expireAt : QString();
    m_expire->setText(expire.isEmpty() ? u8("以网页端为准") : expire);
    m_coin->setText(money(balance()));
    const QString mail = email();
    m_email->setText(mail.isEmpty() ? u8("未绑定") : maskEmail(mail));
    const QString phone = m_profile ? m_profile->phone : QString();
    m_phoneRow->setVisible(!phone.isEmpty());
    m_phone->setText(mask(phone));
}

void AccountCenterPage::applySecurity()
{
    const QString mail = m_profile ? m_profile->email : QString();
    m_secMail->setText(mail.isEmpty() ? u8("未绑定") : maskMail(mail));
    m_bindLink->setVisible(mail.isEmpty());
    m_secDevices->setText(QString::number(m_devices.size()) + u8(" 台在用"));
    const QString created = m_profile ? m_profile->createdAt : QString();
    m_secCreated->setText(created.isEmpty() ? u8("—") : created);
}

void AccountCenterPage::applyLists()
{
    const QList<int> counts{int(m_orders.size()), int(m_devices.size()), int(m_notices.unread)};
    for (int i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setSelected(i == m_panel);
        m_chips[i]->setCount(counts[i]);
    }

    QList<KeyedRows::Item> orders;
    for (const AppOrder &o : m_orders)
        orders.append({o.orderNo,
                       join({o.subject, o.createdAt, o.payway, o.status, o.statusText, QString::number(o.amount)}),
                       [this, o] { return orderRow(o); }});
    QList<KeyedRows::Item> devices;
    for (const AppDevice &d : m_devices)
        devices.append({d.deviceId,
                        join({d.deviceName, d.platform, d.lastSeen, QString::number(d.online), QString::number(d.current)}),
                        [this, d] { return deviceRow(d); }});
    QList<KeyedRows::Item> notices;
    for (const AppNotice &n : m_notices.list)
        notices.append({QString::number(n.id), join({n.kind, n.title, n.body, n.createdAt, QString::number(n.read)}),
                        [this, n] { return noticeRow(n); }});
    const QList<QList<KeyedRows::Item>> all{orders, devices, notices};
    for (int i = 0; i < 3; ++i) {
        m_lists[i]->apply(all[i]);
        m_lists[i]->setVisible(!all[i].isEmpty());
        m_empties[i]->setVisible(all[i].isEmpty());
        if (m_notes[i])
            m_notes[i]->setVisible(!all[i].isEmpty());
    }
    m_tabs->setCurrentIndex(m_loading ? 0 : m_panel + 1);
}

QWidget *AccountCenterPage::orderRow(const AppOrder &o)
{
    LzCard *card = itemCard();
    auto *row = new QWidget;
    auto *l = hbox(row, 10);
    auto *texts = new QWidget;
    auto *t = vbox(texts, 3);
    t->addWidget(text(o.subject.isEmpty() ? u8("订单") : o.subject, 13.5, Lz::kText, 600));
    t->addWidget(text(o.orderNo + u8(" · ") + o.createdAt, 11.5, Lz::kMutedText));
    l->addWidget(texts, 1);
    if (!o.payway.isEmpty())
        l->addWidget(new LzTag(o.payway, LzTagTone::gray));
    const bool paid = o.status == QLatin1String("paid") || o.status == QLatin1String("success");
    l->addWidget(new LzTag(o.statusText.isEmpty() ? o.status : o.statusText,
                           paid ? LzTagTone::green : LzTagTone::orange));
    auto *amount = new LzText(money(o.amount), {.size = 15, .weight = 700, .color = rgba(Lz::kText),
                                                .align = Qt::AlignRight});
    amount->setMinimumWidth(72);
    l->addWidget(amount);
    const QString orderNo = o.orderNo;
    l->addWidget(new LzBtn(u8("复制单号"), [this, orderNo] {
        if (QClipboard *clip = QGuiApplication::clipboard())
            clip->setText(orderNo);
        lzToast(this, u8("订单号已复制"));
    }, {.kind = LzBtnKind::ghost, .tiny = true}));
    card->body()->addWidget(row);
    return card;
}

QWidget *AccountCenterPage::deviceRow(const AppDevice &d)
{
    LzCard *card = itemCard();
    auto *row = new QWidget;
    auto *l = hbox(row, 12);
    const bool desktop = d.platform.toLower().contains(u8("win"));
    l->addWidget(new LzIcon(desktop ? u8("desktop_windows") : u8("smartphone"), 22,
                            rgba(d.online ? 0xFF12B76A : Lz::kMutedText)));
    auto *texts = new QWidget;
    auto *t = vbox(texts, 3);
    auto *nameRow = new QWidget;
    auto *nl = hbox(nameRow, 6);
    nl->addWidget(text(d.deviceName.isEmpty() ? u8("未命名设备") : d.deviceName, 13.5, Lz::kText, 600));
    if (d.current)
        nl->addWidget(new LzTag(u8("本机"), LzTagTone::brand));
    nl->addStretch(1);
    t->addWidget(nameRow);
    t->addWidget(text(d.lastSeen.isEmpty() ? u8("没有心跳记录") : u8("最近在线 ") + d.lastSeen, 11.5, Lz::kMutedText));
    l->addWidget(texts, 1);
    l->addWidget(new LzTag(d.online ? u8("在线") : u8("离线"), d.online ? LzTagTone::green : LzTagTone::gray, true));
    if (!d.current)
        l->addWidget(new LzBtn(u8("下线"), [this, d] { revoke(d); }, {.kind = LzBtnKind::danger, .tiny = true}));
    card->body()->addWidget(row);
    return card;
}

QWidget *AccountCenterPage::noticeRow(const AppNotice &n)
{
    std::function<void()> onTap;
    if (!n.read)
        onTap = [this, n] { read(n); };
    auto *card = new LzCard(nullptr, {.padding = QMargins(12, 10, 12, 10), .onTap = onTap, .flat = true,
                                      .color = rgba(0xFFFAFBFD), .radius = 10});
    card->body()->setSpacing(6);
    auto *head = new QWidget;
    auto *l = hbox(head, 8);
    l->addWidget(new LzTag(noticeKind(n.kind), noticeTone(n.kind)));
    l->addWidget(text(n.title, 13.5, Lz::kText, n.read ? 400 : 700), 1);
    if (!n.read)
        l->addWidget(new Dot, 0, Qt::AlignVCenter);
    l->addWidget(text(n.createdAt, 11.5, Lz::kMutedText));
    card->body()->addWidget(head);
    if (!n.body.isEmpty())
        card->body()->addWidget(text(n.body, 12.5, Lz::kSecondaryText, 400, 0));
    if (!n.read)
        card->setCursor(Qt::PointingHandCursor);
    return card;
}
