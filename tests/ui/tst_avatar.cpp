/*
 * Tests LzAvatar: the letter it shows without a picture, which URLs it may fetch, how failed or
 * redirected fetches fall back to the letter disc, and that destroying it mid-fetch touches
 * nothing. Each _data slot fills a table that its matching slot reads row by row through QFETCH.
 * The fetching tests run a FakeService on a local origin and call LzAvatar::setTestOrigin before
 * building the avatar, so that origin passes addressAllowed. They set an empty QUrl again at the
 * end, so the next test starts with no origin let through. Request counts on the fakes show how
 * far each fetch got.
 */
#include "fakes/fake_service.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "ui/lz_avatar.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

namespace tst_avatar {

namespace {

// Builds a 302 reply with an empty body and a Location header; the target may be a relative path,
// another origin or a file URL, and the fallback rows use it for every redirect case.
Reply redirectTo(const QString &location)
{
    Reply r = Reply::text(QByteArray(), 302);
    r.headers.append({"Location", location.toUtf8()});
    return r;
}

} // namespace

class TestAvatar : public QObject
{
    Q_OBJECT
private slots:
    // Each row pairs a name with the one character expected on the disc: an empty name gives "?",
    // Latin is upper-cased, and a character outside the basic plane must come back whole rather
    // than as half a surrogate pair.
    void letters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        QTest::newRow("empty") << QString() << QStringLiteral("?");
        QTest::newRow("lower-case latin") << QStringLiteral("lanzo") << QStringLiteral("L");
        QTest::newRow("chinese") << QStringLiteral("岚舟") << QStringLiteral("岚");
        QTest::newRow("digit") << QStringLiteral("9号") << QStringLiteral("9");
        QTest::newRow("outside the basic plane") << QStringLiteral("😀ok") << QStringLiteral("😀");
    }

    // The static letterFor and a built avatar must agree, and with an empty URL the avatar neither
    // shows an image nor starts loading.
    void letters()
    {
        QFETCH(QString, name);
        QFETCH(QString, letter);
        QCOMPARE(LzAvatar::letterFor(name), letter);
        LzAvatar a(name, QString(), 40);
        QCOMPARE(a.letter(), letter);
        QVERIFY(!a.showingImage());
        QVERIFY(!a.loading());
    }

    // Only http and https pass, and then only when the host is not loopback, localhost (any case,
    // with a trailing dot, or as a subdomain), private, link-local or unspecified.
    void addresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https name") << "https://cdn.example.com/a.png" << true;
        QTest::newRow("http public ip") << "http://93.184.216.34/a.png" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("ftp") << "ftp://cdn.example.com/a.png" << false;
        QTest::newRow("data") << "data:image/png;base64,AAAA" << false;
        QTest::newRow("loopback") << "http://127.0.0.1:8765/api" << false;
        QTest::newRow("loopback other") << "http://127.8.9.1/" << false;
        QTest::newRow("localhost") << "http://localhost:18790/" << false;
        QTest::newRow("localhost dot") << "http://LOCALHOST./" << false;
        QTest::newRow("sub localhost") << "http://a.localhost/" << false;
        QTest::newRow("ten") << "http://10.1.2.3/" << false;
        QTest::newRow("172.16") << "http://172.20.0.1/" << false;
        // 172.32 lies just past the private 172.16 to 172.31 block, so it must be allowed.
        QTest::newRow("172.32 is public") << "http://172.32.0.1/" << true;
        QTest::newRow("192.168") << "http://192.168.1.1/" << false;
        QTest::newRow("link-local") << "http://169.254.169.254/latest" << false;
        QTest::newRow("unspecified") << "http://0.0.0.0:8765/" << false;
        QTest::newRow("v6 loopback") << "http://[::1]:8765/" << false;
        QTest::newRow("v6 link-local") << "http://[fe80::1]/" << false;
        QTest::newRow("v6 unique local") << "http://[fd00::1]/" << false;
        // IPv6 forms that embed an IPv4 address (mapped, compatible, translated, NAT64) are judged
        // by the embedded address, so the same forms pass with a public one and fail with loopback
        // or private ones.
        QTest::newRow("v4 mapped loopback") << "http://[::ffff:127.0.0.1]/" << false;
        QTest::newRow("v4 compatible loopback") << "http://[::127.0.0.1]/" << false;
        QTest::newRow("v4 compatible private") << "http://[::10.0.0.1]/" << false;
        QTest::newRow("v4 translated loopback") << "http://[::ffff:0:7f00:1]/" << false;
        QTest::newRow("nat64 loopback") << "http://[64:ff9b::7f00:1]/" << false;
        QTest::newRow("nat64 private") << "http://[64:ff9b::192.168.0.1]/" << false;
        QTest::newRow("nat64 public") << "http://[64:ff9b::5db8:d822]/" << true;
        QTest::newRow("v4 compatible public") << "http://[::93.184.216.34]/" << true;
        QTest::newRow("v6 public") << "http://[2001:4860::8888]/" << true;
        // A URL with an empty host is refused.
        QTest::newRow("no host") << "http:///a.png" << false;
    }

    void addresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(LzAvatar::addressAllowed(QUrl(url)), allowed);
    }

    // Failures show the letter disc; only the allowed test origin is ever asked.
    void fallbacks_data()
    {
        QTest::addColumn<QString>("path");  // what the avatar asks for, under the fake's origin
        QTest::addColumn<bool>("trusted"); // the fake's origin is let through as if public
        QTest::addColumn<bool>("ok");
        // Hits on the fake service: zero when the first address is refused, two when a redirect
        // leads to the fake's own picture, and six for the loop, after which the avatar gives up.
        QTest::addColumn<int>("requests");
        QTest::newRow("image") << "/img/ok.png" << true << true << 1;
        QTest::newRow("404") << "/img/missing.png" << true << false << 1;
        QTest::newRow("not an image") << "/img/text" << true << false << 1;
        QTest::newRow("too big") << "/img/huge.png" << true << false << 1;
        // With trusted false no test origin is set, so the fake's local address is refused before
        // any request.
        QTest::newRow("loopback host") << "/img/ok.png" << false << false << 0;
        QTest::newRow("redirect to image") << "/img/moved" << true << true << 2;
        QTest::newRow("redirect to loopback") << "/img/to-engine" << true << false << 1;
        QTest::newRow("redirect to file") << "/img/to-file" << true << false << 1;
        QTest::newRow("redirect loop") << "/img/loop" << true << false << 6;
    }

    void fallbacks()
    {
        QFETCH(QString, path);
        QFETCH(bool, trusted);
        QFETCH(bool, ok);
        QFETCH(int, requests);
        TestHome home;
        FakeService service;
        FakeHttpServer engine; // stands for another local service that must never be reached
        service.script("GET", QStringLiteral("/img/ok.png"), Reply::text(pngBytes(Qt::red), 200, "image/png"));
        service.script("GET", QStringLiteral("/img/text"), Reply::text("hello", 200, "text/plain"));
        // One byte over kMaxBytes makes the row fail even though the content type says image/png.
        service.script("GET", QStringLiteral("/img/huge.png"),
                       Reply::text(QByteArray(LzAvatar::kMaxBytes + 1, 'x'), 200, "image/png"));
        service.script("GET", QStringLiteral("/img/moved"), redirectTo(QStringLiteral("/img/ok.png")));
        // The engine's origin is local and never set as the test origin, so this redirect must be
        // refused and engine must see no request.
        service.script("GET", QStringLiteral("/img/to-engine"), redirectTo(engine.origin() + QStringLiteral("/a.png")));
        service.script("GET", QStringLiteral("/img/to-file"), redirectTo(QStringLiteral("file:///etc/passwd")));
        service.script("GET", QStringLiteral("/img/loop"), redirectTo(QStringLiteral("/img/loop")));
        engine.script("GET", QStringLiteral("/a.png"), Reply::text(pngBytes(Qt::blue), 200, "image/png"));
        LzAvatar::setTestOrigin(trusted ? QUrl(service.origin()) : QUrl());

        // The random query value gives each row a URL of its own, so no two rows ask for the same
        // address.
        const QString url = service.origin() + path + QStringLiteral("?u=") + QString::number(QRandomGenerator::global()->generate());
        LzAvatar avatar(QStringLiteral("momo"), url, 40);
        // The spy connects after the constructor returns, so the test needs loadFinished to come
        // later from the event loop; its first argument is the success flag compared with ok.
        QSignalSpy done(&avatar, &LzAvatar::loadFinished);
        QVERIFY(done.wait(5000));
        QCOMPARE(done.first().first().toBool(), ok);
        QCOMPARE(avatar.showingImage(), ok);
        QCOMPARE(service.requests().size(), requests);
        QCOMPARE(engine.requests().size(), 0);
        // The disc or the picture, clipped to a circle.
        const QImage img = avatar.grab().toImage();
        // A point a quarter of the way down the middle lies inside the circle: the red test
        // picture on success, the disc's blue-leaning gradient on failure.
        const QColor centre = img.pixelColor(img.width() / 2, img.height() / 4);
        if (ok)
            QCOMPARE(centre.rgb(), QColor(Qt::red).rgb());
        else
            QVERIFY(centre.blue() > centre.green()); // brand gradient
        LzAvatar::setTestOrigin(QUrl());
    }

    // An avatar removed while its picture is on the way is not touched afterwards.
    void destroyedWhileLoading()
    {
        FakeService service;
        // The reply is held back 300 ms, so the avatar can be destroyed while it is on the way.
        service.script("GET", QStringLiteral("/img/slow.png"), Reply::text(pngBytes(Qt::red), 200, "image/png").after(300));
        LzAvatar::setTestOrigin(QUrl(service.origin()));
        {
            LzAvatar avatar(QStringLiteral("a"), service.origin() + QStringLiteral("/img/slow.png"), 40);
            // Waiting until the service has the request makes sure the destruction happens
            // mid-fetch, not before the fetch begins.
            QTRY_COMPARE(service.requests().size(), 1);
        }
        QTest::qWait(400); // the picture arrives meanwhile and touches nothing
        LzAvatar::setTestOrigin(QUrl());
    }
};

LZ_TEST_MAIN(TestAvatar)
} // namespace tst_avatar
#include "tst_avatar.moc"
