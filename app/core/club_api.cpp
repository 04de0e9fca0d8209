/*
 * Builds requests to the service's community endpoint and turns the JSON replies into records.
 * Every call runs through send, which puts module, action and query pairs into the URL, adds the
 * session's bearer token and hands the reply to decode. get and post fix the verb and body, and
 * the named methods fix module, action and keys. Transport failures and unreadable replies come
 * out as ClubOffline, and refusals by the service as ClubException.
 */
#include "core/club_api.h"

#include "core/http_call.h"
#include "core/json_key.h"
#include "start/core/json_read.h"
#include "start/core/session.h"

#include <QJsonDocument>
#include <QUrl>

namespace {

// Percent-encodes one query part, so that '&', '=' or non-ASCII text in a key or value cannot
// split the query. The result is ASCII, so Latin-1 decoding leaves it unchanged.
QString enc(const QString &v)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(v));
}

} // namespace

// Trailing slashes are trimmed so that appending the endpoint path gives exactly one slash. An
// origin with or without a trailing "/" yields the same URL.
ClubApi::ClubApi(QString origin, std::chrono::milliseconds limit) : m_origin(std::move(origin)), m_limit(limit)
{
    while (m_origin.endsWith(u'/'))
        m_origin.chop(1);
}

// The checks run in a fixed order. A body that does not parse, or is not an object, is treated as
// the service being offline, and only this message shows the HTTP status. Next, "ok" must be
// exactly JSON true, so 1 or "true" do not count. Finally, a true "need_login" outranks any error
// text.
QJsonObject ClubApi::decode(int status, const QByteArray &body)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw ClubOffline(QStringLiteral("平台返回异常（HTTP %1）").arg(status));
    const QJsonObject o = doc.object();
    if (o.value(jsonKey("ok")) == QJsonValue(true))
        return o;
    if (o.value(jsonKey("need_login")) == QJsonValue(true))
        throw ClubException(QStringLiteral("登录已失效，请重新登录"));
    const QJsonValue error = o.value(jsonKey("error"));
    // A missing or null error gets a generic message. Any other value, even a number or an object,
    // is shown in its text form.
    if (error.isUndefined() || error.isNull())
        throw ClubException(QStringLiteral("操作失败"));
    throw ClubException(jsonTextForm(error));
}

QCoro::Task<QJsonObject> ClubApi::send(QByteArray verb, QString module, QString action, ClubQuery query,
                                       QByteArray body) const
{
    // Module and action come first, then the query pairs in list order. An empty value still
    // yields "key=".
    QString q = QStringLiteral("m=") + enc(module) + QStringLiteral("&a=") + enc(action);
    for (const auto &[key, value] : query)
        q += u'&' + enc(key) + u'=' + enc(value);
    QUrl url(m_origin + QStringLiteral("/console/api/club.php"));
    // StrictMode takes only already-encoded text, which enc provides for every part.
    url.setQuery(q, QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    // The token is read at each call, so a sign-in or sign-out after this ClubApi was built
    // applies to the next request. An absent or empty token sends no Authorization header.
    const std::optional<QString> token = Session::I().token();
    if (token && !token->isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    // Only POST carries a JSON body, so only POST declares a content type.
    if (verb == "POST")
        request.setRawHeader("Content-Type", "application/json");
    HttpResult r;
    // Only HttpFailure is rewrapped here, as ClubOffline with the failure message after a fixed
    // prefix. Exceptions from decode pass through unchanged.
    try {
        r = co_await httpSendOrThrow(request, verb, body, m_limit);
    } catch (const HttpFailure &e) {
        throw ClubOffline(QStringLiteral("连不上平台：") + e.message());
    }
    co_return decode(r.status, r.body);
}

QCoro::Task<QJsonObject> ClubApi::get(QString module, QString action, ClubQuery query) const
{
    return send("GET", std::move(module), std::move(action), std::move(query), {});
}

QCoro::Task<QJsonObject> ClubApi::post(QString module, QString action, QJsonObject body) const
{
    // The body object is serialized compactly. post sends no query pairs beyond module and action.
    return send("POST", std::move(module), std::move(action), {}, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QCoro::Task<QJsonObject> ClubApi::dashboard() const
{
    // Returns the raw reply object, with no record conversion.
    co_return co_await get(jsonKey("dashboard"), jsonKey("list"));
}

QCoro::Task<ClubPostPage> ClubApi::posts(QString category, QString kw, int page, QString sort) const
{
    // Every filter is sent even when empty, so the query carries "kw=" instead of leaving kw out.
    const ClubQuery query{{jsonKey("category"), category}, {jsonKey("kw"), kw},
                                        {jsonKey("page"), QString::number(page)}, {jsonKey("sort"), sort}};
    const QJsonObject o = co_await get(jsonKey("posts"), jsonKey("list"), query);
    co_return ClubPostPage::fromJson(o);
}

QCoro::Task<ClubHot> ClubApi::postsHot() const
{
    co_return ClubHot::fromJson(co_await get(jsonKey("posts"), jsonKey("hot")));
}

QCoro::Task<ClubPostDetail> ClubApi::postDetail(qint64 id) const
{
    const ClubQuery query{{jsonKey("id"), QString::number(id)}};
    co_return ClubPostDetail::fromJson(co_await get(jsonKey("posts"), jsonKey("detail"), query));
}

QCoro::Task<QJsonObject> ClubApi::replyPost(qint64 id, QString content) const
{
    const QJsonObject body{{jsonKey("id"), id}, {jsonKey("content"), content}};
    co_return co_await post(jsonKey("posts"), jsonKey("reply"), body);
}

QCoro::Task<ClubLike> ClubApi::likePost(qint64 id) const
{
    const QJsonObject body{{jsonKey("id"), id}};
    const QJsonObject o = co_await post(jsonKey("posts"), jsonKey("like"), body);
    // liked is true only when the reply holds exactly JSON true. likes is read as an integer.
    co_return ClubLike{.liked = o.value(jsonKey("liked")) == QJsonValue(true),
                       .likes = JsonRead::integer(o, jsonKey("likes"))};
}

QCoro::Task<qint64> ClubApi::createPost(QString category, QString content, QString title) const
{
    // tags is always sent as an empty string. The new post's id is taken from the reply's "id".
    const QJsonObject body{{jsonKey("title"), title}, {jsonKey("content"), content},
                                                    {jsonKey("category"), category}, {jsonKey("tags"), QString()}};
    const QJsonObject o = co_await post(jsonKey("posts"), jsonKey("create"), body);
    co_return JsonRead::integer(o, jsonKey("id"));
}

QCoro::Task<QList<ChatRoom>> ClubApi::chatRooms() const
{
    co_return ClubRead::records<ChatRoom>(co_await get(jsonKey("chat"), jsonKey("rooms")), jsonKey("list"));
}

QCoro::Task<QList<ChatMsg>> ClubApi::chatMessages(qint64 room, qint64 after) const
{
    ClubQuery query{{jsonKey("room"), QString::number(room)}};
    // A non-positive after is left out, so the default 0 sends only the room.
    if (after > 0)
        query.append({jsonKey("after"), QString::number(after)});
    co_return ClubRead::records<ChatMsg>(co_await get(jsonKey("chat"), jsonKey("messages"), query), jsonKey("list"));
}

QCoro::Task<QJsonObject> ClubApi::chatSend(qint64 room, QString content) const
{
    // kind is always "text".
    const QJsonObject body{{jsonKey("room"), room}, {jsonKey("content"), content}, {jsonKey("kind"), jsonKey("text")}};
    co_return co_await post(jsonKey("chat"), jsonKey("send"), body);
}

QCoro::Task<QList<CaseItem>> ClubApi::cases(QString category) const
{
    const ClubQuery query{{jsonKey("category"), category}};
    co_return ClubRead::records<CaseItem>(co_await get(jsonKey("cases"), jsonKey("list"), query), jsonKey("list"));
}

QCoro::Task<QList<MallItem>> ClubApi::mallProducts(QString category, QString kw, QString sort) const
{
    const ClubQuery query{{jsonKey("category"), category}, {jsonKey("kw"), kw}, {jsonKey("sort"), sort}};
    const QJsonObject o = co_await get(jsonKey("mall"), jsonKey("products"), query);
    co_return ClubRead::records<MallItem>(o, jsonKey("list"));
}

QCoro::Task<QList<ResourceItem>> ClubApi::resources(QString category, QString kw) const
{
    const ClubQuery query{{jsonKey("category"), category}, {jsonKey("kw"), kw}};
    const QJsonObject o = co_await get(jsonKey("resources"), jsonKey("list"), query);
    co_return ClubRead::records<ResourceItem>(o, jsonKey("list"));
}

QCoro::Task<ClubDownload> ClubApi::resourceDownload(qint64 id) const
{
    const QJsonObject body{{jsonKey("id"), id}};
    const QJsonObject o = co_await post(jsonKey("resources"), jsonKey("download"), body);
    // name and url take any value's text form. cost must read as an integer and balance as a real.
    co_return ClubDownload{.name = JsonLenient::text(o.value(jsonKey("name"))),
                           .url = JsonLenient::text(o.value(jsonKey("url"))),
                           .cost = JsonRead::integer(o, jsonKey("cost")),
                           .balance = JsonRead::real(o, jsonKey("balance"))};
}

QCoro::Task<QList<MarketTool>> ClubApi::marketingTools() const
{
    co_return ClubRead::records<MarketTool>(co_await get(jsonKey("marketing"), jsonKey("tools")), jsonKey("list"));
}

QCoro::Task<MarketResult> ClubApi::marketingGenerate(QString tool, QString topic, QString extra) const
{
    const QJsonObject body{{jsonKey("tool"), tool}, {jsonKey("topic"), topic}, {jsonKey("extra"), extra}};
    const QJsonObject o = co_await post(jsonKey("marketing"), jsonKey("generate"), body);
    co_return MarketResult::fromJson(o);
}

QCoro::Task<QList<ToolItem>> ClubApi::tools() const
{
    co_return ClubRead::records<ToolItem>(co_await get(jsonKey("tools"), jsonKey("list")), jsonKey("list"));
}

QCoro::Task<QString> ClubApi::runTool(QString tool, QString input, qint64 len, QString mode) const
{
    const QJsonObject body{{jsonKey("tool"), tool}, {jsonKey("input"), input}, {jsonKey("mode"), mode},
                                                    {jsonKey("len"), len}};
    const QJsonObject o = co_await post(jsonKey("tools"), jsonKey("run"), body);
    // Only the reply's output member is returned, in its text form.
    co_return JsonLenient::text(o.value(jsonKey("output")));
}

QCoro::Task<QList<NeedItem>> ClubApi::needs(QString category, QString kw) const
{
    const ClubQuery query{{jsonKey("category"), category}, {jsonKey("kw"), kw}};
    const QJsonObject o = co_await get(jsonKey("needs"), jsonKey("list"), query);
    co_return ClubRead::records<NeedItem>(o, jsonKey("list"));
}
