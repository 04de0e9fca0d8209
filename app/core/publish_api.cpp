#include "core/publish_api.h"

#include "core/http_call.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

PublishException::PublishException(const QString &error, bool needLogin)
    : std::runtime_error(error.toStdString()), error(error), needLogin(needLogin)
{
}

PublishApi::PublishApi(QString origin) : m_origin(std::move(origin))
{
    while (m_origin.endsWith(u'/'))
        m_origin.chop(1);
}

QJsonObject PublishApi::decode(int status, const QByteArray &body)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw PublishException(QStringLiteral("服务器返回异常（HTTP %1）").arg(status), false);
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("ok")) == QJsonValue(true))
        return o;
    const QJsonValue error = o.value(QStringLiteral("error"));
    QString message;
    if (error.isUndefined() || error.isNull())
        message = QStringLiteral("操作失败");
    else if (error.isString())
        message = error.toString();
    else
        message = QString::fromUtf8(QJsonDocument(QJsonArray{error}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    throw PublishException(message, o.value(QStringLiteral("need_login")) == QJsonValue(true));
}

QCoro::Task<QJsonObject> PublishApi::get(QString action, QString token) const
{
    QUrl url(m_origin + QStringLiteral("/console/api/publish_service.php"));
    url.setQuery(QStringLiteral("action=") + QString::fromLatin1(QUrl::toPercentEncoding(action)));
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    const HttpResult r = co_await httpSendOrThrow(request, "GET", {}, kReadLimit);
    co_return decode(r.status, r.body);
}

QCoro::Task<PublishState> PublishApi::status(QString token) const
{
    const QJsonObject o = co_await get(QStringLiteral("status"), token);
    co_return PublishState::fromJson(o);
}
