/*
 * Gives each test a fresh per-user folder and fresh process-wide state. TestHome points
 * LOCALAPPDATA at a temporary folder and calls resetProcessState both when made and when
 * destroyed. ServiceHome sets the fake service's origin, then makes a TestHome and installs
 * MemorySealBackend, and undoes these in reverse order. pngBytes builds image bytes for scripted
 * replies.
 */
#include "fakes/test_env.h"

#include "core/api.h"
#include "core/gateway_state.h"
#include "start/core/log.h"
#include "core/navigation.h"
#include "core/platform_store.h"
#include "start/core/prefs.h"
#include "start/core/session.h"
#include "core/tray_prefs.h"
#include "core/update_installer.h"
#include "core/update_watcher.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>

#include <qcoro/qcorotask.h>

void resetProcessState()
{
    Log::reset();
    Prefs::reset();
    Session::I().resetForTest();
    GatewayState::I().resetForTest();
    PlatformStore::I().resetForTest();
    UpdateWatcher::I().resetForTest();
    UpdateInstaller::I().resetForTest();
    resetNavigationForTest();
    TrayPrefs::resetForTest();
    Api::setLimitsForTest(ApiLimits());
}

TestHome::TestHome()
    : m_oldBase(qgetenv("LOCALAPPDATA")), m_hadBase(qEnvironmentVariableIsSet("LOCALAPPDATA"))
{
    qputenv("LOCALAPPDATA", m_dir.path().toUtf8());
    resetProcessState();
}

TestHome::~TestHome()
{
    // Resets before LOCALAPPDATA is restored; a variable that was unset at the start is unset
    // again, not set to an empty value.
    resetProcessState();
    if (m_hadBase)
        qputenv("LOCALAPPDATA", m_oldBase);
    else
        qunsetenv("LOCALAPPDATA");
}

QString TestHome::logText() const
{
    QFile f(clientDir() + QStringLiteral("/client.log"));
    // A log file that does not exist yet reads as an empty string.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString TestHome::prefsText() const
{
    QFile f(Prefs::filePath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void TestHome::seedPrefs(const QList<QPair<QString, QString>> &values)
{
    QDir().mkpath(clientDir());
    {
        QSettings s(Prefs::filePath(), QSettings::IniFormat);
        for (const auto &v : values)
            s.setValue(v.first, v.second);
    }
    Prefs::reset();
}

namespace {
// Not secure; stands in for the keychain in tests only.
QByteArray xorKey(QByteArray data)
{
    // XOR with one byte undoes itself, so seal and unseal share this: 0x41 becomes 0x1b, and 0x1b
    // becomes 0x41 again.
    for (auto &c : data)
        c = char(c ^ 0x5a);
    return data;
}
} // namespace

QCoro::Task<std::optional<QByteArray>> MemorySealBackend::seal(QByteArray plain)
{
    if (!m_available)
        co_return std::nullopt;
    co_return QByteArray("mem:") + xorKey(plain);
}

QCoro::Task<std::optional<QByteArray>> MemorySealBackend::unseal(QByteArray sealed)
{
    // mid(4) drops the four bytes of "mem:"; an unavailable backend refuses to unseal just as it
    // refuses to seal.
    if (!m_available || !sealed.startsWith("mem:"))
        co_return std::nullopt;
    co_return xorKey(sealed.mid(4));
}

ServiceHome::ServiceHome(QString token) : token(std::move(token))
{
    qputenv("LANZO_SERVICE_ORIGIN", service.origin().toUtf8());
    home = std::make_unique<TestHome>();
    Seal::setBackend(std::make_unique<MemorySealBackend>());
}

ServiceHome::~ServiceHome()
{
    home.reset();
    Seal::setBackend(nullptr);
    qunsetenv("LANZO_SERVICE_ORIGIN");
}

void ServiceHome::signIn(const QString &username)
{
    QorUser u;
    u.username = username;
    // Runs the sign-in task to its end before returning.
    QCoro::waitFor(Session::I().signIn(token, u));
}

QByteArray pngBytes(const QColor &colour, int side)
{
    QImage img(side, side, QImage::Format_ARGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}
