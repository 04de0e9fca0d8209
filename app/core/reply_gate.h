#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <algorithm>
#include <utility>

// Which replies of the overlapping requests of one list, state or tool still count. Each request takes
// a ticket as it starts; after every await it goes on only while the ticket is not stale(), and where
// the order of applied replies matters (inOrder, perKey) it applies its reply only when admit() says so.
// A ticket is stale once its owner is gone or after invalidate(), and further by the gate's mode:
//  - newest:  once a newer request of its key started: only the newest load counts, however often it
//             is checked or admitted.
//  - inOrder: once it, or a request started after it, was admitted: replies are applied in the order
//             their requests started; a slow old one never overwrites a newer one, and none is dropped
//             just because a newer request is still on its way.
//  - perKey:  once a newer request of its key started, or it was admitted: one request per key (a
//             tool), busy(key) while it runs, and its answer counts once.
class ReplyGate
{
public:
    enum class Mode { newest, inOrder, perKey };

    class Ticket
    {
    public:
        bool stale() const { return !m_owner || m_gate->stale(m_key, m_number); }
        // True when the reply may be applied now (not stale); it then counts as applied.
        bool admit() const { return m_owner && m_gate->admit(m_key, m_number); }
        // Only the owner is gone; for work that must finish without it (its answer is not applied).
        bool ownerGone() const { return !m_owner; }

    private:
        friend class ReplyGate;
        Ticket(QObject *owner, ReplyGate *gate, QString key, quint64 number)
            : m_owner(owner), m_gate(gate), m_key(std::move(key)), m_number(number)
        {
        }

        QPointer<QObject> m_owner;
        ReplyGate *m_gate; // lives inside the owner: used only while m_owner is set
        QString m_key;
        quint64 m_number;
    };

    explicit ReplyGate(Mode mode) : m_mode(mode) {}
    ReplyGate(const ReplyGate &) = delete;
    ReplyGate &operator=(const ReplyGate &) = delete;

    // A new request of owner, which must hold this gate.
    Ticket start(QObject *owner, const QString &key = {})
    {
        m_keys[key].started = ++m_last;
        return Ticket(owner, this, key, m_last);
    }
    // The newest request of key has been neither admitted nor invalidated yet.
    bool busy(const QString &key = {}) const
    {
        const Key k = m_keys.value(key);
        return k.started > std::max(k.admitted, m_dropped);
    }
    // Every ticket taken so far becomes stale (a new engine address, the page shows something else).
    void invalidate() { m_dropped = m_last; }

private:
    struct Key
    {
        quint64 started = 0;  // the newest request of the key
        quint64 admitted = 0; // the newest admitted one
    };

    bool stale(const QString &key, quint64 number) const
    {
        if (number <= m_dropped)
            return true;
        const Key k = m_keys.value(key);
        const bool replaced = k.started != number;
        const bool passed = k.admitted >= number;
        switch (m_mode) {
        case Mode::newest:
            return replaced;
        case Mode::inOrder:
            return passed;
        case Mode::perKey:
            return replaced || passed;
        }
        return true;
    }
    bool admit(const QString &key, quint64 number)
    {
        if (stale(key, number))
            return false;
        m_keys[key].admitted = number;
        return true;
    }

    Mode m_mode;
    quint64 m_last = 0;    // the newest ticket's number
    quint64 m_dropped = 0; // tickets up to this number were invalidated
    QHash<QString, Key> m_keys;
};
