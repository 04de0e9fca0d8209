/*
 * Keeps the process-wide view of the engine connection. load reads the stored address and sealed
 * token, refreshes, and on a failed loopback address tries startEngine, then refreshes again.
 * refresh fetches health, platforms and accounts one after another. A generation counter lets only
 * the newest refresh apply its result, while older ones wait on settled and report that result. On
 * failure the platforms fall back to the built-in list. startEngine guards against overlapping
 * starts; runStart finds the interpreter, checks its folders with EngineFolders::problem, launches
 * the server detached and polls health until it answers or the attempts run out.
 */
#include "core/gateway_state.h"

#include "start/core/config.h"
#include "core/engine_api.h"
#include "core/engine_folders.h"
#include "core/http_call.h"
#include "start/core/log.h"
#include "start/core/prefs.h"
#include "start/core/session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <stdexcept>

namespace {

// Used both as the log tag and as the sealed-preference tag for the token.
const QString kGatewayTag = QStringLiteral("gateway");
const QString kNotConnected = QStringLiteral("未连接");

// What one refresh read from the engine.
struct Snapshot
{
    EngineHealth health;
    QList<PlatformInfo> platforms;
    QList<AccountInfo> accounts;
};

// The three calls run one after another. The first throw aborts the snapshot, so a refresh applies
// all three results or none.
QCoro::Task<Snapshot> readEngine(Api api)
{
    const EngineApi engine(std::move(api));
    Snapshot s;
    s.health = co_await engine.health();
    s.platforms = co_await engine.platforms();
    s.accounts = co_await engine.accounts();
    co_return s;
}

} // namespace

GatewayState &GatewayState::I()
{
    // The instance is allocated once and never deleted, so it outlives static destruction at exit.
    static auto *state = new GatewayState;
    return *state;
}

GatewayState::GatewayState() : m_url(QString::fromLatin1(kDefaultUrl)), m_statusText(kNotConnected) {}

// Setting the settled generation to the new one makes any refresh still in flight see itself as
// outdated; its wait loop ends at once and it applies nothing.
void GatewayState::resetForTest()
{
    m_url = QString::fromLatin1(kDefaultUrl);
    m_token.clear();
    m_api.reset();
    m_ready = m_busy = m_failed = m_starting = false;
    m_statusText = kNotConnected;
    m_platforms.clear();
    m_accounts.clear();
    m_refreshedAt.reset();
    m_settledGeneration = ++m_refreshGeneration;
    m_settledFailure = nullptr;
    m_timings = StartTimings();
    m_searchOverride.reset();
}

QCoro::Task<> GatewayState::load()
{
    // A failure reading the preferences is only logged, so the refresh below still runs with the
    // default address.
    try {
        if (Prefs::contains(QLatin1String(kUrlKey))) {
            const QString stored = Prefs::text(QLatin1String(kUrlKey)).trimmed();
            if (!stored.isEmpty())
                m_url = stored;
        }
        m_token = (co_await readSealedPref(QLatin1String(kTokenKey), kGatewayTag)).value_or(QString());
    } catch (const std::exception &e) {
        Log::w(kGatewayTag, QStringLiteral("读取引擎设置失败：") + QString::fromUtf8(e.what()));
    }
    emit changed();

    co_await refresh(true);
    // Only a loopback address is worth an auto-start, because the started engine listens on
    // 127.0.0.1. Test mode never starts a process.
    if (m_failed && isLoopbackAddress(m_url) && !Config::testMode()) {
        if (co_await startEngine())
            co_await refresh(true);
    }
}

QCoro::Task<> GatewayState::refresh(bool silent)
{
    // Each refresh takes a new number; whether it is still the latest is compared after the await.
    const quint64 generation = ++m_refreshGeneration;
    m_busy = true;
    emit changed();

    const Api api(m_url, m_token);
    std::optional<Snapshot> snapshot;
    std::exception_ptr failure;
    QString failureText;
    bool otherUser = false;
    try {
        snapshot = co_await readEngine(api);
    } catch (const std::exception &e) {
        failure = std::current_exception();
        failureText = QString::fromUtf8(e.what());
        // Records whether the failure is an OtherUserPeer, which selects the status text below.
        otherUser = dynamic_cast<const OtherUserPeer *>(&e) != nullptr;
    }

    // A newer refresh (a new address, a new token) decides; this answer is dropped. Its caller gets
    // the outcome of the refresh that settles the state.
    if (generation != m_refreshGeneration) {
        // Waits on each settled signal until a refresh at least as new as this one has settled.
        // Example: refresh 1 is still pending when refresh 2 starts; refresh 1 then waits for
        // generation 2 to settle and reports its failure, if it had one.
        while (m_settledGeneration <= generation)
            co_await qCoro(this, &GatewayState::settled);
        if (m_settledFailure && !silent)
            std::rethrow_exception(m_settledFailure);
        co_return;
    }

    if (snapshot) {
        // The client is kept only after it answered all three calls.
        m_api = api;
        m_failed = false;
        // Ready needs both health flags to be true; an engine that is up but not ready still
        // counts as connected.
        m_ready = snapshot->health.ok && snapshot->health.engineReady;
        m_statusText = m_ready ? QStringLiteral("引擎就绪") : QStringLiteral("引擎未就绪");
        m_platforms = std::move(snapshot->platforms);
        m_accounts = std::move(snapshot->accounts);
        m_refreshedAt = QDateTime::currentDateTime();
        Log::i(kGatewayTag, QStringLiteral("已连接 %1 平台=%2 账号=%3").arg(m_url).arg(m_platforms.size()).arg(m_accounts.size()));
    } else {
        m_api.reset();
        m_ready = false;
        m_failed = true;
        m_statusText = otherUser ? QStringLiteral("端口被其他用户的程序占用") : QStringLiteral("连不上网关");
        // On failure the built-in platform list takes over, so platform data stays available
        // without the engine.
        m_platforms = builtinPlatforms();
        Log::w(kGatewayTag, QStringLiteral("刷新失败：") + failureText);
    }
    m_busy = false;
    // The settled generation is stored before settled is emitted, so waiting refreshes see it when
    // their loop checks again.
    m_settledGeneration = generation;
    m_settledFailure = failure;
    emit changed();
    emit settled();
    if (failure && !silent)
        std::rethrow_exception(failure);
}

QCoro::Task<> GatewayState::save(QString url, QString token)
{
    // The new address and token take effect in memory and are announced before they are stored.
    m_url = url;
    m_token = token;
    emit changed();
    std::exception_ptr storeFailure;
    try {
        Prefs::setValue(QLatin1String(kUrlKey), url);
        if (token.isEmpty())
            Prefs::remove(QLatin1String(kTokenKey));
        else
            co_await writeSealedPref(QLatin1String(kTokenKey), token, kGatewayTag);
    } catch (...) {
        // A store failure is held back so the refresh below still runs with the new address; it is
        // rethrown afterwards.
        storeFailure = std::current_exception();
    }
    // Silent, so a connection failure is not thrown; only a store failure leaves save.
    co_await refresh(true);
    if (storeFailure)
        std::rethrow_exception(storeFailure);
}

void GatewayState::reset()
{
    m_api.reset();
    m_ready = false;
    m_failed = false;
    m_statusText = kNotConnected;
    m_platforms.clear();
    m_accounts.clear();
    emit changed();
}

bool GatewayState::isCloudAddress(const QString &url)
{
    const QString host = QUrl(url).host();
    const bool local = host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1")
                       || host.startsWith(QLatin1String("192.168.")) || host.startsWith(QLatin1String("10."));
    return !local;
}

QString GatewayState::modeLabel() const
{
    return isCloud() ? QStringLiteral("云托管") : QStringLiteral("本地模式");
}

int GatewayState::validAccounts() const
{
    return int(std::count_if(m_accounts.cbegin(), m_accounts.cend(), [](const AccountInfo &a) { return a.valid; }));
}

bool GatewayState::isLoopbackAddress(const QString &url)
{
    const QString host = QUrl(url).host();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost");
}

int GatewayState::enginePort(const QString &url)
{
    const QUrl u(url);
    if (!u.isValid() || u.host().isEmpty())
        return 8765;
    if (u.port() > 0)
        return u.port();
    if (u.scheme() == QLatin1String("https"))
        return 443;
    if (u.scheme() == QLatin1String("http"))
        return 80;
    return 8765;
}

QString GatewayState::interpreterIn(const QString &engineFolder)
{
#ifdef Q_OS_WIN
    return engineFolder + QStringLiteral("/.venv/Scripts/python.exe");
#else
    return engineFolder + QStringLiteral("/.venv/bin/python");
#endif
}

QStringList GatewayState::engineSearchFolders() const
{
    // A test override replaces the whole candidate list. Otherwise the application folder and the
    // folders above it come first, then fixed and per-user locations.
    QStringList candidates;
    if (m_searchOverride) {
        candidates = *m_searchOverride;
    } else {
        const QString exe = QCoreApplication::applicationDirPath();
        candidates << exe + QStringLiteral("/engine") << exe + QStringLiteral("/../engine")
                   << exe + QStringLiteral("/../../engine");
#ifdef Q_OS_WIN
        candidates << QStringLiteral("D:/qorlab-publish/engine");
#endif
        const QString profile = qEnvironmentVariable("USERPROFILE");
        if (!profile.isEmpty())
            candidates << profile + QStringLiteral("/qorlab/engine");
#ifdef Q_OS_WIN
        candidates << QStringLiteral("C:/qorlab/engine");
#endif
    }
    QStringList folders;
    // Relative candidates are dropped, and cleanPath resolves the ".." steps so that EngineFolders
    // judges real folder names.
    for (const QString &c : candidates)
        if (QDir::isAbsolutePath(c))
            folders << QDir::cleanPath(c);
    return folders;
}

std::optional<QString> GatewayState::findEnginePython() const
{
    // The first folder whose interpreter file exists wins, so the search order sets the priority.
    for (const QString &folder : engineSearchFolders()) {
        const QString python = interpreterIn(folder);
        if (QFileInfo(python).isFile())
            return python;
    }
    return std::nullopt;
}

QCoro::Task<bool> GatewayState::startEngine()
{
    // A start already under way answers false without waiting for it.
    if (m_starting)
        co_return false;
    m_starting = true;
    emit changed();
    bool ready = false;
    try {
        ready = co_await runStart();
    } catch (const std::exception &e) {
        // Errors, including the folder check's refusal from runStart, are logged and end as false,
        // so load never throws from here.
        Log::w(kGatewayTag, QStringLiteral("引擎启动失败：") + QString::fromUtf8(e.what()));
    }
    m_starting = false;
    emit changed();
    co_return ready;
}

QCoro::Task<bool> GatewayState::runStart()
{
    const std::optional<QString> python = findEnginePython();
    if (!python) {
        Log::w(kGatewayTag, QStringLiteral("没找到引擎，跳过自动启动"));
        co_return false;
    }
    // python, bin (Scripts), .venv: the engine folder; the working folder holds it.
    QDir engine = QFileInfo(*python).absoluteDir();
    engine.cdUp();
    engine.cdUp();
    const QString workDir = QDir::cleanPath(engine.absolutePath() + QStringLiteral("/.."));
    if (!QFileInfo(workDir + QStringLiteral("/gateway")).isDir()) {
        Log::w(kGatewayTag, QStringLiteral("引擎工作目录里没有 gateway 包：") + QDir::toNativeSeparators(workDir));
        co_return false;
    }
    // Run nothing that another user may have put there or changed.
    if (const QString unsafe = EngineFolders::problem(engine.absolutePath(), *python, workDir); !unsafe.isEmpty())
        throw std::runtime_error(unsafe.toStdString());
    // The port comes from the configured address, so the health probe sent to m_url reaches the
    // new server.
    const int port = enginePort(m_url);
    Log::i(kGatewayTag, QStringLiteral("启动引擎：%1 cwd=%2 port=%3")
                     .arg(QDir::toNativeSeparators(*python), QDir::toNativeSeparators(workDir))
                     .arg(port));

    QProcess process;
    process.setProgram(*python);
    process.setArguments({QStringLiteral("-m"), QStringLiteral("uvicorn"), QStringLiteral("gateway.main:app"),
                          QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                          QString::number(port)});
    process.setWorkingDirectory(workDir);
    // Standard input, output and error are discarded, so the detached server keeps no pipe to this
    // process.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The detached server keeps running after this QProcess is destroyed when the coroutine
    // returns.
    if (!process.startDetached()) {
        Log::w(kGatewayTag, QStringLiteral("引擎启动失败：") + process.errorString());
        co_return false;
    }

    // The timings are copied, so a test changing m_timings during the wait does not alter this
    // loop.
    const StartTimings timings = m_timings;
    // With the defaults, 30 probes 500 ms apart give up after about 15 s plus request time.
    for (int attempt = 1; attempt <= timings.attempts; ++attempt) {
        co_await QCoro::sleepFor(timings.poll);
        try {
            const EngineApi probe(Api(m_url, m_token));
            const EngineHealth health = co_await probe.health();
            // Any answer with ok ends the wait; whether the engine is ready to publish is left to
            // the refresh that follows.
            if (health.ok) {
                Log::i(kGatewayTag, QStringLiteral("引擎已就绪（等了 %1ms）").arg(qint64(attempt) * timings.poll.count()));
                co_return true;
            }
        } catch (const std::exception &) {
            // not up yet
        }
    }
    Log::w(kGatewayTag, QStringLiteral("引擎启动超时"));
    co_return false;
}
