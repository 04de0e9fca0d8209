/*
 * Calls the console's client_auth.php endpoint for the main frame. authRequest builds the URL from
 * the action and extra query pairs, each percent-encoded, with a JSON Accept header and an
 * optional bearer token. shellAuthGet sends it as a GET with a 15 s limit, and decode turns the
 * reply into its JSON object or a ShellAuthError. shellAuthLogout posts an empty JSON body to the
 * logout action with a 20 s limit and ignores any failure.
 */
#include "pages/shell_service.h"

#include "core/http_call.h"

#include <QJsonDocument>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>

namespace {

QNetworkRequest authRequest(const QString &origin, const QString &action, const QList<QPair<QString, QString>> &query,
                            const QString &token)
{
    // Keys and values are encoded one by one, so a value cannot split the pairs. For example,
    // action "me" with ("a", "x&y") gives action=me&a=x%26y.
    QString q = QStringLiteral("action=") + QString::fromLatin1(QUrl::toPercentEncoding(action));
    for (const auto &[key, value] : query)
        q += u'&' + QString::fromLatin1(QUrl::toPercentEncoding(key)) + u'='
             + QString::fromLatin1(QUrl::toPercentEncoding(value));
    QUrl url(origin + QStringLiteral("/console/api/client_auth.php"));
    // StrictMode, since the query is already encoded.
    url.setQuery(q, QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    return request;
}

QJsonObject decode(const HttpResult &r)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.body, &err);
    // A body that does not parse, or is not an object, becomes an error naming the HTTP status.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw ShellAuthError(QStringLiteral("服务器返回异常（HTTP %1）").arg(r.status));
    const QJsonObject o = doc.object();
    // Only a JSON boolean true counts as success; "true" or 1 do not.
    if (o.value(QStringLiteral("ok")) == QJsonValue(true))
        return o;
    const QJsonValue error = o.value(QStringLiteral("error"));
    if (error.isUndefined() || error.isNull())
        throw ShellAuthError(QStringLiteral("操作失败"));
    // A non-string error is converted through QVariant; for example, 42 becomes "42".
    throw ShellAuthError(error.isString() ? error.toString() : error.toVariant().toString());
}

} // namespace

QCoro::Task<QJsonObject> shellAuthGet(QString origin, QString action, QList<QPair<QString, QString>> query,
                                      QString token)
{
    const HttpResult r = co_await httpSendOrThrow(authRequest(origin, action, query, token), "GET", {},
                                                  std::chrono::milliseconds(15000));
    co_return decode(r);
}

QCoro::Task<> shellAuthLogout(QString origin, QString token)
{
    try {
        QNetworkRequest request = authRequest(origin, QStringLiteral("logout"), {}, token);
        request.setRawHeader("Content-Type", "application/json");
        const HttpResult r = co_await httpSend(request, "POST", "{}", std::chrono::milliseconds(20000));
        (void)r;
    } catch (...) {
        // Signing out here never depends on the service.
    }
}
