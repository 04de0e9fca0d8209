/*
 * Builds the request for one service action from the origin, the console API path, the endpoint,
 * the action query, a JSON Accept header and an optional bearer token.
 */
#include "core/service_request.h"

#include <QUrl>

QNetworkRequest serviceActionRequest(const QString &origin, const QString &endpoint, const QString &action,
                                     const QString &token)
{
    QUrl url(origin + QStringLiteral("/console/api/") + endpoint);
    // The action is percent-encoded, so an "&" or "=" in it cannot add further query parameters.
    url.setQuery(QStringLiteral("action=") + QString::fromLatin1(QUrl::toPercentEncoding(action)));
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    return request;
}
