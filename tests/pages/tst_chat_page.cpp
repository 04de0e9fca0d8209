// The group chat against the fake service: first load, polls after the last id, room switches, sending.
#include "pages/club/chat_list.h"
#include "pages/club/chat_page.h"
#include "start/lz.h"
#include "ui/lz_avatar.h"
#include "ui/lz_btn.h"
#include "ui/lz_focus_order.h"
#include "ui/lz_input.h"
#include "ui/lz_toast.h"

#include "fakes/club_world.h"
#include "fakes/settle.h"
#include "fakes/shots.h"
#include "fakes/suite.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace tst_chat_page {

namespace {

// Builds one message as the fake service returns it. The mine flag sets both the author and
// "mine", and the time ends in the id's last digit: id 5 gives "10:05", which the accessible-text
// check in wrappedRows expects.
QJsonObject msg(qint64 id, const char *content, bool mine = false)
{
    return {{"id", id}, {"content", QString::fromUtf8(content)}, {"author", mine ? "alice" : "老周"},
            {"avatar", "avatar.png"}, {"time", "10:0" + QString::number(id % 10)}, {"mine", mine}};
}

// Two rooms with ids 1 and 2. The page opens on the first after boot, and the second has an empty
// description, so its accessible description field comes out empty in roomsHeard.
Reply rooms()
{
    return clubList({QJsonObject{{"id", 1}, {"name", "大厅"}, {"desc", "随便聊"}, {"count", 12}},
                     QJsonObject{{"id", 2}, {"name", "变现"}, {"desc", ""}, {"count", 3}}});
}

// Returns the shown message ids in order, so one comparison checks which messages are present,
// their order and that none repeats.
QList<qint64> ids(const ChatPage &page)
{
    QList<qint64> out;
    for (const ChatMsg &m : page.messages())
        out << m.id;
    return out;
}

// Waits up to 15 seconds for pending work to settle and loading to end, then settles once more so
// work queued by the last answer is done too. It returns false on timeout instead of failing, so
// each caller wraps it in QVERIFY.
bool booted(ChatPage &page)
{
    return QTest::qWaitFor([&] { return settle() && !page.loading(); }, 15000) && settle();
}

} // namespace

// Each slot builds its own ClubWorld and page and scripts replies before the page asks for them. A
// script given later affects only later requests, and got() reads back what the page actually
// requested.
class TestChatPage : public QObject
{
    Q_OBJECT
private slots:
    // Toasts from one step must vanish within the short waits used later, such as the 3 second
    // wait in sentButReloadFailed, so their duration is cut to 200 ms.
    void init() { LzToast::setQueuedDuration(200); }
    // A test must not leave a call outstanding; if work is still pending after the body, this
    // check fails.
    void cleanup() { QVERIFY(settle()); }

    // Covers the first load, polls that ask after the last shown id, duplicate and late answers,
    // and reloads that either append rows or replace them.
    void bootAndPoll()
    {
        ClubWorld world;
        world.script("chat/rooms", rooms());
        world.script("chat/messages", clubList({msg(3, "早"), msg(5, "大家好\n第二行", true)}));
        ChatPage page;
        page.resize(1200, 760);
        page.show();
        QVERIFY(booted(page));
        QCOMPARE(page.roomId(), std::optional<qint64>(1));
        QCOMPARE(ids(page), (QList<qint64>{3, 5}));
        // The first load asks for the whole room, so no "after" parameter appears yet.
        QCOMPARE(world.got("chat/messages").last().rawQuery, QStringLiteral("m=chat&a=messages&room=1"));
        // Screenshots are taken at both a wide and a narrow size of the same page.
        shoot(&page, QStringLiteral("chat_wide"));
        page.resize(760, 560);
        shoot(&page, QStringLiteral("chat_narrow"));

        // The poll asks after the last id; ids already shown or not newer are never added.
        world.script("chat/messages", clubList({msg(5, "重复", true), msg(4, "旧的"), msg(6, "新的"), msg(6, "又一次")}));
        // Of the answered ids 5, 4, 6, 6 only the first 6 is kept: 5 is already shown, 4 is not
        // newer than 5, and the second 6 repeats one just added. The result is 3, 5, 6.
        QCoro::waitFor(page.poll());
        QCOMPARE(world.got("chat/messages").last().rawQuery, QStringLiteral("m=chat&a=messages&room=1&after=5"));
        QCOMPARE(ids(page), (QList<qint64>{3, 5, 6}));
        QCOMPARE(page.bubbleCount(), 3);

        // Two polls under way for the same last id: the second answer adds nothing twice.
        world.script("chat/messages", clubList({msg(7, "七")}));
        // Both polls start before either answer arrives, so both ask after 6 and both receive 7.
        // Only one bubble may result, so the count goes from 3 to 4, not 5.
        page.poll();
        page.poll();
        QVERIFY(settle());
        QCOMPARE(ids(page), (QList<qint64>{3, 5, 6, 7}));
        QCOMPARE(page.bubbleCount(), 4);

        // An empty answer changes nothing.
        world.script("chat/messages", clubList({}));
        QCoro::waitFor(page.poll());
        QCOMPARE(page.bubbleCount(), 4);

        // A reload that only adds to the rows shown keeps them; one that differs replaces them all.
        QSignalSpy resets(page.messageList()->model(), &QAbstractItemModel::modelReset);
        world.script("chat/messages", clubList({msg(3, "早"), msg(5, "大家好\n第二行", true), msg(6, "新的"),
                                                msg(7, "七"), msg(8, "八")}));
        // This answer begins with exactly the rows shown (3, 5, 6, 7), so only 8 is appended and
        // no reset happens.
        QCoro::waitFor(page.loadRoom(1));
        QCOMPARE(ids(page), (QList<qint64>{3, 5, 6, 7, 8}));
        QCOMPARE(resets.size(), 0);
        // Same leading ids, but message 5 has new content and the list is shorter. That counts as
        // different, so every row is replaced and one reset is recorded.
        world.script("chat/messages", clubList({msg(3, "早"), msg(5, "改过了", true), msg(6, "新的")}));
        QCoro::waitFor(page.loadRoom(1));
        QCOMPARE(ids(page), (QList<qint64>{3, 5, 6}));
        QCOMPARE(page.messages()[1].content, QStringLiteral("改过了"));
        QCOMPARE(resets.size(), 1);
        // The answer no longer starts with 3, so the shown rows are not a prefix of it. The list
        // is replaced again, leaving 5, 6, 9 with three bubbles and two resets in total.
        world.script("chat/messages", clubList({msg(5, "改过了", true), msg(6, "新的"), msg(9, "九")}));
        QCoro::waitFor(page.loadRoom(1));
        QCOMPARE(ids(page), (QList<qint64>{5, 6, 9}));
        QCOMPARE(page.bubbleCount(), 3);
        QCOMPARE(resets.size(), 2);
    }

    // Long lines wrap inside their bubble: a row grows when the list narrows and shrinks back when it
    // widens again; the text stays as it came, markup included.
    void wrappedRows()
    {
        ClubWorld world;
        world.script("chat/rooms", rooms());
        world.script("chat/messages",
                     clubList({msg(3, "早"), msg(5, "大家好\n第二行", true),
                               msg(6, "这是一条很长的消息，用来看换行：今天的素材剪完了，大家帮忙看看开头三秒够不够抓人？"
                                      "如果不够的话我再改一版，顺便把字幕也换成更大的字号，手机上看得清楚一些。"),
                               msg(7, "A long English line to see wrapping at word boundaries: the quick brown fox jumps "
                                      "over the lazy dog, again and again until the bubble must wrap.", true),
                               msg(8, "<b>不是粗体</b> &amp; 漢字かなカナ한국어 😀"), msg(9, "ok", true)}));
        ChatPage page;
        page.resize(1200, 760);
        page.show();
        QVERIFY(booted(page));
        ChatList *list = page.messageList();
        const QAbstractItemModel *model = list->model();
        // Six rows: the short one, the two-line one, a long Chinese line, a long English line, the
        // markup line and "ok".
        QCOMPARE(model->rowCount(), 6);
        // The display text is the raw content, with the tags and the entity kept as characters
        // rather than rendered as rich text.
        QCOMPARE(model->index(4, 0).data().toString(), QStringLiteral("<b>不是粗体</b> &amp; 漢字かなカナ한국어 😀"));
        // The accessible text is the author and time on one line, then the content with its own
        // line break kept.
        QCOMPARE(model->index(1, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("alice 10:05\n大家好\n第二行"));
        // Each height is read from the row's current visualRect, so every later check follows the
        // layout as it is at that moment.
        const auto height = [&](int row) { return list->visualRect(model->index(row, 0)).height(); };
        // These heights at 1200 wide are the baseline that the narrow and re-widened layouts are
        // compared against.
        const int shortWide = height(0), longWide = height(2), englishWide = height(3), twoLines = height(1);
        QVERIFY(twoLines > height(5)); // the line break is kept
        shoot(&page, QStringLiteral("chat_long_wide"));

        page.resize(760, 560);
        // Re-laying out after a resize may finish after the resize call returns, hence the
        // retrying check. The long row must gain lines, while the one-character row keeps its
        // height.
        QTRY_VERIFY(height(2) > longWide);
        QCOMPARE(height(0), shortWide);
        QVERIFY(height(3) > englishWide);
        shoot(&page, QStringLiteral("chat_long_narrow"));
        // Rows stack without overlapping.
        for (int row = 1; row < model->rowCount(); ++row)
            QCOMPARE(list->visualRect(model->index(row, 0)).top(), list->visualRect(model->index(row - 1, 0)).bottom() + 1);

        page.resize(1200, 760);
        // Widening back must restore the exact earlier heights, not merely similar ones.
        QTRY_COMPARE(height(2), longWide);
        QCOMPARE(height(3), englishWide);

        // Polled messages land at the end and the list jumps there.
        QJsonArray more;
        // Thirty more messages (ids 10 to 39) make the list taller than its viewport. 6 + 30 = 36
        // rows, so the last row is 35.
        for (int id = 10; id < 40; ++id)
            more.append(msg(id, "又一条"));
        world.script("chat/messages", clubList(more));
        QCoro::waitFor(page.poll());
        QCOMPARE(model->rowCount(), 36);
        QScrollBar *bar = list->verticalScrollBar();
        // The list must end at its scroll maximum, and the last row's bottom must sit flush with
        // the viewport's bottom, with no gap and no cut.
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
        QCOMPARE(list->visualRect(model->index(35, 0)).bottom() + 1, list->viewport()->height());
        // One scroll-bar step must equal the list's wheel step.
        QCOMPARE(bar->singleStep(), ChatList::kWheelStep);
    }

    // A width change measures the rows in view and the last screenful at once and the others later:
    // the rows in view keep their height when the rest is done, and the jump to the end lands on the
    // last message exactly, before and after.
    void resizeWhileSettling_data()
    {
        // from and to are the widths before and after; atTop says whether the reader has scrolled
        // to the top before the resize.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("atTop");
        QTest::newRow("narrower, read from the top") << 1200 << 760 << true;
        QTest::newRow("wider, read from the top") << 760 << 1200 << true;
        QTest::newRow("narrower, at the end") << 1200 << 760 << false;
    }
    void resizeWhileSettling()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, atTop);
        ClubWorld world;
        world.script("chat/rooms", rooms());
        QJsonArray many;
        // 600 messages: every third is long and every fourth is the user's own. For example, 3 is
        // long and not own, 4 is short and own, and 12 is long and own.
        for (int id = 1; id <= 600; ++id)
            many.append(msg(id, id % 3 ? "早上好" : "这是一条很长的消息，用来看换行：今天的素材剪完了，大家帮忙看看开头三秒够不够抓人？"
                                                  "如果不够的话我再改一版，顺便把字幕也换成更大的字号，手机上看得清楚一些。",
                            id % 4 == 0));
        world.script("chat/messages", clubList(many));
        ChatPage page;
        page.resize(from, 760);
        page.show();
        QVERIFY(booted(page));
        ChatList *list = page.messageList();
        QScrollBar *bar = list->verticalScrollBar();
        const QAbstractItemModel *model = list->model();
        const int last = model->rowCount() - 1;
        // The test waits until the first layout has fully finished at the end of the list, so the
        // resize starts from a settled state.
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum() && !list->settling());
        // "At the end exactly" needs both the scroll bar at its maximum and the last row's bottom
        // on the viewport's last pixel.
        const auto endExact = [&] {
            return bar->value() == bar->maximum()
                   && list->visualRect(model->index(last, 0)).bottom() + 1 == list->viewport()->height();
        };
        if (atTop)
            bar->setValue(0);
        // The old width is kept to prove that the resize really reached the list.
        const int oldWidth = list->listWidth();

        page.resize(to, 760);
        // Posted layout requests are flushed so the list sees its new width now. After that it
        // must still be settling, which shows that part of the measuring was deferred.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(list->listWidth() != oldWidth);
        QVERIFY(list->settling());
        // A reader at the top stays at the top; a reader at the end must already be at the end
        // exactly.
        QCOMPARE(bar->value() == 0, atTop);
        // Heights of the rows visible at the top right after the resize are recorded. The deferred
        // measuring of the rest must leave them unchanged.
        QList<int> inView;
        for (int row = 0; atTop && list->visualRect(model->index(row, 0)).top() < list->viewport()->height(); ++row)
            inView << list->visualRect(model->index(row, 0)).height();
        if (!atTop)
            QVERIFY(endExact());
        // Jumping to the end while still settling must land exactly, because the last screenful
        // was measured at once.
        list->scrollToBottom();
        QVERIFY(list->settling());
        QVERIFY(endExact());

        // Once the deferred work ends, the end position and the recorded heights must still hold.
        QTRY_VERIFY(!list->settling());
        QVERIFY(endExact());
        for (int row = 0; row < inView.size(); ++row)
            QCOMPARE(list->visualRect(model->index(row, 0)).height(), inView[row]);
        // Across all 600 rows, each top must be the previous bottom plus one, so rows neither
        // overlap nor leave gaps.
        for (int row = 1; row <= last; ++row)
            QCOMPARE(list->visualRect(model->index(row, 0)).top(), list->visualRect(model->index(row - 1, 0)).bottom() + 1);
    }

    // Rows painted again after width changes look as rows first painted at that width: their texts
    // are laid out again where their wrapping or the cut of a long name changed.
    void repaintAfterWidthChanges()
    {
        ClubWorld world;
        world.script("chat/rooms", rooms());
        QJsonArray many;
        // All fourteen messages have an empty avatar, so letter discs are drawn. Odd ids get a
        // very long author name that must be cut to fit, and every third message is long enough to
        // wrap.
        for (int id = 1; id <= 14; ++id) {
            QJsonObject m = msg(id, id % 3 ? "早上好" : "这是一条很长的消息，用来看换行：今天的素材剪完了，大家帮忙看看开头三秒够不够抓人？",
                                id % 4 == 0);
            m.insert("avatar", QString());
            if (id % 2)
                m.insert("author", QStringLiteral("一个名字特别特别特别特别特别特别特别特别特别特别特别特别特别特别特别长的群友"));
            many.append(m);
        }
        world.script("chat/messages", clubList(many));
        // Builds a fresh page at the first width and resizes through the remaining widths, waiting
        // after each for a width and no settling. It then grabs the viewport at the end of the
        // list, returning false on any timeout so the caller's QVERIFY reports it.
        const auto shown = [&](const QList<int> &widths, QImage &out) {
            ChatPage page;
            page.resize(widths.first(), 760);
            page.show();
            if (!booted(page))
                return false;
            ChatList *list = page.messageList();
            QScrollBar *bar = list->verticalScrollBar();
            for (int width : widths.mid(1)) {
                page.resize(width, 760);
                if (!QTest::qWaitFor([&] { return list->listWidth() > 0 && !list->settling(); }))
                    return false;
            }
            if (!QTest::qWaitFor([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }))
                return false;
            out = list->viewport()->grab().toImage();
            return true;
        };
        QImage changed, fresh;
        // A page taken from 760 to 1200 and back must match a page painted only at 760, pixel for
        // pixel, including wrapping and the cut names. The same is checked starting from 1200.
        QVERIFY(shown({760, 1200, 760}, changed));
        QVERIFY(shown({760}, fresh));
        QCOMPARE(changed, fresh);
        QVERIFY(shown({1200, 760, 1200}, changed));
        QVERIFY(shown({1200}, fresh));
        QCOMPARE(changed, fresh);
    }

    // Others' pictures are fetched once per address and painted in their rows; own messages keep the
    // letter disc and fetch nothing.
    void avatarPictures()
    {
        ClubWorld world;
        // Only /img/a.png is scripted, as a red PNG; the own message's picture has no script.
        world.service().script("GET", QStringLiteral("/img/a.png"), Reply::text(pngBytes(Qt::red), 200, "image/png"));
        const QString pic = world.service().origin() + QStringLiteral("/img/a.png");
        const QString mineOnly = world.service().origin() + QStringLiteral("/img/mine.png");
        // Avatar loading is pointed at the fake service's origin. The scope guard resets it when
        // the test leaves, including when a failed check returns early.
        LzAvatar::setTestOrigin(QUrl(world.service().origin()));
        const auto untrust = qScopeGuard([] { LzAvatar::setTestOrigin(QUrl()); });
        // Messages a and b share one address, so it should be fetched once; c is the user's own
        // message with a different address.
        QJsonObject a = msg(1, "一"), b = msg(2, "二"), c = msg(3, "三", true);
        a["avatar"] = pic;
        b["avatar"] = pic;
        c["avatar"] = mineOnly;
        world.script("chat/rooms", rooms());
        world.script("chat/messages", clubList({a, b, c}));
        ChatPage page;
        page.resize(1200, 760);
        page.show();
        QVERIFY(booted(page));
        ChatList *list = page.messageList();
        // The test waits until the shared picture has reached the list's cache.
        QTRY_VERIFY(!list->avatar(pic).isNull());
        QTest::qWait(20); // no second fetch meanwhile
        // Every request whose path starts with /img/ is counted. A count of 1 proves both a single
        // fetch for the shared address and no fetch for the own message.
        int fetched = 0;
        for (const RecordedRequest &r : world.service().requests())
            fetched += r.path.startsWith(QStringLiteral("/img/"));
        QCOMPARE(fetched, 1);
        const QImage shown = list->viewport()->grab().toImage();
        // Samples a pixel inside a row's avatar. Its top sits kEdge below the row for the first
        // row and kGap below for later rows, the x is half an avatar in from the left edge (or the
        // right edge for own messages), and the y is a quarter of an avatar down.
        const auto avatarCentre = [&](int row) {
            const QRect r = list->visualRect(list->model()->index(row, 0));
            const int top = r.top() + (row == 0 ? ChatBubbleDelegate::kEdge : ChatBubbleDelegate::kGap);
            const int x = list->messages()->at(row).mine ? r.right() + 1 - ChatBubbleDelegate::kEdge - ChatBubbleDelegate::kAvatar / 2
                                                         : r.left() + ChatBubbleDelegate::kEdge + ChatBubbleDelegate::kAvatar / 2;
            return shown.pixelColor(x, top + ChatBubbleDelegate::kAvatar / 4);
        };
        // Both others' rows show the fetched red picture.
        QCOMPARE(avatarCentre(0).rgb(), QColor(Qt::red).rgb());
        QCOMPARE(avatarCentre(1).rgb(), QColor(Qt::red).rgb());
        QVERIFY(avatarCentre(2).blue() > avatarCentre(2).green()); // the brand disc
        shoot(&page, QStringLiteral("chat_avatars"));
    }

    // A poll answered after the user switched rooms is not shown in the new room.
    void pollAfterRoomSwitch()
    {
        ClubWorld world;
        world.script("chat/rooms", rooms());
        world.script("chat/messages", clubList({msg(3, "一号房")}));
        ChatPage page;
        page.show();
        QVERIFY(booted(page));
        // Two replies are queued in order. The first, delayed by 200 ms, answers the poll in room
        // 1; the second answers the load of room 2.
        world.script("chat/messages", {slow(clubList({msg(9, "一号房新消息")}), 200), clubList({msg(20, "二号房")})});
        const qsizetype asked = world.got("chat/messages").size();
        page.poll();
        // The test waits until the poll's request has actually gone out, so the room switch races
        // an answer still on its way.
        QTRY_COMPARE(world.got("chat/messages").size(), asked + 1);
        page.selectRoom(2);
        QVERIFY(settle());
        QTest::qWait(20); // the late poll changes nothing meanwhile
        QCOMPARE(page.roomId(), std::optional<qint64>(2));
        // Only room 2's message is shown: the late 9 from room 1 was dropped.
        QCOMPARE(ids(page), (QList<qint64>{20}));
    }

    // A reader hears each room by its name and count, the current one as selected.
    void roomsHeard()
    {
        ClubWorld world;
        world.script("chat/rooms", rooms());
        world.script("chat/messages", clubList({msg(3, "早")}));
        ChatPage page;
        page.show();
        QVERIFY(booted(page));
        // For each visible, tab-focusable widget in the rooms box, records its name, description,
        // role in hex and whether it is selected. The list is sorted so that child order does not
        // matter.
        const auto heard = [&page] {
            QStringList out;
            for (QWidget *w : page.roomsBox()->findChildren<QWidget *>())
                if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible()) {
                    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
                    out << a->text(QAccessible::Name) + u'|' + a->text(QAccessible::Description) + u'|'
                               + QString::number(int(a->role()), 16) + (a->state().selected ? "|selected" : "");
                }
            out.sort();
            return out;
        };
        // The role is compared as the hex value of PageTab, the same format the records use.
        const QString tab = QString::number(int(QAccessible::PageTab), 16);
        // Room 2 has no description, so its middle field is empty. Only the current room, 1, is
        // marked selected.
        QCOMPARE(heard(), (QStringList{QStringLiteral("变现 3||") + tab,
                                       QStringLiteral("大厅 12|随便聊|") + tab + "|selected"}));
        // After switching, the selected mark moves to room 2.
        page.selectRoom(2);
        QVERIFY(settle());
        QCOMPARE(heard(), (QStringList{QStringLiteral("变现 3||") + tab + "|selected",
                                       QStringLiteral("大厅 12|随便聊|") + tab}));
    }

    // However many rooms there are, the page keeps the window's height: the rooms scroll inside their
    // card, the input row and "发送" stay in the window, and the last room is reached by scrolling.
    void manyRooms_data()
    {
        QTest::addColumn<int>("rooms");
        QTest::addColumn<QSize>("window");
        QTest::newRow("30 rooms at 1280x800") << 30 << QSize(1280, 800);
        QTest::newRow("30 rooms at 1366x768") << 30 << QSize(1366, 768);
        QTest::newRow("14 rooms at 1280x600") << 14 << QSize(1280, 600);
        // 853x533 is 1280x800 at 150 % scaling, the tightest case.
        QTest::newRow("30 rooms at 150 % of 1280x800") << 30 << QSize(853, 533);
    }
    void manyRooms()
    {
        QFETCH(int, rooms);
        QFETCH(QSize, window);
        Lz::apply(*qApp); // the application's style: its scroll bars lie over the rooms
        ClubWorld world;
        QJsonArray list;
        for (int i = 1; i <= rooms; ++i)
            list.append(QJsonObject{{"id", i}, {"name", QStringLiteral("房间 %1").arg(i)},
                                    {"desc", QStringLiteral("第 %1 个房间的介绍").arg(i)}, {"count", i}});
        world.script("chat/rooms", clubList(list));
        world.script("chat/messages", clubList({msg(3, "早"), msg(5, "大家好", true)}));
        ChatPage page;
        page.resize(window);
        page.show();
        QVERIFY(booted(page));
        // The layout may hold items besides the rooms, hence at least, not equal.
        QVERIFY(page.roomsBox()->layout()->count() >= rooms);
        // The page's minimum height must fit the window, or the window would be forced to grow.
        // The failure message prints the actual height.
        QVERIFY2(page.minimumSizeHint().height() <= window.height(),
                 qPrintable(QString::number(page.minimumSizeHint().height())));
        QVERIFY(page.minimumHeight() <= window.height());
        // The page must keep exactly the window's size.
        QCOMPARE(page.size(), window);
        // The send button and the input must each lie wholly inside the page, not be clipped below
        // it.
        for (QWidget *w : {static_cast<QWidget *>(page.sendButton()), static_cast<QWidget *>(page.input())}) {
            const QRect inWindow(w->mapTo(&page, QPoint()), w->size());
            QVERIFY(w->isVisible());
            QVERIFY2(page.rect().contains(inWindow), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(inWindow.x())
                                                                 .arg(inWindow.y()).arg(inWindow.width())
                                                                 .arg(inWindow.height())));
        }
        shoot(&page, QStringLiteral("chat_rooms_%1_%2").arg(rooms).arg(window.height()));
        // Tab reaches the last room, which scrolls into view.
        QWidget *last = page.roomsBox()->layout()->itemAt(rooms - 1)->widget();
        QVERIFY(last);
        QScrollArea *scroll = page.roomsScroll();
        // The rooms must overflow their card, or reaching the last one would prove nothing about
        // scrolling.
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        const auto inRow = [last] { return last->isAncestorOf(QApplication::focusWidget()); };
        // Steps focus forward at most three times per room, and each step must succeed, until
        // focus lands in the last room's widget or one of its children.
        for (int i = 0; i < 3 * rooms && !inRow(); ++i)
            QVERIFY(LzFocusOrder::step(&page, true));
        QVERIFY(inRow());
        // The last room must then lie wholly inside the scroll area's viewport.
        const QRect lastShown(last->mapTo(scroll->viewport(), QPoint()), last->size());
        QVERIFY(scroll->viewport()->rect().contains(lastShown));
    }

    void emptyRoomsAndMessages()
    {
        ClubWorld world;
        // With no rooms there is no room to send to, so sending makes no request.
        world.script("chat/rooms", clubList({}));
        ChatPage page;
        page.resize(1200, 760);
        page.show();
        QVERIFY(booted(page));
        QCOMPARE(page.panelTitle(), QStringLiteral("还没有人说话"));
        page.input()->setText(QStringLiteral("有人吗"));
        QCoro::waitFor(page.send());
        QCOMPARE(world.got("chat/send").size(), 0);
        shoot(&page, QStringLiteral("chat_empty"));
        // A room without messages is never polled.
        world.script("chat/rooms", rooms());
        world.script("chat/messages", clubList({}));
        QCoro::waitFor(page.boot());
        const qsizetype before = world.got("chat/messages").size();
        QCoro::waitFor(page.poll());
        QCOMPARE(world.got("chat/messages").size(), before);
    }

    // A refusal is a failure whatever its text: the rooms' and the messages' both show the error.
    void refusalWithoutText_data()
    {
        QTest::addColumn<bool>("ofRooms");
        QTest::newRow("rooms") << true;
        QTest::newRow("messages") << false;
    }
    void refusalWithoutText()
    {
        QFETCH(bool, ofRooms);
        ClubWorld world;
        // The empty-text refusal comes either from the rooms call, or from the messages call after
        // the rooms succeed.
        world.script("chat/rooms", ofRooms ? FakeService::refusal(QString()) : rooms());
        world.script("chat/messages", FakeService::refusal(QString()));
        ChatPage page;
        page.resize(1200, 760);
        page.show();
        QVERIFY(booted(page));
        // Either way, the failure title appears within 3 seconds, and since the refusal carries no
        // text, the error falls back to a generic message.
        QVERIFY(QTest::qWaitFor([&] { return page.panelTitle() == QStringLiteral("连不上聊天室"); }, 3000));
        QCOMPARE(page.error(), QStringLiteral("操作失败"));
        if (ofRooms)
            shoot(&page, QStringLiteral("chat_refused_blank"));
    }

    void serviceDown()
    {
        ClubWorld world;
        // The rooms call is scripted to fail. Boot still completes, so booted returns, and the
        // page shows its failure title and an error.
        world.script("chat/rooms", clubDown());
        ChatPage page;
        page.resize(1200, 760);
        page.show();
        QVERIFY(booted(page));
        QCOMPARE(page.panelTitle(), QStringLiteral("连不上聊天室"));
        QVERIFY(!page.error().isEmpty());
        shoot(&page, QStringLiteral("chat_down"));
        world.script("chat/rooms", rooms());
        world.script("chat/messages", clubList({msg(1, "好了")}));
        // A second boot against working scripts clears the error and shows the room's message.
        QCoro::waitFor(page.boot());
        QVERIFY(page.error().isEmpty());
        QCOMPARE(ids(page), (QList<qint64>{1}));
    }

    void sendBodies_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent"); // empty: nothing sent
        QTest::newRow("trimmed") << QStringLiteral("  你好 \n") << QStringLiteral("你好");
        // Input that is only blanks sends nothing.
        QTest::newRow("blanks") << QStringLiteral("  \t ") << QString();
        QTest::newRow("inner breaks") << QStringLiteral("a\nb") << QStringLiteral("a\nb");
    }
    void sendBodies()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        ClubWorld world;
        world.script("chat/rooms", rooms());
        world.script("chat/messages", clubList({msg(1, "早")}));
        ChatPage page;
        page.show();
        QVERIFY(booted(page));
        // The reload after sending returns the new message 2, so the page shows 1, 2 afterwards.
        world.script("chat/messages", clubList({msg(1, "早"), msg(2, "你好", true)}));
        page.input()->setText(typed);
        QCoro::waitFor(page.send());
        const QList<RecordedRequest> got = world.got("chat/send");
        if (sent.isEmpty()) {
            QCOMPARE(got.size(), 0);
            return;
        }
        QCOMPARE(got.size(), 1);
        // The sent body carries the current room, the trimmed text with inner line breaks kept,
        // and the kind "text".
        QCOMPARE(got[0].json(), (QJsonObject{{"room", 1}, {"content", sent}, {"kind", "text"}}));
        // The input is cleared after a successful send.
        QCOMPARE(page.input()->text(), QString());
        QCOMPARE(ids(page), (QList<qint64>{1, 2}));
        QVERIFY(!page.sending());
    }

    // Sent, but the reload failed: the notice says so, not that sending failed.
    void sentButReloadFailed()
    {
        ClubWorld world;
        world.script("chat/rooms", rooms());
        world.script("chat/messages", clubList({msg(1, "早")}));
        ChatPage page;
        page.show();
        QVERIFY(booted(page));
        // Only the reload fails here; the send itself succeeds and is recorded once.
        world.script("chat/messages", clubDown());
        page.input()->setText(QStringLiteral("在吗"));
        QCoro::waitFor(page.send());
        QCOMPARE(world.got("chat/send").size(), 1);
        QVERIFY(LzToast::current(page.window()));
        // The toast reports that the message was sent but the list could not refresh, not that
        // sending failed.
        QVERIFY(LzToast::current(page.window())->text().startsWith(QStringLiteral("已发送，但消息列表没能刷新：")));
        QVERIFY(!page.sending());
        // The first toast must vanish (it is shortened by init) before the next send, so the next
        // check sees the new toast.
        QVERIFY(QTest::qWaitFor([&] { return !LzToast::current(page.window()); }, 3000));

        // Here the service rejects the send with its own error text. The toast prefixes that text,
        // and the typed input is kept for another try.
        world.script("chat/send", Reply::json(QJsonObject{{"ok", false}, {"error", "登录已失效，请重新登录"}}));
        page.input()->setText(QStringLiteral("再试"));
        QCoro::waitFor(page.send());
        QVERIFY(LzToast::current(page.window()));
        QCOMPARE(LzToast::current(page.window())->text(), QStringLiteral("发送失败：登录已失效，请重新登录"));
        QCOMPARE(page.input()->text(), QStringLiteral("再试"));
    }

    // The page deleted while each of its calls waits.
    void deletedMidCall_data()
    {
        QTest::addColumn<int>("which"); // 0 boot, 1 room load, 2 poll, 3 send
        QTest::newRow("boot") << 0;
        QTest::newRow("room load") << 1;
        QTest::newRow("poll") << 2;
        QTest::newRow("send") << 3;
    }
    void deletedMidCall()
    {
        QFETCH(int, which);
        ClubWorld world;
        // In the boot case the rooms answer is delayed, so the page is deleted while boot waits.
        // The other cases boot first.
        world.script("chat/rooms", which == 0 ? slow(rooms(), 200) : rooms());
        world.script("chat/messages", clubList({msg(1, "早")}));
        // The page is made on the heap and watched through QPointer, so it can be deleted
        // mid-call.
        QPointer<ChatPage> page = new ChatPage;
        page->show();
        if (which != 0)
            QVERIFY(booted(*page));
        // Later message and send answers are delayed by 200 ms, which keeps each started call
        // waiting.
        world.script("chat/messages", slow(clubList({msg(2, "晚")}), 200));
        world.script("chat/send", slow(Reply::json(QJsonObject{{"ok", true}}), 200));
        // The request count before the call, used to tell when the call has reached the service.
        const qsizetype asked = world.service().requests().size();
        if (which == 1)
            page->selectRoom(2);
        else if (which == 2)
            page->poll();
        else if (which == 3) {
            page->input()->setText(QStringLiteral("hi"));
            page->send();
        }
        // Deletion happens only after the request has gone out, while its answer is still pending.
        QTRY_VERIFY(world.service().requests().size() > asked); // deleted while it is answered
        delete page.data();
        // Settling lets the delayed answers arrive after the page is gone. The test passes if that
        // touches nothing and nothing crashes.
        QVERIFY(settle());
        QTest::qWait(20); // the late answer touches nothing
    }
};

LZ_TEST_MAIN(TestChatPage)
} // namespace tst_chat_page
#include "tst_chat_page.moc"
