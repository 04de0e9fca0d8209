#pragma once

#include "core/reply_gate.h"
#include "start/core/log.h"
#include "ui/lz_keyed_rows.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <type_traits>

class LzBodyState;
class QLayout;

// What a board shows in its states. An empty emptyTitle shows an empty list as no rows.
struct ClubBoardTexts
{
    QString tag{};         // log tag
    QString failedTitle{}; // "没拉到资源"
    QString emptyTitle{};
    QString emptyDesc{};
    QString emptyIcon = QStringLiteral("inbox");
};

// The part of a board that does not depend on its record type: the body with its states, the load
// tickets and the failure.
class ClubBoardBase
{
public:
    // content holds the rows; it stays alive across the other states. spinnerMargin is the space
    // above the spinner shown while loading. stateCard puts empty and error blocks in a card.
    ClubBoardBase(QWidget *owner, QWidget *content, ClubBoardTexts texts, int spinnerMargin, bool stateCard);
    virtual ~ClubBoardBase() = default;

    LzBodyState *body() const { return m_body; }
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    // The failure's message while the board shows its error, else empty.
    QString error() const { return m_failed ? m_error : QString(); }
    // The title of the empty or error block shown, else empty.
    QString stateTitle() const { return m_stateTitle; }
    QString stateDesc() const { return m_stateDesc; }
    // What "重试" runs: the page's load with its current inputs.
    void setRetry(std::function<void()> retry) { m_retry = std::move(retry); }
    // Runs that load when the page is first shown.
    void loadOnFirstShow();
    // Drops the answers of loads that have started.
    void invalidate() { m_loads.invalidate(); }

protected:
    ReplyGate::Ticket begin();
    void fail(const std::exception &e);
    void settle(bool empty);

    QWidget *m_owner;
    ClubBoardTexts m_texts;
    LzBodyState *m_body;
    ReplyGate m_loads{ReplyGate::Mode::newest};
    std::function<void()> m_retry;
    bool m_loading = false;
    bool m_failed = false;
    QString m_error;
    QString m_stateTitle, m_stateDesc;
};

inline QString clubRowKey(qint64 id)
{
    return id > 0 ? QString::number(id) : QString();
}

// A community list screen's list: a load started last wins, its records become rows, and a row
// whose record has a key of its own and did not change is kept (with its hover, focus and busy
// state; see LzRowKeeper).
template<typename Record, typename Reply = QList<Record>>
class ClubBoard : public ClubBoardBase
{
public:
    struct Rows
    {
        std::function<QWidget *(const Record &, bool last)> make{};
        std::function<QString(const Record &)> key = [](const Record &) { return QString(); };
        // Puts the rows in order into the content; by default into place, in order (lzPlaceRows).
        std::function<void(const QList<QWidget *> &)> place = {};
        // The records of an answer; needed unless the answer is the list.
        std::function<QList<Record>(const Reply &)> listOf = {};
        // The records shown of those loaded (a filter); all of them by default.
        std::function<QList<Record>(const QList<Record> &)> visible = {};
        // Runs with each answer that is applied, before its rows are.
        std::function<void(const Reply &)> onReply = {};
    };

    ClubBoard(QWidget *owner, QWidget *content, QLayout *place, ClubBoardTexts texts, Rows rows, int spinnerMargin = 60,
              bool stateCard = true)
        : ClubBoardBase(owner, content, std::move(texts), spinnerMargin, stateCard), m_rows(std::move(rows)),
          m_place(place),
          m_keeper({.key = [this](const Shown &s) { return m_rows.key(s.record); },
                    .make = [this](const Shown &s) { return m_rows.make(s.record, s.last); },
                    .take = [this](QWidget *, const Shown &was, const Shown &now) {
                        return was.record == now.record && was.last == now.last
                               && !m_remake.contains(m_rows.key(now.record));
                    }})
    {
        if (!m_rows.place)
            m_rows.place = [place](const QList<QWidget *> &ws) { lzPlaceRows(place, ws); };
    }

    // Loads with fetch, which holds copies of the page's inputs. Pages return this task: GCC 12
    // destroys a temporary argument of a co_await expression twice.
    QCoro::Task<> load(std::function<QCoro::Task<Reply>()> fetch)
    {
        const ReplyGate::Ticket ticket = begin();
        try {
            Reply reply = co_await fetch();
            if (ticket.stale())
                co_return;
            m_loading = false;
            m_failed = false;
            if (m_rows.onReply)
                m_rows.onReply(reply);
            if constexpr (std::is_same_v<Reply, QList<Record>>)
                m_records = m_rows.listOf ? m_rows.listOf(reply) : reply;
            else
                m_records = m_rows.listOf(reply);
            refresh();
        } catch (const std::exception &e) {
            if (ticket.stale())
                co_return;
            fail(e);
        }
    }

    // Shows the visible records again (after the filter or what the rows show changed).
    void refresh() { show(m_rows.visible ? m_rows.visible(m_records) : m_records); }

    // Makes the rows of these keys again (their look depends on more than their record).
    void remake(const QStringList &keys)
    {
        m_remake = QSet<QString>(keys.begin(), keys.end());
        refresh();
        m_remake.clear();
    }

    const QList<Record> &records() const { return m_records; }
    // The row of key, or null.
    QWidget *row(const QString &key) const { return m_keeper.row(key); }
    const QList<QWidget *> &rows() const { return m_keeper.rows(); }

private:
    struct Shown
    {
        Record record{};
        bool last = false; // the row is made for its place at the end
    };

    void show(const QList<Record> &list)
    {
        QList<Shown> shown;
        shown.reserve(list.size());
        for (qsizetype i = 0; i < list.size(); ++i)
            shown.append({list[i], i == list.size() - 1});
        m_rows.place(m_keeper.update(shown, m_place));
        settle(list.isEmpty());
    }

    Rows m_rows;
    QLayout *m_place;
    QList<Record> m_records;
    QSet<QString> m_remake; // rows made again on this update
    LzRowKeeper<Shown> m_keeper;
};

