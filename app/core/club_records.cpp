/*
 * Turns JSON objects from the community endpoint into the records declared alongside, using the
 * shared readers in ClubRead. Each fromJson reads members by fixed keys: texts go through
 * JsonLenient, while numbers, reals, flags and lists go through JsonRead. List members go through
 * records, which calls the element type's fromJson on each object in order. Some members are read
 * and their result dropped, so that their type is still checked. plainText turns the markup in
 * post and reply content into display text.
 */
#include "core/club_records.h"

#include "start/core/json_read.h"

#include <QRegularExpression>

#include <algorithm>

namespace ClubRead {

QString text(const QJsonObject &o, const QString &key)
{
    return JsonLenient::text(o.value(key));
}

qint64 number(const QJsonObject &o, const QString &key)
{
    return JsonRead::integer(o, key);
}

double real(const QJsonObject &o, const QString &key)
{
    return JsonRead::real(o, key);
}

bool flag(const QJsonObject &o, const QString &key)
{
    return JsonRead::flag(o, key);
}

bool flagOr1(const QJsonObject &o, const QString &key)
{
    return JsonLenient::trueOrOne(o.value(key));
}

// Every list element is converted to its text form, so a list of numbers gives their texts instead
// of failing.
QStringList texts(const QJsonObject &o, const QString &key)
{
    QStringList out;
    for (const QJsonValue &v : JsonRead::list(o, key))
        out << JsonLenient::text(v);
    return out;
}

QList<QJsonObject> objects(const QJsonObject &o, const QString &key)
{
    return JsonRead::objects(o, key);
}

// <br>, <br/>, <BR /> and similar tags become newlines, and &nbsp; becomes a space. With
// Entities::all, &lt; and &gt; are decoded before &amp;. Because &amp; goes last, "&amp;lt;" ends
// as "&lt;" and not "<".
QString plainText(const QString &content, Entities entities)
{
    static const QRegularExpression br(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    QString s = content;
    s.replace(br, QStringLiteral("\n"));
    s.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    if (entities == Entities::all) {
        s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
        s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    }
    return s;
}

} // namespace ClubRead

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// The text at key into out, unless the member is absent or null (then out keeps its default).
void textUnlessNull(const QJsonObject &o, const QString &k, QString &out)
{
    const QJsonValue v = o.value(k);
    if (!v.isUndefined() && !v.isNull())
        out = JsonLenient::text(v);
}

// Reads a list of objects into (id, title) pairs in list order. It serves the hot list's top posts
// and a post's related posts.
QList<QPair<qint64, QString>> idTitles(const QJsonObject &o, const QString &listKey)
{
    using namespace ClubRead;
    QList<QPair<qint64, QString>> out;
    for (const QJsonObject &item : objects(o, listKey))
        out.append({number(item, key("id")), text(item, key("title"))});
    return out;
}

} // namespace

ClubPost ClubPost::fromJson(const QJsonObject &o)
{
    using namespace ClubRead;
    ClubPost p;
    p.id = number(o, key("id"));
    p.title = text(o, key("title"));
    p.excerpt = text(o, key("excerpt"));
    p.category = text(o, key("category"));
    p.author = text(o, key("author"));
    p.avatar = text(o, key("avatar"));
    p.time = text(o, key("time"));
    p.views = number(o, key("views"));
    p.likes = number(o, key("likes"));
    p.replies = number(o, key("replies"));
    // These two accept 1 as well as true, unlike the members read with flag.
    p.isTop = flagOr1(o, key("is_top"));
    p.isFeatured = flagOr1(o, key("is_featured"));
    // The result is dropped: tags is read only so that a wrong type fails the whole post.
    texts(o, key("tags"));
    return p;
}

// Returns the first problem as a message, or an empty string when both checks pass. Sizes count
// UTF-16 units, so a three-character Chinese title passes. A title of "ab" fails whatever the body
// is.
QString ClubPost::composeCheck(const QString &title, const QString &body)
{
    if (title.size() < 3)
        return QStringLiteral("标题至少 3 个字");
    if (body.size() < 5)
        return QStringLiteral("正文太短");
    return {};
}

ClubPostPage ClubPostPage::fromJson(const QJsonObject &reply)
{
    using namespace ClubRead;
    ClubPostPage page;
    page.list = records<ClubPost>(reply, key("list"));
    page.total = number(reply, key("total"));
    // The page number is read only for its type check and then dropped.
    number(reply, key("page"));
    return page;
}

// Ceiling division by kSize, clamped to 1..9999. A total of 0 or less gives 1 page, kSize gives 1,
// and kSize + 1 gives 2.
int ClubPostPage::pageCount(qint64 total)
{
    const qint64 pages = (total + kSize - 1) / kSize;
    return int(std::clamp<qint64>(pages, 1, 9999));
}

ClubHot ClubHot::fromJson(const QJsonObject &o)
{
    using namespace ClubRead;
    ClubHot h;
    h.total = number(o, key("total"));
    h.today = number(o, key("today"));
    h.authors = number(o, key("authors"));
    // Each tag object yields a (name, count) pair.
    for (const QJsonObject &item : objects(o, key("tags")))
        h.tags.append({text(item, key("name")), number(item, key("count"))});
    h.top = idTitles(o, key("top"));
    return h;
}

ClubReply ClubReply::fromJson(const QJsonObject &o)
{
    using namespace ClubRead;
    ClubReply r;
    r.content = text(o, key("content"));
    r.author = text(o, key("author"));
    r.avatar = text(o, key("avatar"));
    r.time = text(o, key("time"));
    // id and likes are checked for type but not kept.
    number(o, key("id"));
    number(o, key("likes"));
    return r;
}

// Reply content decodes only &nbsp;, so &lt;, &gt; and &amp; stay as written. A post's content
// decodes all of them.
QString ClubReply::plainContent() const { return ClubRead::plainText(content, ClubRead::Entities::nbspOnly); }

ClubPostDetail ClubPostDetail::fromJson(const QJsonObject &reply)
{
    using namespace ClubRead;
    // The post's own fields sit under "post". The replies are read from the top level of the
    // reply, beside "post", while related comes from inside it.
    const QJsonObject post = JsonRead::object(reply, key("post"));
    ClubPostDetail d;
    d.id = number(post, key("id"));
    d.views = number(post, key("views"));
    d.likes = number(post, key("likes"));
    d.liked = flag(post, key("liked"));
    d.title = text(post, key("title"));
    d.content = text(post, key("content"));
    d.category = text(post, key("category"));
    d.author = text(post, key("author"));
    d.avatar = text(post, key("avatar"));
    d.time = text(post, key("time"));
    d.tags = texts(post, key("tags"));
    d.replies = records<ClubReply>(reply, key("replies"));
    d.related = idTitles(post, key("related"));
    return d;
}

QString ClubPostDetail::plainContent() const { return ClubRead::plainText(content, ClubRead::Entities::all); }

ChatRoom ChatRoom::fromJson(const QJsonObject &o)
{
    using namespace ClubRead;
    ChatRoom r;
    r.id = number(o, key("id"));
    r.count = number(o, key("count"));
    r.name = text(o, key("name"));
    r.desc = text(o, key("desc"));
    return r;
}

ChatMsg ChatMsg::fromJson(const QJsonObject &o)
{
    using namespace ClubRead;
    ChatMsg m;
    m.id = number(o, key("id"));
    m.content = text(o, key("content"));
    m.author = text(o, key("author"));
    m.avatar = text(o, key("avatar"));
    m.time = text(o, key("time"));
    m.mine = flag(o, key("mine"));
    return m;
}

CaseItem CaseItem::fromJson(const QJsonObject &o)
{
    using namespace ClubRead;
    CaseItem c;
    c.views = number(o, key("views"));
    c.likes = number(o, key("likes"));
    c.title = text(o, key("title"));
    c.author = text(o, key("author"));
    c.authorTitle = text(o, key("author_title"));
    c.summary = text(o, key("summary"));
    c.category = text(o, key("category"));
    c.date = text(o, key("date"));
    c.tags = texts(o, key("tags"));
    // id is checked for type but not kept.
    number(o, key("id"));
    return c;
}

MallItem MallItem::fromJson(const QJsonObject &o)
{
    using namespace ClubRead;
    MallItem m;
    m.price = number(o, key("price"));
    m.sales = number(o, key("sales"));
    m.rating = real(o, key("rating"));
    m.isHot = flagOr1(o, key("is_hot"));
    m.name = text(o, key("name"));
    m.desc = text(o, key("desc"));
    m.category = text(o, key("category"));
    m.seller = text(o, key("seller"));
    m.highlights = texts(o, key("highlights"));
    // id, stock, views and tags are read only for their type check.
    number(o, key("id"));
    number(o, key("stock"));
    number(o, key("views"));
    texts(o, key("tags"));
    return m;
}

ResourceItem ResourceItem::fromJson(const QJsonObject &o)
{
    using namespace ClubRead;
    ResourceItem r;
    r.id = number(o, key("id"));
    r.downloads = number(o, key("downloads"));
    r.points = number(o, key("points"));
    r.name = text(o, key("name"));
    r.desc = text(o, key("desc"));
    r.category = text(o, key("category"));
    r.size = text(o, key("size"));
    r.ext = text(o, key("ext"));
    r.uploader = text(o, key("uploader"));
    r.version = text(o, key("version"));
    r.downloaded = flag(o, key("downloaded"));
    return r;
}

MarketTool MarketTool::fromJson(const QJsonObject &o)
{
    using namespace ClubRead;
    MarketTool t;
    t.k = text(o, key("k"));
    t.name = text(o, key("name"));
    t.cat = text(o, key("cat"));
    t.desc = text(o, key("desc"));
    // color and bg keep their defaults when the member is missing or null. Any other value
    // replaces them with its text form.
    textUnlessNull(o, key("color"), t.color);
    textUnlessNull(o, key("bg"), t.bg);
    t.examples = texts(o, key("examples"));
    return t;
}

MarketResult MarketResult::fromJson(const QJsonObject &o)
{
    using namespace ClubRead;
    MarketResult r;
    r.output = text(o, key("output"));
    r.fallback = flag(o, key("fallback"));
    return r;
}

ToolItem ToolItem::fromJson(const QJsonObject &o)
{
    using namespace ClubRead;
    ToolItem t;
    t.id = number(o, key("id"));
    t.uses = number(o, key("uses"));
    t.name = text(o, key("name"));
    t.description = text(o, key("description"));
    t.category = text(o, key("category"));
    t.endpoint = text(o, key("endpoint"));
    return t;
}

NeedItem NeedItem::fromJson(const QJsonObject &o)
{
    using namespace ClubRead;
    NeedItem n;
    n.people = number(o, key("people"));
    n.views = number(o, key("views"));
    n.title = text(o, key("title"));
    n.desc = text(o, key("desc"));
    n.category = text(o, key("category"));
    n.budget = text(o, key("budget"));
    n.status = text(o, key("status"));
    n.author = text(o, key("author"));
    n.city = text(o, key("city"));
    n.avatar = text(o, key("avatar"));
    n.time = text(o, key("time"));
    n.tags = texts(o, key("tags"));
    // id is checked for type but not kept.
    number(o, key("id"));
    return n;
}
