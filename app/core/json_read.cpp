/*
 * Reads typed members of a JSON object under one rule. A missing or null member gives the caller's
 * default, or an empty object or array. A member of any other type throws RecordError, whose
 * message names the member and the kind it should be. flag is the exception: it never throws.
 */
#include "core/json_read.h"

#include <cmath>

RecordError::RecordError(const QString &message) : std::runtime_error(message.toStdString()) {}

namespace JsonRead {
namespace {

[[noreturn]] void wrongType(const QString &key, const char *expected)
{
    // The key is put into the message, so the error says which member was wrong.
    throw RecordError(QStringLiteral("字段“%1”应为%2").arg(key, QString::fromUtf8(expected)));
}

bool absent(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }

} // namespace

QString text(const QJsonObject &o, const QString &key, const QString &def)
{
    const QJsonValue v = o.value(key);
    if (absent(v))
        return def;
    if (!v.isString())
        wrongType(key, "文本");
    return v.toString();
}

qint64 integer(const QJsonObject &o, const QString &key, qint64 def)
{
    const QJsonValue v = o.value(key);
    if (absent(v))
        return def;
    if (!v.isDouble())
        wrongType(key, "数字");
    // Truncates toward zero, so 2.9 gives 2 and -2.9 gives -2.
    const double d = std::trunc(v.toDouble());
    // The 9e18 bound keeps the cast inside qint64's range, whose maximum is about 9.22e18; larger
    // or non-finite values throw rather than overflow.
    if (!std::isfinite(d) || std::fabs(d) > 9.0e18)
        wrongType(key, "数字");
    return qint64(d);
}

double real(const QJsonObject &o, const QString &key, double def)
{
    const QJsonValue v = o.value(key);
    if (absent(v))
        return def;
    if (!v.isDouble())
        wrongType(key, "数字");
    return v.toDouble();
}

bool flag(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    // A string "true" or the number 1 gives false here, as do absent and wrong-typed members.
    return v.isBool() && v.toBool();
}

QJsonObject object(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (absent(v))
        return {};
    if (!v.isObject())
        wrongType(key, "对象");
    return v.toObject();
}

QJsonArray list(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (absent(v))
        return {};
    if (!v.isArray())
        wrongType(key, "列表");
    return v.toArray();
}

QList<QJsonObject> objects(const QJsonObject &o, const QString &key)
{
    QList<QJsonObject> out;
    // An absent or null list gives an empty result, and a single non-object item anywhere throws
    // with the list's key.
    for (const QJsonValue &item : list(o, key)) {
        if (!item.isObject())
            wrongType(key, "对象列表");
        out.append(item.toObject());
    }
    return out;
}

} // namespace JsonRead
