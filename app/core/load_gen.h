#pragma once

#include <QObject>
#include <QPointer>

// One generation counter per list or state of a screen: each load takes a ticket, and after every
// await the load goes on only while its owner lives and no newer load has started.
class LoadGen
{
public:
    class Ticket
    {
    public:
        // The owner is gone, or a newer load (or invalidate()) replaced this one.
        bool stale() const { return !m_owner || m_gen->m_current != m_number; }
        // Only the owner is gone; for work that must finish without it (its answer is not applied).
        bool ownerGone() const { return !m_owner; }

    private:
        friend class LoadGen;
        Ticket(QObject *owner, const LoadGen *gen, quint64 number) : m_owner(owner), m_gen(gen), m_number(number) {}

        QPointer<QObject> m_owner;
        const LoadGen *m_gen; // lives inside the owner: read only while m_owner is set
        quint64 m_number;
    };

    // A new load of owner, which must hold this counter; earlier tickets become stale.
    Ticket start(QObject *owner) { return Ticket(owner, this, ++m_current); }
    // Makes every ticket stale (a new engine address, the page shows something else).
    void invalidate() { ++m_current; }

private:
    quint64 m_current = 0;
};
