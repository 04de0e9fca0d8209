#include "start/lz.h"
#include "ui/lz_card.h"
#include "ui/lz_hover_tile.h"

#include "fakes/suite.h"

#include <QtTest>

namespace tst_hover_tile {

class TestHoverTile : public QObject
{
    Q_OBJECT
private slots:
    void cursorFollowsAction()
    {
        LzHoverTile idle({}, 10, QColor::fromRgba(0xFFF6F7FB));
        QCOMPARE(idle.cursor().shape(), Qt::ArrowCursor);
        int taps = 0;
        LzHoverTile tile([&] { ++taps; }, 10, QColor::fromRgba(0xFFF6F7FB));
        QCOMPARE(tile.cursor().shape(), Qt::PointingHandCursor);
        tile.resize(120, 38);
        QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(taps, 1);
        // Released outside: no tap.
        QTest::mousePress(&tile, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(&tile, Qt::LeftButton, {}, QPoint(200, 5));
        QCOMPARE(taps, 1);
        tile.setOnTap({});
        QCOMPARE(tile.cursor().shape(), Qt::ArrowCursor);
    }

    // Selected wins over hovered, which wins over none; the selected colour defaults to the brand tint.
    void background()
    {
        const QColor hover = QColor::fromRgba(0xFFF5F6FA);
        LzHoverTile tile([] {}, 9, hover);
        QCOMPARE(tile.targetColor().alpha(), 0);
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(&tile, &enter);
        QVERIFY(tile.hovered());
        QCOMPARE(tile.targetColor(), hover);
        tile.setSelected(true);
        QCOMPARE(tile.targetColor(), QColor::fromRgba(Lz::kBrandTint));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&tile, &leave);
        QCOMPARE(tile.targetColor(), QColor::fromRgba(Lz::kBrandTint));
        tile.setSelected(false);
        QCOMPARE(tile.targetColor().alpha(), 0);

        LzHoverTile custom([] {}, 9, hover, true, QColor(Qt::red));
        QCOMPARE(custom.targetColor(), QColor(Qt::red));
    }

    // A tappable widget deleted while the pointer is on it: the leave that its QWidget part sends on the
    // way out reaches no part of it that is gone (the sanitizers stop the suite when it does).
    void deletedUnderPointer_data()
    {
        QTest::addColumn<std::function<QWidget *()>>("make");
        QTest::newRow("hover tile") << std::function<QWidget *()>([] {
            return new LzHoverTile([] {}, 9, QColor::fromRgba(0xFFF5F6FA));
        });
        QTest::newRow("card") << std::function<QWidget *()>([] {
            return new LzCard(nullptr, LzCardOptions{.onTap = [] {}});
        });
    }
    void deletedUnderPointer()
    {
        QFETCH(std::function<QWidget *()>, make);
        QWidget window;
        window.resize(300, 200);
        auto *w = make();
        w->setParent(&window);
        w->setGeometry(20, 20, 160, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseMove(&window, QPoint(60, 40));
        QTRY_VERIFY(w->underMouse());
        delete w;
    }
};

LZ_TEST_MAIN(TestHoverTile)
} // namespace tst_hover_tile
#include "tst_hover_tile.moc"
