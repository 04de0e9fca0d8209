/*
 * Turns the engine's JSON objects into platform, account and task records, throwing RecordError
 * when a value cannot be used. It also builds the built-in platform list as JSON objects and reads
 * them through PlatformInfo::fromJson, so the fallback list goes through the same defaults and
 * checks as the engine's own answer. Task objects are read by a single hand-written pass over
 * their members rather than the JsonRead helpers.
 */
#include "core/engine_records.h"

#include "start/core/json_read.h"
#include "core/task_state.h"

#include <QJsonArray>

namespace {

// A missing key and an explicit JSON null are both treated as "not given".
bool absent(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }

} // namespace

QString PlatformInfo::badge() const
{
    // The first UTF-16 unit of the short name, or "?" when it is empty.
    return shortName.isEmpty() ? QStringLiteral("?") : shortName.left(1);
}

quint32 PlatformInfo::parseColor(const QString &text)
{
    QString hex = text;
    // Only the first "#" is replaced, so "#666666" becomes "FF666666" and reads as 0xFF666666. A
    // six-digit colour therefore gets a fully opaque alpha.
    const qsizetype hash = hex.indexOf(u'#');
    if (hash >= 0)
        hex.replace(hash, 1, QStringLiteral("FF"));
    // An empty text, or any character that is not a hex digit (a second "#" included), fails the
    // check and throws.
    bool digits = !hex.isEmpty();
    for (const QChar c : hex)
        digits = digits && ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
    if (!digits)
        throw RecordError(QStringLiteral("颜色“%1”无法识别").arg(text));
    // A colour is 32 bits: of a longer number ("#AARRGGBB" gives ten digits) the low ones count.
    return hex.right(8).toUInt(nullptr, 16);
}

PlatformInfo PlatformInfo::fromJson(const QJsonObject &o)
{
    using namespace JsonRead;
    PlatformInfo p;
    p.key = requiredText(o, QStringLiteral("key"));
    // The display name falls back to the key.
    p.name = text(o, QStringLiteral("name"), p.key);
    const QJsonValue shortValue = o.value(QStringLiteral("short"));
    // Without "short", the short name is the name when one was given, otherwise the key.
    if (absent(shortValue)) {
        p.shortName = absent(o.value(QStringLiteral("name"))) ? p.key : p.name;
    } else {
        p.shortName = text(o, QStringLiteral("short"));
    }
    // A missing colour becomes "#666666", which matches the struct's default of 0xFF666666.
    p.color = parseColor(text(o, QStringLiteral("color"), QStringLiteral("#666666")));
    p.video = flag(o, QStringLiteral("video"));
    p.note = flag(o, QStringLiteral("note"));
    p.schedule = flag(o, QStringLiteral("schedule"));
    p.noteMax = integer(o, QStringLiteral("note_max"));
    p.thumb = flag(o, QStringLiteral("thumb"));
    p.thumbDual = flag(o, QStringLiteral("thumb_dual"));
    p.collection = flag(o, QStringLiteral("collection"));
    p.category = text(o, QStringLiteral("category"));
    p.shortTitle = flag(o, QStringLiteral("short_title"));
    p.draft = flag(o, QStringLiteral("draft"));
    // Tags stay on unless the value is exactly JSON false; any other value, a missing one
    // included, leaves them on.
    p.tags = o.value(QStringLiteral("tags")) != QJsonValue(false);
    p.categoryRequired = flag(o, QStringLiteral("category_required"));
    // Each listed category value is stored in its text form, whatever its JSON type.
    for (const QJsonValue &item : list(o, QStringLiteral("category_values")))
        p.categoryValues.append(jsonTextForm(item));
    p.originality = flag(o, QStringLiteral("originality"));
    p.titleMin = integer(o, QStringLiteral("title_min"));
    p.titleMax = integer(o, QStringLiteral("title_max"));
    return p;
}

AccountInfo AccountInfo::fromJson(const QJsonObject &o)
{
    using namespace JsonRead;
    AccountInfo a;
    a.platform = requiredText(o, QStringLiteral("platform"));
    a.account = requiredText(o, QStringLiteral("account"));
    a.nickname = text(o, QStringLiteral("nickname"));
    a.loginAt = text(o, QStringLiteral("login_at"));
    a.group = text(o, QStringLiteral("group"));
    a.note = text(o, QStringLiteral("note"));
    a.valid = flag(o, QStringLiteral("valid"));
    text(o, QStringLiteral("last_check")); // read for its type only
    return a;
}

bool TaskInfo::running() const
{
    // Whether the status string counts as running is decided by TaskState::underWay.
    return TaskState(status).underWay();
}

TaskInfo TaskInfo::fromJson(const QJsonObject &o)
{
    // One pass over the members: a task list of ten thousand entries is read in one go.
    TaskInfo t;
    // A missing id is caught only after the loop, because the members can arrive in any order.
    bool hasId = false;
    for (auto it = o.constBegin(), end = o.constEnd(); it != end; ++it) {
        const QString k = it.key();
        QString *field = nullptr;
        if (k == QLatin1String("id")) {
            // A non-string id leaves the loop with hasId still false, so the check after the loop
            // throws.
            if (!it.value().isString())
                break;
            t.id = it.value().toString();
            hasId = true;
            continue;
        } else if (k == QLatin1String("batch_id")) field = &t.batchId;
        else if (k == QLatin1String("platform")) field = &t.platform;
        else if (k == QLatin1String("account")) field = &t.account;
        else if (k == QLatin1String("kind")) field = &t.kind;
        else if (k == QLatin1String("title")) field = &t.title;
        else if (k == QLatin1String("status")) field = &t.status;
        else if (k == QLatin1String("message")) field = &t.message;
        else if (k == QLatin1String("created_at")) field = &t.createdAt;
        // Keys not listed above are skipped.
        if (!field)
            continue;
        const QJsonValue v = it.value();
        // A null leaves the field empty; a number, bool, array or object throws.
        if (v.isString())
            *field = v.toString();
        else if (!v.isNull())
            throw RecordError(QStringLiteral("字段“%1”应为文本").arg(k));
    }
    if (!hasId)
        throw RecordError(QStringLiteral("字段“id”应为文本"));
    return t;
}

QList<QJsonObject> builtinPlatformObjects()
{
    // Builds one platform object: key, short name, name and colour, then each named flag set to
    // true. The extra members are inserted last, so they override anything written before them.
    auto p = [](const char *key, const char *shortName, const char *name, const char *color,
                std::initializer_list<const char *> flags, QJsonObject extra = {}) {
        QJsonObject o{{QStringLiteral("key"), QString::fromUtf8(key)},
                      {QStringLiteral("short"), QString::fromUtf8(shortName)},
                      {QStringLiteral("name"), QString::fromUtf8(name)},
                      {QStringLiteral("color"), QString::fromUtf8(color)}};
        for (const char *f : flags)
            o.insert(QString::fromUtf8(f), true);
        for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
            o.insert(it.key(), it.value());
        return o;
    };
    const QString noteMax = QStringLiteral("note_max");
    const QString category = QStringLiteral("category");
    const QString titleMin = QStringLiteral("title_min");
    const QString titleMax = QStringLiteral("title_max");
    return {
        p("douyin", "抖音", "抖音", "#161823",
          {"video", "note", "thumb", "thumb_dual", "collection", "schedule"}, {{noteMax, 18}}),
        p("tencent", "视频号", "微信视频号", "#07C160",
          {"video", "thumb", "thumb_dual", "collection", "short_title", "draft", "schedule"},
          {{category, QStringLiteral("category")}}),
        p("xiaohongshu", "小红书", "小红书", "#FF2442", {"video", "note", "thumb", "schedule"}, {{noteMax, 18}}),
        p("kuaishou", "快手", "快手", "#FF4906", {"video", "note", "thumb", "collection", "schedule"},
          {{noteMax, 18}}),
        p("bilibili", "B站", "B 站", "#FB7299", {"video", "thumb", "category_required", "schedule", "desc_required"},
          {{category, QStringLiteral("tid")}}),
        p("baijiahao", "百家号", "百家号", "#2932E1", {"video", "thumb", "collection"}),
        p("weibo", "微博", "微博", "#E6162D", {"video", "thumb", "collection"}, {{titleMax, 30}}),
        p("zhihu", "知乎", "知乎", "#0084FF", {"video", "originality", "schedule"},
          {{QStringLiteral("tags"), false}, {QStringLiteral("login_headed"), false}, {titleMin, 5},
           {titleMax, 50}, {category, QStringLiteral("category")}}),
        p("alipay", "支付宝", "支付宝生活号", "#1677FF", {"video", "thumb", "collection"}),
        p("hupu", "虎扑", "虎扑", "#C01E2F", {"video", "thumb"}, {{titleMin, 4}, {titleMax, 40}}),
        p("youtube", "YouTube", "YouTube", "#FF0000", {"video", "thumb", "schedule"}, {{titleMax, 100}}),
    };
}

const QList<PlatformInfo> &builtinPlatforms()
{
    // Built on the first call and kept for the process's lifetime. The language makes this
    // one-time initialisation safe across threads.
    static const QList<PlatformInfo> list = [] {
        QList<PlatformInfo> out;
        for (const QJsonObject &o : builtinPlatformObjects())
            out.append(PlatformInfo::fromJson(o));
        return out;
    }();
    return list;
}
