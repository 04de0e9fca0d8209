#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <initializer_list>
#include <memory>

// A JSON value whose objects keep their keys in the order they were added, for bodies and replies
// whose key order is fixed. Plain values (and Qt objects or arrays inside them) are written by Qt.
class OrderedJson
{
public:
    using Member = QPair<QString, OrderedJson>;

    OrderedJson(const QJsonValue &value = QJsonValue());
    OrderedJson(const QString &text) : OrderedJson(QJsonValue(text)) {}
    OrderedJson(const char *utf8) : OrderedJson(QJsonValue(QString::fromUtf8(utf8))) {}
    OrderedJson(bool flag) : OrderedJson(QJsonValue(flag)) {}
    OrderedJson(int number) : OrderedJson(QJsonValue(number)) {}
    OrderedJson(qint64 number) : OrderedJson(QJsonValue(number)) {}
    OrderedJson(double number) : OrderedJson(QJsonValue(number)) {}
    OrderedJson(const QJsonArray &array) : OrderedJson(QJsonValue(array)) {}
    OrderedJson(const QJsonObject &object) : OrderedJson(QJsonValue(object)) {}

    static OrderedJson object(std::initializer_list<Member> members = {});
    static OrderedJson array(QList<OrderedJson> items = {});

    bool isObject() const { return m_kind == Kind::Object; }
    bool isArray() const { return m_kind == Kind::Array; }

    // On an object: sets key, in its old place when it is there already, else at the end.
    OrderedJson &insert(const QString &key, OrderedJson value);
    // On an array: adds an item at the end.
    OrderedJson &append(OrderedJson value);

    // Compact JSON text, UTF-8.
    QByteArray toJson() const;
    // The same value as Qt's JSON (objects lose their order).
    QJsonValue toValue() const;

private:
    enum class Kind { Plain, Object, Array };

    void write(QByteArray &out) const;

    Kind m_kind = Kind::Plain;
    QJsonValue m_plain;
    QList<Member> m_members;
    QList<OrderedJson> m_items;
};
