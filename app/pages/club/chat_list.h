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
    struct Prepared
    {
        int width = -1;
        QList<Shaped> lines;
        Shaped name, time;
    };
    const Measure &measure(int row, const ChatMsg &m, int width) const;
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

// The message list: one model row per message, painted by ChatBubbleDelegate.
class ChatList : public QListView
{
    Q_OBJECT
public:
    explicit ChatList(QWidget *parent = nullptr);

    ChatMsgModel *messages() const { return m_model; }
    // The picture for an avatar address once loaded, else null (the letter disc shows).
    QImage avatar(const QString &url) const;
    int listWidth() const;

    static constexpr int kWheelStep = 20;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void updateGeometries() override;

private:
    void loadAvatars(int first, int last);

    ChatMsgModel *m_model;
    ChatBubbleDelegate *m_delegate;
    QHash<QString, LzAvatar *> m_avatars;
};
