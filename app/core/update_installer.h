#pragma once

#include "core/update_checker.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

// The one-click install of a release, one attempt at a time for the whole process: downloads the
// installer into a new temporary folder, checks its SHA-256 digest, starts it silently and ends the
// application. An attempt outlives the dialog that started it; a dialog opened later shows the
// running attempt through running(), progress() and stage().
class UpdateInstaller : public QObject
{
    Q_OBJECT
public:
    static UpdateInstaller &I();

    bool running() const { return m_running; }
    // The release of the running attempt.
    QString version() const { return m_version; }
    // Download fraction in [0, 1]; none while the size is unknown.
    std::optional<double> progress() const { return m_progress; }
    QString stage() const { return m_stage; }

    // Starts an attempt for info. False when one is already running (it goes on) or info does not
    // allow one-click install (UpdateInfo::canOneClick).
    bool start(const UpdateInfo &info);

    // "lanzo-client-setup-" + the version reduced to [0-9A-Za-z._-] + ".exe".
    static QString installerFileName(const QString &version);
    static QStringList installerArguments();

    static constexpr std::chrono::milliseconds kStallLimit{60000};
    static constexpr std::chrono::milliseconds kExitDelay{1200};

    // How the installer is started and how the application ends; the platform's and
    // QCoreApplication::exit(0) unless replaced (tests).
    using Starter = std::function<bool(const QString &path, const QStringList &arguments, QString *error)>;
    void setStarter(Starter starter);
    void setQuit(std::function<void()> quit);
    void setStallLimit(std::chrono::milliseconds limit);
    void resetForTest();

signals:
    // running, progress or stage changed.
    void changed();
    // The attempt ended without starting the installer; message says why (it is logged as well).
    void failed(const QString &message);

private:
    UpdateInstaller();
    QCoro::Task<> run(UpdateInfo info);
    QCoro::Task<> install(const UpdateInfo &info);
    // Downloads the installer to path and checks its digest.
    QCoro::Task<> download(const UpdateInfo &info, QString path);
    void setStage(const QString &stage, std::optional<double> progress);

    bool m_running = false;
    QString m_version;
    std::optional<double> m_progress;
    QString m_stage;
    Starter m_starter;
    std::function<void()> m_quit;
    std::chrono::milliseconds m_stallLimit = kStallLimit;
};
