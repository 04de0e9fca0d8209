#pragma once

#include <QNetworkRequest>
#include <QString>

// A request to one of the service's "/console/api/" endpoints: the query is exactly "action", the
// reply is asked for as JSON, and a non-empty token goes as the bearer token.
QNetworkRequest serviceActionRequest(const QString &origin, const QString &endpoint, const QString &action,
                                     const QString &token);
