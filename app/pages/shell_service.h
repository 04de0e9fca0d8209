#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <qcoro/qcorotask.h>

#include <stdexcept>

// A refusal of the sign-in endpoint, or a reply that is not a JSON object; the message is shown as it is.
class ShellAuthError : public std::runtime_error
{
public:
    explicit ShellAuthError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The two calls the main frame makes to "client_auth.php": a GET of an action with the bearer token
// (throws ShellAuthError or HttpFailure), and the sign-out, whose every failure is swallowed.
QCoro::Task<QJsonObject> shellAuthGet(QString origin, QString action, QList<QPair<QString, QString>> query,
                                      QString token);
QCoro::Task<> shellAuthLogout(QString origin, QString token);
