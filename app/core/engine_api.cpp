/*
 * Typed calls to the engine's HTTP API. Each method sends one request through m_api, awaits the
 * JSON reply and turns it into a record, throwing RecordError when the reply does not have the
 * expected shape. Lists come as an object whose "list" field holds objects, each parsed by the
 * item type's fromJson. Login and check return a task id, which task() and taskLog() then query.
 */
#include "core/engine_api.h"

#include "start/core/json_read.h"

#include <QJsonArray>

namespace {

// Passes text through Api::encode before it goes into a URL path or query.
QString seg(const QString &text) { return Api::encode(text); }

QJsonObject strictObject(const QJsonValue &v)
{
    if (!v.isObject())
        throw RecordError(QStringLiteral("引擎的回答应为对象"));
    return v.toObject();
}

template<typename T>
QList<T> strictList(const QJsonValue &reply)
{
    // A reply that is not an object, lacks "list" or holds anything but objects fails as a whole;
    // one bad item rejects the whole list rather than being skipped.
    const QJsonValue list = strictObject(reply).value(QStringLiteral("list"));
    if (!list.isArray())
        throw RecordError(QStringLiteral("字段“list”应为列表"));
    const QJsonArray items = list.toArray();
    QList<T> out;
    out.reserve(items.size());
    for (const QJsonValue &item : items) {
        if (!item.isObject())
            throw RecordError(QStringLiteral("字段“list”应为对象列表"));
        out.append(T::fromJson(item.toObject()));
    }
    return out;
}

QJsonObject target(const QString &platform, const QString &account)
{
    return QJsonObject{{QStringLiteral("platform"), platform}, {QStringLiteral("account"), account}};
}

QString taskId(const QJsonValue &reply)
{
    return JsonRead::text(strictObject(reply), QStringLiteral("task_id"));
}

} // namespace

EngineHealth EngineHealth::fromJson(const QJsonObject &o)
{
    // Only a JSON true counts; a missing field, null or the string "true" reads as false.
    return EngineHealth{o.value(QStringLiteral("ok")) == QJsonValue(true),
                        o.value(QStringLiteral("engine_ready")) == QJsonValue(true)};
}

QList<PlatformInfo> EngineApi::readPlatforms(const QJsonValue &reply) { return strictList<PlatformInfo>(reply); }
QList<AccountInfo> EngineApi::readAccounts(const QJsonValue &reply) { return strictList<AccountInfo>(reply); }
QList<TaskInfo> EngineApi::readTasks(const QJsonValue &reply) { return strictList<TaskInfo>(reply); }

QCoro::Task<EngineHealth> EngineApi::health() const
{
    co_return EngineHealth::fromJson(strictObject(co_await m_api.get(QStringLiteral("/api/health"))));
}

QCoro::Task<QList<PlatformInfo>> EngineApi::platforms() const
{
    co_return readPlatforms(co_await m_api.get(QStringLiteral("/api/platforms")));
}

QCoro::Task<QList<AccountInfo>> EngineApi::accounts() const
{
    co_return readAccounts(co_await m_api.get(QStringLiteral("/api/accounts")));
}

QCoro::Task<QString> EngineApi::loginAccount(QString platform, QString account) const
{
    co_return taskId(co_await m_api.post(QStringLiteral("/api/accounts/login"), target(platform, account)));
}

QCoro::Task<QString> EngineApi::checkAccount(QString platform, QString account) const
{
    co_return taskId(co_await m_api.post(QStringLiteral("/api/accounts/check"), target(platform, account)));
}

QCoro::Task<> EngineApi::deleteAccount(QString platform, QString account) const
{
    // Platform and account are each encoded on their own before they are joined with '/'.
    co_await m_api.del(QStringLiteral("/api/accounts/") + seg(platform) + u'/' + seg(account));
}

QCoro::Task<QByteArray> EngineApi::qrImage(QString platform, QString account) const
{
    const ApiQuery query{{QStringLiteral("platform"), platform}, {QStringLiteral("account"), account}};
    co_return co_await m_api.bytes(query);
}

QCoro::Task<QList<TaskInfo>> EngineApi::tasks() const
{
    // Asks for at most kTaskLimit tasks.
    const ApiQuery query{{QStringLiteral("limit"), QString::number(kTaskLimit)}};
    co_return readTasks(co_await m_api.get(QStringLiteral("/api/tasks"), query));
}

QCoro::Task<TaskStatus> EngineApi::task(QString id) const
{
    const QJsonObject o = strictObject(co_await m_api.get(QStringLiteral("/api/tasks/") + seg(id)));
    const QJsonValue status = o.value(QStringLiteral("status"));
    // A missing or null status gives a default TaskState; any other value is read as text through
    // JsonRead.
    TaskStatus out{status.isUndefined() || status.isNull() ? TaskState()
                                                           : TaskState(JsonRead::text(o, QStringLiteral("status"))),
                   JsonRead::text(o, QStringLiteral("message"))};
    co_return out;
}

QCoro::Task<TaskLog> EngineApi::taskLog(QString id, std::optional<qint64> offset) const
{
    std::optional<ApiQuery> query;
    // The offset is sent only when given, so a first call can leave it out.
    if (offset)
        query = ApiQuery{{QStringLiteral("offset"), QString::number(*offset)}};
    const QJsonObject o = strictObject(co_await m_api.get(QStringLiteral("/api/tasks/") + seg(id) + QStringLiteral("/log"), query));
    TaskLog log;
    // Each line goes through JsonLenient::text, while the lines list and the offset themselves go
    // through JsonRead.
    for (const QJsonValue &line : JsonRead::list(o, QStringLiteral("lines")))
        log.lines.append(JsonLenient::text(line));
    log.offset = JsonRead::integer(o, QStringLiteral("offset"));
    co_return log;
}

QCoro::Task<> EngineApi::retryTask(QString id) const
{
    co_await m_api.post(QStringLiteral("/api/tasks/") + seg(id) + QStringLiteral("/retry"), QJsonObject());
}

QCoro::Task<QString> EngineApi::upload(QString localPath, QPointer<QObject> owner) const
{
    const QJsonObject o = co_await m_api.uploadFile(localPath, {}, owner);
    co_return JsonRead::text(o, QStringLiteral("path"));
}

QCoro::Task<> EngineApi::deleteUpload(QString path) const
{
    // The path goes in as an encoded query value.
    co_await m_api.del(QStringLiteral("/api/uploads?path=") + seg(path));
}

PublishReceipt EngineApi::readReceipt(const QJsonValue &reply)
{
    const QJsonObject o = strictObject(reply);
    // "tasks" must be a list, but only its length is kept; its entries are not read.
    if (!o.value(QStringLiteral("tasks")).isArray())
        throw RecordError(QStringLiteral("字段“tasks”应为列表"));
    PublishReceipt receipt;
    receipt.taskCount = o.value(QStringLiteral("tasks")).toArray().size();
    // Each warning goes through JsonLenient::text.
    for (const QJsonValue &w : JsonRead::list(o, QStringLiteral("warnings")))
        receipt.warnings.append(JsonLenient::text(w));
    return receipt;
}

QCoro::Task<PublishReceipt> EngineApi::publish(QJsonObject batch) const
{
    co_return readReceipt(co_await m_api.post(QStringLiteral("/api/publish"), batch));
}

QCoro::Task<PublishReceipt> EngineApi::publish(OrderedJson batch) const
{
    // Gives the same receipt as the QJsonObject overload, but sends the OrderedJson body through
    // postOrdered instead of post.
    co_return readReceipt(co_await m_api.postOrdered(QStringLiteral("/api/publish"), std::move(batch)));
}
