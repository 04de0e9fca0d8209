#include "ui/lz_boundary.h"
#include "ui/lz_keyed_rows.h"
#include "ui/lz_text.h"
#include "ui/lz_top_column.h"

#include "fakes/suite.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QPointer>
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

    // A child that sets a least height above its hint is given that height, as a layout gives it,
    // also in a column shorter than its items ask, which takes the height from those that can give it.
    void boundaryKeepsSetMinimum_data()
    {
        QTest::addColumn<bool>("wraps"); // the child's height follows its width
        QTest::addColumn<bool>("top");   // in a top column, else in a plain box
        QTest::addColumn<bool>("room");  // else just above the column's least height
        for (bool room : {true, false}) {
            const char *tag = room ? "room" : "short";
            QTest::addRow("wrapping text, top column, %s", tag) << true << true << room;
            QTest::addRow("wrapping text, box, %s", tag) << true << false << room;
            QTest::addRow("block, top column, %s", tag) << false << true << room;
            QTest::addRow("block, box, %s", tag) << false << false << room;
        }
    }
    void boundaryKeepsSetMinimum()
    {
        QFETCH(bool, wraps);
        QFETCH(bool, top);
        QFETCH(bool, room);
        // The column is not a window, so nothing holds it at its least height.
        QWidget window;
        auto *column = new QWidget(&window);
        QVBoxLayout *col = top ? new LzTopColumn(column) : new QVBoxLayout(column);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(6);
        QWidget *child = nullptr;
        if (wraps) {
            child = new QWidget;
            auto *inner = new QVBoxLayout(child);
            inner->setContentsMargins(0, 0, 0, 0);
            inner->addWidget(new LzText(QStringLiteral("短"), {.maxLines = 0}));
            QVERIFY(child->hasHeightForWidth());
        } else {
            child = new Block(30);
        }
        child->setMinimumHeight(120);
        auto *boundary = new LzBoundary;
        boundary->setChild(child);
        auto *below = new Block(20);
        col->addWidget(boundary);
        col->addWidget(below);
        if (!top)
            col->addStretch(1);
        column->setGeometry(0, 0, 240, room ? 400 : col->totalMinimumSize().height() + 4);
        window.resize(240, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(below->y() > 0);
        QCOMPARE(child->height(), 120);
        QCOMPARE(boundary->height(), 120);
        QCOMPARE(below->y(), 120 + 6);
        if (room || top)
            QCOMPARE(below->height(), 20);
        else
            QVERIFY2(below->height() >= 10 && below->height() < 20, qPrintable(QString::number(below->height())));
    }

    // Items are "key=text"; a row is a text of its own.
    void keyedRowsFollowReloads_data()
    {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("then");
        QTest::addColumn<QStringList>("kept"); // keys whose rows stay the same widgets
        QTest::newRow("changed, gone and reversed")
            << QStringList{"a=甲", "b=乙", "c=丙"} << QStringList{"c=丙", "b=乙二"} << QStringList{"c"};
        QTest::newRow("unchanged, reversed") << QStringList{"a=甲", "b=乙", "c=丙"} << QStringList{"c=丙", "b=乙", "a=甲"}
                                             << QStringList{"a", "b", "c"};
        QTest::newRow("without a key, and a key shared")
            << QStringList{"=无", "d=丁", "d=丁", "a=甲"} << QStringList{"a=甲", "=无", "d=丁"} << QStringList{"a"};
        QTest::newRow("all gone") << QStringList{"a=甲", "b=乙"} << QStringList{} << QStringList{};
    }
    void keyedRowsFollowReloads()
    {
        QFETCH(QStringList, first);
        QFETCH(QStringList, then);
        QFETCH(QStringList, kept);
        QWidget window;
        auto *rows = new LzKeyedRows(4);
        auto *col = new QVBoxLayout(&window);
        col->addWidget(rows);
        window.resize(240, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto items = [](const QStringList &list) {
            QList<LzKeyedRows::Item> out;
            for (const QString &entry : list) {
                const QString key = entry.section(u'=', 0, 0), text = entry.section(u'=', 1);
                out.append({key, text, [text] { return new LzText(text, {}); }});
            }
            return out;
        };
        const auto shown = [&] {
            QStringList out;
            for (QWidget *w : rows->rows()) {
                auto *t = qobject_cast<LzText *>(w);
                out << (t ? t->text() : QStringLiteral("?"));
            }
            return out;
        };
        const auto texts = [](const QStringList &list) {
            QStringList out;
            for (const QString &entry : list)
                out << entry.section(u'=', 1);
            return out;
        };
        rows->apply(items(first));
        QCOMPARE(shown(), texts(first));
        QHash<QString, QPointer<QWidget>> before;
        for (const QString &entry : first)
            before.insert(entry.section(u'=', 0, 0), rows->row(entry.section(u'=', 0, 0)));
        rows->apply(items(then));
        QCOMPARE(shown(), texts(then));
        QCOMPARE(rows->count(), int(then.size()));
        // Nothing of the first list lingers: rows that went are out of the layout and hidden.
        QCOMPARE(rows->layout()->count(), int(then.size()));
        for (auto it = before.begin(); it != before.end(); ++it) {
            if (!it.value())
                continue;
            if (kept.contains(it.key())) {
                QCOMPARE(rows->row(it.key()), it.value().data());
            } else {
                QVERIFY2(rows->row(it.key()) != it.value(), qPrintable(it.key()));
                QVERIFY(it.value()->isHidden());
            }
        }
        // Shown, and laid out one under the other.
        QTRY_VERIFY([&] {
            const QList<QWidget *> now = rows->rows();
            return std::all_of(now.begin(), now.end(), [](QWidget *w) { return w->isVisible(); });
        }());
        QTRY_VERIFY([&] {
            const QList<QWidget *> now = rows->rows();
            for (qsizetype i = 1; i < now.size(); ++i)
                if (now[i]->y() <= now[i - 1]->y())
                    return false;
            return true;
        }());
        QTRY_COMPARE(rows->findChildren<LzText *>().size(), int(then.size()));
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
