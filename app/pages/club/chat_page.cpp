/*
 * Shows the club chat: a card of rooms on the left and, on the right, the selected room's messages
 * over an input row. On first show boot fetches the rooms, selects the first and loads its
 * messages; a timer and the application becoming active poll for messages after the last one held,
 * and send posts the text and then reloads the room. Ticket checks on m_boots and m_roomLoads, and
 * comparisons with m_roomId, drop replies that no longer apply, while poll and send guard with
 * QPointer against the page being destroyed while they wait. refreshPanel picks the spinner, a
 * state message or the list from m_loading, m_error and the messages held.
 */
#include "pages/club/chat_page.h"

#include "start/core/log.h"
#include "start/core/session.h"
#include "pages/club/chat_list.h"
#include "pages/club/club_common.h"
#include "pages/club/club_parts.h"
#include "start/lz.h"
#include "ui/lz_accessible.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_card_shadows.h"
#include "ui/lz_divider.h"
#include "ui/lz_edge_fade.h"
#include "ui/lz_empty.h"
#include "ui/lz_icon.h"
#include "ui/lz_input.h"
#include "ui/lz_page_head.h"
#include "ui/lz_spinner_view.h"
#include "ui/lz_tap.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString kChatTag = QStringLiteral("chat");

// A room row; the selected one on the light brand tint.
class RoomRow : public QWidget
{
public:
    // The row is built unselected-looking and setSelected then applies the selected state.
    RoomRow(const ChatRoom &room, bool selected, std::function<void()> onTap) : m_room(room), m_selected(selected)
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(10, 8, 10, 8);
        col->setSpacing(2);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        m_icon = new LzIcon(QStringLiteral("tag"), 16, QColor::fromRgba(Lz::kSecondaryText));
        row->addWidget(m_icon);
        m_name = new LzText(room.name, {.size = 13.5, .color = QColor::fromRgba(Lz::kText)});
        row->addWidget(m_name, 1);
        row->addWidget(
            new LzText(QString::number(room.count), {.size = 11.5, .color = QColor::fromRgba(Lz::kMutedText)}));
        col->addLayout(row);
        if (!room.desc.isEmpty()) {
            auto *desc = new LzText(room.desc, {.size = 11.5, .color = QColor::fromRgba(Lz::kMutedText)});
            desc->setContentsMargins(24, 0, 0, 0);
            col->addWidget(desc);
        }
        auto *tap = new LzTap(std::move(onTap), this);
        // Lowered while the texts are added; resizeEvent raises it again over them.
        tap->lower();
        // The tap lies over the texts: a reader hears the room by it, as a tab with its count.
        tap->setAccessibleName(room.name + u' ' + QString::number(room.count));
        tap->setAccessibleDescription(room.desc);
        LzAccessible::setRole(tap, QAccessible::PageTab);
        m_tap = tap;
        // Set to the opposite so that setSelected passes its early return and sets the colours and
        // the checked state on the first call.
        m_selected = !selected;
        setSelected(selected);
    }

    const ChatRoom &room() const { return m_room; }
    // In place: a picked row keeps its focus.
    void setSelected(bool selected)
    {
        if (selected == m_selected)
            return;
        m_selected = selected;
        LzAccessible::setChecked(m_tap, selected);
        m_icon->setColor(selected ? QColor::fromRgba(Lz::kBrand) : QColor::fromRgba(Lz::kSecondaryText));
        m_name->setWeight(selected ? 600 : 400);
        m_name->setColor(selected ? QColor::fromRgba(Lz::kBrand) : QColor::fromRgba(Lz::kText));
        update();
    }

protected:
    // The tap covers the whole row and stays on top, so every click on the row lands on it.
    void resizeEvent(QResizeEvent *) override { m_tap->setGeometry(rect()); m_tap->raise(); }
    void paintEvent(QPaintEvent *) override
    {
        // Unselected rows paint nothing and the card shows through.
        if (!m_selected)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(Lz::kBrandTint));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }

private:
    ChatRoom m_room;
    bool m_selected;
    LzIcon *m_icon;
    LzText *m_name;
    QWidget *m_tap;
};

bool sameRoom(const ChatRoom &a, const ChatRoom &b)
{
    // Compares each field that RoomRow shows, so a change of count, name or description makes the
    // rows differ.
    return a.id == b.id && a.count == b.count && a.name == b.name && a.desc == b.desc;
}

} // namespace

// Rooms are keyed by their id; each row captures only the id, so a tap selects by id.
ChatPage::ChatPage(QWidget *parent)
    : QWidget(parent), m_api(Session::I().origin()),
      m_roomRows({.key = [](const ChatRoom &r) { return QString::number(r.id); },
                  .make = [this](const ChatRoom &r) -> QWidget * {
                      const qint64 id = r.id;
                      return new RoomRow(r, false, [this, id] { selectRoom(id); });
                  },
                  .take = [](QWidget *, const ChatRoom &was, const ChatRoom &now) { return sameRoom(was, now); }})
{
    auto *refresh = new LzBtn(QStringLiteral("刷新"), [this] {
        // Reloads only the shown room's messages; the room list stays as fetched.
        if (m_roomId)
            loadRoom(*m_roomId);
    }, {.icon = QStringLiteral("refresh"), .kind = LzBtnKind::ghost});
    auto *head = new LzPageHead(QStringLiteral("创客聊天室"), QStringLiteral("实时群聊，找岚舟最快的地方"),
                                QStringLiteral("forum"), {refresh});

    m_roomsBox = new QWidget;
    auto *roomsCol = new QVBoxLayout(m_roomsBox);
    roomsCol->setContentsMargins(0, 6, 0, 0);
    roomsCol->setSpacing(2);
    // The rooms scroll inside their card: however many there are, the page keeps the window's height.
    auto *roomsHost = new QWidget;
    auto *hostCol = new QVBoxLayout(roomsHost);
    hostCol->setContentsMargins(0, 0, 0, 0);
    hostCol->addWidget(m_roomsBox);
    hostCol->addStretch(1);
    auto *roomsScroll = static_cast<QScrollArea *>(ClubParts::scrolling(roomsHost));
    roomsScroll->setFocusPolicy(Qt::NoFocus);
    new LzEdgeFade(roomsScroll, Qt::Vertical, Qt::white);
    m_roomsScroll = roomsScroll;
    auto *roomsCard = new LzCard(nullptr, {.padding = {10, 12, 10, 12}});
    roomsCard->setFixedWidth(210);
    roomsCard->body()->addWidget(
        new LzText(QStringLiteral("房间"), {.size = 12, .color = QColor::fromRgba(Lz::kMutedText)}));
    roomsCard->body()->addWidget(roomsScroll, 1);

    // Three pages, spinner, state message and message list, between which refreshPanel switches.
    m_panel = new QStackedWidget;
    m_spinner = new QWidget;
    auto *spinCol = new QVBoxLayout(m_spinner);
    spinCol->setContentsMargins(0, 40, 0, 40);
    spinCol->addWidget(new LzSpinnerView(30, 2.6, QColor::fromRgba(Lz::kBrand)), 0, Qt::AlignCenter);
    m_stateBox = new QWidget;
    // Holds at most one state widget, which setState replaces.
    new QVBoxLayout(m_stateBox);
    m_list = new ChatList;
    m_list->setAccessibleName(QStringLiteral("消息"));
    m_panel->addWidget(m_spinner);
    m_panel->addWidget(m_stateBox);
    m_panel->addWidget(m_list);

    m_input = lzInput(QStringLiteral("说点什么…（回车发送）"));
    connect(m_input, &LzInput::submitted, this, [this] { send(); });
    m_sendBtn = new LzBtn(QStringLiteral("发送"), [this] { send(); }, {.icon = QStringLiteral("send")});
    auto *inputRow = new QHBoxLayout;
    inputRow->setContentsMargins(12, 10, 12, 10);
    inputRow->setSpacing(8);
    inputRow->addWidget(m_input, 1);
    inputRow->addWidget(m_sendBtn);

    // Flat, its shadow painted beneath it: a shadow effect would render the whole card again for
    // every message that arrives.
    auto *chatCard = new LzCard(nullptr, {.padding = {0, 0, 0, 0}, .flat = true});
    chatCard->body()->setSpacing(0);
    chatCard->body()->addWidget(m_panel, 1);
    chatCard->body()->addWidget(new LzDivider);
    chatCard->body()->addLayout(inputRow);

    auto *bodyRow = new QHBoxLayout;
    bodyRow->setSpacing(12);
    bodyRow->addWidget(roomsCard);
    bodyRow->addWidget(chatCard, 1);

    // The whole page, so that the shadows have its margins to fall into.
    auto *frame = new LzCardShadows;
    frame->addCard(chatCard);
    auto *col = new QVBoxLayout(frame);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(12);
    col->addWidget(head);
    col->addLayout(bodyRow, 1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    // Polling continues on this timer from the first show onward.
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            poll();
    });
    refreshRooms();
    // Loading itself starts only at the first show.
    refreshPanel();
}

void ChatPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The rooms are fetched once, on the first show; later shows keep what is there.
    if (!m_started) {
        m_started = true;
        boot();
        m_timer.start();
    }
}

QCoro::Task<> ChatPage::boot()
{
    // After each await, a stale ticket means a later boot has taken over and this reply is
    // dropped.
    const ReplyGate::Ticket ticket = m_boots.start(this);
    // A copy held in the coroutine, so the calls after the await do not read the member.
    const ClubApi api = m_api;
    m_loading = true;
    m_error.clear();
    refreshPanel();
    try {
        QList<ChatRoom> rooms = co_await api.chatRooms();
        if (ticket.stale())
            co_return;
        m_rooms = std::move(rooms);
        // The first room is selected; with no rooms there is none and the panel shows the empty
        // state.
        m_roomId = m_rooms.isEmpty() ? std::nullopt : std::optional<qint64>(m_rooms.first().id);
        m_loading = false;
        refreshRooms();
        refreshPanel();
        if (m_roomId)
            co_await loadRoom(*m_roomId);
    } catch (const std::exception &e) {
        if (ticket.stale())
            co_return;
        Log::w(kChatTag, clubFailure(e));
        m_error = clubFailure(e);
        m_loading = false;
        refreshRooms();
        refreshPanel();
    }
}

QCoro::Task<> ChatPage::loadRoom(qint64 id)
{
    const ReplyGate::Ticket ticket = m_roomLoads.start(this);
    const ClubApi api = m_api;
    try {
        const QList<ChatMsg> msgs = co_await api.chatMessages(id);
        // Also dropped when another room was selected while the reply was under way.
        if (ticket.stale() || m_roomId != id)
            co_return;
        m_list->messages()->setMessages(msgs);
        refreshPanel();
        // toBottom waits a turn of the event loop so the new rows are laid out first.
        toBottom();
    } catch (const std::exception &e) {
        if (ticket.stale() || m_roomId != id)
            co_return;
        Log::w(kChatTag, clubFailure(e));
        m_error = clubFailure(e);
        refreshPanel();
    }
}

QCoro::Task<> ChatPage::poll()
{
    // Polling asks for messages after the last id held, so a room without messages is not polled;
    // its first messages come from a reload or a send.
    if (!m_roomId || messages().isEmpty())
        co_return;
    // poll holds no ticket, so only the page's survival is checked after the await.
    const QPointer<ChatPage> self(this);
    const ClubApi api = m_api;
    const qint64 room = *m_roomId;
    const qint64 after = messages().last().id;
    try {
        const QList<ChatMsg> msgs = co_await api.chatMessages(room, after);
        // applyPolled checks that the room is still the shown one.
        if (self)
            applyPolled(room, msgs);
    } catch (const std::exception &e) {
        if (self)
            Log::w(kChatTag, QStringLiteral("poll: ") + clubFailure(e));
    }
}

QCoro::Task<> ChatPage::send()
{
    const QString text = m_input->text().trimmed();
    // Empty text is ignored, and m_sending stops a second send while one is under way.
    if (!m_roomId || text.isEmpty() || m_sending)
        co_return;
    const QPointer<ChatPage> self(this);
    const ClubApi api = m_api;
    const qint64 room = *m_roomId;
    m_sending = true;
    m_sendBtn->setLoading(true);
    // Tells a failed send from a failed reload after a successful one, for the message shown.
    bool sent = false;
    try {
        co_await api.chatSend(room, text);
        sent = true;
        if (!self)
            co_return;
        // The input is cleared only once the service has accepted the message.
        m_input->setText(QString());
        // The reload takes a room-load ticket, so a room load started later wins over it.
        const ReplyGate::Ticket ticket = m_roomLoads.start(this);
        const QList<ChatMsg> msgs = co_await api.chatMessages(room);
        if (!self)
            co_return;
        // Sending ends even when the reload's reply is dropped as stale.
        m_sending = false;
        m_sendBtn->setLoading(false);
        if (!ticket.stale() && m_roomId == room) {
            m_list->messages()->setMessages(msgs);
            refreshPanel();
            toBottom();
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        Log::w(kChatTag, clubFailure(e));
        m_sending = false;
        m_sendBtn->setLoading(false);
        if (sent)
            lzQueuedToast(this, QStringLiteral("已发送，但消息列表没能刷新：") + clubFailure(e));
        else
            lzQueuedToast(this, QStringLiteral("发送失败：") + clubFailure(e));
    }
}

bool ChatPage::applyPolled(qint64 room, const QList<ChatMsg> &msgs)
{
    // False when the room changed, the reply is empty or every message was already held; only then
    // are the panel and the scroll left alone.
    if (m_roomId != room || msgs.isEmpty() || !m_list->messages()->appendNewer(msgs))
        return false;
    refreshPanel();
    toBottom();
    return true;
}

void ChatPage::selectRoom(qint64 id)
{
    m_roomId = id;
    // A reply still coming for the earlier room is dropped by this invalidation, even before the
    // room check.
    m_roomLoads.invalidate();
    // Clearing the list first makes refreshPanel show the empty state until loadRoom's reply fills
    // it.
    m_list->messages()->setMessages({});
    refreshRooms();
    refreshPanel();
    loadRoom(id);
}

void ChatPage::refreshRooms()
{
    auto *col = static_cast<QVBoxLayout *>(m_roomsBox->layout());
    const QList<QWidget *> rows = m_roomRows.update(m_rooms, col);
    for (QWidget *w : rows) {
        auto *row = static_cast<RoomRow *>(w);
        // Selection is set on each row in place, so the picked row keeps its focus.
        row->setSelected(m_roomId == row->room().id);
    }
    lzPlaceRows(col, rows);
    // The no-rooms label is made once, on the first time loading ends with no rooms, then only
    // shown or hidden.
    const bool none = m_rooms.isEmpty() && !m_loading;
    if (none && !m_noRooms) {
        m_noRooms = new LzText(QStringLiteral("暂无房间"), {.size = 12.5, .color = QColor::fromRgba(Lz::kMutedText)});
        col->addWidget(m_noRooms);
    }
    if (m_noRooms)
        m_noRooms->setVisible(none);
}

void ChatPage::refreshPanel()
{
    // Replaces the state box's one widget with a new LzEmpty and shows that page; m_panelTitle
    // records which state is up.
    auto setState = [this](const QString &title, const QString &desc, const QString &icon, LzBtn *action) {
        m_panelTitle = title;
        auto *col = static_cast<QVBoxLayout *>(m_stateBox->layout());
        QLayoutItem *old = col->takeAt(0);
        if (old) {
            if (old->widget()) {
                // Hidden at once and deleted later by the event loop.
                old->widget()->hide();
                old->widget()->deleteLater();
            }
            delete old;
        }
        col->addWidget(new LzEmpty(title, desc, icon, action), 0, Qt::AlignCenter);
        m_panel->setCurrentWidget(m_stateBox);
    };
    // Loading comes first, then an error, then an empty room, then the list.
    if (m_loading) {
        m_panelTitle.clear();
        m_panel->setCurrentWidget(m_spinner);
    } else if (!m_error.isEmpty()) {
        setState(QStringLiteral("连不上聊天室"), m_error, QStringLiteral("cloud_off"),
                 new LzBtn(QStringLiteral("重试"), [this] { boot(); }, {.kind = LzBtnKind::soft}));
    } else if (messages().isEmpty()) {
        // The empty state is built again only when it is not already showing, so repeated
        // refreshes keep the same widget.
        if (m_panelTitle != QStringLiteral("还没有人说话") || m_panel->currentWidget() != m_stateBox)
            setState(QStringLiteral("还没有人说话"), QStringLiteral("打个招呼，这里的人多半和你做同一件事"),
                     QStringLiteral("waving_hand"), nullptr);
    } else {
        m_panelTitle.clear();
        m_panel->setCurrentWidget(m_list);
    }
}

const QList<ChatMsg> &ChatPage::messages() const
{
    return m_list->messages()->messages();
}

qsizetype ChatPage::bubbleCount() const
{
    return m_list->messages()->rowCount();
}

void ChatPage::toBottom()
{
    // Runs on the next pass of the event loop, after the new rows are laid out, and only when the
    // list is the page shown.
    QTimer::singleShot(0, this, [this] {
        if (m_panel->currentWidget() == m_list)
            m_list->scrollToBottom();
    });
}
