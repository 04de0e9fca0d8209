#pragma once

#include "core/api.h"
#include "core/engine_records.h"
#include "core/task_state.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

// GET "/api/health".
struct EngineHealth
{
    bool ok = false;          // exactly true: the engine is up
    bool engineReady = false; // exactly true: it can publish

    static EngineHealth fromJson(const QJsonObject &o);
};

// GET "/api/tasks/<id>". A reply without a status leaves it missing.
struct TaskStatus
{
    TaskState status;
    QString message;
};

// GET "/api/tasks/<id>/log".
struct TaskLog
{
    QStringList lines;
    qint64 offset = 0; // where the next read starts
};

// POST "/api/publish".
struct PublishReceipt
{
    qsizetype taskCount = 0;
    QStringList warnings; // settings some of the platforms do not support
};

// The engine's health, platforms, accounts, tasks, uploads and publishing, one typed call per
// endpoint; schedules, templates, statistics, the upload list and account notes are PlatformApi's.
// Outside text in a path segment or a query value is percent-encoded. Failures are those of Api.
class EngineApi
{
public:
    explicit EngineApi(Api api) : m_api(std::move(api)) {}
    const Api &api() const { return m_api; }

    QCoro::Task<EngineHealth> health() const;
    QCoro::Task<QList<PlatformInfo>> platforms() const;
    QCoro::Task<QList<AccountInfo>> accounts() const;
    // Both answer the engine's task id.
    QCoro::Task<QString> loginAccount(QString platform, QString account) const;
    QCoro::Task<QString> checkAccount(QString platform, QString account) const;
    QCoro::Task<> deleteAccount(QString platform, QString account) const;
    QCoro::Task<QByteArray> qrImage(QString platform, QString account) const;

    QCoro::Task<QList<TaskInfo>> tasks() const;
    QCoro::Task<TaskStatus> task(QString id) const;
    QCoro::Task<TaskLog> taskLog(QString id, std::optional<qint64> offset = std::nullopt) const;
    QCoro::Task<> retryTask(QString id) const;

    // Answers where the engine stored the file. The upload stops when owner, if given, is destroyed.
    QCoro::Task<QString> upload(QString localPath, QPointer<QObject> owner = {}) const;
    QCoro::Task<> deleteUpload(QString path) const;

    QCoro::Task<PublishReceipt> publish(QJsonObject batch) const;
    // The same batch with its keys sent in the order they were added.
    QCoro::Task<PublishReceipt> publish(OrderedJson batch) const;
    // The reply of a publish: "tasks" must be a list; a missing "warnings" is none.
    static PublishReceipt readReceipt(const QJsonValue &reply);

    // Readers of the strict list replies; they throw RecordError.
    static QList<PlatformInfo> readPlatforms(const QJsonValue &reply);
    static QList<AccountInfo> readAccounts(const QJsonValue &reply);
    static QList<TaskInfo> readTasks(const QJsonValue &reply);

    static constexpr int kTaskLimit = 60;

private:
    Api m_api;
};
