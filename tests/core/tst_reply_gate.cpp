#include "core/reply_gate.h"

#include "fakes/suite.h"

#include <QtTest>

#include <memory>

namespace tst_reply_gate {

namespace {

using Mode = ReplyGate::Mode;

// A screen: the gate lives inside the object that owns its tickets.
class Owner : public QObject
{
public:
    explicit Owner(Mode mode) : gate(mode) {}
    ReplyGate gate;
};

} // namespace

class TestReplyGate : public QObject
{
    Q_OBJECT
private slots:
    // Each step is one call and what it must give. Tickets are numbered from 1 in the order they
    // were started; a key is a tool's name, none for a screen's list.
    //   start [key]         takes a ticket
    //   stale N / fresh N   ticket N's stale() is true / false
    //   admit N / drop N    ticket N's admit() is true / false
    //   busy [key] / idle [key]
    //   invalidate
    //   delete owner        later steps may only ask the tickets
    void steps_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QStringList>("steps");

        const auto row = [](const char *name, Mode mode, const QString &steps) {
            QTest::newRow(name) << mode << steps.split(QLatin1Char(','));
        };
        row("newest: a newer load makes the older stale", Mode::newest, "start,fresh 1,start,stale 1,fresh 2,drop 1,admit 2");
        row("newest: the old reply is dropped while the newer is on its way", Mode::newest, "start,start,drop 1,fresh 2");
        row("newest: admitting does not end the load", Mode::newest, "start,admit 1,fresh 1,admit 1,start,stale 1");
        row("newest: invalidate drops the running load, not the next", Mode::newest,
            "start,invalidate,stale 1,drop 1,start,fresh 2,admit 2");
        row("newest: owner deleted", Mode::newest, "start,delete owner,stale 1,drop 1");

        row("inOrder: replies in the order they come, when that is the start order", Mode::inOrder,
            "start,start,admit 1,fresh 2,admit 2,stale 2,drop 2");
        row("inOrder: an older reply is not dropped while the newer is on its way", Mode::inOrder,
            "start,start,fresh 1,busy,admit 1,busy,admit 2,idle");
        row("inOrder: a slow old reply after a newer one is dropped", Mode::inOrder,
            "start,start,start,admit 2,stale 1,drop 1,fresh 3,admit 3");
        row("inOrder: invalidate drops every started reply", Mode::inOrder,
            "start,start,invalidate,idle,drop 2,drop 1,start,busy,admit 3");
        row("inOrder: owner deleted", Mode::inOrder, "start,start,admit 1,delete owner,stale 2,drop 2");

        row("perKey: busy while its run goes, only its key", Mode::perKey,
            "idle a,start a,busy a,idle b,fresh 1,admit 1,idle a");
        row("perKey: a run's answer counts once", Mode::perKey, "start a,admit 1,stale 1,drop 1,idle a");
        row("perKey: keys run side by side", Mode::perKey,
            "start a,start b,busy a,busy b,admit 2,fresh 1,busy a,idle b,admit 1,idle a");
        row("perKey: a restarted key counts only its latest run", Mode::perKey,
            "start a,start a,stale 1,drop 1,busy a,admit 2,idle a");
        row("perKey: invalidate ends every run", Mode::perKey, "start a,start b,invalidate,idle a,idle b,drop 1,stale 2");
        row("perKey: owner deleted", Mode::perKey, "start a,delete owner,stale 1,drop 1");
    }
    void steps()
    {
        QFETCH(Mode, mode);
        QFETCH(QStringList, steps);

        auto owner = std::make_unique<Owner>(mode);
        QList<ReplyGate::Ticket> tickets;
        for (const QString &step : steps) {
            const QString op = step.section(QLatin1Char(' '), 0, 0);
            const QString arg = step.section(QLatin1Char(' '), 1);
            const auto ticket = [&]() -> const ReplyGate::Ticket & {
                const int n = arg.toInt();
                if (n < 1 || n > tickets.size())
                    qFatal("no ticket %d", n);
                return tickets.at(n - 1);
            };
            const bool needsOwner = op == u"start" || op == u"busy" || op == u"idle" || op == u"invalidate";
            QVERIFY2(!needsOwner || owner, qPrintable(step + QStringLiteral(": the owner is gone")));

            bool ok = true;
            if (op == u"start")
                tickets << owner->gate.start(owner.get(), arg);
            else if (op == u"stale" || op == u"fresh")
                ok = ticket().stale() == (op == u"stale");
            else if (op == u"admit" || op == u"drop")
                ok = ticket().admit() == (op == u"admit");
            else if (op == u"busy" || op == u"idle")
                ok = owner->gate.busy(arg) == (op == u"busy");
            else if (op == u"invalidate")
                owner->gate.invalidate();
            else if (step == u"delete owner")
                owner.reset();
            else
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            QVERIFY2(ok, qPrintable(QStringLiteral("step ") + step + QStringLiteral(" in ") + steps.join(QLatin1Char(','))));
        }
        // A ticket left after its owner reads nothing of the gate (asan would see it).
        owner.reset();
        for (const ReplyGate::Ticket &t : tickets) {
            QVERIFY(t.stale());
            QVERIFY(t.ownerGone());
            QVERIFY(!t.admit());
        }
    }
};

LZ_TEST_GUILESS_MAIN(TestReplyGate)
} // namespace tst_reply_gate
#include "tst_reply_gate.moc"
