#pragma once

#include "start/core/qor_user.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <stdexcept>

// A refusal of the sign-in service, or a reply that is not a JSON object. what() is the message.
class AuthException : public std::runtime_error
{
public:
    explicit AuthException(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

struct LoginResult
{
    QString token;
    QorUser user;

    // "token" (text) and "user" (object) are both required; RecordError otherwise.
    static LoginResult fromJson(const QJsonObject &o);
};

// A QR sign-in ticket.
struct Ticket
{
    QString ticket;
    QString qr;
    int expireIn = 600; // seconds

    static Ticket fromJson(const QJsonObject &o);
};

struct PollResult
{
    QString status = QStringLiteral("pending");
    QString username;

    bool confirmed() const { return status == QLatin1String("confirmed") || status == QLatin1String("consumed"); }
    bool expired() const { return status == QLatin1String("expired") || status == QLatin1String("invalid"); }

    static PollResult fromJson(const QJsonObject &o);
};

// Time limits of one whole exchange.
struct AuthLimits
{
    std::chrono::milliseconds get{15000};
    std::chrono::milliseconds post{20000};
};

using QueryPairs = QList<QPair<QString, QString>>;

// Client of the service's sign-in endpoint "client_auth.php" and of "send_code.php"; a small value
// built for each use. Failures: AuthException (refusal or a reply that is not a JSON object),
// HttpFailure (unreachable or timed out), RecordError (a result value of the wrong type).
class AuthApi
{
public:
    using Limits = AuthLimits;

    explicit AuthApi(QString origin, Limits limits = Limits());

    QString origin() const { return m_origin; }

    QCoro::Task<QJsonObject> get(QString action, QueryPairs query = {}, QString token = {}) const;
    QCoro::Task<QJsonObject> post(QString action, QJsonObject body, QString token = {}) const;

    // mode is "password" or "code".
    QCoro::Task<LoginResult> login(QString mode, QString username, QString password, QString target = {},
                                   QString code = {}) const;
    QCoro::Task<Ticket> create() const;
    QCoro::Task<PollResult> poll(QString ticket) const;
    QCoro::Task<LoginResult> grant(QString ticket) const;
    // Lets the browser that made the ticket sign in as the token's user; answers that user's name.
    QCoro::Task<QString> confirm(QString ticket, QString token) const;
    QCoro::Task<QorUser> me(QString token) const;
    // Never fails.
    QCoro::Task<> logout(QString token) const;

    // scene is "login" or "register". A reply that is not JSON fails with RecordError.
    QCoro::Task<> sendCode(QString target, QString scene) const;

    // The endpoint address whose query is exactly "action" plus the extra pairs, each percent-encoded.
    QUrl endpoint(const QString &action, const QueryPairs &query = {}) const;
    // The reply object when "ok" is exactly true; AuthException otherwise.
    static QJsonObject decode(int status, const QByteArray &body);

    static constexpr const char *kDevice = "Windows 客户端";

private:
    QString m_origin;
    Limits m_limits;
};
