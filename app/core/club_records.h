#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Records of the service's community endpoint. Texts take any value's text form, numbers and reals
// must be numbers, lists must be lists; a value of the wrong type throws RecordError. Members that a
// record does not keep (a post's tags, a page's number) are read all the same, for that check.

struct ClubPost
{
    qint64 id = 0;
    QString title, excerpt, category, author, avatar, time;
    qint64 views = 0, likes = 0, replies = 0;
    bool isTop = false;
    bool isFeatured = false;

    bool operator==(const ClubPost &) const = default;
    static ClubPost fromJson(const QJsonObject &o);
};

struct ClubPostPage
{
    QList<ClubPost> list;
    qint64 total = 0;

    static ClubPostPage fromJson(const QJsonObject &reply);
};

struct ClubHot
{
    qint64 total = 0, today = 0, authors = 0;
    QList<QPair<QString, qint64>> tags; // (name, count)
    QList<QPair<qint64, QString>> top;  // (id, title)

    static ClubHot fromJson(const QJsonObject &o);
};

struct ClubReply
{
    QString content, author, avatar, time;

    static ClubReply fromJson(const QJsonObject &o);
};

struct ClubPostDetail
{
    qint64 id = 0, views = 0, likes = 0;
    bool liked = false;
    QString title, content, category, author, avatar, time;
    QStringList tags;
    QList<ClubReply> replies;
    QList<QPair<qint64, QString>> related; // (id, title)

    // The whole reply of the detail request: the post under "post", its replies under "replies".
    static ClubPostDetail fromJson(const QJsonObject &reply);
    // content with line-break tags as line breaks and the five entities turned into their characters.
    QString plainContent() const;
};

struct ChatRoom
{
    qint64 id = 0, count = 0;
    QString name, desc;

    static ChatRoom fromJson(const QJsonObject &o);
};

struct ChatMsg
{
    qint64 id = 0;
    QString content, author, avatar, time;
    bool mine = false;

    static ChatMsg fromJson(const QJsonObject &o);
};

struct CaseItem
{
    qint64 views = 0, likes = 0;
    QString title, author, authorTitle, summary, category, date;
    QStringList tags;

    bool operator==(const CaseItem &) const = default;
    static CaseItem fromJson(const QJsonObject &o);
};

struct MallItem
{
    qint64 price = 0, sales = 0;
    double rating = 0;
    bool isHot = false;
    QString name, desc, category, seller;
    QStringList highlights;

    bool operator==(const MallItem &) const = default;
    static MallItem fromJson(const QJsonObject &o);
};

struct ResourceItem
{
    qint64 id = 0, downloads = 0, points = 0;
    QString name, desc, category, size, ext, uploader, version;
    bool downloaded = false;

    bool operator==(const ResourceItem &) const = default;
    static ResourceItem fromJson(const QJsonObject &o);
};

struct MarketTool
{
    QString k, name, cat, desc;
    QString color = QStringLiteral("#6d5ce8");
    QString bg = QStringLiteral("#f1edff");
    QStringList examples;

    bool operator==(const MarketTool &) const = default;
    static MarketTool fromJson(const QJsonObject &o);
};

struct MarketResult
{
    QString output;
    bool fallback = false;

    static MarketResult fromJson(const QJsonObject &o);
};

struct ToolItem
{
    qint64 id = 0, uses = 0;
    QString name, description, category, endpoint;

    bool operator==(const ToolItem &) const = default;
    static ToolItem fromJson(const QJsonObject &o);
};

struct NeedItem
{
    qint64 people = 0, views = 0;
    QString title, desc, category, budget, status, author, city, avatar, time;
    QStringList tags;

    bool operator==(const NeedItem &) const = default;
    static NeedItem fromJson(const QJsonObject &o);
};

// The reading rules the community records share.
namespace ClubRead {

QString text(const QJsonObject &o, const QString &key);
qint64 number(const QJsonObject &o, const QString &key);
double real(const QJsonObject &o, const QString &key);
bool flag(const QJsonObject &o, const QString &key);
// True for the number 1 or the literal true.
bool flagOr1(const QJsonObject &o, const QString &key);
QStringList texts(const QJsonObject &o, const QString &key);
QList<QJsonObject> objects(const QJsonObject &o, const QString &key);

template<typename R>
QList<R> records(const QJsonObject &o, const QString &key)
{
    QList<R> out;
    for (const QJsonObject &item : objects(o, key))
        out.append(R::fromJson(item));
    return out;
}

} // namespace ClubRead
