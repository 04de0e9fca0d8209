/*
 * Checks three process-wide value signals from the navigation module. Each starts null and emits
 * changed only when its value really changes. The take call reads the value and clears it in one
 * step. Because the signals outlive each test, cleanup clears all three after every test.
 */
#include "core/navigation.h"

#include "fakes/suite.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace tst_navigation {

class TestNavigation : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        shellNavigate().clear();
        pendingTemplate().clear();
        pendingPublishFile().clear();
    }

    void startNullAndNotifyOnlyOnChange()
    {
        QVERIFY(shellNavigate().isNull());
        QVERIFY(pendingTemplate().isNull());
        QVERIFY(pendingPublishFile().isNull());

        QSignalSpy spy(&shellNavigate(), &ValueSignalBase::changed);
        shellNavigate().set(QStringLiteral("tasks"));
        // Setting the same key a second time is no change, so the spy stays at one.
        shellNavigate().set(QStringLiteral("tasks"));
        QCOMPARE(spy.count(), 1);
        shellNavigate().set(QStringLiteral("publish"));
        QCOMPARE(spy.count(), 2);
        shellNavigate().clear();
        // The second clear finds the signal already null and emits nothing, so the two clears add
        // one to the count.
        shellNavigate().clear();
        QCOMPARE(spy.count(), 3);
        QVERIFY(shellNavigate().isNull());
    }

    // A consumer that resets the signal inside the write: the same key asked twice switches twice.
    void consumerResetsSoRepeatsNotify()
    {
        QObject frame;
        QStringList switched;
        connect(&shellNavigate(), &ValueSignalBase::changed, &frame, [&switched] {
            // take returns the key and resets the signal to null inside the handler, so the next
            // set of the same key is a change again.
            if (const auto key = shellNavigate().take())
                switched << *key;
        });
        shellNavigate().set(QStringLiteral("tasks"));
        shellNavigate().set(QStringLiteral("tasks"));
        QCOMPARE(switched, (QStringList{"tasks", "tasks"}));
        QVERIFY(shellNavigate().isNull());
    }

    // The empty path is a value of its own (it notifies and stays), not null.
    void emptyPathIsNotNull()
    {
        QSignalSpy spy(&pendingPublishFile(), &ValueSignalBase::changed);
        // A null QString is still a held value: it notifies, and isNull stays false.
        pendingPublishFile().set(QString());
        QCOMPARE(spy.count(), 1);
        QVERIFY(!pendingPublishFile().isNull());
        QCOMPARE(*pendingPublishFile().value(), QString());
    }
};

LZ_TEST_GUILESS_MAIN(TestNavigation)
} // namespace tst_navigation
#include "tst_navigation.moc"
