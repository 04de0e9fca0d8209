#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <stdexcept>

// A record value of the wrong type.
class RecordError : public std::runtime_error
{
public:
    explicit RecordError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Strict readers: absent or null gives the default, a value of another type throws RecordError.
namespace JsonRead {

QString text(const QJsonObject &o, const QString &key, const QString &def = {});
qint64 integer(const QJsonObject &o, const QString &key, qint64 def = 0); // any number, truncated
double real(const QJsonObject &o, const QString &key, double def = 0);
bool flag(const QJsonObject &o, const QString &key); // only the literal true
QJsonObject object(const QJsonObject &o, const QString &key);
QJsonArray list(const QJsonObject &o, const QString &key);
// Every item must be an object.
QList<QJsonObject> objects(const QJsonObject &o, const QString &key);

} // namespace JsonRead
