#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <stdexcept>

// The account service could not be reached, is not deployed, or answered something that is not a
// JSON object. what() is the message.
class AppApiOffline : public std::runtime_error
{
public:
    explicit AppApiOffline(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The account service answered and refused. needLogin: the sign-in has expired.
class AppApiException : public std::runtime_error
{
public:
    explicit AppApiException(const QString &message, bool needLogin = false)
        : std::runtime_error(message.toStdString()), m_needLogin(needLogin)
    {
    }
    QString message() const { return QString::fromUtf8(what()); }
    bool needLogin() const { return m_needLogin; }

private:
    bool m_needLogin;
};

// Records of the account endpoint. Their readers never fail: odd values become empty texts and zeros.
struct AppProfile
{
    qint64 id = 0;
    QString username;
    QString email;
    QString phone;
    double coin = 0;
    QString levelText;
    QString expireAt;
    QString createdAt;

    // From the reply's "user" and "member" objects.
    static AppProfile fromJson(const QJsonObject &reply);
};

struct AppNotice
{
    qint64 id = 0;
    QString title;
    QString body;
    QString kind;
    bool read = false;
    QString createdAt;

    static AppNotice fromJson(const QJsonObject &o);
};

struct AppNotices
{
    QList<AppNotice> list;
    qint64 unread = 0;

    static AppNotices fromJson(const QJsonObject &reply);
};

struct AppDevice
{
    QString deviceId;
    QString deviceName;
    QString platform;
    QString lastSeen;
    bool online = false;
    bool current = false; // this computer

    static AppDevice fromJson(const QJsonObject &o);
};

struct AppOrder
{
    QString orderNo;
    QString subject;
    double amount = 0;
    QString status;
    QString statusText;
    QString payway;
    QString createdAt;

    static AppOrder fromJson(const QJsonObject &o);
};

// Client of the service's account endpoint "client_app.php"; a small value built for each use,
// with the token passed per call.
class AppApi
{
public:
    explicit AppApi(QString origin);

    QString origin() const { return m_origin; }

    QCoro::Task<AppProfile> profile(QString token) const;
    QCoro::Task<AppNotices> notices(QString token) const;
    QCoro::Task<> readNotice(QString token, qint64 id) const;
    QCoro::Task<QList<AppDevice>> devices(QString token) const;
    // Signs that device out.
    QCoro::Task<> revokeDevice(QString token, QString deviceId) const;
    QCoro::Task<QList<AppOrder>> orders(QString token) const;

    // The reply object when "ok" is exactly true; AppApiOffline or AppApiException otherwise.
    static QJsonObject decode(int status, const QByteArray &body);

    static constexpr std::chrono::seconds kReadLimit{15};
    static constexpr std::chrono::seconds kWriteLimit{20};

private:
    QCoro::Task<QJsonObject> send(QByteArray verb, QString action, QByteArray body, QString token) const;
    QCoro::Task<QJsonObject> get(QString action, QString token) const;
    QCoro::Task<QJsonObject> post(QString action, QJsonObject body, QString token) const;

    QString m_origin;
};
