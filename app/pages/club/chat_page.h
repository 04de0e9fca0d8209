#pragma once

#include "core/club_api.h"
#include "core/club_records.h"
#include "core/reply_gate.h"
#include "ui/lz_keyed_rows.h"

#include <QTimer>
#include <QWidget>

#include <optional>

class ChatList;
class LzBtn;
class LzInput;
class QScrollArea;
class QStackedWidget;

// The community's group chat: rooms at the left, the selected room's messages at the right.
class ChatPage : public QWidget
{
    Q_OBJECT
public:
    explicit ChatPage(QWidget *parent = nullptr);

    static constexpr int kPollMs = 5000;

    QCoro::Task<> boot();
    QCoro::Task<> loadRoom(qint64 id);
    QCoro::Task<> poll();
    QCoro::Task<> send();
    void selectRoom(qint64 id);
    // Applies a poll's answer for room: only while room is shown, only messages newer than the last
    // one shown and not shown yet. True when something was added.
    bool applyPolled(qint64 room, const QList<ChatMsg> &msgs);

    std::optional<qint64> roomId() const { return m_roomId; }
    const QList<ChatMsg> &messages() const;
    const QList<ChatRoom> &rooms() const { return m_rooms; }
    QString error() const { return m_error; }
    bool loading() const { return m_loading; }
    bool sending() const { return m_sending; }
    LzInput *input() const { return m_input; }
    LzBtn *sendButton() const { return m_sendBtn; }
    ChatList *messageList() const { return m_list; }
    QWidget *roomsBox() const { return m_roomsBox; }
    QScrollArea *roomsScroll() const { return m_roomsScroll; }
    QTimer *pollTimer() { return &m_timer; }
    // The text shown in the panel's empty or error state, empty while messages or the spinner show.
    QString panelTitle() const { return m_panelTitle; }
    // The rows now in the message list.
    qsizetype bubbleCount() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void refreshRooms();
    void refreshPanel();
    void toBottom();

    ClubApi m_api;
    QList<ChatRoom> m_rooms;
    std::optional<qint64> m_roomId;
    bool m_loading = true;
    QString m_error;
    bool m_sending = false;
    bool m_started = false;
    QTimer m_timer;

    QWidget *m_roomsBox;
    QScrollArea *m_roomsScroll;
    QWidget *m_noRooms = nullptr;
    LzRowKeeper<ChatRoom> m_roomRows; // by room id
    QStackedWidget *m_panel;
    QWidget *m_spinner;
    QWidget *m_stateBox;
    ChatList *m_list;
    LzInput *m_input;
    LzBtn *m_sendBtn;
    QString m_panelTitle;
    ReplyGate m_boots{ReplyGate::Mode::newest};
    ReplyGate m_roomLoads{ReplyGate::Mode::newest};
};
