#pragma once

#include "core/api.h"
#include "core/engine_records.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <optional>

// The connection to the local engine: where it is, whether it answered, the live client and what
// it reported; it also finds the engine on disk and starts it. One per process.
class GatewayState : public QObject
{
    Q_OBJECT
public:
    static GatewayState &I();

    QString url() const { return m_url; }
    QString token() const { return m_token; }
    const std::optional<Api> &api() const { return m_api; }
    bool ready() const { return m_ready; }
    bool busy() const { return m_busy; }
    bool failed() const { return m_failed; }
    QString statusText() const { return m_statusText; }
    const QList<PlatformInfo> &platforms() const { return m_platforms; }
    const QList<AccountInfo> &accounts() const { return m_accounts; }
    std::optional<QDateTime> refreshedAt() const { return m_refreshedAt; }
    bool starting() const { return m_starting; }

    // Reads the stored address and token, refreshes silently and starts a local engine that did
    // not answer.
    QCoro::Task<> load();
    // Asks the engine for health, platforms and accounts. Only the newest refresh's result is
    // applied; a replaced refresh finishes once that one has, with its outcome. Unless silent, a
    // failure is passed on after the state was updated.
    QCoro::Task<> refresh(bool silent = false);
    // Stores the address and the token (sealed), then refreshes silently. Fails only when the
    // preferences store fails.
    QCoro::Task<> save(QString url, QString token);
    // Drops the engine client; the address and the token stay.
    void reset();
    // Finds, starts and waits for the engine; true when it became ready. A second call while one
    // runs answers false at once.
    QCoro::Task<bool> startEngine();

    bool isCloud() const { return isCloudAddress(m_url); }
    // Not localhost, 127.0.0.1, 192.168.* or 10.*.
    static bool isCloudAddress(const QString &url);
    QString modeLabel() const;
    int validAccounts() const;

    // The first interpreter of the search folders that exists as a file.
    std::optional<QString> findEnginePython() const;
    // The folders searched for the engine, in order; relative ones are left out.
    QStringList engineSearchFolders() const;
    // Where the interpreter sits inside an engine folder on this platform.
    static QString interpreterIn(const QString &engineFolder);
    // The port the started engine listens on: the address's port, its scheme's default, or 8765.
    static int enginePort(const QString &url);
    // A started engine listens on 127.0.0.1, so only such an address can see it become ready.
    static bool isLoopbackAddress(const QString &url);

    static constexpr const char *kUrlKey = "gateway_url";
    static constexpr const char *kTokenKey = "gateway_token";
    static constexpr const char *kDefaultUrl = "http://127.0.0.1:8765";

    // Tests: where to look for the engine, and how often and how long to wait for it.
    struct StartTimings
    {
        std::chrono::milliseconds poll{500};
        int attempts = 30;
    };
    void setStartTimingsForTest(StartTimings timings) { m_timings = timings; }
    void setSearchFoldersForTest(std::optional<QStringList> folders) { m_searchOverride = std::move(folders); }
    void resetForTest();

signals:
    void changed();
    // A refresh applied its outcome (after changed()).
    void settled();

private:
    GatewayState();
    QCoro::Task<bool> runStart();

    QString m_url;
    QString m_token;
    std::optional<Api> m_api;
    bool m_ready = false;
    bool m_busy = false;
    bool m_failed = false;
    QString m_statusText;
    QList<PlatformInfo> m_platforms;
    QList<AccountInfo> m_accounts;
    std::optional<QDateTime> m_refreshedAt;
    bool m_starting = false;

    quint64 m_refreshGeneration = 0;
    quint64 m_settledGeneration = 0; // the refresh whose outcome the state holds
    std::exception_ptr m_settledFailure;
    StartTimings m_timings;
    std::optional<QStringList> m_searchOverride;
};
