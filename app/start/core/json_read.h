#pragma once

#include "start_export.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QString>
#include <stdexcept>

// A record value of the wrong type.
class LANZO_START_EXPORT RecordError : public std::runtime_error
{
public:
    explicit RecordError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Strict readers: absent or null gives the default, a value of another type throws RecordError.
namespace JsonRead {

LANZO_START_EXPORT QString text(const QJsonObject &o, const QString &key, const QString &def = {});
// A text that must be there: absent and null throw as well.
LANZO_START_EXPORT QString requiredText(const QJsonObject &o, const QString &key);
LANZO_START_EXPORT qint64 integer(const QJsonObject &o, const QString &key, qint64 def = 0); // any number, truncated
LANZO_START_EXPORT double real(const QJsonObject &o, const QString &key, double def = 0);
LANZO_START_EXPORT bool flag(const QJsonObject &o, const QString &key); // only the literal true
LANZO_START_EXPORT QJsonObject object(const QJsonObject &o, const QString &key);
LANZO_START_EXPORT QJsonArray list(const QJsonObject &o, const QString &key);
// Every item must be an object.
LANZO_START_EXPORT QList<QJsonObject> objects(const QJsonObject &o, const QString &key);

} // namespace JsonRead

// Converting readers: they take any value and never fail.
namespace JsonLenient {

// The empty text for null or absent, otherwise the value's text form (12 gives "12", true gives "true").
LANZO_START_EXPORT QString text(const QJsonValue &v);
// A number truncated; otherwise the text form read as a decimal integer; 0 when that fails.
LANZO_START_EXPORT qint64 integer(const QJsonValue &v);
// A number; otherwise the text form read as a real number; 0 when that fails.
LANZO_START_EXPORT double real(const QJsonValue &v);
// A list gives each item's text form without the empty ones; a text gives its pieces split at every
// run of ",", "，" and white space; anything else gives an empty list.
LANZO_START_EXPORT QStringList tags(const QJsonValue &v);
// True for the literal true and for the number 1; false for anything else.
LANZO_START_EXPORT bool trueOrOne(const QJsonValue &v);
// The value when it is an object, otherwise an empty object.
LANZO_START_EXPORT QJsonObject asMap(const QJsonValue &v);
// The items of a list that are objects, in order; otherwise an empty list.
LANZO_START_EXPORT QList<QJsonObject> asList(const QJsonValue &v);

} // namespace JsonLenient

// The text form of any JSON value: texts as they are, numbers in their shortest form, literals as
// written, lists and objects as compact JSON; null gives "null".
LANZO_START_EXPORT QString jsonTextForm(const QJsonValue &v);

// Splits typed topics at every run of ",", "，" and white space; empty pieces are dropped.
LANZO_START_EXPORT QStringList splitTopics(const QString &text);
