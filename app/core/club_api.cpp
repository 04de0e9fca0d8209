#include "core/club_api.h"

#include "core/http_call.h"
#include "core/json_read.h"
#include "core/session.h"

#include <QJsonDocument>
#include <QUrl>

namespace {

QString k(const char *key)
{
    return QString::fromLatin1(key);
}

QString enc(const QString &v)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(v));
}

} // namespace

ClubApi::ClubApi(QString origin, std::chrono::milliseconds limit) : m_origin(std::move(origin)), m_limit(limit)
{
    while (m_origin.endsWith(u'/'))
        m_origin.chop(1);
}

QJsonObject ClubApi::decode(int status, const QByteArray &body)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw ClubOffline(QStringLiteral("平台返回异常（HTTP %1）").arg(status));
    const QJsonObject o = doc.object();
    if (o.value(k("ok")) == QJsonValue(true))
        return o;
    if (o.value(k("need_login")) == QJsonValue(true))
        throw ClubException(QStringLiteral("登录已失效，请重新登录"));
    const QJsonValue error = o.value(k("error"));
    if (error.isUndefined() || error.isNull())
        throw ClubException(QStringLiteral("操作失败"));
    throw ClubException(jsonTextForm(error));
}

QCoro::Task<QJsonObject> ClubApi::send(QByteArray verb, QString module, QString action, ClubQuery query,
                                       QByteArray body) const
{
    QString q = QStringLiteral("m=") + enc(module) + QStringLiteral("&a=") + enc(action);
    for (const auto &[key, value] : query)
        q += u'&' + enc(key) + u'=' + enc(value);
    QUrl url(m_origin + QStringLiteral("/console/api/club.php"));
    url.setQuery(q, QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    const std::optional<QString> token = Session::I().token();
    if (token && !token->isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    if (verb == "POST")
        request.setRawHeader("Content-Type", "application/json");
    HttpResult r;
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
    return send("POST", std::move(module), std::move(action), {}, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QCoro::Task<QJsonObject> ClubApi::dashboard() const
{
    co_return co_await get(k("dashboard"), k("list"));
}

QCoro::Task<ClubPostPage> ClubApi::posts(QString category, QString kw, int page, QString sort) const
{
    const ClubQuery query{{k("category"), category}, {k("kw"), kw},
                                        {k("page"), QString::number(page)}, {k("sort"), sort}};
    const QJsonObject o = co_await get(k("posts"), k("list"), query);
    co_return ClubPostPage::fromJson(o);
}

QCoro::Task<ClubHot> ClubApi::postsHot() const
{
    co_return ClubHot::fromJson(co_await get(k("posts"), k("hot")));
}

QCoro::Task<ClubPostDetail> ClubApi::postDetail(qint64 id) const
{
    const ClubQuery query{{k("id"), QString::number(id)}};
    co_return ClubPostDetail::fromJson(co_await get(k("posts"), k("detail"), query));
}

QCoro::Task<QJsonObject> ClubApi::replyPost(qint64 id, QString content) const
{
    const QJsonObject body{{k("id"), id}, {k("content"), content}};
    co_return co_await post(k("posts"), k("reply"), body);
}

QCoro::Task<ClubLike> ClubApi::likePost(qint64 id) const
{
    const QJsonObject body{{k("id"), id}};
    const QJsonObject o = co_await post(k("posts"), k("like"), body);
    co_return ClubLike{.liked = o.value(k("liked")) == QJsonValue(true), .likes = JsonRead::integer(o, k("likes"))};
}

QCoro::Task<qint64> ClubApi::createPost(QString category, QString content, QString title) const
{
    const QJsonObject body{{k("title"), title}, {k("content"), content},
                                                    {k("category"), category}, {k("tags"), QString()}};
    const QJsonObject o = co_await post(k("posts"), k("create"), body);
    co_return JsonRead::integer(o, k("id"));
}

QCoro::Task<QList<ChatRoom>> ClubApi::chatRooms() const
{
    co_return ClubRead::records<ChatRoom>(co_await get(k("chat"), k("rooms")), k("list"));
}

QCoro::Task<QList<ChatMsg>> ClubApi::chatMessages(qint64 room, qint64 after) const
{
    ClubQuery query{{k("room"), QString::number(room)}};
    if (after > 0)
        query.append({k("after"), QString::number(after)});
    co_return ClubRead::records<ChatMsg>(co_await get(k("chat"), k("messages"), query), k("list"));
}

QCoro::Task<QJsonObject> ClubApi::chatSend(qint64 room, QString content) const
{
    const QJsonObject body{{k("room"), room}, {k("content"), content}, {k("kind"), k("text")}};
    co_return co_await post(k("chat"), k("send"), body);
}

QCoro::Task<QList<CaseItem>> ClubApi::cases(QString category) const
{
    const ClubQuery query{{k("category"), category}};
    co_return ClubRead::records<CaseItem>(co_await get(k("cases"), k("list"), query), k("list"));
}

QCoro::Task<QList<MallItem>> ClubApi::mallProducts(QString category, QString kw, QString sort) const
{
    const ClubQuery query{{k("category"), category}, {k("kw"), kw}, {k("sort"), sort}};
    const QJsonObject o = co_await get(k("mall"), k("products"), query);
    co_return ClubRead::records<MallItem>(o, k("list"));
}

QCoro::Task<QList<ResourceItem>> ClubApi::resources(QString category, QString kw) const
{
    const ClubQuery query{{k("category"), category}, {k("kw"), kw}};
    const QJsonObject o = co_await get(k("resources"), k("list"), query);
    co_return ClubRead::records<ResourceItem>(o, k("list"));
}

QCoro::Task<ClubDownload> ClubApi::resourceDownload(qint64 id) const
{
    const QJsonObject body{{k("id"), id}};
    const QJsonObject o = co_await post(k("resources"), k("download"), body);
    co_return ClubDownload{.name = JsonLenient::text(o.value(k("name"))),
                           .url = JsonLenient::text(o.value(k("url"))),
                           .cost = JsonRead::integer(o, k("cost")),
                           .balance = JsonRead::real(o, k("balance"))};
}

QCoro::Task<QList<MarketTool>> ClubApi::marketingTools() const
{
    co_return ClubRead::records<MarketTool>(co_await get(k("marketing"), k("tools")), k("list"));
}

QCoro::Task<MarketResult> ClubApi::marketingGenerate(QString tool, QString topic, QString extra) const
{
    const QJsonObject body{{k("tool"), tool}, {k("topic"), topic}, {k("extra"), extra}};
    const QJsonObject o = co_await post(k("marketing"), k("generate"), body);
    co_return MarketResult::fromJson(o);
}

QCoro::Task<QList<ToolItem>> ClubApi::tools() const
{
    co_return ClubRead::records<ToolItem>(co_await get(k("tools"), k("list")), k("list"));
}

QCoro::Task<QString> ClubApi::runTool(QString tool, QString input, qint64 len, QString mode) const
{
    const QJsonObject body{{k("tool"), tool}, {k("input"), input}, {k("mode"), mode},
                                                    {k("len"), len}};
    const QJsonObject o = co_await post(k("tools"), k("run"), body);
    co_return JsonLenient::text(o.value(k("output")));
}

QCoro::Task<QList<NeedItem>> ClubApi::needs(QString category, QString kw) const
{
    const ClubQuery query{{k("category"), category}, {k("kw"), kw}};
    const QJsonObject o = co_await get(k("needs"), k("list"), query);
    co_return ClubRead::records<NeedItem>(o, k("list"));
}
