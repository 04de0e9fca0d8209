/*
 * Reads fields out of parsed JSON in two ways. The strict readers in JsonRead throw RecordError
 * naming the key and the expected kind. The converting readers in JsonLenient take whatever they
 * find and fall back to empty or zero. The lenient text, integer, real and tags readers go through
 * jsonTextForm, so a number, a literal or a nested value is first turned into its text form before
 * it is parsed or split.
 */
#include "start/core/json_read.h"

#include <QJsonDocument>
#include <QLocale>

#include <cmath>

RecordError::RecordError(const QString &message) : std::runtime_error(message.toStdString()) {}

namespace JsonRead {
namespace {

// Every strict reader fails only through here, with a Chinese message built from the key and the
// expected kind.
[[noreturn]] void wrongType(const QString &key, const char *expected)
{
    throw RecordError(QStringLiteral("字段“%1”应为%2").arg(key, QString::fromUtf8(expected)));
}

// A missing key gives Undefined from QJsonObject::value and an explicit null gives Null; both
// count as absent.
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

QString requiredText(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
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
    // Truncates toward zero (3.9 gives 3, -2.5 gives -2); the 9e18 bound keeps the cast below
    // qint64's limit of about 9.22e18.
    const double d = std::trunc(v.toDouble());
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
    // Anything but a boolean true, including 1 or the text "true", reads as false, and this reader
    // never throws.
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
    // An absent or null key gives an empty list; a single item that is not an object makes the
    // whole call throw.
    for (const QJsonValue &item : list(o, key)) {
        if (!item.isObject())
            wrongType(key, "对象列表");
        out.append(item.toObject());
    }
    return out;
}

} // namespace JsonRead

QString jsonTextForm(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers below 9e15 print without a fraction, so 12.0 gives "12"; other numbers
        // print in the shortest form that reads back equal, such as 0.5.
        if (d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null: return QStringLiteral("null");
    // Undefined is the only case that gives an empty text; Null gives "null".
    case QJsonValue::Undefined: break;
    }
    return {};
}

QStringList splitTopics(const QString &text)
{
    // White space as Unicode counts it: the ideographic space of Chinese input and the no-break space too.
    QStringList out;
    QString piece;
    // Example: "a, b，c d" gives a, b, c and d; a run of separators leaves no empty piece, because
    // an empty piece is never appended.
    for (const QChar c : text) {
        if (c == u',' || c == u'，' || c.isSpace()) {
            if (!piece.isEmpty())
                out << piece;
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.isEmpty())
        out << piece;
    return out;
}

namespace JsonLenient {

bool trueOrOne(const QJsonValue &v)
{
    return v == QJsonValue(true) || (v.isDouble() && v.toDouble() == 1);
}

QString text(const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return {};
    return jsonTextForm(v);
}

qint64 integer(const QJsonValue &v)
{
    if (v.isDouble()) {
        const double d = std::trunc(v.toDouble());
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18)
            return 0;
        return qint64(d);
    }
    bool ok = false;
    // A text is read after trimming, so " 42 " gives 42, while "4.5", true or an object all give
    // 0.
    const qint64 n = text(v).trimmed().toLongLong(&ok, 10);
    return ok ? n : 0;
}

double real(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toDouble();
    bool ok = false;
    const double d = text(v).trimmed().toDouble(&ok);
    // A text that does not read as a number, or reads as a value that is not finite, gives 0.
    return ok && std::isfinite(d) ? d : 0;
}

QStringList tags(const QJsonValue &v)
{
    QStringList out;
    if (v.isArray()) {
        for (const QJsonValue &item : v.toArray()) {
            // Null items become empty texts and are dropped; nested lists or objects become their
            // compact JSON text.
            const QString t = text(item);
            if (!t.isEmpty())
                out.append(t);
        }
    } else if (v.isString()) {
        out = splitTopics(v.toString());
    }
    return out;
}

QJsonObject asMap(const QJsonValue &v)
{
    return v.isObject() ? v.toObject() : QJsonObject();
}

QList<QJsonObject> asList(const QJsonValue &v)
{
    QList<QJsonObject> out;
    if (!v.isArray())
        return out;
    const QJsonArray items = v.toArray();
    out.reserve(items.size());
    for (const QJsonValue &item : items)
        if (item.isObject())
            out.append(item.toObject());
    return out;
}

} // namespace JsonLenient
