/*
 * Builds JSON text whose object keys keep the order they were added in, which a QJsonObject does
 * not keep. A value has one of three kinds. Plain values are held as a QJsonValue and written by
 * Qt. Objects keep an ordered list of key and value members, and arrays keep a list of items.
 * write() walks the tree recursively into one buffer, and toValue() converts back to Qt types,
 * losing the order.
 */
#include "core/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Qt writes a single value only inside an array: "[v]" less its brackets.
QByteArray plainJson(const QJsonValue &v)
{
    // Compact output has no whitespace, so the brackets are exactly the first and last bytes:
    // [true] becomes true.
    const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

OrderedJson::OrderedJson(const QJsonValue &value) : m_plain(value) {}

OrderedJson OrderedJson::object(std::initializer_list<Member> members)
{
    OrderedJson o;
    o.m_kind = Kind::Object;
    for (const Member &m : members)
        o.insert(m.first, m.second);
    return o;
}

OrderedJson OrderedJson::array(QList<OrderedJson> items)
{
    OrderedJson a;
    a.m_kind = Kind::Array;
    a.m_items = std::move(items);
    return a;
}

OrderedJson &OrderedJson::insert(const QString &key, OrderedJson value)
{
    Q_ASSERT(m_kind == Kind::Object);
    for (Member &m : m_members) {
        // The linear search keeps an existing key in its place: inserting a, b, then a again gives
        // {a:new, b}.
        if (m.first == key) {
            m.second = std::move(value);
            return *this;
        }
    }
    m_members.append({key, std::move(value)});
    return *this;
}

OrderedJson &OrderedJson::append(OrderedJson value)
{
    Q_ASSERT(m_kind == Kind::Array);
    m_items.append(std::move(value));
    return *this;
}

QByteArray OrderedJson::toJson() const
{
    QByteArray out;
    write(out);
    return out;
}

void OrderedJson::write(QByteArray &out) const
{
    switch (m_kind) {
    case Kind::Plain:
        out += plainJson(m_plain);
        return;
    case Kind::Object:
        out += '{';
        for (qsizetype i = 0; i < m_members.size(); ++i) {
            if (i)
                out += ',';
            // Keys go through plainJson so that quotes and control characters are escaped the same
            // way Qt escapes string values.
            out += plainJson(m_members[i].first);
            out += ':';
            m_members[i].second.write(out);
        }
        out += '}';
        return;
    case Kind::Array:
        out += '[';
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            if (i)
                out += ',';
            m_items[i].write(out);
        }
        out += ']';
        return;
    }
}

QJsonValue OrderedJson::toValue() const
{
    switch (m_kind) {
    case Kind::Plain:
        return m_plain;
    case Kind::Object: {
        QJsonObject o;
        for (const Member &m : m_members)
            o.insert(m.first, m.second.toValue());
        return o;
    }
    case Kind::Array: {
        QJsonArray a;
        for (const OrderedJson &i : m_items)
            a.append(i.toValue());
        return a;
    }
    }
    return {};
}
