#pragma once

#include "core/publish_records.h"

#include <QJsonObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <stdexcept>

// A refusal of the publish service, or a reply that is not a JSON object.
class PublishException : public std::runtime_error
{
public:
    PublishException(const QString &error, bool needLogin);
    QString error;
    bool needLogin;
};

// Client of the service's cloud publish endpoint; a small value built for each use.
class PublishApi
{
public:
    explicit PublishApi(QString origin);

    QCoro::Task<PublishState> status(QString token) const;

    static constexpr std::chrono::seconds kReadLimit{15};
    static constexpr std::chrono::seconds kWriteLimit{25};

    // The reply object when "ok" is exactly true; PublishException otherwise.
    static QJsonObject decode(int status, const QByteArray &body);

private:
    QCoro::Task<QJsonObject> get(QString action, QString token) const;

    QString m_origin;
};
