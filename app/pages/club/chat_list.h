#pragma once

#include "core/club_records.h"

#include <QAbstractListModel>
#include <QCache>
#include <QFont>
#include <QHash>
#include <QListView>
#include <QPixmap>
#include <QSet>
#include <QTextLayout>
#include <QTimer>
#include <QStyledItemDelegate>

#include <memory>

class LzAvatar;

// The messages of the shown room in the service's order, each id once.
class ChatMsgModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    // DisplayRole: the text as it came; AccessibleTextRole: author, time and text.
    QVariant data(const QModelIndex &index, int role) const override;

    const QList<ChatMsg> &messages() const { return m_msgs; }
    const ChatMsg &at(int row) const { return m_msgs.at(row); }
    // Shows msgs in order, the second of two equal ids dropped. Rows already shown stay when the
    // new list only adds to them.
    void setMessages(const QList<ChatMsg> &msgs);
    // Adds the messages newer than the last one held, skipping ids held. True when something was added.
    bool appendNewer(const QList<ChatMsg> &msgs);

private:
    void append(const QList<ChatMsg> &msgs);

    QList<ChatMsg> m_msgs;
    QSet<qint64> m_ids;
};

class ChatList;

// Paints one message: the avatar, the name and time of others' messages, and the text in its bubble.
// Heights are kept per row for the width they were measured at.
class ChatBubbleDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ChatBubbleDelegate(ChatList *view);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void forget();
    // Measures the row exactly at the list's width if it holds an estimate; true when its height changed.
    bool settle(int row) const;
    bool estimated(int row) const;

    static constexpr int kEdge = 14;   // list margins
    static constexpr int kGap = 10;    // between messages
    static constexpr int kAvatar = 28;
    static constexpr int kSide = 60;   // kept free on the far side
    static constexpr int kSpace = 8;   // avatar to bubble
    static constexpr int kPadX = 12, kPadY = 8;

private:
    struct Measure
    {
        qreal natural = -1; // widest paragraph, unwrapped
        int paragraphs = 1;
        int width = -1;     // the list width the rest was measured at
        int bubbleWidth = 0;
        int bubbleHeight = 0;
        bool wraps = false;
        bool estimated = false; // bubbleHeight guessed from another width's lines
        int lines = 0;          // the wrapped lines last laid out, and the text width they were laid out at
        int linesWidth = 0;
    };
    struct Shape
    {
        QRect avatar, bubble, name, time;
    };
    // A row's texts shaped for painting, for the rows painted lately.
    struct Shaped
    {
        std::shared_ptr<QTextLayout> text; // one line, its glyphs kept
        qreal height = 0;
    };
    // What a row's shaped texts were made for: the width its text wraps at (-1: it does not wrap),
    // and the widths its name and time were cut to. A row that keeps them keeps its shapes.
    struct Fit
    {
        int text = -1, name = -1, time = -1;
        bool operator==(const Fit &) const = default;
    };
    struct Prepared
    {
        Fit fit;
        QList<Shaped> lines;
        Shaped name, time;
    };
    // Rows measured at another width that wrap at this one are estimated when estimate is set.
    const Measure &measure(int row, const ChatMsg &m, int width, bool estimate = false) const;
    QStringList lines(const ChatMsg &m, const Measure &mm) const;
    int contentHeight(const ChatMsg &m, const Measure &mm) const;
    Shape shape(const QRect &rowRect, int top, const ChatMsg &m, const Measure &mm) const;
    const Prepared &prepared(int row, const ChatMsg &m, const Measure &mm, const Shape &s) const;
    // The avatar as a picture at the painter's pixel ratio, made once per address or letter.
    QPixmap avatarPixmap(const ChatMsg &m, qreal dpr) const;

    ChatList *m_view;
    QFont m_text, m_name, m_time;
    qreal m_step;
    int m_nameH, m_timeH, m_metaH;
    mutable QList<Measure> m_rows;
    mutable QCache<int, Prepared> m_prepared{256};
    mutable QHash<QString, QPixmap> m_avatars;
};

// The message list: one model row per message, painted by ChatBubbleDelegate. When the width
// changes, the rows in view and the last screenful are measured at once and the others get an
// estimate, measured exactly in short slices from the event loop afterwards; the rows in view and
// the end of the list are always exact.
class ChatList : public QListView
{
    Q_OBJECT
public:
    explicit ChatList(QWidget *parent = nullptr);

    ChatMsgModel *messages() const { return m_model; }
    // The picture for an avatar address once loaded, else null (the letter disc shows).
    QImage avatar(const QString &url) const;
    int listWidth() const;
    // Rows measured for an earlier width are still being measured again.
    bool settling() const { return m_settling; }

    static constexpr int kWheelStep = 20;
    static constexpr int kFrameMs = 16;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void loadAvatars(int first, int last);
    // Lays the rows out again, keeping the top row in view where it was, or the end at the end.
    void relayout();
    // Measures rows exactly from first in the direction step until they fill height.
    void settleRows(int first, int step, int height);
    bool settleVisible();
    void settleSlice();

    ChatMsgModel *m_model;
    ChatBubbleDelegate *m_delegate;
    QHash<QString, LzAvatar *> m_avatars;
    QTimer *m_settle;
    int m_settleNext = 0;
    bool m_settling = false;
    bool m_relayouting = false;
    bool m_relayoutAgain = false;
};
