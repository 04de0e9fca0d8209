/*
 * Turns each engine action into one request made through a copy of the client. Every method takes
 * that copy first, then builds a path, a query or a JSON body, awaits the reply and reads it with
 * lenient readers, so odd fields take defaults and do not fail. Bodies sent through postOrdered
 * keep their keys in the order written here.
 */
#include "core/platform_api.h"

#include "start/core/json_read.h"

#include <QJsonArray>

namespace {

// Every caller-supplied id, platform or account that lands in a URL path goes through here, so a
// slash or a question mark inside it cannot split or end the path.
QString pathSeg(const QString &text) { return Api::encode(text); }

// A reply that is not an object, or whose "list" is missing or not an array, yields an empty list
// rather than a failure.
template<typename T>
QList<T> lenientList(const QJsonValue &reply)
{
    QList<T> out;
    for (const QJsonObject &o : JsonLenient::asList(JsonLenient::asMap(reply).value(QStringLiteral("list"))))
        out.append(T::fromJson(o));
    return out;
}

} // namespace

// Throws before any request is built, so a call without a client sends nothing.
Api PlatformApi::client() const
{
    if (!m_api)
        throw EngineError(notConnectedText());
    return *m_api;
}

QCoro::Task<QList<ScheduleInfo>> PlatformApi::schedules() const
{
    const Api api = client();
    co_return lenientList<ScheduleInfo>(co_await api.get(QStringLiteral("/api/schedules")));
}

// The caller has no say over tags, which go out as an empty array, or over enabled, which is
// always true, so a new schedule is live at once.
QCoro::Task<ScheduleInfo> PlatformApi::createSchedule(QString name, QString file, QString title, QString description,
                                                      QString kind, QList<ScheduleTarget> targets, QString runAt,
                                                      QString repeat) const
{
    const Api api = client();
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
    co_return ScheduleInfo::fromJson(JsonLenient::asMap(co_await api.postOrdered(QStringLiteral("/api/schedules"), body)));
}

// The id is a single path segment: an id "a/b" is sent encoded and does not reach a nested route.
QCoro::Task<> PlatformApi::patchSchedule(QString id, bool enabled) const
{
    const Api api = client();
    const QJsonObject body{{QStringLiteral("enabled"), enabled}};
    co_await api.patch(QStringLiteral("/api/schedules/") + pathSeg(id), body);
}

QCoro::Task<> PlatformApi::deleteSchedule(QString id) const
{
    const Api api = client();
    co_await api.del(QStringLiteral("/api/schedules/") + pathSeg(id));
}

// Only a missing "result" or an explicit null gives the fixed text; false, 0 or an empty string
// still go through jsonTextForm.
QCoro::Task<QString> PlatformApi::runSchedule(QString id) const
{
    const Api api = client();
    const QJsonValue reply =
        co_await api.post(QStringLiteral("/api/schedules/") + pathSeg(id) + QStringLiteral("/run"), QJsonObject());
    const QJsonValue result = JsonLenient::asMap(reply).value(QStringLiteral("result"));
    if (result.isUndefined() || result.isNull())
        co_return QStringLiteral("已提交");
    co_return jsonTextForm(result);
}

QCoro::Task<QList<TemplateInfo>> PlatformApi::templates() const
{
    const Api api = client();
    co_return lenientList<TemplateInfo>(co_await api.get(QStringLiteral("/api/templates")));
}

// kind is fixed to "video", whatever the tags or texts say.
QCoro::Task<TemplateInfo> PlatformApi::createTemplate(QString name, QString title, QString description,
                                                      QStringList tags) const
{
    const Api api = client();
    OrderedJson tagList = OrderedJson::array();
    for (const QString &tag : tags)
        tagList.append(tag);
    const OrderedJson body = OrderedJson::object({{QStringLiteral("name"), name},
                                                  {QStringLiteral("title"), title},
                                                  {QStringLiteral("description"), description},
                                                  {QStringLiteral("tags"), tagList},
                                                  {QStringLiteral("kind"), QStringLiteral("video")}});
    co_return TemplateInfo::fromJson(JsonLenient::asMap(co_await api.postOrdered(QStringLiteral("/api/templates"), body)));
}

QCoro::Task<> PlatformApi::deleteTemplate(QString id) const
{
    const Api api = client();
    co_await api.del(QStringLiteral("/api/templates/") + pathSeg(id));
}

QCoro::Task<> PlatformApi::useTemplate(QString id) const
{
    const Api api = client();
    co_await api.post(QStringLiteral("/api/templates/") + pathSeg(id) + QStringLiteral("/use"), QJsonObject());
}

// days travels as a query value, so stats(30) requests "/api/stats?days=30".
QCoro::Task<StatsData> PlatformApi::stats(int days) const
{
    const Api api = client();
    const ApiQuery query{{QStringLiteral("days"), QString::number(days)}};
    co_return StatsData::fromJson(JsonLenient::asMap(co_await api.get(QStringLiteral("/api/stats"), query)));
}

QCoro::Task<QList<AssetInfo>> PlatformApi::assets() const
{
    const Api api = client();
    co_return lenientList<AssetInfo>(co_await api.get(QStringLiteral("/api/uploads")));
}

// The file is named by its engine path in the query, not in the URL path, so a path with slashes
// needs no per-segment encoding.
QCoro::Task<> PlatformApi::patchAsset(QString path, QString title, QStringList tags, QString note) const
{
    const Api api = client();
    const QJsonObject body{{QStringLiteral("title"), title},
                           {QStringLiteral("tags"), QJsonArray::fromStringList(tags)},
                           {QStringLiteral("note"), note}};
    const ApiQuery query{{QStringLiteral("path"), path}};
    co_await api.patch(QStringLiteral("/api/uploads"), body, query);
}

// platform and account are encoded one by one and joined with a bare slash, so an account "a/b" on
// platform "x" gives "/api/accounts/x/a%2Fb".
QCoro::Task<> PlatformApi::patchAccount(QString platform, QString account, QString group, QString note) const
{
    const Api api = client();
    const QString path = QStringLiteral("/api/accounts/") + pathSeg(platform) + u'/' + pathSeg(account);
    const QJsonObject body{{QStringLiteral("group"), group}, {QStringLiteral("note"), note}};
    co_await api.patch(path, body);
}

// The reply is read as an object, so a reply without "count" gives 0.
QCoro::Task<qint64> PlatformApi::checkAll() const
{
    const Api api = client();
    const QJsonValue reply = co_await api.post(QStringLiteral("/api/accounts/check-all"), QJsonObject());
    co_return JsonRead::integer(JsonLenient::asMap(reply), QStringLiteral("count"));
}
