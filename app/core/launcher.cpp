/*
 * Starts outside programs on the user's behalf. openInBrowser checks the address with webAddress
 * and passes it to LauncherPlatform::openUrl. When the address is refused, or no launcher starts,
 * it logs a warning and copies the caller's original text to the clipboard.
 * LauncherPlatform::tryRun starts a detached program with all three standard streams on the null
 * device, and revealInExplorer hands its path to LauncherPlatform::reveal.
 */
#include "core/launcher.h"

#include "start/core/log.h"
#include "core/platform/launcher_platform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>
#include <qcoro/qcorotimer.h>

using namespace std::chrono_literals;

namespace {

// The address in a form safe to hand to a launcher, or empty when it is not http or https.
QString webAddress(const QString &url)
{
    // Tolerant parsing accepts loosely written input such as unescaped spaces; surrounding
    // whitespace is trimmed first.
    const QUrl u(url.trimmed(), QUrl::TolerantMode);
    if (!u.isValid() || u.host().isEmpty()
        || (u.scheme() != QLatin1String("http") && u.scheme() != QLatin1String("https")))
        return {};
    // toEncoded gives the percent-encoded form, so the launcher receives one well-formed token.
    return QString::fromUtf8(u.toEncoded());
}

void logLaunch(const char *message)
{
    Log::w(QStringLiteral("launch"), QString::fromUtf8(message));
}

} // namespace

QCoro::Task<bool> LauncherPlatform::tryRun(QString program, QStringList arguments, QString nativeArguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
#ifdef Q_OS_WIN
    // Native arguments replace Qt's own quoting and are used only on Windows; elsewhere they are
    // ignored.
    if (!nativeArguments.isEmpty())
        process.setNativeArguments(nativeArguments);
#else
    Q_UNUSED(nativeArguments);
#endif
    // All three streams are tied to the null device, so the child inherits none of this process's
    // input or output.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Detached: the program lives on by itself and its exit code is nobody's concern.
    if (!process.startDetached())
        co_return false;
    // Success is reported only after a 200 ms pause, so callers resume that much later.
    co_await QCoro::sleepFor(200ms);
    co_return true;
}

QCoro::Task<bool> openInBrowser(QString url)
{
    const QString address = webAddress(url);
    if (address.isEmpty()) {
        logLaunch("拒绝打开非 http(s) 地址");
    } else {
        if (co_await LauncherPlatform::openUrl(address))
            co_return true;
        logLaunch("无法启动浏览器，地址已复制");
    }
    // The clipboard gets the caller's untrimmed text, not the encoded address; it is skipped when
    // there is no clipboard.
    if (QClipboard *clip = QGuiApplication::clipboard())
        clip->setText(url);
    co_return false;
}

QCoro::Task<> revealInExplorer(QString path)
{
    co_await LauncherPlatform::reveal(path);
}
