/*
 * Hides the main window in the notification area instead of closing it. An event filter on the
 * window turns a close into a hide when the preferences allow it and the icon could be added;
 * otherwise the close goes through, and the client quits once the window is hidden. The menu and
 * icon are made on first use. m_added records whether the icon is showing, and m_quitting lets a
 * quit from the menu close the window without the filter stopping it.
 */
#include "host_tray.h"

#include "close_to_tray.h"

#include <QApplication>
#include <QCloseEvent>
#include <QStyle>
#include <QTimer>
#include <QWidget>

namespace {

QIcon trayImage()
{
    // The application module's brand icons, registered once the module is loaded.
    QIcon icon;
    for (const int size : {32, 64, 256})
        icon.addFile(QStringLiteral(":/assets/brand/app_icon_%1.png").arg(size), QSize(size, size));
    // No brand file was found, so a standard icon keeps the tray entry from being blank.
    if (icon.availableSizes().isEmpty())
        icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    return icon;
}

} // namespace

HostTray::HostTray(QWidget *window, std::function<void()> quit, std::function<bool()> trayAvailable, QObject *parent)
    : QObject(parent), m_window(window), m_quit(std::move(quit)),
      m_trayAvailable(trayAvailable ? std::move(trayAvailable) : &QSystemTrayIcon::isSystemTrayAvailable)
{
    if (m_window)
        m_window->installEventFilter(this);
}

QMenu &HostTray::menu()
{
    if (!m_menu) {
        m_menu = std::make_unique<QMenu>();
        m_menu->addAction(QStringLiteral("显示主界面"), this, &HostTray::showMainWindow);
        m_menu->addSeparator();
        m_menu->addAction(QStringLiteral("退出岚舟坊"), this, &HostTray::quitFromMenu);
    }
    return *m_menu;
}

QSystemTrayIcon &HostTray::icon()
{
    if (!m_icon) {
        m_icon = std::make_unique<QSystemTrayIcon>();
        // menu() is made first because the icon keeps a pointer to it.
        m_icon->setContextMenu(&menu());
        m_icon->setToolTip(tipText());
        connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                showMainWindow();
        });
    }
    return *m_icon;
}

HostTray::~HostTray()
{
    removeIcon();
}

void HostTray::start(bool startMinimized)
{
    if (startMinimized)
        addTrayIcon();
    // If the tray could not be had, even a minimized start shows the window, so it is never left
    // hidden with no way back.
    if (!m_added && m_window)
        m_window->show();
}

void HostTray::addTrayIcon()
{
    if (m_added || !m_window)
        return;
    // A desktop whose tray host is still starting may answer late: ask once more.
    if (!m_trayAvailable() && !m_trayAvailable())
        return;
    icon().setIcon(trayImage());
    icon().show();
    m_added = true;
}

void HostTray::showMainWindow()
{
    if (!m_window)
        return;
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

bool HostTray::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::Close || m_quitting)
        return false;
    // Read again at each close, so a changed preference counts at once.
    if (isCloseToTrayEnabled()) {
        addTrayIcon();
        if (m_added) {
            m_window->hide();
            event->ignore();
            return true;
        }
    }
    // A real close: once the window has taken it, the client ends.
    QTimer::singleShot(0, this, [this] {
        if (m_window && !m_window->isVisible())
            m_quit();
    });
    return false;
}

void HostTray::removeIcon()
{
    if (!m_added)
        return;
    // m_icon exists here, because addTrayIcon sets m_added only after icon() has made it.
    m_icon->hide();
    m_added = false;
}

void HostTray::quitFromMenu()
{
    removeIcon();
    // Set before the close so that the filter lets it through, with no hiding and no second quit.
    m_quitting = true;
    if (m_window)
        m_window->close();
    m_quit();
}
