#include "lanzo_app.h"

#include "core/config.h"
#include "core/deep_link.h"
#include "core/log.h"
#include "core/publish_api.h"
#include "core/redact.h"
#include "core/session.h"
#include "core/tray_prefs.h"
#include "pages/app_shell.h"
#include "pages/login_page.h"
#include "ui/boot_splash.h"
#include "ui/lz.h"

#include <QApplication>
#include <QStackedLayout>
#include <QTimer>

AuthGate::AuthGate(std::optional<QString> initialPage, QWidget *parent)
    : QWidget(parent), m_initialPage(std::move(initialPage)), m_stack(new QStackedLayout(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    connect(&Session::I(), &Session::changed, this, &AuthGate::rebuild);
    rebuild();
}

void AuthGate::setSplashDone(bool done)
{
    m_splashDone = done;
    rebuild();
}

void AuthGate::handTicket(const QString &ticket)
{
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
    if (!s.loaded() || !m_splashDone)
        kind = Kind::Splash;
    else if (s.loggedIn())
        kind = Kind::Main;
    if (kind == m_kind && m_screen)
        return;

    QWidget *next = nullptr;
    switch (kind) {
    case Kind::Splash:
        next = new BootSplash(this);
        break;
    case Kind::Main:
        next = new AppShell(m_initialPage.value_or(QString()), this);
        break;
    case Kind::Login:
    case Kind::None:
        next = new LoginPage(std::exchange(m_pendingTicket, std::nullopt), this);
        break;
    }
    if (m_screen) {
        m_stack->removeWidget(m_screen);
        m_screen->deleteLater();
    }
    m_kind = kind;
    m_screen = next;
    m_stack->addWidget(next);
    m_stack->setCurrentWidget(next);
}

namespace {

// The theme goes on once, before the first screen is built.
LaunchArgs withTheme(LaunchArgs args)
{
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        Lz::apply(*app);
    return args;
}

} // namespace

LanzoApp::LanzoApp(LaunchArgs args, RootTimings timings, QWidget *parent)
    : QWidget(parent), m_args(withTheme(std::move(args))), m_timings(timings),
      m_gate(new AuthGate(m_args.initialPage, this))
{
    setWindowTitle(QString::fromUtf8(Config::kProductName));
    auto *layout = new QStackedLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_gate);
    QTimer::singleShot(m_timings.splashMs, this, [this] {
        m_splashDone = true;
        m_gate->setSplashDone(true);
    });
    // The rest of the boot runs once the event loop has the root.
    QTimer::singleShot(0, this, [this] { boot(); });
}

LanzoApp::~LanzoApp()
{
    disconnect(&Session::I(), nullptr, this, nullptr);
    delete m_pulseTimer;
    m_pulseTimer = nullptr;
    stopBridge();
}

QCoro::Task<> LanzoApp::boot()
{
    QPointer<LanzoApp> self(this);
    co_await TrayPrefs::load();
    if (!self)
        co_return;

    Log::i(QStringLiteral("boot"), QStringLiteral("%1 启动 v%2  args=%3")
                                       .arg(QString::fromUtf8(Config::kProductName),
                                            QString::fromUtf8(Config::kAppVersion),
                                            m_args.launchUrl ? maskLinkSecrets(*m_args.launchUrl)
                                                             : QStringLiteral("-")));

    co_await startBridge();
    if (!self)
        co_return;

    co_await DeepLink::ensureDir();
    std::optional<QString> link = m_args.launchUrl;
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
        m_bootTicket = ticket;
        m_gate->handTicket(*ticket);
        // After the next frame: the root has been painted once by then.
        QTimer::singleShot(0, this, [this, t = *ticket] { handleBootTicket(t); });
    }

    connect(&Session::I(), &Session::changed, this, &LanzoApp::onSession);
    onSession();
    emit booted();
}

QCoro::Task<int> LanzoApp::startBridge()
{
    // Seam: the loopback bridge starts here and its boot line is written.
    co_return 0;
}

void LanzoApp::stopBridge()
{
    // Seam: the loopback bridge stops here.
}

void LanzoApp::onSession()
{
    if (Session::I().loggedIn()) {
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
    if (!s.loggedIn())
        co_return;
    try {
        co_await PublishApi(s.origin()).status(s.token().value_or(QString()));
    } catch (...) {
    }
}

QCoro::Task<> LanzoApp::handleBootTicket(QString ticket)
{
    // Seam: the boot ticket is polled, granted or confirmed here.
    Q_UNUSED(ticket);
    co_return;
}

QCoro::Task<BridgeReply> LanzoApp::onBridgeTicket(QString ticket, QString origin)
{
    // Seam: a ticket from the bridge is polled, granted or confirmed here.
    Q_UNUSED(ticket);
    Q_UNUSED(origin);
    co_return BridgeReply{false, QStringLiteral("客户端界面尚未就绪")};
}
