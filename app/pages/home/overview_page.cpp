#include "pages/home/overview_page.h"

#include "pages/home/overview_parts.h"

#include "core/club_api.h"
#include "start/core/json_read.h"
#include "start/core/log.h"
#include "core/navigation.h"
#include "start/core/session.h"
#include "start/lz.h"
#include "ui/lz_banner.h"
#include "ui/lz_body_state.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_divider.h"
#include "ui/lz_flow_layout.h"
#include "ui/lz_icon.h"
#include "ui/lz_icon_tile.h"
#include "ui/lz_input.h"
#include "ui/lz_page.h"
#include "ui/lz_page_head.h"
#include "ui/lz_skeleton.h"
#include "start/lz_style.h"
#include "ui/lz_tag.h"
#include "ui/lz_tap.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"
#include "ui/lz_trend_chart.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

const QString kOverviewTag = QStringLiteral("dashboard");

// Loading skeleton shaped like the built page: a title bar, a row of five KPI tiles, the wide
// trend block and a row of three cards.
QWidget *placeholder()
{
    using namespace OverviewParts;
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("overviewSkeleton"));
    auto *col = vbox(w, 0);
    col->addWidget(new LzSkeleton(26, 180, 8), 0, Qt::AlignLeft);
    col->addSpacing(16);
    auto *kpis = new QWidget;
    auto *row = hbox(kpis, 12);
    for (int i = 0; i < 5; ++i)
        row->addWidget(new LzSkeleton(96, 0, 8));
    col->addWidget(kpis);
    col->addSpacing(12);
    col->addWidget(new LzSkeleton(250, 0, 8));
    col->addSpacing(12);
    auto *three = new QWidget;
    auto *row3 = hbox(three, 12);
    for (int i = 0; i < 3; ++i)
        row3->addWidget(new LzSkeleton(180, 0, 8));
    col->addWidget(three);
    col->addStretch(1);
    return w;
}

// Two pieces side by side with the given flexes, or stacked when not wide.
QWidget *pair(bool wide, QWidget *a, int flexA, QWidget *b, int flexB)
{
    using namespace OverviewParts;
    auto *w = new QWidget;
    // Each piece is aligned to the top so the shorter one keeps its own height instead of
    // stretching to its neighbour's. In the stacked case the flexes are not used.
    if (wide) {
        auto *row = hbox(w, 12);
        row->addWidget(a, flexA, Qt::AlignTop);
        row->addWidget(b, flexB, Qt::AlignTop);
    } else {
        auto *col = vbox(w, 12);
        col->addWidget(a);
        col->addWidget(b);
    }
    return w;
}

// Numbers the width bands split at 620, 1000 and 1080, the same thresholds that kpis and rebuild
// use, so a resize rebuilds only when one of them is crossed. For example, 1040 and 1079 both give
// 2, while 1080 gives 3.
int layoutKey(int w)
{
    return w >= 1080 ? 3 : w >= 1000 ? 2 : w >= 620 ? 1 : 0;
}

} // namespace

namespace Overview {

// Missing and null values show 0, and non-numbers use their JSON text form. Whole numbers below
// 9e15 in size print without decimals, so 12.0 gives "12"; below 2^53 a double holds such an
// integer exactly, so the qint64 cast loses nothing. Anything else prints with two decimals, so
// 2.5 gives "2.50".
QString num(const QJsonValue &v)
{
    if (v.isUndefined() || v.isNull())
        return QStringLiteral("0");
    if (!v.isDouble())
        return jsonTextForm(v);
    const double d = v.toDouble();
    if (d == std::round(d) && std::abs(d) < 9.0e15)
        return QString::number(qint64(d));
    return QString::number(d, 'f', 2);
}

int toInt(const QJsonValue &v)
{
    // JsonLenient's 64-bit result is clamped to the int range, so a value beyond it saturates at
    // INT_MAX or INT_MIN instead of wrapping.
    return int(std::clamp<qint64>(JsonLenient::integer(v), INT_MIN, INT_MAX));
}

// A non-array gives an empty list; otherwise each element becomes one int, keeping the array's
// length and order.
QList<int> ints(const QJsonValue &v)
{
    QList<int> out;
    if (v.isArray())
        for (const QJsonValue &item : v.toArray())
            out.append(toInt(item));
    return out;
}

// Only object elements are kept and the rest are skipped, so positions may differ from the source
// array.
QList<QJsonObject> list(const QJsonValue &v)
{
    QList<QJsonObject> out;
    if (v.isArray())
        for (const QJsonValue &item : v.toArray())
            if (item.isObject())
                out.append(item.toObject());
    return out;
}

QJsonObject map(const QJsonValue &v)
{
    // Anything but an object gives an empty object, so later lookups simply find nothing.
    return v.isObject() ? v.toObject() : QJsonObject();
}

FunnelShare funnelShare(int value, int first, int peak)
{
    // bar is value as a rounded percent of peak, with a peak below 1 counted as 1. It is then
    // raised to at least 6 for a positive value or 2 otherwise, so small stages stay visible: 3 of
    // peak 200 rounds to 2 and shows as 6.
    int bar = int(std::round(double(value) / std::max(peak, 1) * 100));
    bar = std::max(bar, value > 0 ? 6 : 2);
    // ofFirst is value over first with one decimal, so 50 of 200 gives "25.0%". When first is 0 it
    // is "0%" and no division happens.
    const QString ofFirst = first != 0 ? QString::number(double(value) / first * 100, 'f', 1) + u'%'
                                       : QStringLiteral("0%");
    return {bar, ofFirst};
}

} // namespace Overview

OverviewPage::OverviewPage(std::function<void(const QString &)> onGoto, QWidget *parent)
    : QWidget(parent), m_onGoto(std::move(onGoto)), m_column(new QWidget)
{
    using namespace OverviewParts;
    // Without an onGoto callback, navigation falls back to setting the shell's navigation key.
    if (!m_onGoto)
        m_onGoto = [](const QString &key) { shellNavigate().set(key); };
    m_column->setObjectName(QStringLiteral("overviewColumn"));
    vbox(m_column, 0);
    // The filter watches the column's resizes so that a breakpoint change can trigger a rebuild.
    m_column->installEventFilter(this);
    // m_body switches between the skeleton and the column, and m_page wraps it as the page's
    // content.
    m_body = new LzBodyState(m_column, placeholder());
    m_page = new LzPage(m_body);
    vbox(this, 0)->addWidget(m_page);
    m_todoInput = new LzInput(QStringLiteral("添加待办，回车保存…"));
    m_todoInput->setObjectName(QStringLiteral("todoInput"));
    m_todoInput->setFixedHeight(32);
    m_todoInput->layout()->setContentsMargins(12, 0, 12, 0); // dense: the text centred in 32
    m_todoInput->setFill(QColor::fromRgba(0xFFFAFBFE));
    m_todoInput->setParent(this);
    m_todoInput->hide();
    connect(m_todoInput, &LzInput::submitted, this, [this] { addTodo(); });
    // Builds the first content before any data arrives; the fetch itself starts on the first show.
    rebuild();
}

OverviewPage::~OverviewPage() = default;

void OverviewPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Loads only on the first show; later shows keep the data, and the refresh button reloads it.
    if (!m_started) {
        m_started = true;
        load();
    }
}

bool OverviewPage::eventFilter(QObject *watched, QEvent *e)
{
    // Only a width that changes the band causes a rebuild, and never while loading, when the
    // skeleton is shown instead of a column. The event still goes on to the base filter.
    if (watched == m_column && e->type() == QEvent::Resize && !m_state.loading
        && layoutKey(m_column->width()) != m_layoutKey)
        rebuild();
    return QWidget::eventFilter(watched, e);
}

int OverviewPage::columnWidth() const
{
    return m_column->width();
}

void OverviewPage::setPriority(const QString &priority)
{
    m_state.priority = priority;
    // m_priorityText is null while no column with the priority label exists, because rebuild
    // clears it along with the old column.
    if (m_priorityText)
        m_priorityText->setText(priority);
}

QString OverviewPage::failureText(const std::exception &e) const
{
    // Offline and service failures show their own message fields; any other exception shows
    // what(), read as UTF-8.
    if (const auto *o = dynamic_cast<const ClubOffline *>(&e))
        return o->message;
    if (const auto *x = dynamic_cast<const ClubException *>(&e))
        return x->error;
    return QString::fromUtf8(e.what());
}

void OverviewPage::apply(const QJsonObject &reply)
{
    using namespace Overview;
    using namespace OverviewParts;
    // Missing or mistyped fields become empty objects, empty lists or 0 instead of failing the
    // apply.
    m_state.stats = map(reply.value(k("stats")));
    m_state.trend = map(reply.value(k("trend")));
    m_state.funnel = list(reply.value(k("funnel")));
    m_state.feed = list(reply.value(k("feed")));
    m_state.hot = list(reply.value(k("hot")));
    m_state.todos = list(reply.value(k("todos")));
    m_state.myOrders = list(reply.value(k("my_orders")));
    // Only a JSON true counts as checked in; 1 or "true" leave checkedToday false.
    m_state.checkedToday = reply.value(k("checked_today")) == QJsonValue(true);
    m_state.checkinDays = toInt(reply.value(k("checkin_days")));
}

QCoro::Task<> OverviewPage::load(bool silent)
{
    using namespace Overview;
    using namespace OverviewParts;
    // The ticket is taken before any await. If it is stale once the reply or failure arrives, the
    // result is dropped and whatever a later load set stays.
    const ReplyGate::Ticket ticket = m_loads.start(this);
    const ClubApi api(Session::I().origin());
    // A silent load keeps the current content and error on screen until the reply arrives; a full
    // load shows the skeleton first.
    if (!silent) {
        m_state.loading = true;
        m_state.error.reset();
        rebuild();
    }
    try {
        const QJsonObject reply = co_await api.dashboard();
        if (ticket.stale())
            co_return;
        apply(reply);
        // The loading flag and the error are cleared before rebuild, so the new column has no
        // error banner.
        m_state.loading = false;
        m_state.error.reset();
        rebuild();
        Log::i(kOverviewTag, QStringLiteral("数据面板已刷新：积分 ") + num(m_state.stats.value(k("points"))));
    } catch (const std::exception &e) {
        if (ticket.stale())
            co_return;
        // A failure keeps the data last applied, so the page shows the error banner above the
        // previous figures.
        m_state.loading = false;
        m_state.error = failureText(e);
        rebuild();
    }
}

QCoro::Task<> OverviewPage::checkin()
{
    using namespace Overview;
    using namespace OverviewParts;
    // m_state.checking blocks a second check-in while one is running, and the rebuild shows it as
    // the button's loading state.
    if (m_state.checking)
        co_return;
    m_state.checking = true;
    rebuild();
    QPointer<OverviewPage> self(this);
    const ClubApi api(Session::I().origin());
    try {
        const QJsonObject reply = co_await api.post(k("checkin"), k("do"));
        // The page may be destroyed during the await, so self is checked before any member is
        // touched.
        if (!self)
            co_return;
        lzToast(this, QStringLiteral("签到成功，积分 +") + QString::number(toInt(reply.value(k("points")))));
        // The silent reload brings the new checkedToday value and streak length into the button.
        co_await load(true);
    } catch (const std::exception &e) {
        if (self)
            lzToast(this, failureText(e), true);
    }
    // checking is cleared after both success and failure, unless the page has been destroyed.
    if (!self)
        co_return;
    m_state.checking = false;
    rebuild();
}

QCoro::Task<> OverviewPage::addTodo()
{
    using namespace OverviewParts;
    const QString title = m_todoInput->text().trimmed();
    // Empty or whitespace-only input sends nothing.
    if (title.isEmpty())
        co_return;
    QPointer<OverviewPage> self(this);
    const ClubApi api(Session::I().origin());
    const QJsonObject body{{k("title"), title}, {k("priority"), m_state.priority}};
    try {
        co_await api.post(k("todo"), k("add"), body);
        if (!self)
            co_return;
        // The input is cleared only after the post succeeds, so the text of a failed attempt stays
        // for another try.
        m_todoInput->setText(QString());
        co_await load(true);
    } catch (const std::exception &e) {
        if (self)
            lzToast(this, failureText(e), true);
    }
}

QCoro::Task<> OverviewPage::todoAction(QString action, int id)
{
    using namespace OverviewParts;
    QPointer<OverviewPage> self(this);
    const ClubApi api(Session::I().origin());
    QJsonObject body;
    body.insert(k("id"), id);
    try {
        co_await api.post(k("todo"), action, body);
        if (!self)
            co_return;
        co_await load(true);
    } catch (const std::exception &e) {
        if (self)
            lzToast(this, failureText(e), true);
    }
}

void OverviewPage::rebuild()
{
    using namespace OverviewParts;
    const int w = m_column->width();
    // The fast path needs a built column, no loading, the same width band and the same error; it
    // then swaps only the data cards.
    if (m_built && !m_state.loading && layoutKey(w) == m_layoutKey && m_state.error == m_builtError) {
        showData();
        return;
    }
    // Focus is noted before the input leaves the old column, since hiding it drops its focus, and
    // it is restored at the end.
    const bool inputFocused = m_todoInput->editor()->hasFocus();
    m_todoInput->hide();
    m_todoInput->setParent(this);
    // The priority label goes away with the old column, so its pointer is cleared first.
    m_priorityText = nullptr;
    if (m_built) {
        // The old column is hidden and detached at once so it leaves the layout before the new
        // column is added.
        m_built->hide();
        m_built->setParent(nullptr);
        m_built->deleteLater(); // a button of the old column may be running its own click
        m_built = nullptr;
    }
    if (m_state.loading) {
        // -1 matches no width band, so the rebuild after loading always builds in full.
        m_layoutKey = -1;
        m_body->showLoading();
        return;
    }
    m_layoutKey = layoutKey(w);
    m_builtError = m_state.error;
    m_built = new QWidget;
    auto *col = vbox(m_built, 12);
    col->addWidget(head());
    if (m_state.error) {
        auto *retry = new LzBtn(QStringLiteral("重试"), [this] { load(); }, {.kind = LzBtnKind::ghost, .tiny = true});
        auto *banner = new LzBanner(QStringLiteral("平台数据没拿到：") + *m_state.error, QStringLiteral("cloud_off"),
                                    LzTagTone::orange, retry);
        banner->setObjectName(QStringLiteral("errorBanner"));
        col->addWidget(banner);
    }
    // The data pieces are kept in members so that showData can swap them in place later.
    m_kpis = kpis(w);
    col->addWidget(m_kpis);
    const bool wide = w >= 1080;
    m_upper = pair(wide, trendCard(), 21, platformCard(), 10);
    col->addWidget(m_upper);
    auto *three = new QWidget;
    m_funnel = funnelCard();
    m_quick = quickCard();
    if (wide) {
        auto *row = hbox(three, 12);
        row->addWidget(m_funnel, 1, Qt::AlignTop);
        row->addWidget(todoCard(), 1, Qt::AlignTop);
        row->addWidget(m_quick, 1, Qt::AlignTop);
    } else {
        auto *c3 = vbox(three, 12);
        c3->addWidget(m_funnel);
        c3->addWidget(m_quick);
        c3->addWidget(todoCard());
    }
    col->addWidget(three);
    // The lower pair goes side by side from 1000 pixels, while the upper row and the three-card
    // row need 1080.
    m_lower = pair(w >= 1000, feedCard(), 15, hotCard(), 10);
    col->addWidget(m_lower);
    col->addStretch(1);
    // showCheckin needs the check-in button that head() has just created.
    showCheckin();
    showTodos();
    m_column->layout()->addWidget(m_built);
    m_body->showContent();
    if (inputFocused)
        m_todoInput->editor()->setFocus();
}

void OverviewPage::showData()
{
    using namespace OverviewParts;
    // part is a reference to the member, so afterwards it points at the new widget. The new widget
    // takes the old one's slot in the same layout. The layout item that replaceWidget returns is
    // deleted, but the old widget itself is not.
    const auto replace = [](QWidget *&part, QWidget *now) {
        QLayout *layout = part->parentWidget()->layout();
        delete layout->replaceWidget(part, now);
        part->hide();
        part->deleteLater(); // may be running its own click
        part = now;
    };
    const int w = m_column->width();
    replace(m_kpis, kpis(w));
    replace(m_upper, pair(w >= 1080, trendCard(), 21, platformCard(), 10));
    replace(m_funnel, funnelCard());
    replace(m_quick, quickCard());
    replace(m_lower, pair(w >= 1000, feedCard(), 15, hotCard(), 10));
    showCheckin();
    showTodos();
}

void OverviewPage::showCheckin()
{
    const bool focused = m_checkBtn->hasFocus();
    // Both states reuse the same button; whether the user has checked in today decides its text,
    // icon, kind and action.
    if (m_state.checkedToday) {
        m_checkBtn->setText(QStringLiteral("已签到 · 连续 ") + QString::number(m_state.checkinDays) + QStringLiteral(" 天"));
        m_checkBtn->setIcon(QStringLiteral("check"));
        m_checkBtn->setKind(LzBtnKind::ghost);
        m_checkBtn->setLoading(false);
        // An empty handler leaves the checked-in button with no action.
        m_checkBtn->setOnPressed({});
    } else {
        m_checkBtn->setText(QStringLiteral("每日签到 +5"));
        m_checkBtn->setIcon(QStringLiteral("calendar_today"));
        m_checkBtn->setKind(LzBtnKind::primary);
        m_checkBtn->setOnPressed([this] { checkin(); });
        // The spinner follows m_state.checking, which is set while a check-in request runs.
        m_checkBtn->setLoading(m_state.checking);
    }
    // Checked in for today, the button takes no more presses: the focus goes to its neighbour.
    if (focused && !m_checkBtn->hasFocus())
        m_refreshBtn->setFocus(Qt::OtherFocusReason);
}

QWidget *OverviewPage::head()
{
    const std::optional<QorUser> user = Session::I().user();
    // Without a signed-in user, the greeting uses a fallback name.
    const QString name = user ? user->username : QStringLiteral("朋友");
    // Refresh reloads silently, keeping the current page on screen until the reply arrives.
    m_refreshBtn = new LzBtn(QStringLiteral("刷新"), [this] { load(true); },
                             {.icon = QStringLiteral("refresh"), .kind = LzBtnKind::ghost, .small = true});
    // The check-in button starts blank; showCheckin fills in its text, icon and action.
    m_checkBtn = new LzBtn(QString(), nullptr, {.small = true});
    m_checkBtn->setObjectName(QStringLiteral("checkinButton"));
    auto *h = new LzPageHead(QStringLiteral("综合数据面板"),
                             QStringLiteral("岚舟坊 · ") + name + QStringLiteral("的 AI 资源工作台，今天也在正常运转"),
                             QStringLiteral("show_chart"), {m_refreshBtn, m_checkBtn});
    h->setObjectName(QStringLiteral("overviewHead"));
    return h;
}

QWidget *OverviewPage::kpis(int width)
{
    using namespace Overview;
    using namespace OverviewParts;
    struct Tile
    {
        const char *title;
        const char *value;
        QString sub;
        const char *spark;
        const char *icon;
        QRgb color, bg;
        const char *page;
    };
    const QJsonObject &s = m_state.stats;
    const QList<Tile> tiles{
        {"积分余额", "points", QStringLiteral("累计消费 ") + num(s.value(k("spent"))) + QStringLiteral(" 积分"), "orders",
         "savings", 0xFFB8860B, 0xFFFFF8E1, "profile"},
        {"我的帖子", "posts", QStringLiteral("累计发出回复 ") + num(s.value(k("replies"))) + QStringLiteral(" 条"), "posts",
         "description", 0xFF6D5CE8, 0xFFF1EDFF, "community"},
        {"我的需求", "needs", QStringLiteral("对接中的合作机会"), "needs", "campaign", 0xFF12B76A, 0xFFE7F8F0, "needs"},
        {"购买订单", "orders", QStringLiteral("累计 ") + num(s.value(k("spent"))) + QStringLiteral(" 积分"), "orders",
         "shopping_bag", 0xFF2E90FA, 0xFFEAF3FF, "mall"},
        {"资源下载", "downloads", QStringLiteral("已下载的资源数"), "posts", "download", 0xFFC026D3, 0xFFFDEFFB,
         "resources"},
    };
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("kpis"));
    auto *grid = new QGridLayout(w);
    grid->setContentsMargins({});
    grid->setSpacing(12);
    // The five tiles fit one row of 5 from 1080 pixels. At 3 columns they form rows of 3 and 2,
    // and at 2 columns rows of 2, 2 and 1.
    const int columns = width >= 1080 ? 5 : width >= 620 ? 3 : 2;
    for (int i = 0; i < tiles.size(); ++i) {
        const Tile &t = tiles[i];
        const QString page = QString::fromLatin1(t.page);
        // Each tile opens its own page; page is a per-iteration copy captured by value.
        auto *c = new LzCard(nullptr, {.onTap = [this, page] { m_onGoto(page); }});
        c->setObjectName(QStringLiteral("kpi"));
        c->body()->setSpacing(6);
        auto *top = new QWidget;
        auto *topRow = hbox(top, 8);
        topRow->addWidget(elided(QString::fromUtf8(t.title), 12.5, Lz::kSecondaryText), 1);
        topRow->addWidget(new LzIconTile(QString::fromLatin1(t.icon), 28, 8, rgb(t.bg), 16, rgb(t.color)));
        c->body()->addWidget(top);
        auto *value = new LzText(num(s.value(k(t.value))), {.size = 25, .weight = 700, .letterSpacing = -0.6});
        value->setObjectName(QStringLiteral("kpiValue"));
        // The ignored horizontal policy keeps a long number from widening its tile.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        c->body()->addWidget(value);
        auto *bottom = new QWidget;
        auto *bottomRow = hbox(bottom, 8);
        auto *sub = elided(t.sub, 12, kGrey);
        sub->setObjectName(QStringLiteral("kpiSub"));
        bottomRow->addWidget(sub, 1);
        // The sparkline uses the trend series named by spark, in the tile's colour at 45% opacity.
        // It appears only when some value in that series is above zero.
        const QList<int> spark = ints(m_state.trend.value(k(t.spark)));
        if (anyAbove0(spark)) {
            QColor color = rgb(t.color);
            color.setAlphaF(0.45);
            auto *line = new LzSparkline(spark, color);
            line->setFixedSize(44, 18);
            bottomRow->addWidget(line, 0, Qt::AlignVCenter);
        }
        c->body()->addWidget(bottom);
        grid->addWidget(c, i / columns, i % columns);
    }
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
    return w;
}
