#include "ui/lz_spinner_slot.h"
#include "ui/lz_spinner_view.h"

#include "fakes/suite.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

namespace tst_spinner {

// A scroll area over a column of spinners far apart: the first in view, the last below it. Each
// spinner sits alone (a view) or in a card's slot, painted on the column.
struct Column
{
    QScrollArea area;
    QList<LzSpinnerView *> spinners;

    explicit Column(bool slotted)
    {
        auto *content = new QWidget;
        auto *col = new QVBoxLayout(content);
        col->setSpacing(0);
        for (int i = 0; i < 12; ++i) {
            if (slotted) {
                auto *card = new QWidget;
                auto *inner = new QVBoxLayout(card);
                auto *slot = new LzSpinnerSlot(LzSpinnerLook{.side = 20}, content);
                inner->addWidget(slot);
                col->addWidget(card);
                spinners << slot->spinner();
            } else {
                spinners << new LzSpinnerView(20);
                col->addWidget(spinners.last());
            }
            col->addSpacing(120);
        }
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.resize(240, 200);
        area.show();
    }
    void scrollTo(int value) { area.verticalScrollBar()->setValue(value); }
};

class TestSpinner : public QObject
{
    Q_OBJECT
private slots:
    void turnsOnlyInSight_data()
    {
        QTest::addColumn<bool>("slotted");
        QTest::newRow("views") << false;
        QTest::newRow("slots on a card's host") << true;
    }
    // Spinners outside the viewport do not turn; scrolled into view they turn again, and those
    // scrolled out stop.
    void turnsOnlyInSight()
    {
        QFETCH(bool, slotted);
        Column c(slotted);
        QVERIFY(QTest::qWaitForWindowExposed(&c.area));
        LzSpinnerView *first = c.spinners.first(), *last = c.spinners.last();
        QTRY_VERIFY(first->running());
        QVERIFY(!last->isHidden());
        QVERIFY(!last->running());
        for (LzSpinnerView *s : std::as_const(c.spinners).mid(3))
            QVERIFY(!s->running());

        c.scrollTo(c.area.verticalScrollBar()->maximum());
        QTRY_VERIFY(last->running());
        QTRY_VERIFY(!first->running());

        c.scrollTo(0);
        QTRY_VERIFY(first->running());
        QTRY_VERIFY(!last->running());
    }

    // Hidden, or in a hidden window, a spinner does not turn, and turns again when shown.
    void stopsWhileHidden()
    {
        Column c(false);
        QVERIFY(QTest::qWaitForWindowExposed(&c.area));
        LzSpinnerView *first = c.spinners.first();
        QTRY_VERIFY(first->running());
        first->hide();
        QVERIFY(!first->running());
        first->show();
        QTRY_VERIFY(first->running());
        c.area.hide();
        QVERIFY(!first->running());
        c.area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c.area));
        QTRY_VERIFY(first->running());
    }
};

LZ_TEST_MAIN(TestSpinner)
} // namespace tst_spinner
#include "tst_spinner.moc"
