// The home dashboard against the fake service: its one load, the check-in, the to-do requests, the
// number forms, the cards with empty and full data, the layouts by width and the charts' geometry.
// With LANZO_SHOTS_DIR set it also writes pictures of the screen there.
#include "core/http_call.h"
#include "start/core/session.h"
#include "pages/home/overview_page.h"
#include "ui/lz_banner.h"
#include "ui/lz_body_state.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_icon_tile.h"
#include "ui/lz_input.h"
#include "start/lz_style.h"
#include "ui/lz_tag.h"
#include "ui/lz_tap.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"
#include "ui/lz_trend_chart.h"

#include "fakes/fake_service.h"
#include "fakes/settle.h"
#include "fakes/shots.h"
#include "fakes/shown_page.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "fakes/test_text.h"
#include "fakes/toasts.h"
#include "fakes/ui_find.h"

#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace tst_overview_page {

namespace {

// Requests are recorded and scripted per script and action, so these two names address every
// dashboard load; deletedMidCall also uses kDash as the row value for a plain load.
const QString kClub = QStringLiteral("club.php");
const QString kDash = QStringLiteral("dashboard/list");

// Most tests' numbers trace back here: the trend sums are posts 24, needs 5 and orders 13, 42 in
// all; spent 320.5 shows as "320.50"; the views 88.5 show as "88.50"; the funnel 1000, 300 and 0
// give bars 100, 30 and 2. There are seven to-dos and five orders, more than the cards show.
QJsonObject fullReply()
{
    return obj(R"({"ok": true,
      "stats": {"points": 1280, "spent": 320.5, "posts": 12, "replies": 40, "needs": 3, "orders": 5, "downloads": 9,
                "online": 57, "all_users": 10234, "all_posts": 880, "all_needs": 96, "all_res": 410,
                "all_products": 75, "all_orders": 3100, "all_points": 987654, "all_cases": 33},
      "trend": {"labels": ["12-09","12-10","12-11","12-12","12-13","12-14","12-15"],
                "posts": [1,3,2,5,4,6,3], "needs": [0,1,0,2,1,0,1], "orders": [2,0,1,1,3,2,4]},
      "funnel": [{"name": "曝光", "value": 1000}, {"name": "点击", "value": 300}, {"name": "成交", "value": 0}],
      "feed": [{"type": "post", "text": "<b>新帖</b> 发布了", "time": "3 分钟前"},
               {"type": "need", "text": "需求上线", "time": "1 小时前"},
               {"type": "order", "text": "成交一单", "time": "昨天"},
               {"type": "other", "text": "别的", "time": "前天"}],
      "hot": [{"title": "帖一", "category": "分享", "views": 1200}, {"title": "帖二", "category": "问答", "views": 88.5},
              {"title": "帖三", "category": "分享", "views": 60}, {"title": "帖四", "category": "教程", "views": 12}],
      "todos": [{"id": 1, "title": "写周报", "priority": "紧急", "done": 0},
                {"id": 2, "title": "回消息", "priority": "优先", "done": 1},
                {"id": 3, "title": "整理素材", "done": 2},
                {"id": 4, "title": "四", "priority": "普通", "done": 0},
                {"id": 5, "title": "五", "priority": "普通", "done": 0},
                {"id": 6, "title": "六", "priority": "普通", "done": 0},
                {"id": 7, "title": "七", "priority": "普通", "done": 0}],
      "my_orders": [{"product_name": "提示词包", "price_points": 30}, {"product_name": "模板", "price_points": 12.5},
                    {"product_name": "三", "price_points": 1}, {"product_name": "四", "price_points": 1},
                    {"product_name": "五", "price_points": 1}],
      "checked_today": false, "checkin_days": 3})");
}

// Not hidden on purpose up to root (pieces just built are shown from the event loop).
bool shownIn(QWidget *w, QWidget *root)
{
    // Climbs from w to root. A widget only counts as hidden when it was hidden explicitly
    // (WA_WState_ExplicitShowHide), so pieces that are built but not yet shown by the event loop
    // still count as shown. Root itself is not tested.
    for (; w && w != root; w = w->parentWidget())
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return false;
    // Reaching a null parent before root means w was not under root, or w was null, so the answer
    // is false.
    return w == root;
}

// Every text shown under root, in widget order.
QStringList texts(QWidget *root)
{
    // findChildren searches recursively, so nested cards are included. Only LzText and LzTag
    // values are gathered, and any other kind of label is skipped.
    QStringList out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!shownIn(w, root))
            continue;
        if (auto *t = qobject_cast<LzText *>(w))
            out << t->text();
        else if (auto *g = qobject_cast<LzTag *>(w))
            out << g->text();
    }
    return out;
}

// Returns the first match that shownIn accepts, or nullptr. An empty name matches every object
// name, which is how the tests look up a chart by type alone. Many callers dereference the result
// straight away, so a missing widget fails as a crash and not as a comparison.
template<typename T = QWidget>
T *visibleChild(QWidget *root, const QString &name)
{
    for (T *w : root->findChildren<T *>(name))
        if (shownIn(w, root))
            return w;
    return nullptr;
}

// The same filter as visibleChild but keeps every match in findChildren order. The default empty
// name gathers all visible widgets of type T.
template<typename T = QWidget>
QList<T *> visibleChildren(QWidget *root, const QString &name = {})
{
    QList<T *> out;
    for (T *w : root->findChildren<T *>(name))
        if (shownIn(w, root))
            out << w;
    return out;
}

// The dashboard in a window against a fresh fake service, signed in as alice.
struct Screen
{
    // The token given here is the one the tests expect as "Bearer tok-9" in the Authorization
    // header.
    ServiceHome world{QStringLiteral("tok-9")};
    std::unique_ptr<QWidget> window;
    // A guarded pointer, so deletedMidCall can check that the page really went away.
    QPointer<OverviewPage> page;
    // Each navigation key the page hands to its callback is appended here, in order.
    QStringList went;

    // A reply of nullopt scripts no dashboard answer, so the test must script its own before the
    // page loads. signIn false leaves no user. down points the service origin at an unused port
    // before the sign-in and the page exist.
    explicit Screen(std::optional<QJsonObject> reply = fullReply(), bool signIn = true, bool down = false,
                    const QString &user = QStringLiteral("alice"))
    {
        if (down) { // nothing listens where the session points
            qputenv("LANZO_SERVICE_ORIGIN", QStringLiteral("http://127.0.0.1:%1").arg(deadPort()).toUtf8());
            Session::I().resetForTest();
        }
        if (signIn)
            world.signIn(user);
        if (reply)
            world.service.scriptAction(kClub, kDash, Reply::json(*reply));
        window = std::make_unique<QWidget>();
        auto *l = new QVBoxLayout(window.get());
        l->setContentsMargins(0, 0, 0, 0);
        // The page is parented to the window, so window.reset() in the destructor also deletes it.
        page = new OverviewPage([this](const QString &key) { went << key; }, window.get());
        l->addWidget(page);
        // The default 1440-wide window puts the column in the widest layout of layoutByWidth: five
        // KPI columns.
        window->resize(1440, 1000);
    }
    ~Screen()
    {
        // The window, and with it the page, is deleted first. settle() then processes deferred
        // deletions and late replies before the next test starts.
        window.reset();
        settle();
    }

    bool open()
    {
        window->show();
        // Short-circuits: if the window is never exposed, settled() is not called.
        return QTest::qWaitForWindowExposed(window.get()) && settled();
    }
    bool settled()
    {
        // Each step must succeed in turn: settle, wait up to 15000 ms for state().loading to drop,
        // then settle again for the rebuild. Returns false on any timeout, and any step that
        // remains is skipped.
        const bool ok = settle() && QTest::qWaitFor([this] { return !page->state().loading; }, 15000) && settle();
        // Runs whatever the result, so a failed wait still leaves the widgets shown for the
        // assertions that follow.
        QCoreApplication::processEvents(); // rebuilt pieces are shown from the event loop
        return ok;
    }
    QList<RecordedRequest> requests(const QString &action) const
    {
        return world.service.actionRequests(kClub, action);
    }
    QWidget *cardNamed(const QString &name) const { return visibleChild(page, name); }
    // Resizes until the column is exactly w wide.
    void setColumnWidth(int w)
    {
        for (int i = 0; i < 4 && page->columnWidth() != w; ++i) {
            window->resize(window->width() + (w - page->columnWidth()), window->height());
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }
    // The text of the toast currently shown in the window, as the test helpers read it.
    QString toast() const { return toastText(window.get()); }
};

} // namespace

// QtTest runs the private slots in declaration order. Each "_data" slot feeds rows to the slot of
// the same name, and cleanup runs after every test function.
class TestOverviewPage : public QObject
{
    Q_OBJECT
private slots:
    // Both toast durations are fixed at 5000 for the whole run, before any test shows a toast.
    void initTestCase() { LzToast::setDurations(5000, 5000); }
    // Every test must end with pending events and calls settled, or it fails here.
    void cleanup() { QVERIFY(settle()); }

    // Rows for Overview::num. Whole numbers lose their decimals, so 12.0 shows as "12". Fractions
    // get two places, so 12.5 shows as "12.50" and 3.14159 as "3.14". Strings pass through
    // unchanged, true shows as "true", and missing or null values show as "0".
    void numForms_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole") << QJsonValue(12) << QStringLiteral("12");
        QTest::newRow("whole as real") << QJsonValue(12.0) << QStringLiteral("12");
        QTest::newRow("one decimal") << QJsonValue(12.5) << QStringLiteral("12.50");
        QTest::newRow("many decimals") << QJsonValue(3.14159) << QStringLiteral("3.14");
        QTest::newRow("negative") << QJsonValue(-7.0) << QStringLiteral("-7");
        QTest::newRow("large") << QJsonValue(987654321.0) << QStringLiteral("987654321");
        QTest::newRow("text unchanged") << QJsonValue(QStringLiteral("1.5万")) << QStringLiteral("1.5万");
        QTest::newRow("text digits") << QJsonValue(QStringLiteral("12.5")) << QStringLiteral("12.5");
        QTest::newRow("bool") << QJsonValue(true) << QStringLiteral("true");
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QStringLiteral("0");
        QTest::newRow("null") << QJsonValue() << QStringLiteral("0");
    }
    void numForms()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, shown);
        QCOMPARE(Overview::num(value), shown);
    }

    // Rows for Overview::toInt. Numbers are truncated toward zero, so 3.9 gives 3 and -3.9 gives
    // -3. A string is read only when it is a whole integer, so "4.2" gives 0. Booleans, null and
    // missing give 0, and 1e12 is clamped to INT_MAX.
    void intForms_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("read");
        QTest::newRow("3.9") << QJsonValue(3.9) << 3;
        QTest::newRow("-3.9") << QJsonValue(-3.9) << -3;
        QTest::newRow("text 42") << QJsonValue(QStringLiteral("42")) << 42;
        QTest::newRow("text 4.2") << QJsonValue(QStringLiteral("4.2")) << 0;
        QTest::newRow("text abc") << QJsonValue(QStringLiteral("abc")) << 0;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 0;
        QTest::newRow("null") << QJsonValue() << 0;
        QTest::newRow("bool") << QJsonValue(true) << 0;
        QTest::newRow("huge clamps") << QJsonValue(1e12) << INT_MAX;
    }
    void intForms()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, read);
        QCOMPARE(Overview::toInt(value), read);
    }

    void coercers()
    {
        // ints applies the toInt rules element by element: 2.7 gives 2, "3" gives 3 and "x" gives
        // 0. A value that is not an array gives an empty list.
        QCOMPARE(Overview::ints(QJsonArray{1, 2.7, QStringLiteral("3"), QStringLiteral("x")}), QList<int>({1, 2, 3, 0}));
        QCOMPARE(Overview::ints(QJsonObject{}), QList<int>());
        // list keeps only the object elements, so this three-element array yields one. An object
        // passed in place of an array yields nothing, and map of an array yields an empty object.
        const QList<QJsonObject> l = Overview::list(QJsonArray{QJsonObject{{QStringLiteral("a"), 1}}, 5, QStringLiteral("t")});
        QCOMPARE(l.size(), 1);
        QCOMPARE(Overview::list(QJsonObject{{QStringLiteral("a"), 1}}).size(), 0);
        QCOMPARE(Overview::map(QJsonArray{1}), QJsonObject());
    }

    // Each row gives the value, the first stage, the peak, the bar width and the text for the
    // share of the first stage. From the rows: 300 of 1000 gives bar 30 and "30.0%". Zero gets bar
    // 2, while small positives get at least 6, and 65 of 1000 (6.5) rounds up to 7. A first stage
    // of zero prints "0%" without a decimal, and a value above the first stage can pass 100%.
    void funnelShares_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("peak");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("ofFirst");
        QTest::newRow("exposure") << 1000 << 1000 << 1000 << 100 << QStringLiteral("100.0%");
        QTest::newRow("30 %") << 300 << 1000 << 1000 << 30 << QStringLiteral("30.0%");
        QTest::newRow("zero") << 0 << 1000 << 1000 << 2 << QStringLiteral("0.0%");
        QTest::newRow("small positive") << 1 << 1000 << 1000 << 6 << QStringLiteral("0.1%");
        QTest::newRow("half rounds up") << 65 << 1000 << 1000 << 7 << QStringLiteral("6.5%");
        QTest::newRow("first zero") << 40 << 0 << 40 << 100 << QStringLiteral("0%");
        QTest::newRow("all zero") << 0 << 0 << 1 << 2 << QStringLiteral("0%");
        QTest::newRow("later above first") << 1500 << 1000 << 1500 << 100 << QStringLiteral("150.0%");
        QTest::newRow("one third") << 1 << 3 << 3 << 33 << QStringLiteral("33.3%");
    }
    void funnelShares()
    {
        QFETCH(int, value);
        QFETCH(int, first);
        QFETCH(int, peak);
        QFETCH(int, bar);
        QFETCH(QString, ofFirst);
        const Overview::FunnelShare s = Overview::funnelShare(value, first, peak);
        QCOMPARE(s.bar, bar);
        QCOMPARE(s.ofFirst, ofFirst);
    }

    // Rows for a 446 x 186 chart. The top matches the largest value times 1.25 rounded up, with a
    // floor of 2: 4 gives 5, 8 gives 10, 100 gives 125, and -5 is ignored, so 3 gives 4. The five
    // grid labels are top x 4/4 down to 0, rounded half up; for 125 that gives 93.75 → 94, 62.5 →
    // 63 and 31.25 → 31.
    void trendGrid_data()
    {
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<int>("top");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("0 2 4") << QList<int>{0, 2, 4} << 5 << QStringList{"5", "4", "3", "1", "0"};
        QTest::newRow("all zero") << QList<int>{0, 0, 0} << 2 << QStringList{"2", "2", "1", "1", "0"};
        QTest::newRow("empty") << QList<int>{} << 2 << QStringList{"2", "2", "1", "1", "0"};
        QTest::newRow("peak 8") << QList<int>{8} << 10 << QStringList{"10", "8", "5", "3", "0"};
        QTest::newRow("peak 100") << QList<int>{100, 3} << 125 << QStringList{"125", "94", "63", "31", "0"};
        QTest::newRow("negative ignored") << QList<int>{-5, 3} << 4 << QStringList{"4", "3", "2", "1", "0"};
    }
    void trendGrid()
    {
        QFETCH(QList<int>, values);
        QFETCH(int, top);
        QFETCH(QStringList, labels);
        const QSizeF size(446, 186);
        const LzTrendLayout lay = lzTrendLayout(size, 7, {{values, Qt::red}});
        QCOMPARE(lay.top, top);
        QCOMPARE(lay.grid.size(), 5);
        QStringList got;
        for (int i = 0; i < 5; ++i) {
            got << lay.grid[i].label;
            // The grid runs from plot top 12 to plot bottom 164, which is 186 minus 22, in four
            // steps of 38.
            QCOMPARE(lay.grid[i].y, 12 + (186.0 - 34) / 4 * i);
        }
        QCOMPARE(got, labels);
    }

    // The plot spans x 34 to 434 and y 12 to 164. With seven labels, point i sits at x = 34 +
    // 400/6 x i. The value 4 against a top of 5 sits 4/5 of 152 above the bottom, at y 42.4. A
    // series with no values gets no points.
    void trendPoints()
    {
        const QSizeF size(446, 186); // pw 400, ph 152
        const QList<int> seven{0, 2, 4, 1, 0, 3, 4};
        LzTrendLayout lay = lzTrendLayout(size, 7, {{seven, Qt::red}, {{}, Qt::blue}});
        QCOMPARE(lay.points.size(), 2);
        QCOMPARE(lay.points[0].size(), 7);
        QCOMPARE(lay.points[0].first(), QPointF(34, 12 + 152));
        QCOMPARE(lay.points[0].last().x(), 446.0 - 12);
        QCOMPARE(lay.points[0][2], QPointF(34 + 400.0 / 6 * 2, 12 + 152 - 4.0 / 5 * 152));
        QVERIFY(lay.points[1].isEmpty());
        // Axis labels: first starts at 34, last ends at w - 12, the others centred.
        QCOMPARE(lay.labels.size(), 7);
        QCOMPARE(lay.labels[0].x, 34.0);
        QCOMPARE(lay.labels[0].align, Qt::AlignLeft);
        QCOMPARE(lay.labels[6].x, 434.0);
        QCOMPARE(lay.labels[6].align, Qt::AlignRight);
        QCOMPARE(lay.labels[3].x, 34 + 400.0 / 6 * 3);
        QCOMPARE(lay.labels[3].align, Qt::AlignHCenter);

        // One label starts at 34.
        lay = lzTrendLayout(size, 1, {{{1}, Qt::red}});
        QCOMPARE(lay.labels.size(), 1);
        QCOMPARE(lay.labels[0].x, 34.0);
        QCOMPARE(lay.labels[0].align, Qt::AlignLeft);
        QCOMPARE(lay.points[0].size(), 1);
        // A tiny area keeps a plot of at least 1 x 1.
        lay = lzTrendLayout(QSizeF(10, 10), 2, {{{0, 1}, Qt::red}});
        QCOMPARE(lay.points[0][1], QPointF(35, 12 + 1 - 1.0 / 2));
    }

    // The step spans the longer of the labels and the longest series: every point lies inside the plot
    // and the last one of the longest series on its right edge.
    void trendStep_data()
    {
        QTest::addColumn<int>("labels");
        QTest::addColumn<QList<int>>("lengths");
        QTest::addColumn<qreal>("step");
        QTest::newRow("seven labels, seven values") << 7 << QList<int>{7, 7} << 400.0 / 6;
        QTest::newRow("no labels, seven values") << 0 << QList<int>{7, 7, 7} << 400.0 / 6;
        QTest::newRow("no labels, two values") << 0 << QList<int>{2} << 400.0;
        QTest::newRow("no labels, one value") << 0 << QList<int>{1} << 400.0;
        QTest::newRow("three labels, four values") << 3 << QList<int>{4} << 400.0 / 3;
        QTest::newRow("one label, three values") << 1 << QList<int>{3} << 200.0;
        QTest::newRow("seven labels, series of 3 and 5") << 7 << QList<int>{3, 5} << 400.0 / 6;
        QTest::newRow("no labels, series of 3 and 5") << 0 << QList<int>{3, 0, 5} << 100.0;
    }
    void trendStep()
    {
        QFETCH(int, labels);
        QFETCH(QList<int>, lengths);
        QFETCH(qreal, step);
        const QSizeF size(446, 186); // plot 34..434 x 12..164
        QList<LzSeries> series;
        int longest = 0;
        for (int n : lengths) {
            // Every value is 3, so only the x positions differ between the rows.
            series.append({QList<int>(n, 3), Qt::red});
            longest = std::max(longest, n);
        }
        const LzTrendLayout lay = lzTrendLayout(size, labels, series);
        const QRectF plot(QPointF(34, 12), QPointF(446 - 12, 186 - 22));
        for (qsizetype i = 0; i < series.size(); ++i) {
            QCOMPARE(lay.points[i].size(), series[i].values.size());
            for (qsizetype j = 0; j < lay.points[i].size(); ++j) {
                const QPointF p = lay.points[i][j];
                QVERIFY2(p.x() >= plot.left() - 1e-9 && p.x() <= plot.right() + 1e-9,
                         qPrintable(QStringLiteral("point %1 at x %2").arg(j).arg(p.x())));
                QCOMPARE(p.x(), 34 + step * j);
            }
            // Only a series whose length equals n, and that has at least two points, must end
            // exactly on the right edge. A single point sits at the left.
            if (lengths[i] == std::max(labels, longest) && lengths[i] >= 2)
                QCOMPARE(lay.points[i].last().x(), plot.right());
        }
        QCOMPARE(lay.labels.size(), labels);
    }

    // Rows for a 44 x 18 sparkline. Fewer than two values draw nothing. x spreads the points over
    // the 44 pixels, and y maps the minimum to 18 and the maximum to 0. In the row 10, 20, 15, the
    // 15 lands at 9. A constant series lies on the bottom line.
    void sparkPoints_data()
    {
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<QList<QPointF>>("points");
        QTest::newRow("one value") << QList<int>{5} << QList<QPointF>{};
        QTest::newRow("none") << QList<int>{} << QList<QPointF>{};
        QTest::newRow("0 10") << QList<int>{0, 10} << QList<QPointF>{{0, 18}, {44, 0}};
        QTest::newRow("constant") << QList<int>{3, 3, 3} << QList<QPointF>{{0, 18}, {22, 18}, {44, 18}};
        QTest::newRow("range below 1") << QList<int>{2, 2, 3} << QList<QPointF>{{0, 18}, {22, 18}, {44, 0}};
        QTest::newRow("offset") << QList<int>{10, 20, 15} << QList<QPointF>{{0, 18}, {22, 0}, {44, 9}};
    }
    void sparkPoints()
    {
        QFETCH(QList<int>, values);
        QFETCH(QList<QPointF>, points);
        QCOMPARE(lzSparkPoints(QSizeF(44, 18), values), points);
    }

    // The same list objects do not repaint; new ones (or a new spark colour) do.
    void chartRepaints()
    {
        const QStringList labels{QStringLiteral("a"), QStringLiteral("b")};
        const QList<LzSeries> series{{{1, 2}, Qt::red}};
        LzTrendChart chart(labels, series);
        chart.setData(labels, series);
        QCOMPARE(chart.repaintRequests(), 0);
        chart.setData(labels, QList<LzSeries>{{{1, 2}, Qt::red}});
        QCOMPARE(chart.repaintRequests(), 1);
        chart.setData(QStringList{QStringLiteral("a")}, chart.series());
        QCOMPARE(chart.repaintRequests(), 2);

        const QList<int> values{1, 2, 3};
        LzSparkline spark(values, Qt::red);
        spark.setData(values, Qt::red);
        QCOMPARE(spark.repaintRequests(), 0);
        spark.setData(values, Qt::blue);
        QCOMPARE(spark.repaintRequests(), 1);
        spark.setData(QList<int>{1, 2, 3}, Qt::blue);
        QCOMPARE(spark.repaintRequests(), 2);
    }

    // The one GET, its headers, the placeholder before the answer and the log line after it.
    void loadRequestAndLog()
    {
        QJsonObject reply = fullReply();
        Screen s(std::nullopt);
        // The answer is held back 300 ms, so the loading mode and the skeleton can be checked
        // right after exposure.
        s.world.service.scriptAction(kClub, kDash, Reply::json(reply).after(300));
        s.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
        QCOMPARE(s.page->body()->mode(), LzBodyMode::loading);
        QVERIFY(visibleChild(s.page, QStringLiteral("overviewSkeleton")));
        QVERIFY(s.settled());
        QCOMPARE(s.page->body()->mode(), LzBodyMode::content);
        const QList<RecordedRequest> got = s.requests(kDash);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].method, QByteArray("GET"));
        // kDash "dashboard/list" goes out as the query m=dashboard&a=list.
        QCOMPARE(got[0].rawQuery, QStringLiteral("m=dashboard&a=list"));
        QCOMPARE(got[0].header("Authorization"), QByteArray("Bearer tok-9"));
        QCOMPARE(got[0].header("Accept"), QByteArray("application/json"));
        // After the answer, the log names the points from stats, 1280, and the next line checks
        // that the token never reaches the log.
        QVERIFY(s.world.home->logText().contains(QStringLiteral("[I] dashboard: 数据面板已刷新：积分 1280")));
        QVERIFY(!s.world.home->logText().contains(QStringLiteral("tok-9")));
        // No further load by itself.
        QTest::qWait(100); // nothing is asked in this time
        QCOMPARE(s.requests(kDash).size(), 1);
    }

    void headAndKpis()
    {
        Screen s;
        QVERIFY(s.open());
        QWidget *head = visibleChild(s.page, QStringLiteral("overviewHead"));
        QVERIFY(head);
        QVERIFY(texts(head).contains(QStringLiteral("岚舟坊 · alice的 AI 资源工作台，今天也在正常运转")));
        // The five tiles follow stats in order: points, posts, needs, orders, downloads, which
        // gives 1280, 12, 3, 5 and 9. Both "320.50" subtitles come from spent 320.5 through num.
        const QList<LzCard *> tiles = visibleChildren<LzCard>(s.page, QStringLiteral("kpi"));
        QCOMPARE(tiles.size(), 5);
        QStringList values, subs;
        QList<bool> sparks;
        for (LzCard *t : tiles) {
            values << visibleChild<LzText>(t, QStringLiteral("kpiValue"))->text();
            subs << visibleChild<LzText>(t, QStringLiteral("kpiSub"))->text();
            sparks << !visibleChildren<LzSparkline>(t).isEmpty();
        }
        QCOMPARE(values, QStringList({"1280", "12", "3", "5", "9"}));
        QCOMPARE(subs, QStringList({"累计消费 320.50 积分", "累计发出回复 40 条", "对接中的合作机会", "累计 320.50 积分",
                                    "已下载的资源数"}));
        QCOMPARE(sparks, QList<bool>({true, true, true, true, true}));
        // Tiles 1 and 4 show the orders series, 2 and 5 the posts series.
        QCOMPARE(visibleChildren<LzSparkline>(tiles[0])[0]->values(), QList<int>({2, 0, 1, 1, 3, 2, 4}));
        QCOMPARE(visibleChildren<LzSparkline>(tiles[3])[0]->values(), QList<int>({2, 0, 1, 1, 3, 2, 4}));
        QCOMPARE(visibleChildren<LzSparkline>(tiles[4])[0]->values(), QList<int>({1, 3, 2, 5, 4, 6, 3}));
        // The tile sparkline has the 44 x 18 size that sparkPoints computes for, drawn at 0.45
        // alpha.
        QCOMPARE(visibleChildren<LzSparkline>(tiles[0])[0]->size(), QSize(44, 18));
        QCOMPARE(visibleChildren<LzSparkline>(tiles[0])[0]->color().alphaF(), 0.45f);
        click(tiles[0]);
        click(tiles[4]);
        // Only tiles 1 and 5 are clicked, and each navigates: to "profile" and to "resources".
        QCOMPARE(s.went, QStringList({"profile", "resources"}));
    }

    void sparkOnlyAboveZero()
    {
        QJsonObject reply = fullReply();
        // Orders are all zero, posts have one value above zero, and needs is not an array. Sparks
        // then appear only on the tiles fed by posts, as the tile mapping in headAndKpis gives.
        reply[QStringLiteral("trend")] = obj(R"({"orders": [0, 0], "posts": [0, 1], "needs": "x"})");
        Screen s(reply);
        QVERIFY(s.open());
        QList<bool> sparks;
        for (LzCard *t : visibleChildren<LzCard>(s.page, QStringLiteral("kpi")))
            sparks << !visibleChildren<LzSparkline>(t).isEmpty();
        QCOMPARE(sparks, QList<bool>({false, true, false, false, true}));
    }

    void noUserGreetsFriend()
    {
        // Without a sign-in, the head uses a fallback name in place of the user, and the load
        // carries no Authorization header.
        Screen s(fullReply(), false);
        QVERIFY(s.open());
        QVERIFY(texts(visibleChild(s.page, QStringLiteral("overviewHead")))
                    .contains(QStringLiteral("岚舟坊 · 朋友的 AI 资源工作台，今天也在正常运转")));
        QVERIFY(!s.requests(kDash).first().hasHeader("Authorization"));
    }

    // Each row gives a scripted failure and the start of the notice text it should produce. A
    // refusal shows its error text raw, tags included. need_login replaces the error text with the
    // login message. No error text gives the generic message. A non-JSON 502 names the HTTP
    // status. A hang-up is matched by prefix only, because details follow it.
    void loadErrors_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("refusal") << Reply::json(obj(R"({"ok": false, "error": "<b>维护中</b>"})"))
                                 << QStringLiteral("<b>维护中</b>");
        QTest::newRow("need login first") << Reply::json(obj(R"({"ok": false, "need_login": true, "error": "x"})"))
                                          << QStringLiteral("登录已失效，请重新登录");
        QTest::newRow("no error text") << Reply::json(obj(R"({"ok": false})")) << QStringLiteral("操作失败");
        QTest::newRow("html 502") << Reply::text("<html>bad gateway</html>", 502, "text/html")
                                  << QStringLiteral("平台返回异常（HTTP 502）");
        QTest::newRow("hang up") << Reply::hangup() << QStringLiteral("连不上平台：");
    }
    // The notice shows the message as plain text over the (empty) cards; "重试" loads again.
    void loadErrors()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, message);
        Screen s(std::nullopt);
        s.world.service.scriptAction(kClub, kDash, reply);
        QVERIFY(s.open());
        // A failed load still ends in content mode, with the cards built empty under the banner.
        QCOMPARE(s.page->body()->mode(), LzBodyMode::content);
        auto *banner = visibleChild<LzBanner>(s.page, QStringLiteral("errorBanner"));
        QVERIFY(banner);
        QVERIFY2(banner->text().startsWith(QStringLiteral("平台数据没拿到：") + message), qPrintable(banner->text()));
        // The label holds exactly the banner text, so the tags in the refusal row show as
        // characters and are not rendered.
        QCOMPARE(banner->textLabel()->text(), banner->text());
        QVERIFY(visibleChild(s.page, QStringLiteral("trendCard")));
        QVERIFY(visibleChild(s.page, QStringLiteral("overviewHead")));
        LzBtn *retry = buttonLabelled(banner, QStringLiteral("重试"));
        QVERIFY(retry);
        // Scripted before the click, so the retry gets the full answer.
        s.world.service.scriptAction(kClub, kDash, Reply::json(fullReply()));
        retry->click();
        // Checked right after the click: retry sets loading at once, unlike the silent refresh in
        // failedRefreshKeepsData.
        QCOMPARE(s.page->state().loading, true); // a full load shows the placeholder
        QVERIFY(s.settled());
        QVERIFY(!visibleChild<LzBanner>(s.page, QStringLiteral("errorBanner")));
        QCOMPARE(s.page->state().stats.value(QStringLiteral("points")).toInt(), 1280);
    }

    // The service down: nothing listens on its port.
    void serviceDown()
    {
        Screen s(std::nullopt, true, true);
        QVERIFY(s.open());
        auto *banner = visibleChild<LzBanner>(s.page, QStringLiteral("errorBanner"));
        QVERIFY(banner);
        // Nothing answers on the unused port, so the notice starts with the same connection prefix
        // as the hang-up row.
        QVERIFY(banner->text().startsWith(QStringLiteral("平台数据没拿到：连不上平台：")));
    }

    // A failed refresh keeps the earlier data under the notice.
    void failedRefreshKeepsData()
    {
        Screen s;
        QVERIFY(s.open());
        s.world.service.scriptAction(kClub, kDash, Reply::json(obj(R"({"ok": false, "error": "忙"})")));
        buttonLabelled(s.page, QStringLiteral("刷新"))->click();
        // The refresh button loads without the placeholder, so loading stays false and only error
        // changes when the answer comes.
        QCOMPARE(s.page->state().loading, false); // silent
        QVERIFY(QTest::qWaitFor([&] { return s.page->state().error.has_value(); }, 5000));
        QVERIFY(s.settled());
        // The banner holds just the prefix and the service text, while the first tile still shows
        // the earlier 1280.
        QCOMPARE(visibleChild<LzBanner>(s.page, QStringLiteral("errorBanner"))->text(), QStringLiteral("平台数据没拿到：忙"));
        QCOMPARE(visibleChildren<LzCard>(s.page, QStringLiteral("kpi"))[0]
                     ->findChild<LzText *>(QStringLiteral("kpiValue"))->text(),
                 QStringLiteral("1280"));
    }

    // A slow answer overtaken by a later load is dropped.
    void supersededLoadDropped()
    {
        QJsonObject first = fullReply();
        first[QStringLiteral("stats")] = obj(R"({"points": 1})");
        QJsonObject second = fullReply();
        second[QStringLiteral("stats")] = obj(R"({"points": 2})");
        Screen s(std::nullopt);
        // The two answers are served in order: the first request gets points 1 after 500 ms, and
        // the second gets points 2 at once.
        s.world.service.scriptAction(kClub, kDash,
                                     QList<Reply>{Reply::json(first).after(500), Reply::json(second)});
        s.window->show();
        // Waiting until the first request is recorded makes sure the delayed answer goes to it,
        // and not to the second load.
        QVERIFY(QTest::qWaitFor([&] { return s.requests(kDash).size() == 1; }, 5000));
        s.page->load(true);
        QVERIFY(s.settled());
        QTest::qWait(50); // the older answer changes nothing meanwhile
        // Only the newer load's answer counts, even though the older one arrives later.
        QCOMPARE(s.page->state().stats.value(QStringLiteral("points")).toInt(), 2);
    }

    void checkinBeforeAndAfter()
    {
        Screen s;
        QVERIFY(s.open());
        auto *btn = visibleChild<LzBtn>(s.page, QStringLiteral("checkinButton"));
        QCOMPARE(btn->text(), QStringLiteral("每日签到 +5"));
        QVERIFY(btn->isEnabled());
        QJsonObject after = fullReply();
        after[QStringLiteral("checked_today")] = true;
        after[QStringLiteral("checkin_days")] = 4;
        // The check-in answer is delayed 200 ms so that checking and the button's loading look can
        // be seen, and the second tap falls while the call runs. points 5.0 shows in the toast as
        // "5" through num.
        s.world.service.scriptAction(kClub, QStringLiteral("checkin/do"),
                                     Reply::json(obj(R"({"ok": true, "points": 5.0})")).after(200));
        s.world.service.scriptAction(kClub, kDash, Reply::json(after));
        btn->click();
        QVERIFY(s.page->state().checking);
        QVERIFY(visibleChild<LzBtn>(s.page, QStringLiteral("checkinButton"))->isLoading());
        s.page->checkin(); // a second tap while one runs does nothing
        const bool done = QTest::qWaitFor([&] { return !s.page->state().checking; }, 5000);
        // On timeout, the failure message carries the check-in and dashboard request counts and
        // the calls still in flight.
        QVERIFY2(done, qPrintable(QStringLiteral("checkin %1 dash %2 inflight %3")
                                       .arg(s.requests(QStringLiteral("checkin/do")).size())
                                       .arg(s.requests(kDash).size())
                                       .arg(httpCallsInFlight())));
        const QList<RecordedRequest> got = s.requests(QStringLiteral("checkin/do"));
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].method, QByteArray("POST"));
        QCOMPARE(got[0].rawQuery, QStringLiteral("m=checkin&a=do"));
        // The POST carries an empty JSON object as its body.
        QCOMPARE(got[0].body, QByteArray("{}"));
        QCOMPARE(got[0].header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(got[0].header("Authorization"), QByteArray("Bearer tok-9"));
        QCOMPARE(s.toast(), QStringLiteral("签到成功，积分 +5"));
        // Success reloads the dashboard, and the second GET gets the `after` reply with
        // checked_today true and checkin_days 4.
        QCOMPARE(s.requests(kDash).size(), 2);
        // Looked up again after the reload rather than reusing the earlier pointer.
        btn = visibleChild<LzBtn>(s.page, QStringLiteral("checkinButton"));
        QCOMPARE(btn->text(), QStringLiteral("已签到 · 连续 4 天"));
        QVERIFY(!btn->isEnabled());
    }

    void checkinFails()
    {
        Screen s;
        QVERIFY(s.open());
        s.world.service.scriptAction(kClub, QStringLiteral("checkin/do"),
                                     Reply::json(obj(R"({"ok": false, "error": "今天已经签过了"})")));
        visibleChild<LzBtn>(s.page, QStringLiteral("checkinButton"))->click();
        QVERIFY(QTest::qWaitFor([&] { return !s.page->state().checking; }, 5000));
        QCOMPARE(s.toast(), QStringLiteral("今天已经签过了"));
        QVERIFY(LzToast::current(s.window.get())->isError());
        // A failed check-in does not reload the dashboard, and the button returns to enabled and
        // not loading.
        QCOMPARE(s.requests(kDash).size(), 1); // no reload
        auto *btn = visibleChild<LzBtn>(s.page, QStringLiteral("checkinButton"));
        QVERIFY(btn->isEnabled());
        QVERIFY(!btn->isLoading());
    }

    void todoCardCounts()
    {
        Screen s;
        QVERIFY(s.open());
        QWidget *todo = s.cardNamed(QStringLiteral("todoCard"));
        // The count reads 5 of 7, and six rows are shown for the seven to-dos in fullReply.
        QCOMPARE(visibleChild<LzText>(todo, QStringLiteral("todoCount"))->text(), QStringLiteral("未完成 5 / 7"));
        const QList<QWidget *> rows = visibleChildren(todo, QStringLiteral("todoRow"));
        QCOMPARE(rows.size(), 6);
        // Row 2 is done; row 3 ("done" 2) is not; a missing priority reads "普通".
        QVERIFY(visibleChild(rows[1], QStringLiteral("todoTitleDone")));
        QVERIFY(visibleChild<LzText>(rows[1], QStringLiteral("todoTitleDone"))->style().strikeOut);
        QVERIFY(visibleChild(rows[2], QStringLiteral("todoTitle")));
        QCOMPARE(rows[2]->findChild<LzTag *>()->text(), QStringLiteral("普通"));
        QVERIFY(rows[0]->findChild<LzTag *>()->tone() == LzTagTone::red);
        QVERIFY(rows[1]->findChild<LzTag *>()->tone() == LzTagTone::orange);
        QVERIFY(rows[2]->findChild<LzTag *>()->tone() == LzTagTone::gray);
        // A reader hears each row's icons by what they do and the to-do they act on; done is checked.
        for (int i = 0; i < 3; ++i) {
            const QString title =
                rows[i]
                    ->findChild<LzText *>(i == 1 ? QStringLiteral("todoTitleDone") : QStringLiteral("todoTitle"))
                    ->text();
            QAccessibleInterface *toggle =
                QAccessible::queryAccessibleInterface(visibleChild(rows[i], QStringLiteral("todoToggle")));
            QCOMPARE(toggle->role(), QAccessible::CheckBox);
            QCOMPARE(toggle->text(QAccessible::Name), QStringLiteral("完成"));
            // Both icons take their Description from the row's title, so the two actions on each
            // row can be told apart. Only row 2's toggle is checked.
            QCOMPARE(toggle->text(QAccessible::Description), title);
            QVERIFY(toggle->state().checkable);
            QCOMPARE(bool(toggle->state().checked), i == 1);
            QAccessibleInterface *del =
                QAccessible::queryAccessibleInterface(visibleChild(rows[i], QStringLiteral("todoDelete")));
            QCOMPARE(del->text(QAccessible::Name), QStringLiteral("删除"));
            QCOMPARE(del->text(QAccessible::Description), title);
        }
    }

    void todoRequests()
    {
        Screen s;
        QVERIFY(s.open());
        LzInput *input = s.page->todoInput();
        QVERIFY(input->isVisibleTo(s.page));
        // Only spaces: nothing is sent.
        input->lineEdit()->setFocus();
        QTest::keyClicks(input->lineEdit(), QStringLiteral("   "));
        QTest::keyClick(input->lineEdit(), Qt::Key_Return);
        QTest::qWait(50); // nothing is sent meanwhile
        QCOMPARE(s.requests(QStringLiteral("todo/add")).size(), 0);

        input->setText(QStringLiteral("  写 周报 & a=x  "));
        s.page->setPriority(QStringLiteral("紧急"));
        QTest::keyClick(input->lineEdit(), Qt::Key_Return);
        // A successful add reloads the dashboard, so a second GET marks its end.
        QVERIFY(QTest::qWaitFor([&] { return s.requests(kDash).size() == 2; }, 5000));
        QVERIFY(s.settled());
        QList<RecordedRequest> got = s.requests(QStringLiteral("todo/add"));
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].method, QByteArray("POST"));
        QCOMPARE(got[0].rawQuery, QStringLiteral("m=todo&a=add"));
        // Keys come out in sorted order (priority before title), as QJsonDocument writes them.
        QCOMPARE(got[0].body, QByteArray(R"({"priority":"紧急","title":"写 周报 & a=x"})"));
        // Success clears the input, but the chosen priority and the picker label remain.
        QCOMPARE(input->text(), QString());
        QCOMPARE(s.page->state().priority, QStringLiteral("紧急"));
        QCOMPARE(visibleChild(s.page, QStringLiteral("priorityPicker"))->findChild<LzText *>()->text(),
                 QStringLiteral("紧急"));
        QVERIFY(input->isVisibleTo(s.page)); // the same input is back in the rebuilt card

        // Rows are looked up again after each reload, since the card is rebuilt. The toggle on row
        // 2 sends id 2, and the delete on row 3 sends id 3. Each one brings one more GET.
        QList<QWidget *> rows = visibleChildren(s.cardNamed(QStringLiteral("todoCard")), QStringLiteral("todoRow"));
        click(visibleChild(rows[1], QStringLiteral("todoToggle")));
        QVERIFY(QTest::qWaitFor([&] { return s.requests(kDash).size() == 3; }, 5000));
        QVERIFY(s.settled());
        rows = visibleChildren(s.cardNamed(QStringLiteral("todoCard")), QStringLiteral("todoRow"));
        click(visibleChild(rows[2], QStringLiteral("todoDelete")));
        QVERIFY(QTest::qWaitFor([&] { return s.requests(kDash).size() == 4; }, 5000));
        QVERIFY(s.settled());
        got = s.requests(QStringLiteral("todo/toggle"));
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].rawQuery, QStringLiteral("m=todo&a=toggle"));
        QCOMPARE(got[0].body, QByteArray(R"({"id":2})"));
        got = s.requests(QStringLiteral("todo/del"));
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].body, QByteArray(R"({"id":3})"));
    }

    void todoAddFailsKeepsText()
    {
        Screen s;
        QVERIFY(s.open());
        // Both actions fail. The add has its own error text, and the delete has none.
        s.world.service.scriptAction(kClub, QStringLiteral("todo/add"), Reply::json(obj(R"({"ok": false, "error": "太长"})")));
        s.world.service.scriptAction(kClub, QStringLiteral("todo/del"), Reply::json(obj(R"({"ok": false})")));
        s.page->todoInput()->setText(QStringLiteral("一条"));
        s.page->addTodo();
        QVERIFY(QTest::qWaitFor([&] { return !s.toast().isEmpty(); }, 5000));
        QCOMPARE(s.toast(), QStringLiteral("太长"));
        // A failed add keeps the typed text, and a delete without error text shows the generic
        // message.
        QCOMPARE(s.page->todoInput()->text(), QStringLiteral("一条"));
        s.page->todoAction(QStringLiteral("del"), 1);
        QVERIFY(QTest::qWaitFor([&] { return s.toast() == QStringLiteral("操作失败"); }, 5000));
        // Neither failure reloads: only the first GET is recorded.
        QCOMPARE(s.requests(kDash).size(), 1);
    }

    void priorityMenu()
    {
        Screen s;
        QVERIFY(s.open());
        // The to-do input sits on the light fill, right of its hint.
        LzInput *input = s.page->todoInput();
        // Samples a pixel 8 px in from the right edge, halfway down, which sits right of the
        // placeholder hint, and expects the ARGB fill 0xFFFAFBFE.
        const QImage field = input->grab().toImage();
        QCOMPARE(QColor(field.pixel(field.width() - 8, field.height() / 2)), QColor::fromRgba(0xFFFAFBFE));
        QWidget *picker = visibleChild(s.page, QStringLiteral("priorityPicker"));
        QCOMPARE(picker->toolTip(), QStringLiteral("优先级"));
        // Clicking the picker's parent opens a menu named priorityMenu that lists the three
        // priorities.
        click(picker->parentWidget());
        QMenu *menu = s.page->findChild<QMenu *>(QStringLiteral("priorityMenu"));
        QVERIFY(menu);
        QStringList items;
        for (QAction *a : menu->actions())
            items << a->text();
        QCOMPARE(items, QStringList({"普通", "优先", "紧急"}));
        QTRY_VERIFY(menu->isVisible());
        // Item heights as the kit's style, which the shell installs, gives them.
        auto *style = new LzStyle;
        style->setParent(s.page);
        menu->setStyle(style);
        for (QAction *a : menu->actions())
            QCOMPARE(menu->actionGeometry(a).height(), 36);
        // Triggering the second item sets the priority at once. Closing the menu afterwards leaves
        // no popup open for later tests.
        menu->actions()[1]->trigger();
        QCOMPARE(s.page->state().priority, QStringLiteral("优先"));
        menu->close();
    }

    void cardsFull()
    {
        Screen s;
        QVERIFY(s.open());
        QWidget *trend = s.cardNamed(QStringLiteral("trendCard"));
        auto *chart = visibleChild<LzTrendChart>(trend, {});
        QVERIFY(chart);
        // The chart is 186 high, the height the geometry tests use. Its third series is the orders
        // series from fullReply.
        QCOMPARE(chart->height(), 186);
        QCOMPARE(chart->labels().size(), 7);
        QCOMPARE(chart->series().size(), 3);
        QCOMPARE(chart->series()[0].color, QColor(0xFF6D5CE8));
        QCOMPARE(chart->series()[2].values, QList<int>({2, 0, 1, 1, 3, 2, 4}));
        QStringList foot = texts(visibleChild(trend, QStringLiteral("trendFoot")));
        // The footer sums each series over the seven days: 24, 5 and 13, then 42 in total.
        QCOMPARE(foot, QStringList({"帖子", "24", "需求", "5", "成交", "13", "合计 42 次"}));

        QStringList platform = texts(s.cardNamed(QStringLiteral("platformCard")));
        QVERIFY(platform.contains(QStringLiteral("在线 57 人")));
        // The platform figures come as label-then-value pairs. all_points shows as 987654, without
        // grouping.
        QCOMPARE(platform.mid(platform.indexOf(QStringLiteral("注册用户")), 4),
                 QStringList({"注册用户", "10234", "社区帖子", "880"}));
        QVERIFY(platform.contains(QStringLiteral("987654")));

        QWidget *funnel = s.cardNamed(QStringLiteral("funnelCard"));
        QList<int> bars;
        QStringList shares;
        for (QWidget *b : visibleChildren(funnel, QStringLiteral("funnelBar")))
            bars << b->property("share").toInt();
        for (LzText *t : visibleChildren<LzText>(funnel, QStringLiteral("funnelShare")))
            shares << t->text();
        // Stage 1000 is both the first and the peak, so the bars are 100, 30, and 2 for the zero,
        // as the funnelShares rows give.
        QCOMPARE(bars, QList<int>({100, 30, 2}));
        QCOMPARE(shares, QStringList({"相对曝光转化 100.0%", "相对曝光转化 30.0%", "相对曝光转化 0.0%"}));

        QWidget *feed = s.cardNamed(QStringLiteral("feedCard"));
        QStringList icons;
        for (LzIconTile *t : visibleChildren<LzIconTile>(feed, QStringLiteral("feedIcon")))
            icons << t->icon();
        // Each feed type picks an icon, and the unknown type "other" gets the fallback.
        QCOMPARE(icons, QStringList({"article", "campaign", "shopping_bag", "radio_button_unchecked"}));
        QVERIFY(texts(feed).contains(QStringLiteral("<b>新帖</b> 发布了"))); // shown as it came
        // The feed link and the second hot row both navigate to "community", which is why the
        // first two keys in went are the same.
        click(visibleChild(feed, QStringLiteral("feedGo")));

        QWidget *hot = s.cardNamed(QStringLiteral("hotCard"));
        const QList<LzText *> ranks = visibleChildren<LzText>(hot, QStringLiteral("hotRank"));
        QCOMPARE(ranks.size(), 4);
        // The third rank shares the accent ARGB value of the first trend series, and the fourth
        // falls to gray.
        QCOMPARE(ranks[2]->color(), QColor(0xFF6D5CE8));
        QCOMPARE(ranks[3]->text(), QStringLiteral("4"));
        QCOMPARE(ranks[3]->color(), QColor(0xFF9AA1B2));
        QVERIFY(texts(hot).contains(QStringLiteral("88.50")));
        click(visibleChildren(hot, QStringLiteral("hotRow"))[1]);

        QWidget *quick = s.cardNamed(QStringLiteral("quickCard"));
        QStringList pages;
        for (LzTap *t : visibleChildren<LzTap>(quick))
            if (t->objectName().startsWith(QStringLiteral("quick:")))
                pages << t->objectName().mid(6);
        QCOMPARE(pages, QStringList({"community", "needs", "marketing", "mall", "resources", "publish"}));
        auto *marketing = visibleChild<LzTap>(quick, QStringLiteral("quick:marketing"));
        auto *publish = visibleChild<LzTap>(quick, QStringLiteral("quick:publish"));
        // Publish, the sixth tap, sits one row below marketing, the third, with an 8-pixel gap
        // between rows.
        QCOMPARE(publish->y(), marketing->y() + marketing->height() + 8); // two rows of three
        // Only three of the five orders get a row, and price 12.5 shows as "12.50" through num.
        QCOMPARE(visibleChildren(quick, QStringLiteral("orderRow")).size(), 3);
        QStringList orders = texts(visibleChild(quick, QStringLiteral("myOrders")));
        QVERIFY(orders.contains(QStringLiteral("12.50 积分")));
        QVERIFY(orders.contains(QStringLiteral("查看全部订单")));
        click(marketing);
        click(visibleChild(quick, QStringLiteral("ordersLink")));
        QCOMPARE(s.went, QStringList({"community", "community", "marketing", "mall"}));
    }

    void cardsEmpty()
    {
        Screen s(obj(R"({"ok": true, "stats": [], "trend": {"posts": [0, 0], "labels": "x"}, "funnel": {},
                         "feed": "x", "hot": [1, 2], "todos": null, "my_orders": [], "checked_today": 1})"));
        QVERIFY(s.open());
        QWidget *trend = s.cardNamed(QStringLiteral("trendCard"));
        // Posts that are all zero draw no chart, yet the footer still lists each series with 0.
        QVERIFY(!visibleChild<LzTrendChart>(trend, {}));
        QVERIFY(texts(trend).contains(QStringLiteral("近 7 天还没有新内容")));
        QCOMPARE(texts(visibleChild(trend, QStringLiteral("trendFoot"))),
                 QStringList({"帖子", "0", "需求", "0", "成交", "0", "合计 0 次"}));
        QVERIFY(texts(s.cardNamed(QStringLiteral("funnelCard"))).contains(QStringLiteral("还没有转化数据")));
        QVERIFY(texts(s.cardNamed(QStringLiteral("feedCard"))).contains(QStringLiteral("还没有动态，去社区发第一帖吧")));
        QVERIFY(texts(s.cardNamed(QStringLiteral("hotCard"))).contains(QStringLiteral("暂无内容")));
        QWidget *todo = s.cardNamed(QStringLiteral("todoCard"));
        QVERIFY(texts(todo).contains(QStringLiteral("暂无待办，先记一条")));
        QVERIFY(!visibleChild(todo, QStringLiteral("todoCount")));
        QStringList orders = texts(visibleChild(s.page, QStringLiteral("myOrders")));
        QCOMPARE(orders, QStringList({"还没有购买记录", "去逛逛"}));
        QVERIFY(texts(s.cardNamed(QStringLiteral("platformCard"))).contains(QStringLiteral("在线 0 人")));
        // "checked_today" 1 is not true.
        QCOMPARE(visibleChild<LzBtn>(s.page, QStringLiteral("checkinButton"))->text(), QStringLiteral("每日签到 +5"));
    }

    // A trend without labels still draws all its days inside the card.
    void trendWithoutLabels()
    {
        // Two seven-day series with no labels, and no other dashboard fields.
        Screen s(obj(R"({"ok": true, "trend": {"posts": [1, 2, 3, 5, 2, 4, 6], "needs": [0, 1, 0, 2, 1, 0, 1]}})"));
        QVERIFY(s.open());
        QWidget *card = s.cardNamed(QStringLiteral("trendCard"));
        auto *chart = visibleChild<LzTrendChart>(card, {});
        QVERIFY(chart);
        QVERIFY(chart->labels().isEmpty());
        // Recomputes the layout from the chart's actual size and series, with zero labels, to
        // check where the points land at that width.
        const LzTrendLayout lay = lzTrendLayout(chart->size(), 0, chart->series());
        QCOMPARE(lay.points[0].size(), 7);
        for (const QList<QPointF> &line : lay.points)
            for (const QPointF &p : line)
                QVERIFY(p.x() <= chart->width() - 12 + 1e-9);
        // The last point lands on the plot's right edge, 12 pixels in from the chart's width.
        // shoot writes a picture only when LANZO_SHOTS_DIR is set.
        QCOMPARE(lay.points[0].last().x(), chart->width() - 12.0);
        shoot(card, QStringLiteral("trend_without_labels"));
    }

    // The rows mark the breakpoints by column width. From 1080 up there are five KPI columns,
    // trend beside platform, and funnel, to-do and quick in one row. Below 1080 there are three
    // columns with those three stacked. Below 1000 feed also moves under hot, and below 620 there
    // are two columns.
    void layoutByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("kpiColumns");
        QTest::addColumn<bool>("trendBesidePlatform");
        QTest::addColumn<bool>("todoInMiddle");
        QTest::addColumn<bool>("feedBesideHot");
        QTest::newRow("1400") << 1400 << 5 << true << true << true;
        QTest::newRow("1080") << 1080 << 5 << true << true << true;
        QTest::newRow("1079") << 1079 << 3 << false << false << true;
        QTest::newRow("1000") << 1000 << 3 << false << false << true;
        QTest::newRow("999") << 999 << 3 << false << false << false;
        QTest::newRow("620") << 620 << 3 << false << false << false;
        QTest::newRow("619") << 619 << 2 << false << false << false;
    }
    void layoutByWidth()
    {
        QFETCH(int, width);
        QFETCH(int, kpiColumns);
        QFETCH(bool, trendBesidePlatform);
        QFETCH(bool, todoInMiddle);
        QFETCH(bool, feedBesideHot);
        Screen s;
        // A 500-high window always scrolls, so the scroll bar neither appears nor disappears while
        // setColumnWidth resizes.
        s.window->resize(1440, 500); // always scrolling, so the column's width does not jump
        QVERIFY(s.open());
        s.setColumnWidth(width);
        QCOMPARE(s.page->columnWidth(), width);
        const QList<LzCard *> tiles = visibleChildren<LzCard>(s.page, QStringLiteral("kpi"));
        QCOMPARE(tiles.size(), 5);
        int inFirstRow = 0;
        for (LzCard *t : tiles)
            inFirstRow += t->mapTo(s.page, QPoint()).y() == tiles[0]->mapTo(s.page, QPoint()).y();
        QCOMPARE(inFirstRow, kpiColumns);
        // Tiles share the width after 12-pixel gaps. 1400 gives (1400 - 48) / 5 = 270, and 619
        // gives (619 - 12) / 2 = 303. The check allows one pixel for rounding.
        const int expected = (width - 12 * (kpiColumns - 1)) / kpiColumns;
        QVERIFY2(std::abs(tiles[0]->width() - expected) <= 1, qPrintable(QString::number(tiles[0]->width())));
        const auto y = [&](const char *name) { return s.cardNamed(QString::fromLatin1(name))->mapTo(s.page, QPoint()).y(); };
        QCOMPARE(y("trendCard") == y("platformCard"), trendBesidePlatform);
        QCOMPARE(y("funnelCard") == y("todoCard"), todoInMiddle);
        if (todoInMiddle) {
            const auto x = [&](const char *name) { return s.cardNamed(QString::fromLatin1(name))->mapTo(s.page, QPoint()).x(); };
            // In the wide layout, the to-do card sits between funnel and quick in the same row.
            // Narrower, it drops below quick.
            QVERIFY(x("funnelCard") < x("todoCard") && x("todoCard") < x("quickCard"));
        } else {
            QVERIFY(y("funnelCard") < y("quickCard") && y("quickCard") < y("todoCard"));
        }
        QCOMPARE(y("feedCard") == y("hotCard"), feedBesideHot);
    }

    // Each call's page is deleted while the call waits; the answer touches nothing.
    void deletedMidCall_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("load") << kDash;
        QTest::newRow("checkin") << QStringLiteral("checkin/do");
        QTest::newRow("add") << QStringLiteral("todo/add");
        QTest::newRow("toggle") << QStringLiteral("todo/toggle");
        QTest::newRow("reload after add") << QStringLiteral("reload");
    }
    void deletedMidCall()
    {
        QFETCH(QString, action);
        Screen s(std::nullopt);
        s.world.service.scriptAction(kClub, kDash, Reply::json(fullReply()));
        s.window->show();
        QVERIFY(s.settled());
        // Counts every request so far, so the wait below sees the new call arrive.
        const qsizetype asked = s.world.service.requests().size();
        if (action == kDash) {
            s.world.service.scriptAction(kClub, kDash, Reply::json(fullReply()).after(300));
            s.page->load();
        } else if (action == QStringLiteral("checkin/do")) {
            s.world.service.scriptAction(kClub, action, Reply::json(obj(R"({"ok": true, "points": 5})")).after(300));
            s.page->checkin();
        } else if (action == QStringLiteral("todo/add")) {
            s.world.service.scriptAction(kClub, action, Reply::json(obj(R"({"ok": true})")).after(300));
            s.page->todoInput()->setText(QStringLiteral("x"));
            s.page->addTodo();
        } else if (action == QStringLiteral("todo/toggle")) {
            s.world.service.scriptAction(kClub, action, Reply::json(obj(R"({"ok": true})")).after(300));
            s.page->todoAction(QStringLiteral("toggle"), 1);
        } else {
            s.world.service.scriptAction(kClub, kDash, Reply::json(fullReply()).after(300));
            s.page->todoInput()->setText(QStringLiteral("x"));
            s.page->addTodo();
            // Waits for the reload that follows the add, the second dashboard GET.
            QVERIFY(QTest::qWaitFor([&] { return s.requests(kDash).size() == 2; }, 5000));
        }
        QTRY_VERIFY(s.world.service.requests().size() > asked); // deleted while it is answered
        QVERIFY(deleteAndSettle(s.page)); // the late answer touches nothing
        QVERIFY(s.page.isNull());
    }

    // With LANZO_SHOTS_DIR set: loading, filled, empty and service down, wide and narrow.
    void shots()
    {
        if (qEnvironmentVariableIsEmpty("LANZO_SHOTS_DIR"))
            QSKIP("LANZO_SHOTS_DIR not set");
        for (int width : {1440, 1000, 600}) {
            const auto save = [&](Screen &s, const char *name) {
                // Grabs the scroll area's content widget when there is one, so the picture holds
                // the whole page even beyond the window.
                QScrollArea *area = s.page->findChild<QScrollArea *>();
                shoot(area ? area->widget() : s.page.data(),
                      QStringLiteral("overview_%1_%2").arg(QString::fromUtf8(name)).arg(width));
            };
            {
                Screen s(std::nullopt);
                // A 2000-ms delay keeps the first screen in its loading state for the picture.
                s.world.service.scriptAction(kClub, kDash, Reply::json(fullReply()).after(2000));
                s.window->resize(width, 1000);
                s.window->show();
                QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
                save(s, "loading");
            }
            {
                Screen s;
                s.window->resize(width, 1000);
                QVERIFY(s.open());
                s.page->todoInput()->setText(QStringLiteral("准备下周选题"));
                save(s, "filled");
            }
            {
                // An answer with only ok, so every card shows its empty state.
                Screen s(obj(R"({"ok": true})"));
                s.window->resize(width, 1000);
                QVERIFY(s.open());
                save(s, "empty");
            }
            {
                Screen s(std::nullopt, true, true);
                s.window->resize(width, 1000);
                QVERIFY(s.open());
                save(s, "down");
            }
        }
        // A long user name in the head's subtitle, in a window of the usual size and a narrow one.
        for (int width : {1280, 700}) {
            // A long user name goes into the head's subtitle, and the whole window is pictured at
            // 1280 and at 700 wide.
            Screen s(fullReply(), true, false, QStringLiteral("一个很长很长的用户名字_creator_studio_2026"));
            s.window->resize(width, 800);
            QVERIFY(s.open());
            shoot(s.window.get(), QStringLiteral("overview_long_name_%1").arg(width));
        }
    }
};

LZ_TEST_MAIN(TestOverviewPage)
} // namespace tst_overview_page
#include "tst_overview_page.moc"
