/*
 * AppApi reads and changes the user's account through the service's "client_app.php". get and post
 * build a request with serviceActionRequest and send it under a fixed read or write limit. decode
 * checks the status and the "ok" flag. Connection failures become AppApiOffline, and refusals
 * become AppApiException. The typed methods turn accepted replies into records through lenient
 * readers.
 */
#include "core/app_api.h"

#include "core/http_call.h"
#include "core/json_key.h"
#include "start/core/json_read.h"
#include "core/service_request.h"

#include <QJsonDocument>

namespace {

QString s(const QJsonObject &o, const char *key)
{
    return JsonLenient::text(o.value(jsonKey(key)));
}

// Reads the reply's "list" leniently and builds one record from each object in it.
template<typename T>
QList<T> records(const QJsonObject &reply)
{
    QList<T> out;
    for (const QJsonObject &o : JsonLenient::asList(reply.value(jsonKey("list"))))
        out.append(T::fromJson(o));
    return out;
}

} // namespace

AppProfile AppProfile::fromJson(const QJsonObject &reply)
{
    const QJsonObject user = JsonLenient::asMap(reply.value(jsonKey("user")));
    const QJsonObject member = JsonLenient::asMap(reply.value(jsonKey("member")));
    AppProfile p;
    p.id = JsonLenient::integer(user.value(jsonKey("id")));
    p.username = s(user, "username");
    p.email = s(user, "email");
    p.phone = s(user, "phone");
    p.coin = JsonLenient::real(user.value(jsonKey("coin")));
    p.levelText = s(member, "level_text");
    // An empty or missing member level falls back to the default level label.
    if (p.levelText.isEmpty())
        p.levelText = QStringLiteral("普通会员");
    p.expireAt = s(member, "expire_at");
    p.createdAt = s(user, "created_at");
    return p;
}

AppNotice AppNotice::fromJson(const QJsonObject &o)
{
    return {.id = JsonLenient::integer(o.value(jsonKey("id"))),
            .title = s(o, "title"),
            .body = s(o, "body"),
            .kind = s(o, "kind"),
            .read = JsonLenient::trueOrOne(o.value(jsonKey("read"))),
            .createdAt = s(o, "created_at")};
}

AppNotices AppNotices::fromJson(const QJsonObject &reply)
{
    return {.list = records<AppNotice>(reply), .unread = JsonLenient::integer(reply.value(jsonKey("unread")))};
}

AppDevice AppDevice::fromJson(const QJsonObject &o)
{
    return {.deviceId = s(o, "device_id"),
            .deviceName = s(o, "device_name"),
            .platform = s(o, "platform"),
            .lastSeen = s(o, "last_seen"),
            .online = o.value(jsonKey("online")) == QJsonValue(true),
            .current = o.value(jsonKey("current")) == QJsonValue(true)};
}

AppOrder AppOrder::fromJson(const QJsonObject &o)
{
    return {.orderNo = s(o, "order_no"),
            .subject = s(o, "subject"),
            .amount = JsonLenient::real(o.value(jsonKey("amount"))),
            .status = s(o, "status"),
            .statusText = s(o, "status_text"),
            .payway = s(o, "payway"),
            .createdAt = s(o, "created_at")};
}

// Trailing slashes are trimmed so the origin joins cleanly with the endpoint name.
AppApi::AppApi(QString origin) : m_origin(std::move(origin))
{
    while (m_origin.endsWith(u'/'))
        m_origin.chop(1);
}

// Checks run in order: a 404 first, so a not-found page is reported as not deployed, then a body
// that is not a JSON object, then "ok", "need_login" and "error". Example: {"ok":1} is not exactly
// true, so it is treated as a refusal.
QJsonObject AppApi::decode(int status, const QByteArray &body)
{
    if (status == 404)
        throw AppApiOffline(QStringLiteral("平台接口未部署（client_app.php 404）"));
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw AppApiOffline(QStringLiteral("平台接口返回异常（HTTP %1）").arg(status));
    const QJsonObject o = doc.object();
    // Only a JSON true counts; 1 or "true" falls through to the refusal branches.
    if (o.value(jsonKey("ok")) == QJsonValue(true))
        return o;
    if (o.value(jsonKey("need_login")) == QJsonValue(true))
        throw AppApiException(QStringLiteral("登录已失效，请重新登录"), true);
    const QJsonValue error = o.value(jsonKey("error"));
    if (error.isUndefined() || error.isNull())
        throw AppApiException(QStringLiteral("操作失败"));
    throw AppApiException(jsonTextForm(error));
}

// POST gets a JSON content type and the write limit; any other verb gets the read limit.
QCoro::Task<QJsonObject> AppApi::send(QByteArray verb, QString action, QByteArray body, QString token) const
{
    QNetworkRequest request = serviceActionRequest(m_origin, QStringLiteral("client_app.php"), action, token);
    const bool post = verb == "POST";
    if (post)
        request.setRawHeader("Content-Type", "application/json");
    HttpResult r;
    try {
        r = co_await httpSendOrThrow(request, verb, body, post ? kWriteLimit : kReadLimit);
    } catch (const HttpFailure &e) {
        throw AppApiOffline(QStringLiteral("连不上平台：") + e.message());
    }
    co_return decode(r.status, r.body);
}

// Not a coroutine: it returns send's task directly, with the action and token moved into send's
// parameters.
QCoro::Task<QJsonObject> AppApi::get(QString action, QString token) const
{
    return send("GET", std::move(action), {}, std::move(token));
}

QCoro::Task<QJsonObject> AppApi::post(QString action, QJsonObject body, QString token) const
{
    return send("POST", std::move(action), QJsonDocument(body).toJson(QJsonDocument::Compact), std::move(token));
}

QCoro::Task<AppProfile> AppApi::profile(QString token) const
{
    co_return AppProfile::fromJson(co_await get(jsonKey("profile"), token));
}

QCoro::Task<AppNotices> AppApi::notices(QString token) const
{
    co_return AppNotices::fromJson(co_await get(jsonKey("notices"), token));
}

// The reply is discarded; only the exception decode throws on a refusal reaches the caller.
QCoro::Task<> AppApi::readNotice(QString token, qint64 id) const
{
    QJsonObject body;
    body.insert(jsonKey("id"), id);
    co_await post(jsonKey("notice_read"), body, token);
}

QCoro::Task<QList<AppDevice>> AppApi::devices(QString token) const
{
    co_return records<AppDevice>(co_await get(jsonKey("devices"), token));
}

QCoro::Task<> AppApi::revokeDevice(QString token, QString deviceId) const
{
    QJsonObject body;
    body.insert(jsonKey("device_id"), deviceId);
    co_await post(jsonKey("device_revoke"), body, token);
}

QCoro::Task<QList<AppOrder>> AppApi::orders(QString token) const
{
    co_return records<AppOrder>(co_await get(jsonKey("orders"), token));
}
