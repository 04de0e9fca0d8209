/*
 * Reads engine records from JSON objects field by field with lenient converters, so a missing or
 * wrongly typed field leaves that field at its converted default. Nested arrays are read item by
 * item through each type's own fromJson, and nested summary objects are unpacked into flat fields.
 */
#include "core/platform_records.h"

#include "start/core/json_read.h"

namespace {

QJsonValue at(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)); }

// Each item of an array becomes one record in the same order; a value that is not an array gives
// an empty list.
template<typename T>
QList<T> readAll(const QJsonValue &v)
{
    using namespace JsonLenient;
    QList<T> out;
    for (const QJsonObject &item : asList(v))
        out.append(T::fromJson(item));
    return out;
}

} // namespace

QJsonObject ScheduleTarget::toJson() const
{
    return QJsonObject{{QStringLiteral("platform"), platform}, {QStringLiteral("account"), account}};
}

// Mirrors toJson's two keys, so writing a target and reading it back returns an equal target.
ScheduleTarget ScheduleTarget::fromJson(const QJsonObject &o)
{
    using namespace JsonLenient;
    return ScheduleTarget{text(at(o, "platform")), text(at(o, "account"))};
}

ScheduleInfo ScheduleInfo::fromJson(const QJsonObject &o)
{
    using namespace JsonLenient;
    ScheduleInfo s;
    s.id = text(at(o, "id"));
    s.name = text(at(o, "name"));
    s.title = text(at(o, "title"));
    s.runAt = text(at(o, "run_at"));
    s.repeat = text(at(o, "repeat"));
    // An empty or missing "repeat" is read as "once", the same as the struct's default, so a blank
    // value cannot mean something else.
    if (s.repeat.isEmpty())
        s.repeat = QStringLiteral("once");
    s.lastRun = text(at(o, "last_run"));
    s.lastResult = text(at(o, "last_result"));
    s.targets = readAll<ScheduleTarget>(at(o, "targets"));
    // trueOrOne decides "enabled", so depending on the converter a 1 may count as enabled as well
    // as true.
    s.enabled = trueOrOne(at(o, "enabled"));
    return s;
}

TemplateInfo TemplateInfo::fromJson(const QJsonObject &o)
{
    using namespace JsonLenient;
    TemplateInfo t;
    t.id = text(at(o, "id"));
    t.name = text(at(o, "name"));
    t.title = text(at(o, "title"));
    t.description = text(at(o, "description"));
    t.tags = JsonLenient::tags(at(o, "tags"));
    t.useCount = integer(at(o, "use_count"));
    return t;
}

DailyPoint DailyPoint::fromJson(const QJsonObject &o)
{
    using namespace JsonLenient;
    return DailyPoint{text(at(o, "date")), integer(at(o, "total")), integer(at(o, "success")),
                      integer(at(o, "failed"))};
}

PlatformSlice PlatformSlice::fromJson(const QJsonObject &o)
{
    using namespace JsonLenient;
    return PlatformSlice{text(at(o, "platform")), integer(at(o, "total")), integer(at(o, "success"))};
}

// Four parts are read apart: "summary" fills the headline counts, "daily" and "by_platform" fill
// the lists, and "accounts" and "schedules" fill their counts; a missing part leaves its fields at
// zero.
StatsData StatsData::fromJson(const QJsonObject &o)
{
    using namespace JsonLenient;
    StatsData s;
    const QJsonObject summary = asMap(at(o, "summary"));
    s.total = integer(at(summary, "total"));
    s.success = integer(at(summary, "success"));
    s.failed = integer(at(summary, "failed"));
    s.running = integer(at(summary, "running"));
    s.today = integer(at(summary, "today"));
    s.avgSeconds = integer(at(summary, "avg_seconds"));
    // The rate is kept as sent; the struct treats it as a percentage, so 87.5 means 87.5 per cent,
    // not 0.875.
    s.successRate = real(at(summary, "success_rate"));
    s.daily = readAll<DailyPoint>(at(o, "daily"));
    s.byPlatform = readAll<PlatformSlice>(at(o, "by_platform"));
    const QJsonObject accounts = asMap(at(o, "accounts"));
    s.accountsTotal = integer(at(accounts, "total"));
    s.accountsValid = integer(at(accounts, "valid"));
    s.accountsPlatforms = integer(at(accounts, "platforms"));
    const QJsonObject schedules = asMap(at(o, "schedules"));
    s.schedulesTotal = integer(at(schedules, "total"));
    s.schedulesEnabled = integer(at(schedules, "enabled"));
    return s;
}

// One shared default-built value, handed out by reference so callers can reset to it without
// building a new one.
const StatsData &StatsData::empty()
{
    static const StatsData none;
    return none;
}

AssetInfo AssetInfo::fromJson(const QJsonObject &o)
{
    using namespace JsonLenient;
    AssetInfo a;
    a.name = text(at(o, "name"));
    a.path = text(at(o, "path"));
    a.kind = text(at(o, "kind"));
    // An empty kind falls back to "file", so isVideo and isImage are both false for an untyped
    // upload.
    if (a.kind.isEmpty())
        a.kind = QStringLiteral("file");
    a.title = text(at(o, "title"));
    a.size = integer(at(o, "size"));
    return a;
}
