/*
 * Checks QrCodeView: encode picks the smallest symbol version that holds a text, and the widget
 * draws it at 196 pixels. A Symbol with width 0 stands for nothing encoded, and render of such a
 * symbol still gives an image of the requested size, white in the middle. The crisp test grabs the
 * widget and checks that every pixel is pure black or white. It also checks that each module maps
 * to a block of whole pixels matching isDark, with the finder patterns touching the image edges.
 */
#include "ui/qr_code_view.h"

#include "fakes/suite.h"

#include <QtTest>

namespace tst_qr_code_view {

class TestQrCodeView : public QObject
{
    Q_OBJECT
private slots:
    void smallestVersion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("version");
        // Capacities at level L: bytes 17, 32, 53, 78; digits 41, 77.
        QTest::newRow("17 bytes") << QString(17, u'a') << 1;
        // One byte over the version-1 capacity moves up a version.
        QTest::newRow("18 bytes") << QString(18, u'a') << 2;
        QTest::newRow("32 bytes") << QString(32, u'a') << 2;
        QTest::newRow("33 bytes") << QString(33, u'a') << 3;
        QTest::newRow("54 bytes") << QString(54, u'a') << 4;
        QTest::newRow("41 digits") << QString(41, u'7') << 1;
        QTest::newRow("42 digits") << QString(42, u'7') << 2;
        // The text is counted in UTF-8 bytes, not in its nine characters, so it overflows the
        // 17-byte version-1 capacity.
        QTest::newRow("utf-8") << QStringLiteral("岚舟坊扫码登录岚舟") << 2; // 27 bytes
    }

    void smallestVersion()
    {
        QFETCH(QString, text);
        QFETCH(int, version);
        const QrCodeView::Symbol s = QrCodeView::encode(text);
        QCOMPARE(s.version, version);
        // The side grows by four modules per version: version 1 gives 21, version 2 gives 25.
        QCOMPARE(s.width, 17 + 4 * version);
    }

    void nothingToEncode()
    {
        QCOMPARE(QrCodeView::encode(QString()).width, 0);
        QCOMPARE(QrCodeView::encode(QString(3000, u'a')).width, 0); // beyond the largest symbol
        const QImage img = QrCodeView::render(QrCodeView::Symbol{}, 196);
        QCOMPARE(img.size(), QSize(196, 196));
        // The centre pixel of a blank render is white.
        QCOMPARE(img.pixel(98, 98), qRgb(255, 255, 255));
    }

    void crisp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("v1") << QString(10, u'a');
        QTest::newRow("v3") << QString(40, u'b');
        QTest::newRow("link") << QStringLiteral("https://qor.example/console/scan.php?t=0123456789abcdef0123456789abcdef");
    }

    // Only black and white pixels, finder patterns in three corners right at the edges (no quiet
    // zone), and every module a block of whole pixels whose sides differ by at most one.
    void crisp()
    {
        QFETCH(QString, text);
        QrCodeView view(196);
        view.setText(text);
        const QrCodeView::Symbol &s = view.symbol();
        QVERIFY(s.width > 0);
        const QImage img = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(img.size(), QSize(196, 196));
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                // The alpha byte is masked off, so only the colour decides black or white.
                const QRgb c = img.pixel(x, y) & 0xFFFFFF;
                QVERIFY2(c == 0 || c == 0xFFFFFF, qPrintable(QStringLiteral("grey at %1,%2").arg(x).arg(y)));
            }
        // Module size in pixels: a 21-module symbol gives 196 / 21 ≈ 9.33.
        const qreal m = 196.0 / s.width;
        // Samples the centre pixel of module (mx, my), away from block edges.
        auto dark = [&](int mx, int my) { return img.pixel(int((mx + 0.5) * m), int((my + 0.5) * m)) == qRgb(0, 0, 0); };
        for (const QPoint corner : {QPoint(0, 0), QPoint(s.width - 7, 0), QPoint(0, s.width - 7)}) {
            QVERIFY(dark(corner.x(), corner.y()));
            QVERIFY(dark(corner.x() + 6, corner.y() + 6));
            // A finder has a dark outer ring (offset 0 and 6), a light ring at offset 1 and a dark
            // core at offset 3.
            QVERIFY(!dark(corner.x() + 1, corner.y() + 1));
            QVERIFY(dark(corner.x() + 3, corner.y() + 3));
        }
        QCOMPARE(img.pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(img.pixel(195, 0), qRgb(0, 0, 0));
        QCOMPARE(img.pixel(0, 195), qRgb(0, 0, 0));
        // Every module is a uniform block of the symbol's colour, its sides whole pixels.
        for (int my = 0; my < s.width; ++my)
            for (int mx = 0; mx < s.width; ++mx) {
                // Block edges come from integer division, so with 21 modules, module 0 spans
                // pixels 0–9 and module 2 spans 18–28. Blocks are 9 or 10 pixels wide, which stays
                // within one pixel of m.
                const int x0 = mx * 196 / s.width, x1 = (mx + 1) * 196 / s.width;
                const int y0 = my * 196 / s.width, y1 = (my + 1) * 196 / s.width;
                QVERIFY(qAbs((x1 - x0) - m) < 1.0);
                const QRgb want = s.isDark(mx, my) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x)
                        if (img.pixel(x, y) != want)
                            QFAIL(qPrintable(QStringLiteral("module %1,%2 not uniform").arg(mx).arg(my)));
            }
        // The top row crosses the first finder pattern: 7 black modules wide.
        int run = 0;
        while (run < 196 && img.pixel(run, 0) == qRgb(0, 0, 0))
            ++run;
        // For 21 modules the run should be about 7 × 9.33 ≈ 65 pixels.
        QVERIFY(qAbs(run - 7 * m) <= 1.0);
    }
};

LZ_TEST_MAIN(TestQrCodeView)
} // namespace tst_qr_code_view
#include "tst_qr_code_view.moc"
