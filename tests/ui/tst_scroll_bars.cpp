// Scroll bars are transient: laid over the content (which keeps its width), the thumb shown while
// the list scrolls or the pointer is over the bar, gone a moment after. With LANZO_GALLERY_DIR set it
// writes a long list while scrolling and at rest there.
#include "start/lz.h"
#include "start/lz_scroll_area.h"
#include "start/lz_scroll_fader.h"
#include "ui/lz_text.h"

#include "fakes/suite.h"
#include "fakes/ui_find.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace tst_scroll_bars {

namespace {

// A long list of rows in a scroll area, 300 wide: a plain one, or the kit's.
std::unique_ptr<QScrollArea> longList(bool kit = false)
{
    auto area = kit ? std::make_unique<LzScrollArea>() : std::make_unique<QScrollArea>();
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    auto *col = new QVBoxLayout(list);
    for (int i = 0; i < 60; ++i)
        col->addWidget(new LzText(QStringLiteral("第 %1 行").arg(i + 1), {}));
    area->setWidget(list);
    area->resize(300, 240);
    area->show();
    if (!QTest::qWaitForWindowExposed(area.get()))
        qWarning("not exposed");
    return area;
}

// Whether the thumb shows anywhere in the bar's strip (the rows' text stays clear of it).
bool thumbShown(QScrollArea *area)
{
    const QImage img = area->grab().toImage();
    QScrollBar *bar = area->verticalScrollBar();
    const QRect strip(bar->mapTo(area, QPoint(0, 0)), bar->size());
    for (int y = strip.top(); y <= strip.bottom(); ++y)
        for (int x = strip.left(); x <= strip.right(); ++x)
            if (qGray(img.pixel(x, y)) < 236) // the thumb's grey, darker than any page fill
                return true;
    return false;
}

} // namespace

class TestScrollBars : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        Lz::apply(*qApp);
        LzScrollFader::setTimings({.fadeInMs = 0, .holdMs = 60, .fadeOutMs = 0});
    }

    // The content keeps the whole width: the bar lies over its right edge, in a plain area and in the
    // kit's, also after the bar went and came back.
    void overlaid_data()
    {
        QTest::addColumn<bool>("kit");
        QTest::newRow("QScrollArea") << false;
        QTest::newRow("LzScrollArea") << true;
    }
    void overlaid()
    {
        QFETCH(bool, kit);
        auto area = longList(kit);
        QScrollBar *bar = area->verticalScrollBar();
        auto check = [&] {
            QTRY_VERIFY(bar->isVisible());
            QCOMPARE(area->viewport()->width(), area->width());
            QCOMPARE(area->widget()->width(), area->width());
            QCOMPARE(bar->width(), 8);
            QCOMPARE(bar->mapTo(area.get(), QPoint(bar->width() - 1, 0)).x(), area->width() - 1);
            QCOMPARE(bar->mapTo(area.get(), QPoint(0, 0)).y(), 0);
            QCOMPARE(bar->height(), area->height());
        };
        check();
        area->resize(300, 4000);
        QTRY_VERIFY(!bar->isVisible());
        QCOMPARE(area->viewport()->width(), area->width());
        QCOMPARE(area->viewport()->height(), area->height());
        QCOMPARE(area->widget()->width(), area->width());
        area->resize(300, 240);
        check();
    }

    // At rest no thumb; scrolling shows it, and it goes after the hold.
    void showsWhileScrolling()
    {
        auto area = longList();
        QScrollBar *bar = area->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        QVERIFY(!thumbShown(area.get()));
        bar->setValue(bar->maximum() / 2);
        QVERIFY(LzScrollFader::of(bar)->shown());
        QVERIFY(thumbShown(area.get()));
        const QString dir = qEnvironmentVariable("LANZO_GALLERY_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            area->grab().save(dir + QStringLiteral("/scroll_while_scrolling.png"));
        }
        QTRY_VERIFY(!LzScrollFader::of(bar)->shown());
        QTRY_VERIFY(!thumbShown(area.get()));
        if (!dir.isEmpty())
            area->grab().save(dir + QStringLiteral("/scroll_at_rest.png"));
    }

    // The pointer over the bar shows the thumb and keeps it until it leaves.
    void showsWhileHovered()
    {
        auto area = longList();
        QScrollBar *bar = area->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        sendBare(bar, QEvent::Enter);
        QVERIFY(thumbShown(area.get()));
        QTest::qWait(150); // the thumb does not fade meanwhile
        QVERIFY(thumbShown(area.get()));
        sendBare(bar, QEvent::Leave);
        QTRY_VERIFY(!thumbShown(area.get()));
    }
};

LZ_TEST_MAIN(TestScrollBars)
} // namespace tst_scroll_bars
#include "tst_scroll_bars.moc"
