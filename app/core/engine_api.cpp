#include "core/engine_api.h"

#include "core/json_read.h"
#include "core/task_list_scan.h"

#include <QJsonArray>

namespace {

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

template<typename T>
QList<T> lenientList(const QJsonValue &reply)
{
    QList<T> out;
    for (const QJsonObject &o : JsonLenient::asList(JsonLenient::asMap(reply).value(QStringLiteral("list"))))
        out.append(T::fromJson(o));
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
    return EngineHealth{o.value(QStringLiteral("ok")) == QJsonValue(true),
                        o.value(QStringLiteral("engine_ready")) == QJsonValue(true)};
}

QList<PlatformInfo> EngineApi::readPlatforms(const QJsonValue &reply) { return strictList<PlatformInfo>(reply); }
QList<AccountInfo> EngineApi::readAccounts(const QJsonValue &reply) { return strictList<AccountInfo>(reply); }
QList<TaskInfo> EngineApi::readTasks(const QJsonValue &reply) { return strictList<TaskInfo>(reply); }

QList<TaskInfo> EngineApi::readTaskBody(const QByteArray &body)
{
    if (std::optional<QList<TaskInfo>> fast = scanTaskList(body))
        return *std::move(fast);
    return readTasks(Api::decode(body));
}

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

QCoro::Task<qint64> EngineApi::checkAll() const
{
    const QJsonValue reply = co_await m_api.post(QStringLiteral("/api/accounts/check-all"), QJsonObject());
    co_return JsonRead::integer(JsonLenient::asMap(reply), QStringLiteral("count"));
}

QCoro::Task<> EngineApi::patchAccount(QString platform, QString account, QString group, QString note) const
{
    const QString path = QStringLiteral("/api/accounts/") + seg(platform) + u'/' + seg(account);
    const QJsonObject body{{QStringLiteral("group"), group}, {QStringLiteral("note"), note}};
    co_await m_api.patch(path, body);
}

QCoro::Task<> EngineApi::deleteAccount(QString platform, QString account) const
{
    co_await m_api.del(QStringLiteral("/api/accounts/") + seg(platform) + u'/' + seg(account));
}

QCoro::Task<QByteArray> EngineApi::qrImage(QString platform, QString account) const
{
    const ApiQuery query{{QStringLiteral("platform"), platform}, {QStringLiteral("account"), account}};
    co_return co_await m_api.bytes(query);
}

QCoro::Task<QList<TaskInfo>> EngineApi::tasks() const
{
    const ApiQuery query{{QStringLiteral("limit"), QString::number(kTaskLimit)}};
    co_return readTaskBody(co_await m_api.getBody(QStringLiteral("/api/tasks"), query));
}

QCoro::Task<TaskStatus> EngineApi::task(QString id) const
{
    const QJsonObject o = strictObject(co_await m_api.get(QStringLiteral("/api/tasks/") + seg(id)));
    co_return TaskStatus{JsonRead::text(o, QStringLiteral("status")), JsonRead::text(o, QStringLiteral("message"))};
}

QCoro::Task<TaskLog> EngineApi::taskLog(QString id, std::optional<qint64> offset) const
{
    std::optional<ApiQuery> query;
    if (offset)
        query = ApiQuery{{QStringLiteral("offset"), QString::number(*offset)}};
    const QJsonObject o = strictObject(co_await m_api.get(QStringLiteral("/api/tasks/") + seg(id) + QStringLiteral("/log"), query));
    TaskLog log;
    for (const QJsonValue &line : JsonRead::list(o, QStringLiteral("lines")))
        log.lines.append(JsonLenient::text(line));
    log.offset = JsonRead::integer(o, QStringLiteral("offset"));
    co_return log;
}

QCoro::Task<> EngineApi::retryTask(QString id) const
{
    co_await m_api.post(QStringLiteral("/api/tasks/") + seg(id) + QStringLiteral("/retry"), QJsonObject());
}

QCoro::Task<QString> EngineApi::upload(QString localPath) const
{
    const QJsonObject o = co_await m_api.uploadFile(localPath);
    co_return JsonRead::text(o, QStringLiteral("path"));
}

QCoro::Task<QList<AssetInfo>> EngineApi::uploads() const
{
    co_return lenientList<AssetInfo>(co_await m_api.get(QStringLiteral("/api/uploads")));
}

QCoro::Task<> EngineApi::patchUpload(QString path, QString title, QStringList tags, QString note) const
{
    const QJsonObject body{{QStringLiteral("title"), title},
                           {QStringLiteral("tags"), QJsonArray::fromStringList(tags)},
                           {QStringLiteral("note"), note}};
    const ApiQuery query{{QStringLiteral("path"), path}};
    co_await m_api.patch(QStringLiteral("/api/uploads"), body, query);
}

QCoro::Task<> EngineApi::deleteUpload(QString path) const
{
    co_await m_api.del(QStringLiteral("/api/uploads?path=") + seg(path));
}

QCoro::Task<PublishReceipt> EngineApi::publish(QJsonObject batch) const
{
    const QJsonObject o = strictObject(co_await m_api.post(QStringLiteral("/api/publish"), batch));
    PublishReceipt receipt;
    receipt.taskCount = JsonRead::list(o, QStringLiteral("tasks")).size();
    for (const QJsonValue &w : JsonRead::list(o, QStringLiteral("warnings")))
        receipt.warnings.append(JsonLenient::text(w));
    co_return receipt;
}

QCoro::Task<QList<ScheduleInfo>> EngineApi::schedules() const
{
    co_return lenientList<ScheduleInfo>(co_await m_api.get(QStringLiteral("/api/schedules")));
}

QCoro::Task<ScheduleInfo> EngineApi::createSchedule(QString name, QString file, QString title, QString description,
                                                    QString kind, QList<ScheduleTarget> targets, QString runAt,
                                                    QString repeat) const
{
    OrderedJson targetList = OrderedJson::array();
    for (const ScheduleTarget &t : targets)
        targetList.append(OrderedJson::object({{QStringLiteral("platform"), t.platform}, {QStringLiteral("account"), t.account}}));
    const OrderedJson body = OrderedJson::object({{QStringLiteral("name"), name},
                                                  {QStringLiteral("file"), file},
                                                  {QStringLiteral("title"), title},
                                                  {QStringLiteral("description"), description},
                                                  {QStringLiteral("tags"), OrderedJson::array()},
                                                  {QStringLiteral("kind"), kind},
                                                  {QStringLiteral("targets"), targetList},
                                                  {QStringLiteral("run_at"), runAt},
                                                  {QStringLiteral("repeat"), repeat},
                                                  {QStringLiteral("enabled"), true}});
    co_return ScheduleInfo::fromJson(JsonLenient::asMap(co_await m_api.postOrdered(QStringLiteral("/api/schedules"), body)));
}

QCoro::Task<> EngineApi::patchSchedule(QString id, bool enabled) const
{
    const QJsonObject body{{QStringLiteral("enabled"), enabled}};
    co_await m_api.patch(QStringLiteral("/api/schedules/") + seg(id), body);
}

QCoro::Task<> EngineApi::deleteSchedule(QString id) const
{
    co_await m_api.del(QStringLiteral("/api/schedules/") + seg(id));
}

QCoro::Task<QString> EngineApi::runSchedule(QString id) const
{
    const QJsonValue reply = co_await m_api.post(QStringLiteral("/api/schedules/") + seg(id) + QStringLiteral("/run"), QJsonObject());
    const QJsonValue result = JsonLenient::asMap(reply).value(QStringLiteral("result"));
    if (result.isUndefined() || result.isNull())
        co_return QStringLiteral("已提交");
    co_return jsonTextForm(result);
}

QCoro::Task<QList<TemplateInfo>> EngineApi::templates() const
{
    co_return lenientList<TemplateInfo>(co_await m_api.get(QStringLiteral("/api/templates")));
}

QCoro::Task<TemplateInfo> EngineApi::createTemplate(QString name, QString title, QString description,
                                                    QStringList tags) const
{
    OrderedJson tagList = OrderedJson::array();
    for (const QString &tag : tags)
        tagList.append(tag);
    const OrderedJson body = OrderedJson::object({{QStringLiteral("name"), name},
                                                  {QStringLiteral("title"), title},
                                                  {QStringLiteral("description"), description},
                                                  {QStringLiteral("tags"), tagList},
                                                  {QStringLiteral("kind"), QStringLiteral("video")}});
    co_return TemplateInfo::fromJson(JsonLenient::asMap(co_await m_api.postOrdered(QStringLiteral("/api/templates"), body)));
}

QCoro::Task<> EngineApi::deleteTemplate(QString id) const
{
    co_await m_api.del(QStringLiteral("/api/templates/") + seg(id));
}

QCoro::Task<> EngineApi::useTemplate(QString id) const
{
    co_await m_api.post(QStringLiteral("/api/templates/") + seg(id) + QStringLiteral("/use"), QJsonObject());
}

QCoro::Task<StatsData> EngineApi::stats(int days) const
{
    const ApiQuery query{{QStringLiteral("days"), QString::number(days)}};
    const QJsonValue reply = co_await m_api.get(QStringLiteral("/api/stats"), query);
    co_return StatsData::fromJson(JsonLenient::asMap(reply));
}
