/*
 * Builds the dashboard's data cards as OverviewPage members, each from the current m_state
 * snapshot: the seven-day trend with its legend and totals, the platform figures, the conversion
 * funnel, the recent feed, the hot list, and the quick entries with the user's latest orders. Each
 * card method makes new widgets on every call and passes a header-right widget and a body to
 * OverviewParts::card with an object name, icon and title. funnelRow and myOrders build pieces
 * that those cards embed. The page's rebuild and showData call these methods again whenever data
 * or layout changes. Taps only pass a page key to m_onGoto and leave the navigation itself to the
 * page.
 */
#include "pages/home/overview_page.h"

#include "pages/home/overview_parts.h"
#include "ui/lz_divider.h"
#include "ui/lz_icon_tile.h"
#include "ui/lz_tag.h"
#include "ui/lz_tap.h"
#include "ui/lz_trend_chart.h"

#include <QGridLayout>
#include <QPainter>

namespace {

// The bar of one funnel stage: filled to share percent.
class FunnelBar : public QWidget
{
public:
    // share is also stored as the dynamic property "share", so it can be read back from the widget
    // without painting.
    explicit FunnelBar(int share) : m_share(share)
    {
        setObjectName(QStringLiteral("funnelBar"));
        setFixedHeight(6);
        setProperty("share", share);
    }

protected:
    // The track is drawn first and the fill on top with the same corner radius, so the part of the
    // bar past the fill shows the track colour.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(OverviewParts::rgb(0xFFF1F3F9));
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        p.setBrush(OverviewParts::rgb(Lz::kBrand));
        // The fill is the width times share over 100, so share 35 on a 200-pixel bar fills 70
        // pixels. Nothing caps share here; funnelShare, its source, gives 2 to 100 for
        // funnelCard's rows because no stage exceeds the peak.
        p.drawRoundedRect(QRectF(0, 0, width() * m_share / 100.0, height()), 4, 4);
    }

private:
    int m_share;
};

} // namespace

QWidget *OverviewPage::trendCard()
{
    using namespace Overview;
    using namespace OverviewParts;
    struct Key
    {
        const char *label;
        QRgb color;
    };
    // The legend colours match the series colours passed to LzTrendChart below, in the same order:
    // posts, needs, orders.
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
    // Labels are read as text whatever their JSON type; a missing or non-array labels value gives
    // an empty label list.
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
    // The chart is drawn only if some series has a value above zero. When every series is all
    // zeros, empty or missing, the centred empty-state text is shown instead.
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
    // The chart and the empty text get the same fixed height, so the card keeps its size when the
    // data turns empty or back.
    area->setFixedHeight(186);
    col->addWidget(area);
    col->addSpacing(6);
    auto *foot = new QWidget;
    foot->setObjectName(QStringLiteral("trendFoot"));
    auto *fr = hbox(foot, 18);
    // The label and the number are baseline-aligned although they use different sizes, so they
    // read as one line.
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
    // The total adds the three series sums. For example, posts [1, 2], no needs and orders [3]
    // give 3, 0 and 3, and a total of 6.
    fr->addWidget(text(QStringLiteral("合计 ") + QString::number(sum(posts) + sum(needs) + sum(orders))
                           + QStringLiteral(" 次"),
                       12, kGrey));
    col->addWidget(foot);
    return card(QStringLiteral("trendCard"), QStringLiteral("show_chart"), QStringLiteral("近 7 日活跃趋势"), leg, body);
}

QWidget *OverviewPage::platformCard()
{
    using namespace Overview;
    using namespace OverviewParts;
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
    // Each figure is looked up in m_state.stats by its key; num shows a missing value as 0.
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
        // A divider goes between rows only, never after the last one.
        if (i + 1 < figures.size())
            col->addWidget(new LzDivider);
    }
    // The online count sits in the card's header rather than in a row.
    auto *online = text(QStringLiteral("在线 ") + num(s.value(k("online"))) + QStringLiteral(" 人"), 12, kGrey);
    return card(QStringLiteral("platformCard"), QStringLiteral("storage"), QStringLiteral("平台概览"), online, body);
}

QWidget *OverviewPage::funnelCard()
{
    using namespace Overview;
    using namespace OverviewParts;
    auto *body = new QWidget;
    auto *col = vbox(body, 9);
    const QList<QJsonObject> &stages = m_state.funnel;
    if (stages.isEmpty()) {
        col->addWidget(emptyHint(QStringLiteral("还没有转化数据")));
    } else {
        // first is the first stage's value and the base of every row's share-of-first percent.
        // peak is the largest value, at least 1, and sets the bar scale, so the widest bar belongs
        // to the largest stage even when that is not the first. Stages 200, 50 and 0 give peak
        // 200, bars 100, 25 and 2, and shares 100.0%, 25.0% and 0.0%.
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
    using namespace Overview;
    using namespace OverviewParts;
    const int v = toInt(stage.value(k("value")));
    // The bar width and the percent both come from Overview::funnelShare, which sets the minimum
    // bar and handles the zero-first case.
    const FunnelShare share = funnelShare(v, first, peak);
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("funnelRow"));
    auto *col = vbox(w, 4);
    auto *line = new QWidget;
    auto *lr = hbox(line, 8);
    // The stage name is elided and takes the stretch, so a long name shrinks before the value
    // does.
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
    using namespace OverviewParts;
    // The header link to the community is a single tap target wrapped around the label and the
    // chevron.
    auto *go = new QWidget;
    auto *gr = hbox(go, 2);
    gr->addWidget(text(QStringLiteral("去社区"), 12, kGrey));
    gr->addWidget(new LzIcon(QStringLiteral("chevron_right"), 14, rgb(kGrey)));
    auto *goTap = new LzTap(go, [this] { m_onGoto(QStringLiteral("community")); });
    goTap->setObjectName(QStringLiteral("feedGo"));
    auto *body = new QWidget;
    auto *col = vbox(body, 4);
    // With an empty feed only the hint is shown, since the loop below then adds nothing.
    if (m_state.feed.isEmpty())
        col->addWidget(emptyHint(QStringLiteral("还没有动态，去社区发第一帖吧")));
    for (const QJsonObject &item : m_state.feed) {
        const QString type = textOf(item, "type");
        // Known item types map to their own icons; any other or missing type gets the fallback
        // icon.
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
    using namespace Overview;
    using namespace OverviewParts;
    auto *body = new QWidget;
    auto *col = vbox(body, 2);
    if (m_state.hot.isEmpty())
        col->addWidget(emptyHint(QStringLiteral("暂无内容")));
    // rank counts from 1 in reply order. Ranks 1 to 3 use the brand colour and the rest are grey.
    int rank = 0;
    for (const QJsonObject &item : m_state.hot) {
        ++rank;
        auto *row = new QWidget;
        auto *r = hbox(row, 10, {0, 5, 0, 5});
        auto *n = text(QString::number(rank), 13, rank <= 3 ? Lz::kBrand : 0xFF9AA1B2, 700);
        n->setObjectName(QStringLiteral("hotRank"));
        // The fixed width keeps the titles lined up whether the rank has one digit or two.
        n->setFixedWidth(18);
        r->addWidget(n);
        r->addWidget(elided(textOf(item, "title"), 13, Lz::kText), 1);
        r->addWidget(new LzTag(textOf(item, "category"), LzTagTone::gray));
        r->addWidget(text(num(item.value(k("views"))), 12, kGrey));
        // The whole row is the tap target, and it leads to the community rather than to the item
        // itself.
        auto *tap = new LzTap(row, [this] { m_onGoto(QStringLiteral("community")); });
        tap->setObjectName(QStringLiteral("hotRow"));
        col->addWidget(tap);
    }
    return card(QStringLiteral("hotCard"), QStringLiteral("local_fire_department"), QStringLiteral("热门内容"),
                text(QStringLiteral("按热度"), 12, kGrey), body);
}

QWidget *OverviewPage::quickCard()
{
    using namespace OverviewParts;
    struct Entry
    {
        const char *page, *label, *icon;
        QRgb bg, color;
    };
    // The six entries fill a three-column grid: entry i goes to row i / 3 and column i % 3, so
    // index 3 starts the second row.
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
        // page is a per-iteration copy captured by value, so each tile's tap keeps its own key.
        const QString page = QString::fromLatin1(e.page);
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("quickBox"));
        box->setAttribute(Qt::WA_StyledBackground);
        box->setStyleSheet(QStringLiteral("#quickBox{border:1px solid #EEF0F6;border-radius:9px;background:white;}"));
        auto *bc = vbox(box, 6, {6, 10, 6, 10});
        bc->addWidget(new LzIconTile(QString::fromLatin1(e.icon), 24, 7, rgb(e.bg), 14, rgb(e.color)), 0,
                      Qt::AlignHCenter);
        auto *label = new LzText(QString::fromUtf8(e.label), {.size = 12.5, .align = Qt::AlignHCenter});
        // The ignored horizontal policy lets a long label be cut instead of widening its tile and
        // unbalancing the equal columns.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        bc->addWidget(label);
        auto *tap = new LzTap(box, [this, page] { m_onGoto(page); });
        tap->setObjectName(QStringLiteral("quick:") + page);
        grid->addWidget(tap, i / 3, i % 3);
    }
    // Equal stretch keeps the three columns the same width.
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    col->addWidget(tiles);
    col->addWidget(new LzDivider);
    col->addWidget(myOrders());
    // The quick card has no header widget, so nullptr is passed.
    return card(QStringLiteral("quickCard"), QStringLiteral("bolt"), QStringLiteral("快捷入口"), nullptr, body);
}

QWidget *OverviewPage::myOrders()
{
    using namespace Overview;
    using namespace OverviewParts;
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("myOrders"));
    auto *col = vbox(w, 6);
    // The lambda makes a new tap on every call, because one widget can sit in only one place.
    // Every link it makes leads to the mall.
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
    // With no orders, a single row with the empty text and a browse link is shown and the method
    // returns early, so the link to all orders is not added.
    if (orders.isEmpty()) {
        auto *row = new QWidget;
        auto *r = hbox(row, 6);
        r->addWidget(new LzIcon(QStringLiteral("shopping_bag"), 14, rgb(kGrey)));
        r->addWidget(text(QStringLiteral("还没有购买记录"), 12.5, kGrey), 1);
        r->addWidget(link(QStringLiteral("去逛逛")));
        col->addWidget(row);
        return w;
    }
    // Only the first three orders are listed, in reply order; any longer list still ends with the
    // link to all orders.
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
