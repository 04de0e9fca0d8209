#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class QWidget;

// The main window's life in the notification area: closing hides it there when window.json allows and a
// tray exists, the icon's menu shows it again or quits, and a later start brings it forward.
class HostTray : public QObject
{
    Q_OBJECT
public:
    // quit ends the client. trayAvailable tells whether a notification area exists (the system's answer by default).
    HostTray(QWidget *window, std::function<void()> quit, std::function<bool()> trayAvailable = {},
             QObject *parent = nullptr);
    ~HostTray() override;

    // The window at start: a minimized start that got its icon stays hidden in the notification area;
    // every other start shows it.
    void start(bool startMinimized);
    // Adds the icon once, when a notification area exists.
    void addTrayIcon();
    bool iconAdded() const { return m_added; }
    // Restores the window from minimised, shows it and brings it to the front.
    void showMainWindow();

    // Made on first use: a start that never needs the notification area spends nothing on it.
    QSystemTrayIcon &icon();
    QMenu &menu();

    static QString tipText() { return QStringLiteral("岚舟坊客户端"); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void removeIcon();
    void quitFromMenu();

    QPointer<QWidget> m_window;
    std::function<void()> m_quit;
    std::function<bool()> m_trayAvailable;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon; // after the menu it shows, so that it goes first
    bool m_added = false;
    bool m_quitting = false;
};
