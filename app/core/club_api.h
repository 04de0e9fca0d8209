#pragma once

#include "core/club_records.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <stdexcept>

// The community service could not be reached, or its reply was not a JSON object.
class ClubOffline : public std::runtime_error
{
public:
    explicit ClubOffline(const QString &message) : std::runtime_error(message.toStdString()), message(message) {}
    QString message;
};

// The community service refused the request.
class ClubException : public std::runtime_error
{
public:
    explicit ClubException(const QString &error) : std::runtime_error(error.toStdString()), error(error) {}
    QString error;
};

struct ClubLike
{
    bool liked = false;
    qint64 likes = 0;
};

struct ClubDownload
{
    QString name;
    QString url;
    qint64 cost = 0;
    double balance = 0;
};

using ClubQuery = QList<QPair<QString, QString>>;

// Client of the service's community endpoint; a small value built from the session's origin. The
// bearer token is read from the session at each call.
class ClubApi
{
public:
    explicit ClubApi(QString origin, std::chrono::milliseconds limit = kLimit);

    QString origin() const { return m_origin; }

    QCoro::Task<QJsonObject> get(QString module, QString action, ClubQuery query = {}) const;
    QCoro::Task<QJsonObject> post(QString module, QString action, QJsonObject body = {}) const;

    QCoro::Task<QJsonObject> dashboard() const;
    QCoro::Task<ClubPostPage> posts(QString category, QString kw, int page, QString sort) const;
    QCoro::Task<ClubHot> postsHot() const;
    QCoro::Task<ClubPostDetail> postDetail(qint64 id) const;
    QCoro::Task<QJsonObject> replyPost(qint64 id, QString content) const;
    QCoro::Task<ClubLike> likePost(qint64 id) const;
    QCoro::Task<qint64> createPost(QString category, QString content, QString title) const;
    QCoro::Task<QList<ChatRoom>> chatRooms() const;
    QCoro::Task<QList<ChatMsg>> chatMessages(qint64 room, qint64 after = 0) const;
    QCoro::Task<QJsonObject> chatSend(qint64 room, QString content) const;
    QCoro::Task<QList<CaseItem>> cases(QString category) const;
    QCoro::Task<QList<MallItem>> mallProducts(QString category, QString kw, QString sort) const;
    QCoro::Task<QList<ResourceItem>> resources(QString category, QString kw) const;
    QCoro::Task<ClubDownload> resourceDownload(qint64 id) const;
    QCoro::Task<QList<MarketTool>> marketingTools() const;
    QCoro::Task<MarketResult> marketingGenerate(QString tool, QString topic, QString extra) const;
    QCoro::Task<QList<ToolItem>> tools() const;
    QCoro::Task<QString> runTool(QString tool, QString input, qint64 len, QString mode) const;
    QCoro::Task<QList<NeedItem>> needs(QString category, QString kw) const;

    // The reply object when "ok" is exactly true; ClubOffline or ClubException otherwise.
    static QJsonObject decode(int status, const QByteArray &body);

    static constexpr std::chrono::milliseconds kLimit{25000};

private:
    QCoro::Task<QJsonObject> send(QByteArray verb, QString module, QString action, ClubQuery query,
                                  QByteArray body) const;

    QString m_origin;
    std::chrono::milliseconds m_limit;
};
