#pragma once

#include <QObject>
#include <QPointer>

// Requests of one list or state that may overlap: each takes a ticket as it starts, and its reply is
// applied only while the owner lives and no request started after it has been applied already. A
// slow old reply never overwrites a newer one, and a reply is not dropped just because a newer
// request is still on its way.
class ReplyOrder
{
public:
    class Ticket
    {
    public:
        // True when this reply may be applied now; it then counts as the newest applied one.
        bool admit() const
        {
            if (!m_owner || m_order->m_applied >= m_number)
                return false;
            m_order->m_applied = m_number;
            return true;
        }
        bool ownerGone() const { return !m_owner; }

    private:
        friend class ReplyOrder;
        Ticket(QObject *owner, ReplyOrder *order, quint64 number) : m_owner(owner), m_order(order), m_number(number) {}

        QPointer<QObject> m_owner;
        ReplyOrder *m_order; // lives inside the owner: used only while m_owner is set
        quint64 m_number;
    };

    // A new request of owner, which must hold this order.
    Ticket start(QObject *owner) { return Ticket(owner, this, ++m_started); }
    // Replies of every request started so far are dropped.
    void invalidate() { m_applied = m_started; }

private:
    quint64 m_started = 0;
    quint64 m_applied = 0;
};
