#pragma once

#include "core/publish_records.h"

#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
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
    QCoro::Task<QList<PublishJob>> jobs(QString token) const;
    QCoro::Task<QList<PublishAsset>> assets(QString token) const;
    // Binds this computer as the user's executor; sends no token. Answers the reply object.
    QCoro::Task<QJsonObject> bindClaim(QString code, QString deviceId, QString deviceName) const;
    // Queues a cloud job; the platform keys go as one comma-separated text.
    QCoro::Task<> createJob(qint64 assetId, QStringList platforms, QString title, QString token) const;
    // mode is "local" or "cloud"; answers the new state.
    QCoro::Task<PublishState> switchMode(QString mode, QString token) const;

    static constexpr std::chrono::seconds kReadLimit{15};
    static constexpr std::chrono::seconds kWriteLimit{25};

    // The reply object when "ok" is exactly true; PublishException otherwise.
    static QJsonObject decode(int status, const QByteArray &body);

private:
    QCoro::Task<QJsonObject> get(QString action, QString token) const;
    QCoro::Task<QJsonObject> post(QString action, QByteArray body, QString token) const;
    QNetworkRequest request(const QString &action, const QString &token) const;

    QString m_origin;
};
