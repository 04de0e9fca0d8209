/*
 * Tests the update checker's version comparison, its manifest fetch and the text and
 * installer-address rules of UpdateInfo. The Fixture points LANZO_SERVICE_ORIGIN at a fake service
 * for its lifetime and gives each test a fresh per-user folder through TestHome, so manifest
 * requests and origin-relative installer paths resolve to that service. desktop() builds one
 * manifest entry and products() wraps entries into a manifest reply. Each data table maps one kind
 * of input to its expected result: version strings to a comparison sign, manifest replies to error
 * texts, JSON value forms to strings, and installer address and digest pairs to an address and a
 * one-click flag.
 */
#include "start/core/session.h"
#include "core/update_checker.h"

#include "fakes/fake_service.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"

#include <QDateTime>
#include <QJsonArray>
#include <QtTest>
#include <qcoro/qcorotask.h>

namespace tst_update_checker {

namespace {

// A fresh per-user folder and a fake service that is the built-in origin.
struct Fixture
{
    TestHome home;
    FakeService service;
    // The variable is set after service is built, because the origin is read from it; the
    // destructor unsets it so later tests fall back to the built-in origin.
    Fixture() { qputenv("LANZO_SERVICE_ORIGIN", service.origin().toUtf8()); }
    ~Fixture() { qunsetenv("LANZO_SERVICE_ORIGIN"); }
};

QJsonObject desktop(const QJsonValue &version)
{
    // The sha field is 64 hex characters, which the one-click rule accepts; the notes array mixes
    // a string with a number to test how notes become text.
    return QJsonObject{{"version", version}, {"date", "2026-12-01"}, {"size_text", "86.2 MB"},
                       {"notes", QJsonArray{"修复若干问题", 2}}, {"installer_url", "/download/setup.exe"},
                       {"installer_sha256", QString(64, u'a')}};
}

Reply products(const QJsonObject &p)
{
    return Reply::json(QJsonObject{{"products", p}});
}

} // namespace

class TestUpdateChecker : public QObject
{
    Q_OBJECT
private slots:
    // compareVersion compares its argument with the running version, which the "same" row puts at
    // 1.1.2. The rows show these rules: a v or V prefix and surrounding blanks are ignored,
    // underscores split pieces, +build and -beta suffixes and trailing zero pieces do not count,
    // digits are taken from inside a piece (r3c counts as 3 > 2), an empty string gives -1, and a
    // 23-digit piece still compares as greater.
    void compare_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("expected");
        QTest::newRow("v1.2") << "v1.2" << 1;
        QTest::newRow("1.1.10") << "1.1.10" << 1;
        QTest::newRow("1.1.2.1") << "1.1.2.1" << 1;
        QTest::newRow("1.1.2+14") << "1.1.2+14" << 0;
        QTest::newRow("1.1.2-beta") << "1.1.2-beta" << 0;
        QTest::newRow("1.1") << "1.1" << -1;
        QTest::newRow("same") << "1.1.2" << 0;
        QTest::newRow("upper V, blanks") << "  V1.1.3 " << 1;
        QTest::newRow("underscore") << "1_1_3" << 1;
        QTest::newRow("trailing zeros") << "1.1.2.0.0" << 0;
        QTest::newRow("digits inside a piece") << "1.1.r3c" << 1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("huge piece") << "1.1.99999999999999999999999" << 1;
    }

    void compare()
    {
        QFETCH(QString, version);
        QFETCH(int, expected);
        QCOMPARE(compareVersion(version), expected);
    }

    void errors_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("error");
        // The table maps each failure to a different user-facing text. Non-2xx statuses show the
        // status code, and JSON that is not an object gets the format error. A missing products
        // object, and a missing or empty version, each have their own text, and a desktop entry
        // that is not an object counts as absent. Bad JSON, bad UTF-8 and hang-ups share the
        // cannot-connect text, and a late reply gets the timeout text.
        QTest::newRow("status") << Reply::text("oops", 503) << "服务器返回 503";
        QTest::newRow("not found") << Reply::text("", 404) << "服务器返回 404";
        QTest::newRow("a list") << Reply::text("[1,2]") << "版本清单格式不对";
        QTest::newRow("a bare number") << Reply::text("12") << "版本清单格式不对";
        QTest::newRow("no products") << Reply::json(QJsonObject{{"x", 1}}) << "版本清单里没有产品信息";
        QTest::newRow("products a list") << Reply::json(QJsonObject{{"products", QJsonArray{}}})
                                         << "版本清单里没有产品信息";
        QTest::newRow("empty version") << products({{"desktop", desktop("")}}) << "版本号缺失";
        QTest::newRow("no version") << products({{"desktop", QJsonObject{{"date", "x"}}}}) << "版本号缺失";
        QTest::newRow("no desktop") << products({{"android", desktop("2.0")}})
                                    << "清单里还没有桌面端版本，可能刚发布中";
        QTest::newRow("desktop a text") << products({{"desktop", "1.2"}}) << "清单里还没有桌面端版本，可能刚发布中";
        QTest::newRow("not JSON") << Reply::text("<html>") << "连不上更新服务器";
        QTest::newRow("bad UTF-8") << Reply::text("{\"products\": \"\xff\"}") << "连不上更新服务器";
        QTest::newRow("hang-up") << Reply::hangup() << "连不上更新服务器";
        QTest::newRow("too slow") << Reply::json(QJsonObject{}).after(3000) << "连接超时，检查一下网络或代理";
    }

    void errors()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, error);
        Fixture f;
        f.service.scriptManifest(reply);
        // A short limit only where the reply is late on purpose.
        const auto limit = std::chrono::milliseconds(reply.delayMs > 0 ? 300 : 8000);
        const UpdateCheck c = QCoro::waitFor(UpdateChecker::check(limit));
        QCOMPARE(c.error, std::optional<QString>(error));
        QVERIFY(!c.desktop);
        QVERIFY(!c.hasNew());
    }

    // Fetched from the built-in origin with a cache-busting time, even when signed in elsewhere.
    void requestAndRelease()
    {
        Fixture f;
        FakeService other;
        // The session is pointed at a second service, so a manifest request sent there would show
        // up in other's count.
        f.home.seedPrefs({{Session::kBaseKey, other.origin()}});
        QCoro::waitFor(Session::I().load());
        QCOMPARE(Session::I().origin(), other.origin());

        // The version is given as the number 1.2 and must come out as "1.2"; the extra url key
        // does not replace installer_url.
        QJsonObject entry = desktop(1.2);
        entry.insert("url", "https://x/y");
        f.service.scriptManifest(entry);
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const UpdateCheck c = QCoro::waitFor(UpdateChecker::check());

        QCOMPARE(other.count(FakeService::manifestPath()), 0);
        const auto req = f.service.last(FakeService::manifestPath());
        QVERIFY(req);
        QCOMPARE(req->method, QByteArray("GET"));
        QCOMPARE(req->header("Accept"), QByteArray("application/json"));
        // The cache-busting t value is a millisecond time taken no earlier than the call.
        QVERIFY(req->queryValue("t").toLongLong() >= before);

        QVERIFY(!c.error);
        QVERIFY(c.desktop);
        QCOMPARE(c.desktop->version, QStringLiteral("1.2"));
        QCOMPARE(c.desktop->date, QStringLiteral("2026-12-01"));
        QCOMPARE(c.desktop->sizeText, QStringLiteral("86.2 MB"));
        QCOMPARE(c.desktop->notes, (QStringList{"修复若干问题", "2"}));
        QCOMPARE(c.desktop->installerUrl, QStringLiteral("/download/setup.exe"));
        QVERIFY(c.hasNew());
    }

    // Non-string JSON values are turned into text: 2 becomes "2", true becomes "true", null
    // becomes an empty string and an object becomes compact JSON. Notes that are not an array give
    // an empty list, and a missing date gives an empty string.
    void textForms_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QStringList>("notes");
        QTest::newRow("whole number") << QJsonObject{{"version", 2}, {"notes", "one line"}} << "2" << "" << QStringList{};
        QTest::newRow("fraction, flag, null")
            << QJsonObject{{"version", 1.25}, {"date", true}, {"notes", QJsonArray{QJsonValue(), 1.5}}}
            << "1.25" << "true" << QStringList{"", "1.5"};
        QTest::newRow("object note") << QJsonObject{{"version", "v1"}, {"notes", QJsonArray{QJsonObject{{"a", 1}}}}}
                                     << "v1" << "" << QStringList{"{\"a\":1}"};
    }

    void textForms()
    {
        QFETCH(QJsonObject, entry);
        const UpdateInfo info = UpdateInfo::fromJson(entry);
        QTEST(info.version, "version");
        QTEST(info.date, "date");
        QTEST(info.notes, "notes");
        QCOMPARE(info.installerUrl, QString());
    }

    // Origin paths are made absolute and dot segments cannot climb above the root; blanks are
    // percent-encoded. One-click needs a 64-character hex digest, in either case, together with an
    // address on the origin or an https address elsewhere. Plain http, scheme-relative addresses
    // (which become http), the same host on another port and file addresses do not allow it. An
    // empty address stays empty.
    void installerAddress_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("sha");
        QTest::addColumn<QString>("address"); // "@" stands for the built-in origin
        QTest::addColumn<bool>("oneClick");
        const QString sha(64, u'0');
        const QString upper = QStringLiteral("ABCDEF") + QString(58, u'1');
        QTest::newRow("path on the origin") << "/download/a.exe" << sha << "@/download/a.exe" << true;
        QTest::newRow("relative path") << "download/a.exe" << sha << "@/download/a.exe" << true;
        QTest::newRow("dots stay on the origin") << "/../../a.exe" << sha << "@/a.exe" << true;
        QTest::newRow("blank encoded") << "/download/a b.exe?v=1" << sha << "@/download/a%20b.exe?v=1" << true;
        QTest::newRow("https elsewhere") << "https://cdn.example.com/a.exe" << upper << "https://cdn.example.com/a.exe"
                                         << true;
        QTest::newRow("plain http elsewhere") << "http://cdn.example.com/a.exe" << sha
                                              << "http://cdn.example.com/a.exe" << false;
        QTest::newRow("scheme-relative elsewhere") << "//cdn.example.com/a.exe" << sha << "http://cdn.example.com/a.exe"
                                                   << false;
        QTest::newRow("other port") << "http://127.0.0.1:1/a.exe" << sha << "http://127.0.0.1:1/a.exe" << false;
        QTest::newRow("file address") << "file:///tmp/a.exe" << sha << "file:///tmp/a.exe" << false;
        QTest::newRow("no digest") << "/download/a.exe" << "" << "@/download/a.exe" << false;
        QTest::newRow("digest too short") << "/download/a.exe" << "abc" << "@/download/a.exe" << false;
        QTest::newRow("digest not hex") << "/download/a.exe" << QString(64, u'g') << "@/download/a.exe" << false;
        QTest::newRow("no address") << "" << sha << "" << false;
    }

    void installerAddress()
    {
        QFETCH(QString, given);
        QFETCH(QString, sha);
        QFETCH(QString, address);
        QFETCH(bool, oneClick);
        Fixture f;
        UpdateInfo info;
        info.version = QStringLiteral("1.2.0");
        info.installerUrl = given;
        info.installerSha256 = sha;
        // Puts the fake service's origin in place of the @ marker, so the expected address matches
        // wherever the service is listening.
        address.replace(u'@', f.service.origin());
        QCOMPARE(info.absoluteInstallerUrl().toString(QUrl::FullyEncoded), address);
        QCOMPARE(info.canOneClick(), oneClick);
    }
};

LZ_TEST_GUILESS_MAIN(TestUpdateChecker)
} // namespace tst_update_checker
#include "tst_update_checker.moc"
