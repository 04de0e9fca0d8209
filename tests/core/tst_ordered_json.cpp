/*
 * Checks that OrderedJson writes compact JSON with object keys in the order they were given, where
 * QJsonObject would sort them. Data rows build values with object, array and insert, and the test
 * compares the toJson bytes exactly. A second test parses the output back through QJsonDocument
 * and compares it with toValue.
 */
#include "core/ordered_json.h"

#include "fakes/suite.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace tst_ordered_json {

class TestOrderedJson : public QObject
{
    Q_OBJECT
private slots:
    void writesKeysInInsertionOrder_data()
    {
        QTest::addColumn<QByteArray>("got");
        QTest::addColumn<QByteArray>("want");
        // The keys z, a, m are written as given, not sorted to a, m, z.
        QTest::newRow("order kept") << OrderedJson::object({{"z", 1}, {"a", "x"}, {"m", true}}).toJson()
                                    << QByteArray(R"({"z":1,"a":"x","m":true})");
        QTest::newRow("nested") << OrderedJson::object({{"b", OrderedJson::object({{"y", 2}, {"x", 1}})},
                                                        {"a", OrderedJson::array({OrderedJson::object({{"k", "v"}, {"c", QJsonValue()}}), 3})}})
                                       .toJson()
                                << QByteArray(R"({"b":{"y":2,"x":1},"a":[{"k":"v","c":null},3]})");
        QTest::newRow("escapes and unicode") << OrderedJson::object({{"t\"q", "引号\"\n\\"}}).toJson()
                                             << QByteArray("{\"t\\\"q\":\"引号\\\"\\n\\\\\"}");
        // Numbers follow Qt's own formatting: 2^40 prints as the integer 1099511627776, and 1e21
        // prints with an exponent as 1e+21.
        QTest::newRow("numbers as Qt writes them") << OrderedJson::array({0.5, qint64(1) << 40, -3, 1e21}).toJson()
                                                   << QByteArray("[0.5,1099511627776,-3,1e+21]");
        OrderedJson o = OrderedJson::object({{"a", 1}, {"b", 2}});
        // Inserting an existing key replaces its value in place, so a stays first with 9 and the
        // new key c goes after b.
        o.insert(QStringLiteral("a"), 9);
        o.insert(QStringLiteral("c"), OrderedJson::array());
        QTest::newRow("replace keeps place") << o.toJson() << QByteArray(R"({"a":9,"b":2,"c":[]})");
        // A plain QJsonArray can be nested inside and is written unchanged.
        QTest::newRow("plain Qt values inside") << OrderedJson::object({{"l", QJsonArray{1, "two"}}}).toJson()
                                                << QByteArray(R"({"l":[1,"two"]})");
        QTest::newRow("empty object") << OrderedJson::object().toJson() << QByteArray("{}");
    }
    void writesKeysInInsertionOrder()
    {
        QFETCH(QByteArray, got);
        QFETCH(QByteArray, want);
        QCOMPARE(got, want);
    }

    // What is written reads back as the same value.
    void roundTripsThroughQt()
    {
        const OrderedJson o = OrderedJson::object(
            {{"title", "标题"}, {"targets", OrderedJson::array({OrderedJson::object({{"p", "x"}, {"n", 2.25}})})}});
        const QJsonDocument doc = QJsonDocument::fromJson(o.toJson());
        QVERIFY(doc.isObject());
        // Comparing with toValue checks that the bytes, once parsed, equal the in-memory value,
        // including the non-ASCII title and the fraction 2.25.
        QCOMPARE(QJsonValue(doc.object()), o.toValue());
    }
};

LZ_TEST_GUILESS_MAIN(TestOrderedJson)
} // namespace tst_ordered_json
#include "tst_ordered_json.moc"
