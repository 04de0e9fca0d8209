#pragma once

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class LzSwitch;
class LzText;
class QStackedWidget;

// The settings section "启动与常驻": start with the system, close to the tray, start minimized.
class SettingsStart : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsStart(QWidget *parent = nullptr);

    bool autostart() const { return m_autostart; }
    QString autostartCommand() const { return m_autostartCommand; }
    bool closeToTray() const { return m_closeToTray; }
    bool startMinimized() const { return m_startMinimized; }
    bool autostartBusy() const { return m_autostartBusy; }
    // The grey line under a switch, by the switch's title.
    QString switchLine(const QString &title) const;
    LzSwitch *switchFor(const QString &title) const;

    // Reads the window preferences and the stored start command.
    QCoro::Task<> load();
    QCoro::Task<> setAutostart(bool on);
    QCoro::Task<> setCloseToTray(bool on);
    QCoro::Task<> setStartMinimized(bool on);

    // The start command shortened for the line: "…" and the part from the last backslash on.
    static QString shortCommand(const QString &text);

    // Whether the desktop has a notification area (the system's answer unless a test sets one);
    // without one, closing the window quits and the close-to-tray switch is off and disabled.
    static void setTrayAvailableForTest(std::function<bool()> available);

private:
    struct Row
    {
        LzSwitch *sw;
        QStackedWidget *slot;
        LzText *line;
    };
    Row addSwitchRow(class QVBoxLayout *col, const QString &title, bool on, std::function<void(bool)> onToggle);
    void sync();

    bool m_autostart = false;
    QString m_autostartCommand;
    bool m_closeToTray = true;
    bool m_startMinimized = false;
    bool m_autostartBusy = false;
    QHash<QString, Row> m_rows;
};
