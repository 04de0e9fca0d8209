#pragma once

#include "core/bridge_server.h"
#include "start/core/launch_args.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class BootSplash;
class QStackedLayout;
class QTimer;

// Decides which of the three top-level screens shows: splash, sign-in screen or main frame.
class AuthGate : public QWidget
{
    Q_OBJECT
public:
    // splash: one already on screen, shown as the gate's splash instead of a new one.
    AuthGate(std::optional<QString> initialPage, QWidget *parent = nullptr, BootSplash *splash = nullptr);

    void setSplashDone(bool done);
    // A boot ticket is handed to one sign-in screen only.
    void handTicket(const QString &ticket);

    QWidget *screen() const { return m_screen; }

private:
    enum class Kind { None, Splash, Main, Login };
    void rebuild();

    std::optional<QString> m_initialPage;
    std::optional<QString> m_pendingTicket;
    QPointer<BootSplash> m_givenSplash;
    bool m_splashDone = false;
    Kind m_kind = Kind::None;
    QPointer<QWidget> m_screen;
    QStackedLayout *m_stack;
};

struct RootTimings
{
    int splashMs = 900;
    int pulseMs = 180000;
};

// The root of the interface: runs the boot sequence and follows the session.
class LanzoApp : public QWidget
{
    Q_OBJECT
public:
    // splash: one already on screen (the root frame's), which the gate shows on.
    explicit LanzoApp(LaunchArgs args, RootTimings timings = RootTimings(), QWidget *parent = nullptr,
                      BootSplash *splash = nullptr);
    ~LanzoApp() override;

    AuthGate *gate() const { return m_gate; }
    bool splashDone() const { return m_splashDone; }
    std::optional<QString> bootTicket() const { return m_bootTicket; }
    bool pulseRunning() const { return m_pulseTimer != nullptr; }
    // The loopback bridge; null until its start has returned.
    BridgeServer *bridge() const { return m_bridge; }

    // Answers a ticket that the bridge received ("/login" and "/deeplink").
    QCoro::Task<BridgeReply> onBridgeTicket(QString ticket, QString origin);

signals:
    // The boot sequence has run to its end.
    void booted();

private:
    void startBoot();
    QCoro::Task<> boot();
    void startBridge();
    void stopBridge();
    void onSession();
    QCoro::Task<> pulse();
    QCoro::Task<> handleBootTicket(QString ticket);

    LaunchArgs m_args;
    RootTimings m_timings;
    AuthGate *m_gate;
    std::optional<QString> m_bootTicket;
    QTimer *m_pulseTimer = nullptr;
    BridgeServer *m_bridge = nullptr;
    bool m_splashDone = false;
    bool m_bootStarted = false;
};
