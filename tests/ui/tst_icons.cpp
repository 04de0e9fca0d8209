/*
 * Tests the icon helpers from the outside: families load only when first drawn, names parse into a
 * family and a ligature, each bundled family draws one glyph that fits the requested size, and
 * navigation items get different normal and active drawings where expected. Two helpers do the
 * work: draw paints a name black on a white canvas, and ink finds the box around its dark pixels.
 * The tests compare these boxes, or whole images, and never exact pixel values. The first slot
 * expects no family loaded yet, so it relies on QtTest running slots in declaration order.
 */
#include "pages/shell/lz_nav_item.h"
#include "start/lz.h"
#include "ui/lz_icons.h"

#include "fakes/suite.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace tst_icons {

namespace {

// The icon drawn black on white, and the box of its ink.
QImage draw(const QString &name, int px = 32)
{
    // The canvas is eight icons wide and two high, so a name drawn as plain letters spreads ink
    // well past px; bundledFamiliesDrawGlyphs relies on that room to tell a glyph from text.
    QImage img(px * 8, px * 2, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    LzIcons::paint(p, QRectF(0, 0, img.width(), img.height()), name, px, Qt::black);
    return img;
}

// Starts from a null QRect and unites it with every pixel darker than mid-gray (below 128). An
// all-white image leaves it null, and callers read that empty box as "drew nothing".
QRect ink(const QImage &img)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

class TestIcons : public QObject
{
    Q_OBJECT
private slots:
    // Nothing is read before an icon is drawn; drawing one family reads only that one.
    void loadsEachFamilyOnFirstUse()
    {
        QVERIFY(!QFontDatabase::hasFamily(QStringLiteral("Material Icons Outlined")));
        QVERIFY(!QFontDatabase::hasFamily(QStringLiteral("Material Icons Round")));
        // Drawing one outlined name must register the Outlined family and leave the Round family
        // unread.
        draw(QStringLiteral("send_outlined"));
        QVERIFY(QFontDatabase::hasFamily(QStringLiteral("Material Icons Outlined")));
        QVERIFY(!QFontDatabase::hasFamily(QStringLiteral("Material Icons Round")));
    }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("ligature");
        // The suffix picks the family and is dropped from the ligature, as in "send_outlined"
        // giving outlined and "send". A trailing "_outline" is part of the name itself:
        // "chat_bubble_outline_rounded" gives round and "chat_bubble_outline".
        QTest::newRow("regular") << "search" << int(LzIcons::Family::regular) << "search";
        QTest::newRow("outlined") << "send_outlined" << int(LzIcons::Family::outlined) << "send";
        QTest::newRow("round") << "send_rounded" << int(LzIcons::Family::round) << "send";
        QTest::newRow("an outline icon is regular") << "chat_bubble_outline" << int(LzIcons::Family::regular)
                                                     << "chat_bubble_outline";
        QTest::newRow("round outline icon") << "chat_bubble_outline_rounded" << int(LzIcons::Family::round)
                                            << "chat_bubble_outline";
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(int, family);
        QFETCH(QString, ligature);
        const LzIcons::Glyph g = LzIcons::parse(name);
        QCOMPARE(int(g.family), family);
        QCOMPARE(g.ligature, ligature);
    }

    // The bundled fonts (woff2 in the resources) load, and a name draws one square glyph, not letters.
    void bundledFamiliesDrawGlyphs_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("registered");
        QTest::newRow("regular") << int(LzIcons::Family::regular) << "Material Icons";
        QTest::newRow("outlined") << int(LzIcons::Family::outlined) << "Material Icons Outlined";
        QTest::newRow("round") << int(LzIcons::Family::round) << "Material Icons Round";
    }
    void bundledFamiliesDrawGlyphs()
    {
        QFETCH(int, family);
        QFETCH(QString, registered);
        const auto f = LzIcons::Family(family);
        QVERIFY(LzIcons::available(f));
        QCOMPARE(LzIcons::familyName(f), registered);
        // The family is reached through the parsed suffix, so "settings_rounded" tests the round
        // font the same way callers name it.
        const QString suffix = f == LzIcons::Family::outlined ? QStringLiteral("_outlined")
                               : f == LzIcons::Family::round  ? QStringLiteral("_rounded")
                                                              : QString();
        const QRect box = ink(draw(QStringLiteral("settings") + suffix, 32));
        QVERIFY2(!box.isEmpty(), "the icon drew nothing");
        // A glyph drawn at 32 px fits a 32 by 32 box. The letters of "settings" would be many
        // times wider.
        QVERIFY2(box.width() <= 32 && box.height() <= 32, qPrintable(QStringLiteral("ink %1x%2").arg(box.width()).arg(box.height())));
    }

    // Normal and active icons of a page are different drawings where the table says so.
    void navigationIconsDiffer_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("differ");
        QTest::newRow("publish") << "publish" << true;
        QTest::newRow("chat") << "chat" << true;
        QTest::newRow("settings") << "settings" << true;
        QTest::newRow("overview") << "overview" << true;
        QTest::newRow("distribute") << "distribute" << false;
        QTest::newRow("marketing") << "marketing" << false;
    }
    void navigationIconsDiffer()
    {
        QFETCH(QString, key);
        QFETCH(bool, differ);
        const LzNavItem *item = LzNavItem::find(key);
        QVERIFY(item);
        const QImage normal = draw(item->icon), active = draw(item->activeIcon);
        QVERIFY(!ink(normal).isEmpty());
        QVERIFY(!ink(active).isEmpty());
        // QImage equality compares every pixel. A false row means the item uses the same drawing
        // for both states.
        QCOMPARE(normal != active, differ);
    }
};

LZ_TEST_MAIN(TestIcons)
} // namespace tst_icons
#include "tst_icons.moc"
