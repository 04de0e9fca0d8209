/*
 * Renders the workspace statistics held by PlatformStore. The page has a heading with a 7/30-day
 * switch and a refresh button, a grid of four stat cards, and three cards for the trend, the
 * platform split and account health. The constructor builds the fixed frame and calls onChange
 * once; the store subscription starts only on the first show. Each onChange either shows the
 * engine-offline panel, when GatewayState has no api, or clears and refills every card body from
 * the current stats. arrangeBody then lays the trend card beside or above the side cards depending
 * on the body width.
 */
#include "pages/workspace/analytics_page.h"

#include "core/gateway_state.h"
#include "core/platform_name.h"
#include "core/platform_store.h"
#include "pages/workspace/engine_offline.h"
#include "pages/shell/page_frame.h"
#include "start/lz.h"
#include "ui/lz_body_state.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_column_grid.h"
#include "ui/lz_icon.h"
#include "ui/lz_page.h"
#include "ui/lz_page_head.h"
#include "ui/lz_section_title.h"
#include "ui/lz_stat_card.h"
#include "ui/lz_text.h"
#include "ui/lz_tint_box.h"
#include "ui/trend_chart.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>

namespace {

// The two-choice period switch of the heading.
class RangeChoice : public QAbstractButton
{
public:
    // The label reads "近 N 天", for example "近 7 天". The button is checkable, but its checked state
    // is driven from the store in onChange, not by the click.
    RangeChoice(int days, QWidget *parent = nullptr) : QAbstractButton(parent), m_days(days)
    {
        setText(QStringLiteral("近 ") + QString::number(days) + QStringLiteral(" 天"));
        setCursor(Qt::PointingHandCursor);
        setCheckable(true);
    }
    int days() const { return m_days; }
    // Measures with the weight-600 font, the one used when checked, so the hint fits the bolder
    // text in both states. It adds 24 px of horizontal padding at a fixed 28 px height.
    QSize sizeHint() const override
    {
        const QFontMetrics fm(Lz::font(12.5, 600));
        return QSize(fm.horizontalAdvance(text()) + 24, 28);
    }

protected:
    // Only the checked choice gets the rounded tint background, radius 7. The text switches
    // between bold brand colour and regular secondary colour.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 7, 7);
            p.fillPath(path, QColor::fromRgba(Lz::kBrandTint));
        }
        p.setFont(Lz::font(12.5, isChecked() ? 600 : 400));
        p.setPen(QColor::fromRgba(isChecked() ? Lz::kBrand : Lz::kSecondaryText));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    int m_days;
};

// A filled bar on the Line colour: part from 0 to 1.
class RatioBar : public QWidget
{
public:
    // The part is clamped to 0..1, so a ratio above 1 draws a full bar and a negative one draws an
    // empty track.
    RatioBar(double part, QColor colour, int height) : m_part(std::clamp(part, 0.0, 1.0)), m_colour(colour)
    {
        setFixedHeight(height);
    }
    double part() const { return m_part; }
    QColor colour() const { return m_colour; }

protected:
    // Both rounded rects use a radius of half the height, which gives pill-shaped ends. The fill
    // width is width × part; a 200 px bar at 0.25 fills 50 px. A part of 0 skips the fill
    // entirely.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = height() / 2.0;
        QPainterPath track;
        track.addRoundedRect(QRectF(rect()), r, r);
        p.fillPath(track, QColor::fromRgba(Lz::kLine));
        if (m_part > 0) {
            QPainterPath fill;
            fill.addRoundedRect(QRectF(0, 0, width() * m_part, height()), r, r);
            p.fillPath(fill, m_colour);
        }
    }

private:
    double m_part;
    QColor m_colour;
};

// A coloured square and its label.
QWidget *legend(QRgb colour, const QString &label)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto *square = new QWidget;
    square->setFixedSize(9, 9);
    // QColor::name() gives #rrggbb, so any alpha in the colour is dropped from the style sheet.
    square->setStyleSheet(QStringLiteral("background:%1;border-radius:2px").arg(QColor::fromRgba(colour).name()));
    row->addWidget(square);
    row->addWidget(new LzText(label, {.size = 11.5, .color = QColor::fromRgba(Lz::kSecondaryText)}));
    return box;
}

// A small figure: icon, the value above its label.
QWidget *mini(const QString &icon, const QString &value, const QString &label)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new LzIcon(icon, 18, QColor::fromRgba(Lz::kBrand)));
    auto *col = new QVBoxLayout;
    col->setSpacing(0);
    col->addWidget(new LzText(value, {.size = 15, .weight = 700, .color = QColor::fromRgba(Lz::kText)}));
    col->addWidget(new LzText(label, {.size = 11.5, .color = QColor::fromRgba(Lz::kMutedText)}));
    row->addLayout(col);
    row->addStretch(1);
    return box;
}

// Empties a layout by always taking item 0 until takeAt returns null. Widgets go through
// deleteLater rather than immediate deletion. Nested layouts are emptied recursively before their
// item is deleted.
void clear(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        else if (QLayout *l = item->layout())
            clear(l);
        delete item;
    }
}

// Linear search over the engine's platforms by key. A key the engine does not report falls back to
// the brand colour.
QColor platformColour(const QString &key)
{
    for (const PlatformInfo &p : GatewayState::I().platforms())
        if (p.key == key)
            return QColor::fromRgba(p.color);
    return QColor::fromRgba(Lz::kBrand);
}

} // namespace

// Returns four value/hint pairs in the same order as the tiles in fillStats: today, success rate,
// running, average seconds. With total 0 the rate shows "—" and has no hint. With total 12 and
// successRate 83.333 it shows "83.3%" and "成功 s / 失败 f". An avgSeconds of 0 also shows "—".
QList<AnalyticsPage::Figure> AnalyticsPage::figures(const StatsData &s)
{
    const QString dash = QStringLiteral("—");
    return {
        {QString::number(s.today), s.total >= 1 ? QStringLiteral("累计 ") + QString::number(s.total) : QString()},
        {s.total == 0 ? dash : QString::number(s.successRate, 'f', 1) + QStringLiteral("%"),
         s.total != 0 ? QStringLiteral("成功 ") + QString::number(s.success) + QStringLiteral(" / 失败 ") +
                            QString::number(s.failed)
                      : QString()},
        {QString::number(s.running), QString()},
        {s.avgSeconds == 0 ? dash : QString::number(s.avgSeconds) + QStringLiteral("s"), QString()},
    };
}

// Thresholds are inclusive at 0.8 and 0.4. For example, 0.8 gives success, 0.5 gives warning and
// 0.39 gives danger.
QRgb AnalyticsPage::healthColour(double ratio)
{
    if (ratio >= 0.8)
        return Lz::kSuccess;
    if (ratio >= 0.4)
        return Lz::kWarning;
    return Lz::kDanger;
}

AnalyticsPage::AnalyticsPage(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("数据看板"));
    auto *range = new LzTintBox(Qt::white, 9);
    range->setOutline(QColor::fromRgba(Lz::kCardOutline));
    auto *rangeRow = new QHBoxLayout(range);
    rangeRow->setContentsMargins(3, 3, 3, 3);
    rangeRow->setSpacing(2);
    // The click has already toggled the button. The handler resets the check to whether the
    // store's current period equals this choice, so clicking the active choice never leaves it
    // unchecked. onChange moves the check once the store reports the new period.
    for (int days : {7, 30}) {
        auto *choice = new RangeChoice(days);
        connect(choice, &QAbstractButton::clicked, this, [choice, days] {
            choice->setChecked(PlatformStore::I().days() == days);
            PlatformStore::I().load(days);
        });
        m_ranges << choice;
        rangeRow->addWidget(choice);
    }
    // The offline panel's retry action makes this same load call.
    m_refresh = new LzBtn(QStringLiteral("刷新"), [] { PlatformStore::I().load(std::nullopt, true); },
                          {.icon = QStringLiteral("refresh"), .kind = LzBtnKind::ghost, .small = true});
    // The subtitle here is a placeholder; onChange rewrites it with the store's actual period.
    m_head = new LzPageHead(QStringLiteral("数据看板"), QStringLiteral("近 7 天的执行结果，按平台和账号拆开看"),
                            QStringLiteral("insights"), {range, m_refresh});
    LzPageHead *head = m_head;

    m_stats = new LzColumnGrid(statColumns, 12);

    // Writes each card's body layout through the reference, so the fill functions can clear and
    // refill it later.
    auto makeCard = [](QVBoxLayout *&body) {
        auto *card = new LzCard(nullptr, {.padding = QMargins(16, 14, 16, 14)});
        body = card->body();
        body->setSpacing(10);
        return card;
    };
    m_trendCard = makeCard(m_trendBody);
    m_platformCard = makeCard(m_platformBody);
    m_accountCard = makeCard(m_accountBody);

    m_bodyHost = new QWidget;
    m_bodyLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_bodyHost);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(14);
    // The initial wide arrangement uses a 3:2 split between trend and side column, with the
    // account card taking the side column's spare height. arrangeBody zeroes these stretches when
    // stacked.
    m_bodyLayout->addWidget(m_trendCard, 3);
    m_side = new QVBoxLayout;
    m_side->setSpacing(14);
    m_side->addWidget(m_platformCard, 0);
    m_side->addWidget(m_accountCard, 1);
    m_bodyLayout->addLayout(m_side, 2);

    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 2);
    col->setSpacing(14);
    col->addWidget(m_stats);
    col->addWidget(m_bodyHost, 1);
    m_body = new LzBodyState(pageScroll(content));

    framePage(this, head, m_body);
    // Filling once here means the page has content before its first show, even though store
    // updates only start arriving from showEvent.
    onChange();
}

QList<LzStatCard *> AnalyticsPage::statCards() const
{
    QList<LzStatCard *> out;
    for (QWidget *w : m_stats->cells())
        out << static_cast<LzStatCard *>(w);
    return out;
}

void AnalyticsPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // m_started keeps followStore from being attached again on every later show.
    if (m_started)
        return;
    m_started = true;
    followStore(this, [this] { onChange(); });
}

void AnalyticsPage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    arrangeBody();
}

// Switches between side-by-side and stacked layouts at 900 px. A body 1000 px wide is laid out
// horizontally; at 800 px the cards stack and the chart is fixed at 190 px. The early return
// applies only when the orientation is unchanged and a chart exists.
void AnalyticsPage::arrangeBody()
{
    // The body's width decides; before the first layout the page's width stands in for it.
    const int available = m_body->width() > 0 ? m_body->width() : width();
    const bool nowWide = available > 900;
    if (nowWide == m_wide && m_chart)
        return;
    m_wide = nowWide;
    m_bodyLayout->setDirection(m_wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_bodyLayout->setStretchFactor(m_trendCard, m_wide ? 3 : 0);
    m_bodyLayout->setStretchFactor(m_side, m_wide ? 2 : 0);
    m_side->setStretchFactor(m_accountCard, m_wide ? 1 : 0);
    if (m_chart) {
        // setMinimumHeight alone would not undo an earlier setFixedHeight, so the maximum is reset
        // as well to let the chart grow again.
        if (m_wide) {
            m_chart->setMinimumHeight(120);
            m_chart->setMaximumHeight(QWIDGETSIZE_MAX);
        } else {
            m_chart->setFixedHeight(190);
        }
    }
}

void AnalyticsPage::onChange()
{
    PlatformStore &store = PlatformStore::I();
    // The heading, the period switch and the refresh spinner update before the offline check, so
    // they stay current even while the engine is down.
    m_head->subtitleLabel()->setText(QStringLiteral("近 ") + QString::number(store.days()) +
                                     QStringLiteral(" 天的执行结果，按平台和账号拆开看"));
    for (QAbstractButton *b : m_ranges)
        b->setChecked(static_cast<RangeChoice *>(b)->days() == store.days());
    m_refresh->setLoading(store.loading());
    // Without an api, no stats are read. The offline panel offers the same reload as the refresh
    // button and shows the store's loading state.
    if (!GatewayState::I().api()) {
        m_body->showOffline(engineOffline(
            QStringLiteral("数据看板要等引擎"),
            QStringLiteral("这里的每个数字都是执行器自己记下来的发布结果，不爬各平台后台，也不编。引擎没起，就一条记录都读不到。"),
            {QStringLiteral("发布趋势"), QStringLiteral("平台分布"), QStringLiteral("账号健康"), QStringLiteral("成功率统计")},
            [] { PlatformStore::I().load(std::nullopt, true); }, store.loading()));
        return;
    }
    // Switches to content only when another view is showing, so ordinary refreshes do not
    // re-trigger the switch.
    if (m_body->mode() != LzBodyMode::content)
        m_body->showContent();
    const StatsData &s = store.stats();
    fillStats(s);
    fillTrend(s);
    fillPlatforms(s);
    fillAccounts(s);
    // Runs after the refill so the layout matches the current width.
    arrangeBody();
}

void AnalyticsPage::fillStats(const StatsData &s)
{
    const QList<Figure> f = figures(s);
    struct Tile
    {
        const char *icon;
        const char *label;
        QRgb colour;
        QRgb tint;
    };
    // The order of the tiles must match figures(); the loop reads exactly four entries from both
    // lists.
    static const Tile tiles[] = {{"send", "今日提交", Lz::kBrand, Lz::kBrandTint},
                                 {"check_circle", "成功率", Lz::kSuccess, 0xFFE7F8F0},
                                 {"autorenew", "进行中", Lz::kWarning, 0xFFFFF4E5},
                                 {"timer", "平均耗时", 0xFF2E90FA, 0xFFEAF3FF}};
    QList<QWidget *> cards;
    for (int i = 0; i < 4; ++i)
        cards << new LzStatCard(QString::fromUtf8(tiles[i].icon), f[i].value, QString::fromUtf8(tiles[i].label),
                                f[i].hint.isEmpty() ? QString() : f[i].hint, QColor::fromRgba(tiles[i].tint),
                                QColor::fromRgba(tiles[i].colour));
    // The whole set of cards is replaced on every change rather than updated in place.
    m_stats->setCells(cards);
}

void AnalyticsPage::fillTrend(const StatsData &s)
{
    clear(m_trendBody);
    // The old chart was scheduled for deletion by clear(), so the pointer is dropped before a new
    // chart may be created.
    m_chart = nullptr;
    auto *legends = new QWidget;
    auto *legendRow = new QHBoxLayout(legends);
    legendRow->setContentsMargins(0, 0, 0, 0);
    legendRow->setSpacing(12);
    legendRow->addWidget(legend(Lz::kSuccess, QStringLiteral("成功")));
    legendRow->addWidget(legend(Lz::kDanger, QStringLiteral("失败")));
    m_trendBody->addWidget(new LzSectionTitle(QStringLiteral("发布趋势"), QStringLiteral("bar_chart"), legends));
    // A chart is drawn only when at least one day has a non-zero total. Otherwise a centred
    // message sits between two stretches.
    bool any = false;
    for (const DailyPoint &d : s.daily)
        any = any || d.total != 0;
    if (!any) {
        m_trendBody->addStretch(1);
        m_trendBody->addWidget(new LzText(QStringLiteral("这段时间还没有发布记录"),
                                          {.size = 12.5, .color = QColor::fromRgba(Lz::kMutedText), .align = Qt::AlignHCenter}));
        m_trendBody->addStretch(1);
    } else {
        m_chart = new TrendChart;
        // The chart's painter gets its own shared copy of the daily points.
        m_chart->setPainter(TrendPainter(std::make_shared<const QList<DailyPoint>>(s.daily)));
        // The height is set here because arrangeBody returns early when the orientation has not
        // changed and a chart now exists.
        if (m_wide)
            m_chart->setMinimumHeight(120);
        else
            m_chart->setFixedHeight(190);
        m_trendBody->addWidget(m_chart, 1);
    }
    m_trendBody->addWidget(new LzText(QStringLiteral("数据来自执行器落库结果，不含各平台后台的播放与涨粉"),
                                      {.size = 11.5, .color = QColor::fromRgba(Lz::kMutedText)}));
}

void AnalyticsPage::fillPlatforms(const StatsData &s)
{
    clear(m_platformBody);
    m_platformBody->addWidget(new LzSectionTitle(QStringLiteral("平台分布"), QStringLiteral("pie_chart")));
    if (s.byPlatform.isEmpty()) {
        m_platformBody->addWidget(new LzText(QStringLiteral("还没有发布记录"),
                                             {.size = 12.5, .color = QColor::fromRgba(Lz::kMutedText)}));
        return;
    }
    // The sum of all platform totals is accumulated in 64 bits. Each bar shows that platform's
    // share; totals of 6 and 2 give bars of 0.75 and 0.25.
    qint64 sum = 0;
    for (const PlatformSlice &p : s.byPlatform)
        sum += p.total;
    for (const PlatformSlice &p : s.byPlatform) {
        const QColor colour = platformColour(p.platform);
        auto *entry = new QWidget;
        auto *col = new QVBoxLayout(entry);
        col->setContentsMargins(0, 0, 0, 2);
        col->setSpacing(5);
        auto *line = new QHBoxLayout;
        line->setSpacing(7);
        auto *dot = new QWidget;
        dot->setFixedSize(7, 7);
        dot->setStyleSheet(QStringLiteral("background:%1;border-radius:3px").arg(colour.name()));
        line->addWidget(dot);
        line->addWidget(new LzText(platformName(p.platform), {.size = 12.5, .color = QColor::fromRgba(Lz::kText)}), 1);
        line->addWidget(new LzText(QString::number(p.total), {.size = 12.5, .weight = 600, .color = QColor::fromRgba(Lz::kText)}));
        line->addWidget(new LzText(QStringLiteral(" / 成功 ") + QString::number(p.success),
                                   {.size = 12, .color = QColor::fromRgba(Lz::kMutedText)}));
        col->addLayout(line);
        // When every total is 0, the bar gets 0 instead of dividing by zero.
        col->addWidget(new RatioBar(sum == 0 ? 0 : double(p.total) / sum, colour, 5));
        m_platformBody->addWidget(entry);
    }
}

void AnalyticsPage::fillAccounts(const StatsData &s)
{
    clear(m_accountBody);
    m_accountBody->addWidget(new LzSectionTitle(QStringLiteral("账号健康"), QStringLiteral("shield")));
    auto *figure = new QHBoxLayout;
    figure->setSpacing(6);
    figure->addWidget(new LzText(QString::number(s.accountsValid), {.size = 26, .weight = 700, .color = QColor::fromRgba(Lz::kText)}),
                      0, Qt::AlignBottom);
    figure->addWidget(new LzText(QStringLiteral("/ ") + QString::number(s.accountsTotal) + QStringLiteral(" 个可用"),
                                 {.size = 12.5, .color = QColor::fromRgba(Lz::kMutedText)}),
                      0, Qt::AlignBottom);
    figure->addStretch(1);
    m_accountBody->addLayout(figure);
    // No accounts gives a ratio of 0, which shows the danger colour and an empty bar. For example,
    // 3 valid out of 5 gives 0.6, which is warning-coloured.
    const double r = s.accountsTotal == 0 ? 0 : double(s.accountsValid) / s.accountsTotal;
    auto *bar = new RatioBar(r, QColor::fromRgba(healthColour(r)), 6);
    // The object name lets the bar be found by name.
    bar->setObjectName(QStringLiteral("accountHealth"));
    m_accountBody->addWidget(bar);
    auto *minis = new QHBoxLayout;
    minis->addWidget(mini(QStringLiteral("apps"), QString::number(s.accountsPlatforms), QStringLiteral("平台")), 1);
    // The schedule figure reads enabled/total, for example "2/5".
    minis->addWidget(mini(QStringLiteral("schedule"),
                          QString::number(s.schedulesEnabled) + u'/' + QString::number(s.schedulesTotal),
                          QStringLiteral("定时队列")),
                     1);
    m_accountBody->addLayout(minis);
    m_accountBody->addStretch(1);
}
