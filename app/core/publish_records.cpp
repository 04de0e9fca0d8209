/*
 * Reads the service's state, job and asset replies into plain records through JsonRead, with a
 * default for each absent key. PublishState builds its local and cloud parts from the "local" and
 * "cloud" objects and takes its counts from "assets" and the size limit from "limits". Each
 * default matches the struct's own initializer, so an empty reply gives the same values as a
 * default-built record.
 */
#include "core/publish_records.h"

#include "start/core/json_read.h"

PublishLocal PublishLocal::fromJson(const QJsonObject &o)
{
    using namespace JsonRead;
    PublishLocal l;
    l.opened = flag(o, QStringLiteral("opened"));
    l.online = flag(o, QStringLiteral("online"));
    l.deviceName = text(o, QStringLiteral("device_name"));
    l.lastSeen = text(o, QStringLiteral("last_seen"));
    l.boundAt = text(o, QStringLiteral("bound_at"));
    return l;
}

PublishCloud PublishCloud::fromJson(const QJsonObject &o)
{
    using namespace JsonRead;
    PublishCloud c;
    c.status = integer(o, QStringLiteral("status"), 0);
    c.statusText = text(o, QStringLiteral("status_text"), QStringLiteral("未开通"));
    c.host = text(o, QStringLiteral("host"));
    return c;
}

PublishState PublishState::fromJson(const QJsonObject &o)
{
    using namespace JsonRead;
    PublishState s;
    s.opened = flag(o, QStringLiteral("opened"));
    s.mode = text(o, QStringLiteral("mode"));
    s.local = PublishLocal::fromJson(object(o, QStringLiteral("local")));
    s.cloud = PublishCloud::fromJson(object(o, QStringLiteral("cloud")));
    const QJsonObject assets = object(o, QStringLiteral("assets"));
    s.assetCount = integer(assets, QStringLiteral("count"), 0);
    s.assetBytes = integer(assets, QStringLiteral("bytes"), 0);
    // With no max_mb, the limit is 120.
    s.maxMb = integer(object(o, QStringLiteral("limits")), QStringLiteral("max_mb"), 120);
    return s;
}

PublishJob PublishJob::fromJson(const QJsonObject &o)
{
    using namespace JsonRead;
    PublishJob j;
    // A job with no mode counts as local, and one with no status as pending.
    j.mode = text(o, QStringLiteral("mode"), QStringLiteral("local"));
    j.title = text(o, QStringLiteral("title"));
    j.status = text(o, QStringLiteral("status"), QStringLiteral("pending"));
    j.createdAt = text(o, QStringLiteral("created_at"));
    integer(o, QStringLiteral("id")); // checked, not kept
    text(o, QStringLiteral("message"));
    return j;
}

PublishAsset PublishAsset::fromJson(const QJsonObject &o)
{
    using namespace JsonRead;
    PublishAsset a;
    a.id = integer(o, QStringLiteral("id"), 0);
    a.size = integer(o, QStringLiteral("size"), 0);
    a.name = text(o, QStringLiteral("name"));
    // An asset with no kind counts as a video.
    a.kind = text(o, QStringLiteral("kind"), QStringLiteral("video"));
    text(o, QStringLiteral("url")); // checked, not kept
    text(o, QStringLiteral("created_at"));
    return a;
}
