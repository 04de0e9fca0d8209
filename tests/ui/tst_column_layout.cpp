#include "ui/lz_boundary.h"
#include "ui/lz_text.h"
#include "ui/lz_top_column.h"

#include "fakes/suite.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QtTest>

namespace tst_column_layout {

// A box that wants `height` px, and can be made smaller or larger.
class Block : public QWidget
{
public:
    explicit Block(int height) : m_height(height) {}
    QSize sizeHint() const override { return {100, m_height}; }
    QSize minimumSizeHint() const override { return {10, 10}; }

private:
    int m_height;
};

// Counts the layout requests that reach a widget.
class Requests : public QObject
{
public:
    int seen = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::LayoutRequest)
            ++seen;
        return false;
    }
};

// A window with a section that holds a column: a card in a boundary and a widget below it. The
// card holds a wrapping text, a block that comes and goes under it, and a badge that comes and goes
// beside the text.
struct Column
{
    QWidget window;
    QWidget *section = new QWidget;
    QWidget *column = new QWidget;
    QVBoxLayout *outer = new QVBoxLayout(column);
    LzBoundary *boundary = new LzBoundary;
    QWidget *card = new QWidget;
    LzText *text = new LzText(QStringLiteral("短"), {.maxLines = 0});
    Block *badge = new Block(10);
    Block *extra = new Block(30);
    Block *below = new Block(20);
    Requests requests;

    Column()
    {
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(6);
        auto *col = new QVBoxLayout(card);
        col->setContentsMargins(0, 0, 0, 0);
        auto *row = new QHBoxLayout;
        row->addWidget(text, 1);
        row->addWidget(badge);
        col->addLayout(row);
        col->addWidget(extra);
        badge->hide();
        extra->hide();
        boundary->setChild(card);
        outer->addWidget(boundary);
        outer->addWidget(below);
        outer->addStretch(1);
        auto *sectionCol = new QVBoxLayout(section);
        sectionCol->setContentsMargins(0, 0, 0, 0);
        sectionCol->addWidget(column);
        auto *windowCol = new QVBoxLayout(&window);
        windowCol->setContentsMargins(0, 0, 0, 0);
        windowCol->addWidget(section);
        window.resize(240, 400);
        window.show();
    }

    int expected() const { return card->hasHeightForWidth() ? card->heightForWidth(240) : card->sizeHint().height(); }
    bool settled() const
    {
        return boundary->height() == expected() && card->geometry() == boundary->rect()
               && below->y() == boundary->geometry().bottom() + 1 + outer->spacing();
    }
    // Every layout pass that the change started, done.
    static void drain()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::sendPostedEvents();
    }
};

class TestColumnLayout : public QObject
{
    Q_OBJECT
private slots:
    void boundaryPassesSizeChanges_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("a part below comes") << 0;
        QTest::newRow("and goes again") << 1;
        QTest::newRow("the text wraps onto more lines") << 2;
        QTest::newRow("while the section is hidden") << 3;
    }

    void boundaryPassesSizeChanges()
    {
        QFETCH(int, change);
        Column c;
        QVERIFY(QTest::qWaitForWindowExposed(&c.window));
        QVERIFY(QTest::qWaitFor([&] { return c.settled(); }));
        const int before = c.boundary->height();
        switch (change) {
        case 0:
            c.extra->show();
            break;
        case 1:
            c.extra->show();
            QVERIFY(QTest::qWaitFor([&] { return c.boundary->height() > before; }));
            c.extra->hide();
            break;
        case 2:
            c.text->setText(QStringLiteral("一行放不下的很长很长很长很长很长很长很长很长很长很长很长很长的文字"));
            break;
        case 3:
            c.section->hide();
            c.extra->show();
            c.section->show();
            break;
        }
        // The card's own hints are up to date once it has been laid out, which the wait includes.
        const auto done = [&] { return c.settled() && (c.boundary->height() != before) == (change != 1); };
        QVERIFY2(QTest::qWaitFor(done),
                 qPrintable(QStringLiteral("height %1, wanted %2").arg(c.boundary->height()).arg(c.expected())));
    }

    void boundaryKeepsStillChangesIn()
    {
        // The badge beside the text leaves the card as tall as it was: the card lays it out, and
        // nothing above the boundary is laid out again.
        Column c;
        QVERIFY(QTest::qWaitForWindowExposed(&c.window));
        QVERIFY(QTest::qWaitFor([&] { return c.settled(); }));
        Column::drain();
        const int height = c.boundary->height();
        c.column->installEventFilter(&c.requests);
        c.badge->show();
        QVERIFY(QTest::qWaitFor([&] { return c.badge->width() == 100; }));
        Column::drain();
        QCOMPARE(c.requests.seen, 0);
        QCOMPARE(c.boundary->height(), height);
        QVERIFY(c.settled());
    }

    void topColumnKeepsHeights_data()
    {
        QTest::addColumn<int>("offered"); // against what the blocks need
        QTest::newRow("taller") << 50;
        QTest::newRow("shorter") << -30;
        QTest::newRow("as needed") << 0;
    }

    void topColumnKeepsHeights()
    {
        // A plain box stretches its blocks into the spare height, or squeezes them.
        QFETCH(int, offered);
        QWidget host;
        auto *col = new LzTopColumn(&host);
        col->setContentsMargins(0, 4, 0, 4);
        col->setSpacing(12);
        const QList<int> heights{40, 70, 25};
        QList<Block *> blocks;
        for (int h : heights) {
            blocks << new Block(h);
            col->addWidget(blocks.last());
        }
        const int need = col->sizeHint().height();
        QCOMPARE(need, 4 + 40 + 12 + 70 + 12 + 25 + 4);
        host.resize(300, need + offered);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        int y = 4;
        for (int i = 0; i < blocks.size(); ++i) {
            QCOMPARE(blocks[i]->geometry(), QRect(0, y, 300, heights[i]));
            y += heights[i] + 12;
        }
    }
};

LZ_TEST_MAIN(TestColumnLayout)
} // namespace tst_column_layout
#include "tst_column_layout.moc"
