/*
 * AuthGate and LanzoApp form the root of the interface. AuthGate keeps one screen in a stacked
 * layout and swaps it between splash, sign-in screen and main frame when the session changes or
 * the splash time runs out. LanzoApp starts the boot once, either behind the first frame or when
 * the splash timer fires, whichever comes first. The boot loads the tray preferences, starts the
 * loopback bridge, takes a ticket from the launch link or a pending deep link, and then follows
 * the session with a status pulse while signed in. A ticket from boot or from the bridge is polled
 * and, when confirmed, granted and signed in; when it is not confirmed and a session already
 * exists, the user is asked to confirm it.
 */
#include "lanzo_app.h"

#include "core/auth_api.h"
#include "start/core/config.h"
#include "core/deep_link.h"
#include "start/core/log.h"
#include "core/publish_api.h"
#include "start/core/redact.h"
#include "start/core/session.h"
#include "core/tray_prefs.h"
#include "pages/shell/app_shell.h"
#include "pages/signin/login_page.h"
#include "pages/signin/web_ticket_confirm.h"
#include "start/behind_first_frame.h"
#include "start/boot_splash.h"
#include "start/lz.h"

#include <QApplication>
#include <QStackedLayout>
#include <QTimer>

AuthGate::AuthGate(std::optional<QString> initialPage, QWidget *parent, BootSplash *splash)
    : QWidget(parent), m_initialPage(std::move(initialPage)), m_givenSplash(splash), m_stack(new QStackedLayout(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    // Every session change chooses the screen again; rebuild returns early while the kind stays
    // the same, so the current screen is kept.
    connect(&Session::I(), &Session::changed, this, &AuthGate::rebuild);
    // m_splashDone is still false here, so this first build always makes the splash.
    rebuild();
}

void AuthGate::setSplashDone(bool done)
{
    m_splashDone = done;
    rebuild();
}

void AuthGate::handTicket(const QString &ticket)
{
    // A sign-in screen already showing takes the ticket at once. Otherwise the ticket waits in
    // m_pendingTicket for the next LoginPage that rebuild makes. While the splash shows, that
    // rebuild returns early and the ticket keeps waiting.
    if (auto *login = qobject_cast<LoginPage *>(m_screen.data())) {
        login->setTicket(ticket);
        return;
    }
    m_pendingTicket = ticket;
    rebuild();
}

void AuthGate::rebuild()
{
    const Session &s = Session::I();
    Kind kind = Kind::Login;
    // Splash until both the session has loaded and the splash time is done; after that Main when
    // signed in, else Login.
    if (!s.loaded() || !m_splashDone)
        kind = Kind::Splash;
    else if (s.loggedIn())
        kind = Kind::Main;
    // A null m_screen forces a rebuild even for the same kind, because the QPointer clears if the
    // screen was destroyed.
    if (kind == m_kind && m_screen)
        return;

    QWidget *next = nullptr;
    switch (kind) {
    case Kind::Splash:
        // The splash handed in is used at most once: exchange clears the pointer, so any later
        // splash is a new BootSplash. A handed-in splash that was already destroyed reads as null
        // and is replaced too.
        next = m_givenSplash ? std::exchange(m_givenSplash, nullptr).data() : new BootSplash(this);
        break;
    case Kind::Main:
        next = new AppShell(m_initialPage.value_or(QString()), this);
        break;
    case Kind::Login:
    // kind is never set to None, which shares the Login branch only so that the switch covers
    // every enumerator.
    case Kind::None:
        next = new LoginPage(std::exchange(m_pendingTicket, std::nullopt), this);
        break;
    }
    // deleteLater rather than delete, so that the old screen is not destroyed while one of its own
    // events or signals may still be running.
    if (m_screen) {
        m_stack->removeWidget(m_screen);
        m_screen->deleteLater();
    }
    m_kind = kind;
    m_screen = next;
    m_stack->addWidget(next);
    m_stack->setCurrentWidget(next);
}

// The comma operator runs Lz::applyToApp() before m_args is moved in, and so before m_gate builds
// its first screen.
LanzoApp::LanzoApp(LaunchArgs args, RootTimings timings, QWidget *parent, BootSplash *splash)
    // The theme goes on once, before the first screen is built.
    : QWidget(parent), m_args((Lz::applyToApp(), std::move(args))), m_timings(timings),
      m_gate(new AuthGate(m_args.initialPage, this, splash))
{
    auto *layout = new QStackedLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_gate);
    // startBoot runs before the gate is let past the splash; the boot is guarded, so it runs only
    // once whichever call comes first.
    QTimer::singleShot(m_timings.splashMs, this, [this] {
        startBoot(); // a root on screen that has not painted yet
        m_splashDone = true;
        m_gate->setSplashDone(true);
    });
    runBehindFirstFrame(this, [this] { startBoot(); }); // the rest of the boot
}

LanzoApp::~LanzoApp()
{
    // The session is disconnected first so that a session change during teardown cannot reach
    // onSession; the timer and bridge go after.
    disconnect(&Session::I(), nullptr, this, nullptr);
    delete m_pulseTimer;
    m_pulseTimer = nullptr;
    stopBridge();
}

void LanzoApp::startBoot()
{
    // exchange returns the old flag, so every call after the first returns here.
    if (std::exchange(m_bootStarted, true))
        return;
    // The boot task is started and not awaited; it carries on across its own co_awaits.
    boot();
}

QCoro::Task<> LanzoApp::boot()
{
    // Each resume after a co_await checks self, because the root may have been destroyed while it
    // waited.
    QPointer<LanzoApp> self(this);
    co_await TrayPrefs::load();
    if (!self)
        co_return;

    Log::i(QStringLiteral("boot"), QStringLiteral("%1 启动 v%2  args=%3")
                                       .arg(QString::fromUtf8(Config::kProductName),
                                            QString::fromUtf8(Config::kAppVersion),
                                            m_args.launchUrl ? maskLinkSecrets(*m_args.launchUrl)
                                                             : QStringLiteral("-")));

    startBridge();

    // The link folder is made only by what writes a link into it.
    std::optional<QString> link = m_args.launchUrl;
    // A link from the launch arguments wins; the pending deep link is taken only when none was
    // given.
    if (!link)
        link = co_await DeepLink::takePending();
    if (!self)
        co_return;

    const std::optional<QString> ticket = link ? BridgeServer::parseTicket(*link) : std::nullopt;
    Log::i(QStringLiteral("deeplink"),
           QStringLiteral("url=%1 ticket=%2")
               .arg(link ? maskLinkSecrets(*link) : QStringLiteral("-"),
                    ticket ? maskSecret(*ticket) : QStringLiteral("-")));

    if (ticket) {
        // The ticket goes both to the gate, for a sign-in screen, and to handleBootTicket, which
        // may sign in directly.
        m_bootTicket = ticket;
        m_gate->handTicket(*ticket);
        // After the next frame: the root has been painted once by then.
        QTimer::singleShot(0, this, [this, t = *ticket] { handleBootTicket(t); });
    }

    connect(&Session::I(), &Session::changed, this, &LanzoApp::onSession);
    onSession();
    emit booted();
}

void LanzoApp::startBridge()
{
    // Every ticket the bridge receives is answered by onBridgeTicket.
    auto *bridge = new BridgeServer(
        [this](QString ticket, QString origin) { return onBridgeTicket(std::move(ticket), std::move(origin)); },
        QString::fromUtf8(Config::kBridgeVersion), this);
    // A port below 1 means the start failed; m_bridge is set anyway, so bridge() is non-null after
    // a failed start too.
    const int port = bridge->start();
    m_bridge = bridge;
    Log::i(QStringLiteral("bridge"), port < 1 ? QStringLiteral("本地桥启动失败（端口占用）")
                                              : QStringLiteral("本地桥已启动 :%1").arg(port));
}

void LanzoApp::stopBridge()
{
    if (!m_bridge)
        return;
    m_bridge->stop();
    // stop comes before delete; the null check lets the destructor call this whether or not the
    // bridge started.
    delete m_bridge;
    m_bridge = nullptr;
}

void LanzoApp::onSession()
{
    if (Session::I().loggedIn()) {
        // The timer is made once per signed-in period, and every call while signed in also pulses
        // at once. Signing out deletes the timer, so pulseRunning turns false.
        if (!m_pulseTimer) {
            m_pulseTimer = new QTimer(this);
            m_pulseTimer->setInterval(m_timings.pulseMs);
            connect(m_pulseTimer, &QTimer::timeout, this, [this] { pulse(); });
            m_pulseTimer->start();
        }
        pulse();
    } else {
        delete m_pulseTimer;
        m_pulseTimer = nullptr;
    }
}

QCoro::Task<> LanzoApp::pulse()
{
    const Session &s = Session::I();
    // Signed out, nothing is sent; every failure is swallowed, so no tick raises.
    if (!s.loggedIn())
        co_return;
    try {
        co_await PublishApi(s.origin()).status(s.token().value_or(QString()));
    } catch (...) {
    }
}

QCoro::Task<> LanzoApp::handleBootTicket(QString ticket)
{
    const QString tag = QStringLiteral("boot-ticket");
    QPointer<LanzoApp> self(this);
    try {
        const AuthApi api(Session::I().origin());
        // A confirmed ticket is granted and signed in; the resulting session change lets the gate
        // move to the main frame.
        const PollResult poll = co_await api.poll(ticket);
        Log::i(tag, QStringLiteral("poll=") + poll.status);
        if (poll.confirmed()) {
            const LoginResult login = co_await api.grant(ticket);
            co_await Session::I().signIn(login.token, login.user);
            Log::i(tag, QStringLiteral("免密登录成功 user=") + login.user.username);
            co_return;
        }
        // Not confirmed while signed out: the sign-in screen got the ticket through handTicket.
        if (!Session::I().loggedIn())
            co_return; // the sign-in screen holds the ticket
        QWidget *context = self ? self->m_gate : nullptr;
        if (!context)
            co_return;
        // Already signed in: the user confirms the web ticket in a dialog over the gate.
        co_await confirmWebTicket(context, ticket, QStringLiteral("网页端"));
    } catch (const std::exception &e) {
        Log::w(tag, QStringLiteral("处理失败：") + QString::fromUtf8(e.what()));
    }
}

// Same path as handleBootTicket, but it answers the bridge: true after a grant or the user's
// agreement, else false with a reason. A failed poll or grant only logs and falls through to the
// checks below, so a signed-in user is still asked.
QCoro::Task<BridgeReply> LanzoApp::onBridgeTicket(QString ticket, QString origin)
{
    const QString tag = QStringLiteral("bridge");
    QPointer<LanzoApp> self(this);
    try {
        const AuthApi api(Session::I().origin());
        const PollResult poll = co_await api.poll(ticket);
        Log::i(tag, QStringLiteral("poll=%1 origin=%2").arg(poll.status, origin));
        if (poll.confirmed()) {
            const LoginResult login = co_await api.grant(ticket);
            co_await Session::I().signIn(login.token, login.user);
            Log::i(tag, QStringLiteral("交接登录成功 user=") + login.user.username);
            co_return BridgeReply{true, std::nullopt};
        }
    } catch (const std::exception &e) {
        Log::w(tag, QStringLiteral("取票失败：") + QString::fromUtf8(e.what()));
    }
    if (!Session::I().loggedIn())
        co_return BridgeReply{false, QStringLiteral("客户端尚未登录，请先在客户端登录后重试")};
    QWidget *context = self ? self->m_gate : nullptr;
    if (!context)
        co_return BridgeReply{false, QStringLiteral("客户端界面尚未就绪")};
    const bool agreed = co_await confirmWebTicket(context, ticket, QStringLiteral("网页端"));
    if (agreed)
        co_return BridgeReply{true, std::nullopt};
    co_return BridgeReply{false, QStringLiteral("已在客户端取消")};
}
