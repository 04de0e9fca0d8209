#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class LzBtn;
class QBoxLayout;

struct LzOfflineOptions
{
    QString title{};
    QString message{};
    QList<QPair<QString, QString>> steps{}; // (title, text)
    QStringList features{};
    std::function<void()> onRetry{};
    std::function<void()> onStart{};
    std::function<void()> onSettings{};
    bool starting = false;
};

// What a screen shows while the engine it reads from is not there: why, three steps to bring it up,
// and buttons to start it, reconnect and open the engine settings.
class LzOffline : public QWidget
{
    Q_OBJECT
public:
    explicit LzOffline(LzOfflineOptions options, QWidget *parent = nullptr);

    // The three steps every screen shows.
    static QList<QPair<QString, QString>> standardSteps();
    // "这些功能要等引擎：" and the features joined with "、".
    static QString featuresLine(const QStringList &features);

    LzBtn *startButton() const { return m_start; }
    LzBtn *retryButton() const { return m_retry; }
    LzBtn *settingsButton() const { return m_settings; }
    QWidget *stepsBox() const { return m_steps; }
    QList<QWidget *> stepCards() const { return m_cards; }
    // True while the step cards stand in one row.
    bool stepsInRow() const;

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void arrangeSteps(int width);

    LzOfflineOptions m_opt;
    QWidget *m_steps;
    QBoxLayout *m_stepsLayout;
    QList<QWidget *> m_cards;
    LzBtn *m_start;
    LzBtn *m_retry;
    LzBtn *m_settings;
};
