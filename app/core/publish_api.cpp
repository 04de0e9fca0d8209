/*
 * Talks to publish_service.php of the service. Each call builds a request for one action and sends
 * it as a GET or a JSON POST under a time limit. decode then turns the reply into its object or a
 * PublishException. status, jobs and assets read through get; bindClaim, createJob and switchMode
 * write through post. OrderedJson keeps each body's keys in the order written.
 */
#include "core/publish_api.h"

#include "core/http_call.h"
#include "start/core/json_read.h"
#include "core/ordered_json.h"
#include "core/service_request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace {

template<typename T>
QList<T> readList(const QJsonObject &reply)
{
    QList<T> out;
    // Each object under "list" goes through T::fromJson, in reply order.
    for (const QJsonObject &o : JsonRead::objects(reply, QStringLiteral("list")))
        out.append(T::fromJson(o));
    return out;
}

} // namespace

PublishException::PublishException(const QString &error, bool needLogin)
    : std::runtime_error(error.toStdString()), error(error), needLogin(needLogin)
{
}

PublishApi::PublishApi(QString origin) : m_origin(std::move(origin))
{
    // Any number of trailing slashes is chopped.
    while (m_origin.endsWith(u'/'))
        m_origin.chop(1);
}

QJsonObject PublishApi::decode(int status, const QByteArray &body)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    // A body that does not parse, or is not an object, gives a message naming the HTTP status,
    // with needLogin false.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw PublishException(QStringLiteral("服务器返回异常（HTTP %1）").arg(status), false);
    const QJsonObject o = doc.object();
    // Only a JSON true counts; 1 or "true" does not.
    if (o.value(QStringLiteral("ok")) == QJsonValue(true))
        return o;
    const QJsonValue error = o.value(QStringLiteral("error"));
    // A missing or null error gives "操作失败"; any other value is turned into text by jsonTextForm.
    // needLogin is set only when need_login is exactly true.
    const QString message =
        error.isUndefined() || error.isNull() ? QStringLiteral("操作失败") : jsonTextForm(error);
    throw PublishException(message, o.value(QStringLiteral("need_login")) == QJsonValue(true));
}

QNetworkRequest PublishApi::request(const QString &action, const QString &token) const
{
    return serviceActionRequest(m_origin, QStringLiteral("publish_service.php"), action, token);
}

QCoro::Task<QJsonObject> PublishApi::get(QString action, QString token) const
{
    // Reads are limited to kReadLimit, 15 seconds, and writes to kWriteLimit, 25 seconds.
    const HttpResult r = co_await httpSendOrThrow(request(action, token), "GET", {}, kReadLimit);
    co_return decode(r.status, r.body);
}

QCoro::Task<QJsonObject> PublishApi::post(QString action, QByteArray body, QString token) const
{
    QNetworkRequest req = request(action, token);
    req.setRawHeader("Content-Type", "application/json");
    const HttpResult r = co_await httpSendOrThrow(req, "POST", body, kWriteLimit);
    co_return decode(r.status, r.body);
}

QCoro::Task<PublishState> PublishApi::status(QString token) const
{
    co_return PublishState::fromJson(co_await get(QStringLiteral("status"), token));
}

QCoro::Task<QList<PublishJob>> PublishApi::jobs(QString token) const
{
    co_return readList<PublishJob>(co_await get(QStringLiteral("jobs"), token));
}

QCoro::Task<QList<PublishAsset>> PublishApi::assets(QString token) const
{
    co_return readList<PublishAsset>(co_await get(QStringLiteral("assets"), token));
}

QCoro::Task<QJsonObject> PublishApi::bindClaim(QString code, QString deviceId, QString deviceName) const
{
    const OrderedJson body = OrderedJson::object(
        {{QStringLiteral("code"), code}, {QStringLiteral("device_id"), deviceId}, {QStringLiteral("device_name"), deviceName}});
    co_return co_await post(QStringLiteral("bind_claim"), body.toJson(), QString());
}

QCoro::Task<> PublishApi::createJob(qint64 assetId, QStringList platforms, QString title, QString token) const
{
    const OrderedJson body = OrderedJson::object({{QStringLiteral("mode"), "cloud"},
                                                  {QStringLiteral("asset_id"), assetId},
                                                  {QStringLiteral("title"), title},
                                                  {QStringLiteral("platforms"), platforms.join(u',')}});
    // The reply object is dropped; only a thrown failure reaches the caller.
    co_await post(QStringLiteral("job_create"), body.toJson(), token);
}

QCoro::Task<PublishState> PublishApi::switchMode(QString mode, QString token) const
{
    const OrderedJson body = OrderedJson::object({{QStringLiteral("mode"), mode}});
    co_return PublishState::fromJson(co_await post(QStringLiteral("switch_mode"), body.toJson(), token));
}
