#include "pages/home/overview_page.h"

#include "core/club_api.h"
#include "core/json_read.h"
#include "core/log.h"
#include "core/navigation.h"
#include "core/session.h"
#include "ui/lz.h"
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

const QString kTag = QStringLiteral("dashboard");
constexpr QRgb kGrey = Lz::kMutedText;
constexpr QRgb kLightBox = 0xFFF5F6FB;

QString k(const char *key)
{
    return QString::fromLatin1(key);
}

QString textOf(const QJsonObject &o, const char *key)
{
    return JsonLenient::text(o.value(k(key)));
}

QColor rgb(QRgb v)
{
    return QColor::fromRgba(v);
}

LzText *text(const QString &s, qreal size, QRgb color, int weight = 400)
{
    return new LzText(s, {.size = size, .weight = weight, .color = rgb(color)});
}

QHBoxLayout *hbox(QWidget *w, int spacing, QMargins margins = {})
{
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(margins);
    row->setSpacing(spacing);
    return row;
}

QVBoxLayout *vbox(QWidget *w, int spacing, QMargins margins = {})
{
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(margins);
    col->setSpacing(spacing);
    return col;
}

// The card frame of every dashboard card: header row with icon, title and trailing part; body below.
LzCard *card(const QString &name, const QString &icon, const QString &title, QWidget *trailing, QWidget *body)
{
    auto *c = new LzCard(nullptr, {.padding = {}});
    c->setObjectName(name);
    auto *header = new QWidget;
    auto *row = hbox(header, 8, {16, 14, 16, 10});
    row->addWidget(new LzIcon(icon, 14, rgb(Lz::kBrand)), 0, Qt::AlignVCenter);
    auto *t = new LzText(title, {.size = 14, .weight = 600});
    t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(t, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    c->body()->setSpacing(0);
    c->body()->addWidget(header);
    auto *inset = new QWidget;
    auto *col = vbox(inset, 0, {16, 0, 16, 14});
    col->addWidget(body);
    c->body()->addWidget(inset);
    return c;
}

// One centred grey line for a card with nothing to list.
QWidget *emptyHint(const QString &s)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("emptyHint"));
    auto *col = vbox(w, 0, {0, 20, 0, 20});
    col->addWidget(new LzText(s, {.size = 12.5, .color = rgb(kGrey), .align = Qt::AlignHCenter}));
    return w;
}

LzText *elided(const QString &s, qreal size, QRgb color, int weight = 400, bool strike = false)
{
    auto *t = new LzText(s, {.size = size, .weight = weight, .color = rgb(color), .strikeOut = strike});
    t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return t;
}

QWidget *placeholder()
{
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

// The bar of one funnel stage: filled to share percent.
class FunnelBar : public QWidget
{
public:
    explicit FunnelBar(int share) : m_share(share)
    {
        setObjectName(QStringLiteral("funnelBar"));
        setFixedHeight(6);
        setProperty("share", share);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(rgb(0xFFF1F3F9));
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        p.setBrush(rgb(Lz::kBrand));
        p.drawRoundedRect(QRectF(0, 0, width() * m_share / 100.0, height()), 4, 4);
    }

private:
    int m_share;
};

// Two pieces side by side with the given flexes, or stacked when not wide.
QWidget *pair(bool wide, QWidget *a, int flexA, QWidget *b, int flexB)
{
    auto *w = new QWidget;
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

qint64 sum(const QList<int> &values)
{
    qint64 s = 0;
    for (int v : values)
        s += v;
    return s;
}

bool anyAbove0(const QList<int> &values)
{
    return std::any_of(values.begin(), values.end(), [](int v) { return v > 0; });
}

int layoutKey(int w)
{
    return w >= 1080 ? 3 : w >= 1000 ? 2 : w >= 620 ? 1 : 0;
}

} // namespace

namespace Overview {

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
    return int(std::clamp<qint64>(JsonLenient::integer(v), INT_MIN, INT_MAX));
}

QList<int> ints(const QJsonValue &v)
{
    QList<int> out;
    if (v.isArray())
        for (const QJsonValue &item : v.toArray())
            out.append(toInt(item));
    return out;
}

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
    return v.isObject() ? v.toObject() : QJsonObject();
}

FunnelShare funnelShare(int value, int first, int peak)
{
    int bar = int(std::round(double(value) / std::max(peak, 1) * 100));
    bar = std::max(bar, value > 0 ? 6 : 2);
    const QString ofFirst = first != 0 ? QString::number(double(value) / first * 100, 'f', 1) + u'%'
                                       : QStringLiteral("0%");
    return {bar, ofFirst};
}

} // namespace Overview

using namespace Overview;

OverviewPage::OverviewPage(std::function<void(const QString &)> onGoto, QWidget *parent)
    : QWidget(parent), m_onGoto(std::move(onGoto)), m_column(new QWidget)
{
    if (!m_onGoto)
        m_onGoto = [](const QString &key) { shellNavigate().set(key); };
    m_column->setObjectName(QStringLiteral("overviewColumn"));
    vbox(m_column, 0);
    m_column->installEventFilter(this);
    m_body = new LzBodyState(m_column, placeholder());
    m_page = new LzPage(m_body);
    vbox(this, 0)->addWidget(m_page);
    m_todoInput = new LzInput(QStringLiteral("添加待办，回车保存…"));
    m_todoInput->setObjectName(QStringLiteral("todoInput"));
    m_todoInput->setFixedHeight(32);
    m_todoInput->layout()->setContentsMargins(12, 0, 12, 0); // dense: the text centred in 32
    m_todoInput->setParent(this);
    m_todoInput->hide();
    connect(m_todoInput, &LzInput::submitted, this, [this] { addTodo(); });
    rebuild();
}

OverviewPage::~OverviewPage() = default;

void OverviewPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!m_started) {
        m_started = true;
        load();
    }
}

bool OverviewPage::eventFilter(QObject *watched, QEvent *e)
{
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
    if (m_priorityText)
        m_priorityText->setText(priority);
}

QString OverviewPage::failureText(const std::exception &e) const
{
    if (const auto *o = dynamic_cast<const ClubOffline *>(&e))
        return o->message;
    if (const auto *x = dynamic_cast<const ClubException *>(&e))
        return x->error;
    return QString::fromUtf8(e.what());
}

void OverviewPage::apply(const QJsonObject &reply)
{
    m_state.stats = map(reply.value(k("stats")));
    m_state.trend = map(reply.value(k("trend")));
    m_state.funnel = list(reply.value(k("funnel")));
    m_state.feed = list(reply.value(k("feed")));
    m_state.hot = list(reply.value(k("hot")));
    m_state.todos = list(reply.value(k("todos")));
    m_state.myOrders = list(reply.value(k("my_orders")));
    m_state.checkedToday = reply.value(k("checked_today")) == QJsonValue(true);
    m_state.checkinDays = toInt(reply.value(k("checkin_days")));
}

QCoro::Task<> OverviewPage::load(bool silent)
{
    const LoadGen::Ticket ticket = m_loads.start(this);
    const ClubApi api(Session::I().origin());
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
        m_state.loading = false;
        m_state.error.reset();
        rebuild();
        Log::i(kTag, QStringLiteral("数据面板已刷新：积分 ") + num(m_state.stats.value(k("points"))));
    } catch (const std::exception &e) {
        if (ticket.stale())
            co_return;
        m_state.loading = false;
        m_state.error = failureText(e);
        rebuild();
    }
}

QCoro::Task<> OverviewPage::checkin()
{
    if (m_state.checking)
        co_return;
    m_state.checking = true;
    rebuild();
    QPointer<OverviewPage> self(this);
    const ClubApi api(Session::I().origin());
    try {
        const QJsonObject reply = co_await api.post(k("checkin"), k("do"));
        if (!self)
            co_return;
        lzToast(this, QStringLiteral("签到成功，积分 +") + QString::number(toInt(reply.value(k("points")))));
        co_await load(true);
    } catch (const std::exception &e) {
        if (self)
            lzToast(this, failureText(e), true);
    }
    if (!self)
        co_return;
    m_state.checking = false;
    rebuild();
}

QCoro::Task<> OverviewPage::addTodo()
{
    const QString title = m_todoInput->text().trimmed();
    if (title.isEmpty())
        co_return;
    QPointer<OverviewPage> self(this);
    const ClubApi api(Session::I().origin());
    const QJsonObject body{{k("title"), title}, {k("priority"), m_state.priority}};
    try {
        co_await api.post(k("todo"), k("add"), body);
        if (!self)
            co_return;
        m_todoInput->setText(QString());
        co_await load(true);
    } catch (const std::exception &e) {
        if (self)
            lzToast(this, failureText(e), true);
    }
}

QCoro::Task<> OverviewPage::todoAction(QString action, int id)
{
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
    const bool inputFocused = m_todoInput->editor()->hasFocus();
    m_todoInput->hide();
    m_todoInput->setParent(this);
    m_priorityText = nullptr;
    if (m_built) {
        m_built->hide();
        m_built->setParent(nullptr);
        m_built->deleteLater(); // a button of the old column may be running its own click
        m_built = nullptr;
    }
    if (m_state.loading) {
        m_layoutKey = -1;
        m_body->showLoading();
        return;
    }
    const int w = m_column->width();
    m_layoutKey = layoutKey(w);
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
    col->addWidget(kpis(w));
    const bool wide = w >= 1080;
    col->addWidget(pair(wide, trendCard(), 21, platformCard(), 10));
    auto *three = new QWidget;
    if (wide) {
        auto *row = hbox(three, 12);
        row->addWidget(funnelCard(), 1, Qt::AlignTop);
        row->addWidget(todoCard(), 1, Qt::AlignTop);
        row->addWidget(quickCard(), 1, Qt::AlignTop);
    } else {
        auto *c3 = vbox(three, 12);
        c3->addWidget(funnelCard());
        c3->addWidget(quickCard());
        c3->addWidget(todoCard());
    }
    col->addWidget(three);
    col->addWidget(pair(w >= 1000, feedCard(), 15, hotCard(), 10));
    col->addStretch(1);
    m_column->layout()->addWidget(m_built);
    m_body->showContent();
    if (inputFocused)
        m_todoInput->editor()->setFocus();
}

QWidget *OverviewPage::head()
{
    const std::optional<QorUser> user = Session::I().user();
    const QString name = user ? user->username : QStringLiteral("朋友");
    QWidget *refresh = new LzBtn(QStringLiteral("刷新"), [this] { load(true); },
                                 {.icon = QStringLiteral("refresh"), .kind = LzBtnKind::ghost, .small = true});
    QWidget *check = nullptr;
    if (m_state.checkedToday)
        check = new LzBtn(QStringLiteral("已签到 · 连续 ") + QString::number(m_state.checkinDays) + QStringLiteral(" 天"),
                          nullptr, {.icon = QStringLiteral("check"), .kind = LzBtnKind::ghost, .small = true});
    else
        check = new LzBtn(QStringLiteral("每日签到 +5"), [this] { checkin(); },
                          {.icon = QStringLiteral("calendar_today"), .small = true, .loading = m_state.checking});
    check->setObjectName(QStringLiteral("checkinButton"));
    auto *h = new LzPageHead(QStringLiteral("综合数据面板"),
                             QStringLiteral("岚舟坊 · ") + name + QStringLiteral("的 AI 资源工作台，今天也在正常运转"),
                             QStringLiteral("show_chart"), {refresh, check});
    h->setObjectName(QStringLiteral("overviewHead"));
    return h;
}

QWidget *OverviewPage::kpis(int width)
{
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
    const int columns = width >= 1080 ? 5 : width >= 620 ? 3 : 2;
    for (int i = 0; i < tiles.size(); ++i) {
        const Tile &t = tiles[i];
        const QString page = QString::fromLatin1(t.page);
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
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        c->body()->addWidget(value);
        auto *bottom = new QWidget;
        auto *bottomRow = hbox(bottom, 8);
        auto *sub = elided(t.sub, 12, kGrey);
        sub->setObjectName(QStringLiteral("kpiSub"));
        bottomRow->addWidget(sub, 1);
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

QWidget *OverviewPage::priorityPicker()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("priorityPicker"));
    box->setToolTip(QStringLiteral("优先级"));
    box->setFixedHeight(32);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#priorityPicker{background:#FAFBFE;border:1px solid #EEF0F6;border-radius:9px;}"));
    auto *row = hbox(box, 2, {10, 0, 6, 0});
    m_priorityText = text(m_state.priority, 12.5, Lz::kSecondaryText);
    row->addWidget(m_priorityText);
    row->addWidget(new LzIcon(QStringLiteral("expand_more"), 16, rgb(kGrey)));
    auto *tap = new LzTap(box, nullptr);
    tap->setOnTap([this, tap] {
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setObjectName(QStringLiteral("priorityMenu"));
        for (const QString &p : {QStringLiteral("普通"), QStringLiteral("优先"), QStringLiteral("紧急")})
            menu->addAction(p, this, [this, p] { setPriority(p); });
        menu->popup(tap->mapToGlobal(QPoint(0, tap->height())));
    });
    return tap;
}

QWidget *OverviewPage::todoCard()
{
    const QList<QJsonObject> &todos = m_state.todos;
    QWidget *trailing = nullptr;
    if (!todos.isEmpty()) {
        const auto undone = std::count_if(todos.begin(), todos.end(),
                                          [](const QJsonObject &t) { return toInt(t.value(k("done"))) == 0; });
        trailing = text(QStringLiteral("未完成 ") + QString::number(undone) + QStringLiteral(" / ")
                            + QString::number(todos.size()),
                        12, kGrey);
        trailing->setObjectName(QStringLiteral("todoCount"));
    }
    auto *body = new QWidget;
    auto *col = vbox(body, 6);
    auto *inputRow = new QWidget;
    auto *ir = hbox(inputRow, 8);
    ir->addWidget(m_todoInput, 1);
    m_todoInput->show();
    ir->addWidget(priorityPicker());
    col->addWidget(inputRow);
    col->addSpacing(4);
    if (todos.isEmpty())
        col->addWidget(emptyHint(QStringLiteral("暂无待办，先记一条")));
    for (qsizetype i = 0; i < std::min<qsizetype>(todos.size(), 6); ++i)
        col->addWidget(todoRow(todos[i]));
    return card(QStringLiteral("todoCard"), QStringLiteral("checklist"), QStringLiteral("我的待办"), trailing, body);
}

QWidget *OverviewPage::todoRow(const QJsonObject &todo)
{
    const bool done = toInt(todo.value(k("done"))) == 1;
    const QJsonValue pv = todo.value(k("priority"));
    const QString priority = pv.isUndefined() || pv.isNull() ? QStringLiteral("普通") : JsonLenient::text(pv);
    const LzTagTone tone = priority == QStringLiteral("紧急")   ? LzTagTone::red
                           : priority == QStringLiteral("优先") ? LzTagTone::orange
                                                                : LzTagTone::gray;
    QColor colour = rgb(tone == LzTagTone::red ? 0xFFF04438 : tone == LzTagTone::orange ? 0xFFF79009 : 0xFF5B6172);
    const int id = toInt(todo.value(k("id")));
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("todoRow"));
    auto *r = hbox(row, 8, {0, 4, 0, 4});
    auto *toggle = new LzTap(new LzIcon(done ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
                                        16, rgb(done ? 0xFF12B76A : 0xFF9AA1B2)),
                             [this, id] { todoAction(QStringLiteral("toggle"), id); });
    toggle->setObjectName(QStringLiteral("todoToggle"));
    r->addWidget(toggle);
    auto *title = elided(textOf(todo, "title"), 13, done ? kGrey : Lz::kText, 400, done);
    title->setObjectName(done ? QStringLiteral("todoTitleDone") : QStringLiteral("todoTitle"));
    r->addWidget(title, 1);
    r->addWidget(new LzTag(priority, tone));
    colour.setAlphaF(0.55);
    auto *del = new LzTap(new LzIcon(QStringLiteral("close"), 13, colour),
                          [this, id] { todoAction(QStringLiteral("del"), id); });
    del->setObjectName(QStringLiteral("todoDelete"));
    r->addWidget(del);
    return row;
}

QWidget *OverviewPage::trendCard()
{
    struct Key
    {
        const char *label;
        QRgb color;
    };
    const QList<Key> legend{{"帖子", 0xFF6D5CE8}, {"需求", 0xFF12B76A}, {"成交", 0xFFF79009}};
    auto *leg = new QWidget;
    auto *lr = hbox(leg, 12);
    for (const Key &key : legend) {
        auto *item = new QWidget;
        auto *ir = hbox(item, 5);
        auto *square = new QWidget;
        square->setFixedSize(7, 7);
        square->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;").arg(rgb(key.color).name()));
        square->setAttribute(Qt::WA_StyledBackground);
        ir->addWidget(square, 0, Qt::AlignVCenter);
        ir->addWidget(text(QString::fromUtf8(key.label), 12, kGrey));
        lr->addWidget(item);
    }
    QStringList labels;
    const QJsonValue lv = m_state.trend.value(k("labels"));
    if (lv.isArray())
        for (const QJsonValue &v : lv.toArray())
            labels.append(jsonTextForm(v));
    const QList<int> posts = ints(m_state.trend.value(k("posts")));
    const QList<int> needs = ints(m_state.trend.value(k("needs")));
    const QList<int> orders = ints(m_state.trend.value(k("orders")));
    auto *body = new QWidget;
    auto *col = vbox(body, 0);
    QWidget *area;
    if (anyAbove0(posts) || anyAbove0(needs) || anyAbove0(orders)) {
        area = new LzTrendChart(labels, {{posts, rgb(0xFF6D5CE8)}, {needs, rgb(0xFF12B76A)}, {orders, rgb(0xFFF79009)}});
    } else {
        area = new QWidget;
        auto *c = vbox(area, 0);
        c->addWidget(new LzText(QStringLiteral("近 7 天还没有新内容"),
                                {.size = 12.5, .color = rgb(kGrey), .align = Qt::AlignHCenter}),
                     0, Qt::AlignCenter);
    }
    area->setObjectName(QStringLiteral("trendArea"));
    area->setFixedHeight(186);
    col->addWidget(area);
    col->addSpacing(6);
    auto *foot = new QWidget;
    foot->setObjectName(QStringLiteral("trendFoot"));
    auto *fr = hbox(foot, 18);
    auto footStat = [](const QString &label, qint64 n) {
        auto *w = new QWidget;
        auto *r = hbox(w, 6);
        r->addWidget(text(label, 12, kGrey), 0, Qt::AlignBaseline);
        r->addWidget(text(QString::number(n), 14, Lz::kText, 700), 0, Qt::AlignBaseline);
        return w;
    };
    fr->addWidget(footStat(QStringLiteral("帖子"), sum(posts)));
    fr->addWidget(footStat(QStringLiteral("需求"), sum(needs)));
    fr->addWidget(footStat(QStringLiteral("成交"), sum(orders)));
    fr->addStretch(1);
    fr->addWidget(text(QStringLiteral("合计 ") + QString::number(sum(posts) + sum(needs) + sum(orders))
                           + QStringLiteral(" 次"),
                       12, kGrey));
    col->addWidget(foot);
    return card(QStringLiteral("trendCard"), QStringLiteral("show_chart"), QStringLiteral("近 7 日活跃趋势"), leg, body);
}

QWidget *OverviewPage::platformCard()
{
    struct Figure
    {
        const char *label, *key, *icon;
    };
    const QList<Figure> figures{
        {"注册用户", "all_users", "people"},       {"社区帖子", "all_posts", "article"},
        {"对接需求", "all_needs", "campaign"},     {"共享资源", "all_res", "inventory_2"},
        {"在售商品", "all_products", "storefront"}, {"累计成交", "all_orders", "receipt_long"},
        {"流通积分", "all_points", "savings"},     {"失败案例", "all_cases", "account_balance"},
    };
    const QJsonObject &s = m_state.stats;
    auto *body = new QWidget;
    auto *col = vbox(body, 0);
    for (qsizetype i = 0; i < figures.size(); ++i) {
        const Figure &f = figures[i];
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("platformRow"));
        auto *r = hbox(row, 10, {0, 7, 0, 7});
        r->addWidget(new LzIconTile(QString::fromLatin1(f.icon), 22, 6, rgb(kLightBox), 13, rgb(Lz::kSecondaryText)));
        r->addWidget(text(QString::fromUtf8(f.label), 13, Lz::kSecondaryText), 1);
        r->addWidget(text(num(s.value(k(f.key))), 13.5, Lz::kText, 700));
        col->addWidget(row);
        if (i + 1 < figures.size())
            col->addWidget(new LzDivider);
    }
    auto *online = text(QStringLiteral("在线 ") + num(s.value(k("online"))) + QStringLiteral(" 人"), 12, kGrey);
    return card(QStringLiteral("platformCard"), QStringLiteral("storage"), QStringLiteral("平台概览"), online, body);
}

QWidget *OverviewPage::funnelCard()
{
    auto *body = new QWidget;
    auto *col = vbox(body, 9);
    const QList<QJsonObject> &stages = m_state.funnel;
    if (stages.isEmpty()) {
        col->addWidget(emptyHint(QStringLiteral("还没有转化数据")));
    } else {
        const int first = toInt(stages.first().value(k("value")));
        int peak = 1;
        for (const QJsonObject &st : stages)
            peak = std::max(peak, toInt(st.value(k("value"))));
        for (const QJsonObject &st : stages)
            col->addWidget(funnelRow(st, first, peak));
    }
    return card(QStringLiteral("funnelCard"), QStringLiteral("filter_alt"), QStringLiteral("转化漏斗"),
                text(QStringLiteral("累计"), 12, kGrey), body);
}

QWidget *OverviewPage::funnelRow(const QJsonObject &stage, int first, int peak)
{
    const int v = toInt(stage.value(k("value")));
    const FunnelShare share = funnelShare(v, first, peak);
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("funnelRow"));
    auto *col = vbox(w, 4);
    auto *line = new QWidget;
    auto *lr = hbox(line, 8);
    lr->addWidget(elided(textOf(stage, "name"), 12.5, Lz::kSecondaryText), 1);
    lr->addWidget(text(num(QJsonValue(v)), 13, Lz::kText, 700));
    col->addWidget(line);
    col->addWidget(new FunnelBar(share.bar));
    auto *ofFirst = text(QStringLiteral("相对曝光转化 ") + share.ofFirst, 11.5, kGrey);
    ofFirst->setObjectName(QStringLiteral("funnelShare"));
    col->addWidget(ofFirst);
    return w;
}

QWidget *OverviewPage::feedCard()
{
    auto *go = new QWidget;
    auto *gr = hbox(go, 2);
    gr->addWidget(text(QStringLiteral("去社区"), 12, kGrey));
    gr->addWidget(new LzIcon(QStringLiteral("chevron_right"), 14, rgb(kGrey)));
    auto *goTap = new LzTap(go, [this] { m_onGoto(QStringLiteral("community")); });
    goTap->setObjectName(QStringLiteral("feedGo"));
    auto *body = new QWidget;
    auto *col = vbox(body, 4);
    if (m_state.feed.isEmpty())
        col->addWidget(emptyHint(QStringLiteral("还没有动态，去社区发第一帖吧")));
    for (const QJsonObject &item : m_state.feed) {
        const QString type = textOf(item, "type");
        const QString icon = type == QStringLiteral("post")    ? QStringLiteral("article")
                             : type == QStringLiteral("need")  ? QStringLiteral("campaign")
                             : type == QStringLiteral("order") ? QStringLiteral("shopping_bag")
                                                               : QStringLiteral("radio_button_unchecked");
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("feedRow"));
        auto *r = hbox(row, 10, {0, 4, 0, 4});
        auto *tile = new LzIconTile(icon, 22, 6, rgb(kLightBox), 13, rgb(Lz::kSecondaryText));
        tile->setObjectName(QStringLiteral("feedIcon"));
        r->addWidget(tile);
        r->addWidget(elided(textOf(item, "text"), 13, Lz::kText), 1);
        r->addWidget(text(textOf(item, "time"), 12, kGrey));
        col->addWidget(row);
    }
    return card(QStringLiteral("feedCard"), QStringLiteral("sensors"), QStringLiteral("最近动态"), goTap, body);
}

QWidget *OverviewPage::hotCard()
{
    auto *body = new QWidget;
    auto *col = vbox(body, 2);
    if (m_state.hot.isEmpty())
        col->addWidget(emptyHint(QStringLiteral("暂无内容")));
    int rank = 0;
    for (const QJsonObject &item : m_state.hot) {
        ++rank;
        auto *row = new QWidget;
        auto *r = hbox(row, 10, {0, 5, 0, 5});
        auto *n = text(QString::number(rank), 13, rank <= 3 ? Lz::kBrand : 0xFF9AA1B2, 700);
        n->setObjectName(QStringLiteral("hotRank"));
        n->setFixedWidth(18);
        r->addWidget(n);
        r->addWidget(elided(textOf(item, "title"), 13, Lz::kText), 1);
        r->addWidget(new LzTag(textOf(item, "category"), LzTagTone::gray));
        r->addWidget(text(num(item.value(k("views"))), 12, kGrey));
        auto *tap = new LzTap(row, [this] { m_onGoto(QStringLiteral("community")); });
        tap->setObjectName(QStringLiteral("hotRow"));
        col->addWidget(tap);
    }
    return card(QStringLiteral("hotCard"), QStringLiteral("local_fire_department"), QStringLiteral("热门内容"),
                text(QStringLiteral("按热度"), 12, kGrey), body);
}

QWidget *OverviewPage::quickCard()
{
    struct Entry
    {
        const char *page, *label, *icon;
        QRgb bg, color;
    };
    const QList<Entry> entries{
        {"community", "社区发帖", "forum", 0xFFEEF0FF, 0xFF6D5CE8},
        {"needs", "发布需求", "campaign", 0xFFE7F8F0, 0xFF12B76A},
        {"marketing", "AI 营销", "auto_fix_high", 0xFFFFF4E5, 0xFFF79009},
        {"mall", "岚舟坊", "storefront", 0xFFFDEFFB, 0xFFC026D3},
        {"resources", "资源下载", "inventory_2", 0xFFEAF3FF, 0xFF2E90FA},
        {"publish", "矩阵发布", "send", 0xFFEEF0FF, 0xFF6D5CE8},
    };
    auto *body = new QWidget;
    auto *col = vbox(body, 10);
    auto *tiles = new QWidget;
    auto *grid = new QGridLayout(tiles);
    grid->setContentsMargins({});
    grid->setSpacing(8);
    for (int i = 0; i < entries.size(); ++i) {
        const Entry &e = entries[i];
        const QString page = QString::fromLatin1(e.page);
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("quickBox"));
        box->setAttribute(Qt::WA_StyledBackground);
        box->setStyleSheet(QStringLiteral("#quickBox{border:1px solid #EEF0F6;border-radius:9px;background:white;}"));
        auto *bc = vbox(box, 6, {6, 10, 6, 10});
        bc->addWidget(new LzIconTile(QString::fromLatin1(e.icon), 24, 7, rgb(e.bg), 14, rgb(e.color)), 0,
                      Qt::AlignHCenter);
        auto *label = new LzText(QString::fromUtf8(e.label), {.size = 12.5, .align = Qt::AlignHCenter});
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        bc->addWidget(label);
        auto *tap = new LzTap(box, [this, page] { m_onGoto(page); });
        tap->setObjectName(QStringLiteral("quick:") + page);
        grid->addWidget(tap, i / 3, i % 3);
    }
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    col->addWidget(tiles);
    col->addWidget(new LzDivider);
    col->addWidget(myOrders());
    return card(QStringLiteral("quickCard"), QStringLiteral("bolt"), QStringLiteral("快捷入口"), nullptr, body);
}

QWidget *OverviewPage::myOrders()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("myOrders"));
    auto *col = vbox(w, 6);
    auto link = [this](const QString &label) {
        auto *l = new QWidget;
        auto *r = hbox(l, 2);
        r->addWidget(text(label, 12, Lz::kBrand));
        r->addWidget(new LzIcon(QStringLiteral("chevron_right"), 14, rgb(Lz::kBrand)));
        auto *tap = new LzTap(l, [this] { m_onGoto(QStringLiteral("mall")); });
        tap->setObjectName(QStringLiteral("ordersLink"));
        return tap;
    };
    const QList<QJsonObject> &orders = m_state.myOrders;
    if (orders.isEmpty()) {
        auto *row = new QWidget;
        auto *r = hbox(row, 6);
        r->addWidget(new LzIcon(QStringLiteral("shopping_bag"), 14, rgb(kGrey)));
        r->addWidget(text(QStringLiteral("还没有购买记录"), 12.5, kGrey), 1);
        r->addWidget(link(QStringLiteral("去逛逛")));
        col->addWidget(row);
        return w;
    }
    for (qsizetype i = 0; i < std::min<qsizetype>(orders.size(), 3); ++i) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("orderRow"));
        auto *r = hbox(row, 6);
        r->addWidget(new LzIcon(QStringLiteral("shopping_bag"), 14, rgb(kGrey)));
        r->addWidget(elided(textOf(orders[i], "product_name"), 12.5, Lz::kText), 1);
        r->addWidget(text(num(orders[i].value(k("price_points"))) + QStringLiteral(" 积分"), 12.5, Lz::kBrand, 600));
        col->addWidget(row);
    }
    col->addWidget(link(QStringLiteral("查看全部订单")), 0, Qt::AlignRight);
    return w;
}
