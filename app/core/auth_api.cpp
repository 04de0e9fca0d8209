/*
 * AuthApi is the client of the sign-in endpoint "/console/api/client_auth.php", with the action
 * name sent in the query. get and post build a JSON request, add a Bearer token when one is given,
 * send it under the limits passed at construction, and accept only an object whose "ok" is true.
 * On top of them sit password or code login, the QR ticket flow (create, poll, grant),
 * confirmation of a scanned ticket, the signed-in user, and logout, which never throws. sendCode
 * uses a separate endpoint and reports malformed replies as RecordError.
 */
#include "core/auth_api.h"

#include "core/http_call.h"
#include "start/core/json_read.h"

#include <QJsonDocument>
#include <QUrl>

namespace {

// The reply when "ok" is exactly true; otherwise AuthException with the text form of "error", or
// fallback when there is none.
QJsonObject acceptedOrThrow(const QJsonObject &o, const QString &fallback)
{
    // Only a JSON true counts; "ok": 1 or "ok": "true" is treated as a refusal.
    if (o.value(QStringLiteral("ok")) == QJsonValue(true))
        return o;
    const QJsonValue error = o.value(QStringLiteral("error"));
    if (error.isUndefined() || error.isNull())
        throw AuthException(fallback);
    throw AuthException(jsonTextForm(error));
}

// A missing key or a value that is not an object gives RecordError naming the key.
QJsonObject requiredObject(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (!v.isObject())
        throw RecordError(QStringLiteral("字段“%1”应为对象").arg(key));
    return v.toObject();
}

QString percent(const QString &s)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(s));
}

QNetworkRequest jsonRequest(const QUrl &url, const QString &token)
{
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    // The Authorization header is added only when a token is given.
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    return request;
}

} // namespace

AuthException::AuthException(const QString &message) : std::runtime_error(message.toStdString()) {}

LoginResult LoginResult::fromJson(const QJsonObject &o)
{
    LoginResult r;
    r.token = JsonRead::requiredText(o, QStringLiteral("token"));
    r.user = QorUser::fromJson(requiredObject(o, QStringLiteral("user")));
    return r;
}

Ticket Ticket::fromJson(const QJsonObject &o)
{
    Ticket t;
    t.ticket = JsonRead::requiredText(o, QStringLiteral("ticket"));
    t.qr = JsonRead::text(o, QStringLiteral("qr"));
    // 600 is passed as the default when the value is absent. The value is clamped to 0..2^30
    // before the cast to int, so -5 becomes 0 and 2^40 becomes 2^30.
    t.expireIn = int(qBound<qint64>(0, JsonRead::integer(o, QStringLiteral("expire_in"), 600), qint64(1) << 30));
    JsonRead::text(o, QStringLiteral("deeplink")); // read, not used; another type is a failure
    return t;
}

PollResult PollResult::fromJson(const QJsonObject &o)
{
    PollResult p;
    p.status = JsonRead::text(o, QStringLiteral("status"), QStringLiteral("pending"));
    p.username = JsonRead::text(JsonRead::object(o, QStringLiteral("user")), QStringLiteral("username"));
    JsonRead::text(o, QStringLiteral("device")); // read, not used; another type is a failure
    return p;
}

AuthApi::AuthApi(QString origin, Limits limits) : m_origin(std::move(origin)), m_limits(limits)
{
    while (m_origin.endsWith(u'/'))
        m_origin.chop(1);
}

QUrl AuthApi::endpoint(const QString &action, const QueryPairs &query) const
{
    // The action always comes first, and every key and value is percent-encoded. Example: action
    // poll with ticket "a b" gives action=poll&ticket=a%20b.
    QString q = QStringLiteral("action=") + percent(action);
    for (const auto &pair : query)
        q += u'&' + percent(pair.first) + u'=' + percent(pair.second);
    QUrl url(m_origin + QStringLiteral("/console/api/client_auth.php"));
    url.setQuery(q, QUrl::StrictMode);
    return url;
}

// The status appears only in the message. A reply with status 500 and a JSON body whose "ok" is
// true is accepted.
QJsonObject AuthApi::decode(int status, const QByteArray &body)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw AuthException(QStringLiteral("服务器返回异常（HTTP %1）").arg(status));
    return acceptedOrThrow(doc.object(), QStringLiteral("操作失败"));
}

QCoro::Task<QJsonObject> AuthApi::get(QString action, QueryPairs query, QString token) const
{
    const QNetworkRequest request = jsonRequest(endpoint(action, query), token);
    const HttpResult r = co_await httpSendOrThrow(request, "GET", {}, m_limits.get);
    co_return decode(r.status, r.body);
}

QCoro::Task<QJsonObject> AuthApi::post(QString action, QJsonObject body, QString token) const
{
    QNetworkRequest request = jsonRequest(endpoint(action), token);
    request.setRawHeader("Content-Type", "application/json");
    const HttpResult r = co_await httpSendOrThrow(request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact),
                                                  m_limits.post);
    co_return decode(r.status, r.body);
}

QCoro::Task<LoginResult> AuthApi::login(QString mode, QString username, QString password, QString target,
                                        QString code) const
{
    // Every field is sent even when empty, together with the fixed device name.
    const QJsonObject body{{QStringLiteral("mode"), mode},
                           {QStringLiteral("username"), username},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("target"), target},
                           {QStringLiteral("code"), code},
                           {QStringLiteral("device"), QString::fromUtf8(kDevice)}};
    const QJsonObject o = co_await post(QStringLiteral("login"), body);
    co_return LoginResult::fromJson(o);
}

QCoro::Task<Ticket> AuthApi::create() const
{
    const QJsonObject body{{QStringLiteral("scene"), QStringLiteral("app")},
                           {QStringLiteral("device"), QString::fromUtf8(kDevice)}};
    const QJsonObject o = co_await post(QStringLiteral("create"), body);
    co_return Ticket::fromJson(o);
}

QCoro::Task<PollResult> AuthApi::poll(QString ticket) const
{
    const QueryPairs query{{QStringLiteral("ticket"), ticket}};
    const QJsonObject o = co_await get(QStringLiteral("poll"), query);
    co_return PollResult::fromJson(o);
}

QCoro::Task<LoginResult> AuthApi::grant(QString ticket) const
{
    const QJsonObject body{{QStringLiteral("ticket"), ticket}};
    const QJsonObject o = co_await post(QStringLiteral("grant"), body);
    co_return LoginResult::fromJson(o);
}

QCoro::Task<QString> AuthApi::confirm(QString ticket, QString token) const
{
    const QJsonObject body{{QStringLiteral("ticket"), ticket}};
    const QJsonObject o = co_await post(QStringLiteral("scan_confirm"), body, token);
    co_return JsonRead::text(JsonRead::object(o, QStringLiteral("user")), QStringLiteral("username"));
}

QCoro::Task<QorUser> AuthApi::me(QString token) const
{
    const QJsonObject o = co_await get(QStringLiteral("me"), QueryPairs(), token);
    co_return QorUser::fromJson(requiredObject(o, QStringLiteral("user")));
}

// Any failure is swallowed, so awaiting logout never throws.
QCoro::Task<> AuthApi::logout(QString token) const
{
    try {
        co_await post(QStringLiteral("logout"), QJsonObject(), token);
    } catch (...) {
    }
}

// Sends no Accept or token header and never checks the status. A body that does not parse, or is
// not an object, gives RecordError instead of AuthException.
QCoro::Task<> AuthApi::sendCode(QString target, QString scene) const
{
    QNetworkRequest request(QUrl(m_origin + QStringLiteral("/console/api/send_code.php")));
    request.setRawHeader("Content-Type", "application/json");
    const QJsonObject body{{QStringLiteral("target"), target}, {QStringLiteral("scene"), scene}};
    const HttpResult r = co_await httpSendOrThrow(request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact),
                                                  m_limits.post);
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.body, &err);
    if (err.error != QJsonParseError::NoError)
        throw RecordError(QStringLiteral("无法解析服务器的回复（HTTP %1）：%2").arg(r.status).arg(err.errorString()));
    if (!doc.isObject())
        throw RecordError(QStringLiteral("服务器的回复应为 JSON 对象（HTTP %1）").arg(r.status));
    // Called only for its throw; the accepted object is discarded.
    acceptedOrThrow(doc.object(), QStringLiteral("验证码发送失败"));
}
