/*
 * Checks BootSplash, which, once shown or first drawn, runs an entrance value from 0 up to 1 and a
 * bar that keeps moving afterwards. It draws the brand icon, texts and version. The static curves
 * iconOpacity, textOpacity, iconScale and segmentT are checked at sample points, and the brand
 * icons are checked in the Qt resources. Texts drawn ahead by drawTexts on another thread must
 * give the same image as a direct render, and their corner is used only when ratio and size fit.
 * When the icon path does not load, a gradient box is drawn in its place.
 */
#include "start/boot_splash.h"
#include "start/lz.h"

#include "fakes/suite.h"

#include <QPainter>
#include <QtTest>

#include <thread>

namespace tst_splash {

class TestSplash : public QObject
{
    Q_OBJECT
private slots:
    void startAndEnd()
    {
        BootSplash splash;
        QVERIFY(!splash.animating()); // nothing runs before it is shown
        QCOMPARE(splash.entrance(), 0.0);
        splash.resize(720, 480);
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        // Showing starts the animation, and right after exposure the entrance is still early.
        QVERIFY(splash.animating());
        QVERIFY(splash.entrance() < 0.5);
        // The entrance stops at exactly 1.0, which QTRY_COMPARE waits for, up to five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(splash.entrance(), 1.0, 5000);
        QVERIFY(splash.animating()); // the bar keeps going
        const qreal a = splash.bar();
        // The bar value must change after the entrance ends.
        QTRY_VERIFY_WITH_TIMEOUT(splash.bar() != a, 5000);
        QVERIFY(splash.iconLoaded());
        QCOMPARE(splash.texts(), QStringList({QStringLiteral("岚舟坊"), QStringLiteral("一个客户端，管好你的内容与账号"),
                                              QStringLiteral("v1.1.2")}));
        // Fully shown: the brand icon sits in the middle of the column.
        const QImage img = splash.grab().toImage();
        // x = 360 is the middle of the 720-wide splash; the pixel above its centre must be bluish
        // once the icon is fully shown.
        const QColor c = img.pixelColor(360, 175);
        QVERIFY2(c.blue() > 200 && c.red() < 160, qPrintable(c.name()));
    }

    void firstDrawingIsTheEntranceAtZero()
    {
        BootSplash splash;
        splash.resize(720, 480);
        const QImage first = splash.grab().toImage(); // the first drawing starts both controllers
        QVERIFY(splash.animating());
        // The bound here is tighter than after show, since the first drawing itself starts the
        // clock.
        QVERIFY(splash.entrance() < 0.2);
        // Icon and texts are still transparent; the bar and the version are there.
        QCOMPARE(first.pixelColor(360, 175), QColor::fromRgba(Lz::kPage));
        // Any pixel off the page colour in this bottom-right box counts as the version drawn.
        bool versionDrawn = false;
        for (int x = 620; x < 704 && !versionDrawn; ++x)
            for (int y = 440; y < 466 && !versionDrawn; ++y)
                versionDrawn = first.pixelColor(x, y) != QColor::fromRgba(Lz::kPage);
        QVERIFY(versionDrawn);
    }

    void entranceCurve_data()
    {
        QTest::addColumn<qreal>("ms");
        QTest::addColumn<bool>("iconVisible");
        QTest::addColumn<bool>("textVisible");
        QTest::newRow("start") << 0.0 << false << false;
        QTest::newRow("a quarter") << 155.0 << true << false;
        QTest::newRow("half") << 310.0 << true << true;
        QTest::newRow("end") << 620.0 << true << true;
    }

    void entranceCurve()
    {
        QFETCH(qreal, ms);
        QFETCH(bool, iconVisible);
        QFETCH(bool, textVisible);
        // c is the elapsed time as a fraction of the entrance. At 155 ms the icon is already
        // visible but the text is not, so the icon leads.
        const qreal c = ms / BootSplash::kEntranceMs;
        QCOMPARE(BootSplash::iconOpacity(c) > 0, iconVisible);
        QCOMPARE(BootSplash::textOpacity(c) > 0, textVisible);
        // The icon scale grows from 0.88 to 1.0 and never leaves that range.
        QVERIFY(BootSplash::iconScale(c) >= 0.88 && BootSplash::iconScale(c) <= 1.0);
        if (ms == 620.0) {
            QCOMPARE(BootSplash::iconOpacity(c), 1.0);
            QCOMPARE(BootSplash::iconScale(c), 1.0);
            QCOMPARE(BootSplash::textOpacity(c), 1.0);
        }
        if (ms == 0.0)
            QCOMPARE(BootSplash::iconScale(c), 0.88);
    }

    void barRests_data()
    {
        QTest::addColumn<qreal>("v");
        QTest::addColumn<qreal>("t");
        QTest::newRow("0") << 0.0 << 0.0;
        // segmentT holds at 0 up to 0.1875 and at 1 from 0.8125 on, so the bar rests at both ends;
        // 0.5 maps to 0.5.
        QTest::newRow("0.1875") << 0.1875 << 0.0;
        QTest::newRow("middle") << 0.5 << 0.5;
        QTest::newRow("0.8125") << 0.8125 << 1.0;
        QTest::newRow("1") << 1.0 << 1.0;
    }

    void barRests()
    {
        QFETCH(qreal, v);
        QFETCH(qreal, t);
        QVERIFY(qAbs(BootSplash::segmentT(v) - t) < 1e-9);
    }

    void brandIconsCompiledIn_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("side");
        QTest::newRow("32") << QStringLiteral(":/assets/brand/app_icon_32.png") << 32;
        QTest::newRow("64") << QStringLiteral(":/assets/brand/app_icon_64.png") << 64;
        QTest::newRow("256") << QStringLiteral(":/assets/brand/app_icon_256.png") << 256;
    }

    void brandIconsCompiledIn()
    {
        QFETCH(QString, path);
        QFETCH(int, side);
        // The path is a compiled-in Qt resource; if it is absent, QImage is null with size 0×0 and
        // the size check fails.
        const QImage img(path);
        QCOMPARE(img.size(), QSize(side, side));
        QCOMPARE(img.pixelColor(0, 0).alpha(), 0); // rounded corners are transparent
        // The centre of each icon is fully opaque.
        QCOMPARE(img.pixelColor(side / 2, side / 2).alpha(), 255);
    }

    // The texts drawn ahead on another thread give the very picture that the splash draws by itself, and
    // stand in only where they fit: their own DPI and ratio, and a corner on whole device pixels.
    void textsDrawnAheadLookTheSame_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<qreal>("entrance");
        QTest::addColumn<qreal>("textsRatio"); // the ratio the texts were drawn for
        QTest::addColumn<bool>("cornerUsed");
        QTest::newRow("first frame") << QSize(720, 480) << 1.0 << 0.0 << 1.0 << true;
        QTest::newRow("odd size") << QSize(721, 481) << 1.0 << 0.0 << 1.0 << true;
        QTest::newRow("texts shown") << QSize(1440, 940) << 1.0 << 1.0 << 1.0 << true;
        QTest::newRow("ratio 2") << QSize(720, 480) << 2.0 << 0.0 << 2.0 << true;
        QTest::newRow("ratio 1.5") << QSize(720, 480) << 1.5 << 0.5 << 1.5 << true;
        QTest::newRow("ratio 1.5, corner between pixels") << QSize(721, 481) << 1.5 << 0.0 << 1.5 << false;
        QTest::newRow("texts for another ratio") << QSize(720, 480) << 1.0 << 0.0 << 2.0 << false;
        QTest::newRow("corner under the column") << QSize(400, 230) << 1.0 << 1.0 << 1.0 << false;
    }

    void textsDrawnAheadLookTheSame()
    {
        QFETCH(QSize, size);
        QFETCH(qreal, ratio);
        QFETCH(qreal, entrance);
        QFETCH(qreal, textsRatio);
        QFETCH(bool, cornerUsed);
        BootSplash::Texts texts;
        // The texts are drawn off the GUI thread with the DPI read beforehand, and join makes
        // texts fully written before use.
        std::thread([&texts, dpi = Lz::logicalDpi(), textsRatio] {
            texts = BootSplash::drawTexts(dpi, textsRatio);
        }).join();
        QVERIFY(!texts.corner.isNull());
        BootSplash splash;
        // Each drawing over another picture: what was there before shows nowhere, also where the size
        // falls between device pixels.
        const auto draw = [&](const BootSplash::Texts *t, QColor before) {
            // The image is sized in device pixels: 721 × 1.5 = 1081.5 rounds to 1082, a size
            // between pixels.
            QImage img((QSizeF(size) * ratio).toSize(), QImage::Format_RGB32);
            img.fill(before);
            img.setDevicePixelRatio(ratio);
            QPainter p(&img);
            splash.render(p, size, entrance, 0.5, t);
            return img;
        };
        const QImage direct = draw(nullptr, Qt::black);
        // One render starts from black and the other from white, so equality shows every pixel is
        // painted and the pre-drawn texts match the direct drawing.
        QCOMPARE(draw(&texts, Qt::white), direct);
        // A marked corner shows where the corner drawn ahead was put.
        BootSplash::Texts marked = texts;
        marked.corner.fill(Qt::red);
        const QImage withMark = draw(&marked, Qt::black);
        // The bottom-right device pixel is red only where the pre-drawn corner was used. It is not
        // used for a corner between pixels, texts drawn for another ratio, or a size too small for
        // the column.
        QCOMPARE(withMark.pixelColor(withMark.width() - 1, withMark.height() - 1) == QColor(Qt::red), cornerUsed);
    }

    void missingIconShowsGlyphBox()
    {
        // A resource path that does not exist, so the icon fails to load.
        BootSplash splash(QStringLiteral(":/no/such/icon.png"), nullptr);
        splash.resize(720, 480);
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        QTRY_COMPARE_WITH_TIMEOUT(splash.entrance(), 1.0, 5000);
        QVERIFY(!splash.iconLoaded());
        // The gradient box: brand colour near its top-left corner.
        const QImage img = splash.grab().toImage();
        // For a 480-high splash the box top is near y = 140, so rows 120 to 179 are searched at x
        // = 320.
        const int boxTop = img.height() / 2 - 100;
        bool found = false;
        for (int y = boxTop - 20; y < boxTop + 40 && !found; ++y) {
            const QColor c = img.pixelColor(360 - 40, y);
            // Each channel must be within 24 of the expected brand colour, to allow for the
            // gradient.
            found = qAbs(c.red() - 0x6D) < 24 && qAbs(c.green() - 0x5C) < 24 && qAbs(c.blue() - 0xE8) < 24;
        }
        QVERIFY(found);
    }
};

LZ_TEST_MAIN(TestSplash)
} // namespace tst_splash
#include "tst_splash.moc"
