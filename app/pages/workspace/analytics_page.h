#pragma once

#include "core/platform_records.h"

#include <QList>
#include <QWidget>

class LzBodyState;
class LzBtn;
class LzColumnGrid;
class LzPageHead;
class LzStatCard;
class QAbstractButton;
class QBoxLayout;
class QVBoxLayout;
class TrendChart;

// The analytics screen: what the engine recorded over the last 7 or 30 days, from the shared
// platform store. It sends no request itself; the period stays with the store across visits.
class AnalyticsPage : public QWidget
{
    Q_OBJECT
public:
    explicit AnalyticsPage(QWidget *parent = nullptr);

    LzBodyState *body() const { return m_body; }
    LzBtn *refreshButton() const { return m_refresh; }
    // The two range choices, 7 then 30 days.
    QList<QAbstractButton *> rangeButtons() const { return m_ranges; }
    LzColumnGrid *statRow() const { return m_stats; }
    QList<LzStatCard *> statCards() const;
    TrendChart *chart() const { return m_chart; }
    QWidget *trendCard() const { return m_trendCard; }
    QWidget *platformCard() const { return m_platformCard; }
    QWidget *accountCard() const { return m_accountCard; }
    // True while the cards stand side by side (wider than 900).
    bool wideBody() const { return m_wide; }

    // The four figures as shown: value and hint (a null hint for none).
    struct Figure
    {
        QString value;
        QString hint;
    };
    static QList<Figure> figures(const StatsData &s);
    static int statColumns(int width) { return width > 760 ? 4 : 2; }
    // Success at 0.8 and up, warning at 0.4 and up, else danger.
    static QRgb healthColour(double ratio);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void onChange();
    void fillStats(const StatsData &s);
    void fillTrend(const StatsData &s);
    void fillPlatforms(const StatsData &s);
    void fillAccounts(const StatsData &s);
    void arrangeBody();

    LzPageHead *m_head;
    LzBtn *m_refresh;
    QList<QAbstractButton *> m_ranges;
    LzBodyState *m_body;
    LzColumnGrid *m_stats;
    QWidget *m_bodyHost;
    QBoxLayout *m_bodyLayout;
    QWidget *m_trendCard;
    QVBoxLayout *m_trendBody;
    TrendChart *m_chart = nullptr;
    QWidget *m_platformCard;
    QVBoxLayout *m_platformBody;
    QWidget *m_accountCard;
    QVBoxLayout *m_accountBody;
    QVBoxLayout *m_side;
    bool m_wide = true;
    bool m_started = false;
};
