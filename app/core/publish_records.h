#pragma once

#include <QJsonObject>
#include <QString>

// Records of the cloud publish service; strict: a value of the wrong type throws RecordError.
struct PublishLocal
{
    bool opened = false;
    bool online = false;
    QString deviceName;
    QString lastSeen;
    QString boundAt;

    static PublishLocal fromJson(const QJsonObject &o);
};

struct PublishCloud
{
    qint64 status = 0; // 1: the cloud host runs
    QString statusText = QStringLiteral("未开通");
    QString host;

    static PublishCloud fromJson(const QJsonObject &o);
};

struct PublishState
{
    bool opened = false;
    QString mode;
    PublishLocal local;
    PublishCloud cloud;
    qint64 assetCount = 0;
    qint64 assetBytes = 0;
    qint64 maxMb = 120;

    bool isCloud() const { return mode == QLatin1String("cloud"); }
    bool isLocal() const { return mode == QLatin1String("local"); }

    static PublishState fromJson(const QJsonObject &o);
};

// One job of the cloud queue, local or cloud.
struct PublishJob
{
    QString mode = QStringLiteral("local");
    QString title;
    QString status = QStringLiteral("pending");
    QString createdAt;

    static PublishJob fromJson(const QJsonObject &o);
};

// One file in the service's cloud store.
struct PublishAsset
{
    qint64 id = 0;
    qint64 size = 0; // bytes
    QString name;
    QString kind = QStringLiteral("video");

    static PublishAsset fromJson(const QJsonObject &o);
};
