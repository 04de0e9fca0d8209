/*
 * Runs one-click installs: start checks that none is running and that the release allows it, then
 * run drives install, which downloads the installer into a kept temporary folder, verifies its
 * digest, launches it and ends the application. Every stage change goes through setStage, which
 * emits changed. An exception from any step ends the attempt in run, which clears the running
 * state and emits failed.
 */
#include "core/update_installer.h"

#include "core/http_call.h"
#include "start/core/log.h"
#include "core/platform/installer_start.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <qcoro/qcorotimer.h>

#include <stdexcept>

namespace {

class InstallFailure : public std::runtime_error
{
public:
    explicit InstallFailure(const QString &message) : std::runtime_error(message.toStdString()) {}
};

QString megabytes(qint64 bytes)
{
    // Bytes to mebibytes with one decimal: 1572864 bytes reads 1.5.
    return QString::number(double(bytes) / 1048576.0, 'f', 1);
}

// Reads the file in slices and lets the event loop run between them, so a large installer does not
// freeze the window. Empty when the file cannot be read.
QCoro::Task<QString> sha256OfFile(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        co_return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    constexpr qint64 kSlice = 4 * 1024 * 1024;
    while (!file.atEnd()) {
        const QByteArray slice = file.read(kSlice);
        // An empty slice counts as a failure only when the file reports an error.
        if (slice.isEmpty() && file.error() != QFileDevice::NoError)
            co_return QString();
        hash.addData(slice);
        // A zero-length sleep suspends the coroutine and resumes it from the event loop, which
        // handles other events between slices.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    co_return QString::fromLatin1(hash.result().toHex());
}

} // namespace

UpdateInstaller &UpdateInstaller::I()
{
    // Created on first use and never deleted, so it lasts for the whole process.
    static auto *installer = new UpdateInstaller;
    return *installer;
}

UpdateInstaller::UpdateInstaller() = default;

QString UpdateInstaller::installerFileName(const QString &version)
{
    // Every character outside the allowed set is dropped: "1.2 beta/3" gives
    // lanzo-client-setup-1.2beta3.exe.
    QString safe;
    for (QChar c : version)
        if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'.'
            || c == u'_' || c == u'-')
            safe += c;
    return QStringLiteral("lanzo-client-setup-") + safe + QStringLiteral(".exe");
}

QStringList UpdateInstaller::installerArguments()
{
    return {QStringLiteral("/SILENT"), QStringLiteral("/NORESTART"), QStringLiteral("/CLOSEAPPLICATIONS")};
}

void UpdateInstaller::setStarter(Starter starter) { m_starter = std::move(starter); }
void UpdateInstaller::setQuit(std::function<void()> quit) { m_quit = std::move(quit); }
void UpdateInstaller::setStallLimit(std::chrono::milliseconds limit) { m_stallLimit = limit; }

void UpdateInstaller::resetForTest()
{
    m_starter = nullptr;
    m_quit = nullptr;
    m_stallLimit = kStallLimit;
    // What an ended attempt showed; a running one goes on and keeps its own.
    if (!m_running) {
        m_version.clear();
        m_progress.reset();
        m_stage.clear();
    }
}

void UpdateInstaller::setStage(const QString &stage, std::optional<double> progress)
{
    m_stage = stage;
    m_progress = progress;
    emit changed();
}

bool UpdateInstaller::start(const UpdateInfo &info)
{
    if (m_running)
        return false;
    if (!info.canOneClick()) {
        Log::w(QStringLiteral("update"), QStringLiteral("这个版本不支持一键升级 v") + info.version);
        return false;
    }
    // Marked running before run is called, so a start made while the attempt is under way is
    // refused.
    m_running = true;
    m_version = info.version;
    // The task run returns is not awaited; start does not wait for the attempt to end.
    run(info);
    return true;
}

QCoro::Task<> UpdateInstaller::run(UpdateInfo info)
{
    std::optional<QString> failure;
    try {
        co_await install(info);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
        Log::e(QStringLiteral("update"), QStringLiteral("一键升级失败：") + *failure);
    }
    // Reached after success or failure alike: running and the stage are cleared, and failed is
    // emitted only when an exception was caught.
    m_running = false;
    setStage(QString(), std::nullopt);
    if (failure)
        emit failed(*failure);
}

QCoro::Task<> UpdateInstaller::download(const UpdateInfo &info, QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw InstallFailure(QStringLiteral("无法写入安装文件：") + file.errorString());

    QNetworkRequest request(info.absoluteInstallerUrl());
    // Redirects are followed, except from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Unencoded, so that the content length counts the bytes that arrive.
    request.setRawHeader("Accept-Encoding", "identity");
    auto onProgress = [this](qint64 received, qint64 total) {
        // A total below 1 means the size is unknown, and the stage is left as it was.
        if (total < 1)
            return;
        // If more arrives than announced, the shown total follows received and the fraction stays
        // capped at 1.
        const qint64 shown = qMax(total, received);
        setStage(QStringLiteral("下载中 ") + megabytes(received) + QStringLiteral(" / ") + megabytes(shown)
                     + QStringLiteral(" MB"),
                 qMin(1.0, double(received) / double(total)));
    };
    const HttpResult r = co_await httpDownload(request, &file, onProgress, m_stallLimit);
    if (r.transportFailed())
        throw InstallFailure(r.errorText);
    if (r.status != 200)
        throw InstallFailure(QStringLiteral("服务器返回 %1").arg(r.status));
    if (!file.flush())
        throw InstallFailure(QStringLiteral("写入安装文件失败：") + file.errorString());
    file.close();

    // Keeps the last download fraction while the digest is computed.
    setStage(QStringLiteral("校验文件完整性…"), m_progress);
    const QString digest = co_await sha256OfFile(path);
    // A read failure gives an empty digest, which never matches, because start accepts only
    // releases with a non-empty expectedSha256.
    if (digest != info.expectedSha256())
        throw InstallFailure(QStringLiteral("文件校验不对，可能下载不完整"));
}

QCoro::Task<> UpdateInstaller::install(const UpdateInfo &info)
{
    setStage(QStringLiteral("连接服务器…"), std::nullopt);

    // A fresh folder only this user can read; it stays after the run, for the installer.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/lanzo-update-XXXXXX"));
    if (!dir.isValid())
        throw InstallFailure(QStringLiteral("无法创建临时文件夹"));
    // Without this the folder would be deleted when dir goes out of scope at the end of install.
    dir.setAutoRemove(false);
    const QString folder = dir.path();
    const QString path = QDir(folder).filePath(installerFileName(info.version));

    // Whatever fails before the file is verified takes the file and its folder along: an unverified
    // installer is never left where it could be started.
    try {
        co_await download(info, path);
    } catch (...) {
        // Covers failures of the transfer, the status, the write and the digest check alike; the
        // exception then goes on to run.
        QDir(folder).removeRecursively();
        throw;
    }

    setStage(QStringLiteral("启动安装程序…"), m_progress);
    Log::i(QStringLiteral("update"), QStringLiteral("运行静默安装 v") + info.version);
    QString error;
    // From here a failure leaves the verified file in its folder.
    const bool started = m_starter ? m_starter(path, installerArguments(), &error)
                                   : startInstaller(path, installerArguments(), &error);
    if (!started)
        throw InstallFailure(error.isEmpty() ? QStringLiteral("安装程序启动失败") : error);

    // Waits kExitDelay, 1200 ms, after the installer started, then ends the application.
    co_await QCoro::sleepFor(kExitDelay);
    if (m_quit)
        m_quit();
    else
        QCoreApplication::exit(0);
}
