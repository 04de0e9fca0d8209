#pragma once

#include "core/reply_gate.h"
#include "ui/lz_keyed_rows.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class LzBodyState;
class LzBtn;
class LzInput;
class LzPage;
class LzText;
class QVBoxLayout;

// Dashboard readers: every figure of the reply goes through one of these, so a missing or odd key
// never fails the screen.
namespace Overview {
// Whole numbers as their digits, other numbers with two decimals, anything else as its text form
// ("0" when missing or null).
QString num(const QJsonValue &v);
// A number truncated; otherwise the text form read as a whole number; 0 when that fails.
int toInt(const QJsonValue &v);
QList<int> ints(const QJsonValue &v);
// The items of a list that are objects; an empty list for anything else.
QList<QJsonObject> list(const QJsonValue &v);
QJsonObject map(const QJsonValue &v);

// One funnel stage's bar share (percent of the peak) and its share of the first stage's value.
struct FunnelShare
{
    int bar;
    QString ofFirst;
};
FunnelShare funnelShare(int value, int first, int peak);
} // namespace Overview

// The home dashboard: the user's figures with small trends, the daily check-in, the to-do list and
// the cards of the service's activity. One request fills everything; every action reloads it.
class OverviewPage : public QWidget
{
    Q_OBJECT
public:
    // onGoto switches the main frame to a page key; by default through the shell's navigation.
    explicit OverviewPage(std::function<void(const QString &)> onGoto = {}, QWidget *parent = nullptr);
    ~OverviewPage() override;

    struct State
    {
        QJsonObject stats;
        QJsonObject trend;
        QList<QJsonObject> funnel, feed, hot, todos, myOrders;
        bool checkedToday = false;
        int checkinDays = 0;
        bool loading = true;
        bool checking = false;
        std::optional<QString> error;
        QString priority = QStringLiteral("普通");
    };
    const State &state() const { return m_state; }

    QCoro::Task<> load(bool silent = false);
    QCoro::Task<> checkin();
    QCoro::Task<> addTodo();
    QCoro::Task<> todoAction(QString action, int id);

    LzBodyState *body() const { return m_body; }
    LzInput *todoInput() const { return m_todoInput; }
    void setPriority(const QString &priority);
    // The width the column lays out for (tests).
    int columnWidth() const;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void rebuild();
    // The parts with controls follow the state in place; the others are made again.
    void showData();
    void showCheckin();
    void showTodos();
    void apply(const QJsonObject &reply);
    QString failureText(const std::exception &e) const;

    QWidget *head();
    QWidget *kpis(int width);
    QWidget *todoCard();
    QWidget *priorityPicker();
    QWidget *trendCard();
    QWidget *platformCard();
    QWidget *funnelCard();
    QWidget *funnelRow(const QJsonObject &stage, int first, int peak);
    QWidget *feedCard();
    QWidget *hotCard();
    QWidget *quickCard();
    QWidget *myOrders();

    std::function<void(const QString &)> m_onGoto;
    State m_state;
    LzPage *m_page;
    LzBodyState *m_body;
    QWidget *m_column;
    QWidget *m_built = nullptr;
    std::optional<QString> m_builtError; // the error m_built was made with
    LzBtn *m_refreshBtn = nullptr;
    LzBtn *m_checkBtn = nullptr;
    // The parts made again on each update, in their places in m_built.
    QWidget *m_kpis = nullptr;
    QWidget *m_upper = nullptr;
    QWidget *m_funnel = nullptr;
    QWidget *m_quick = nullptr;
    QWidget *m_lower = nullptr;
    // The to-do card's parts.
    LzText *m_todoCount = nullptr;
    QWidget *m_todoEmpty = nullptr;
    QVBoxLayout *m_todoRows = nullptr;
    std::unique_ptr<LzRowKeeper<QJsonObject>> m_todoKeeper; // by to-do id
    LzInput *m_todoInput;
    LzText *m_priorityText = nullptr;
    int m_layoutKey = -1;
    bool m_started = false;
    ReplyGate m_loads{ReplyGate::Mode::newest}; // every load replaces the fields; a newer one drops the older's answer
};
