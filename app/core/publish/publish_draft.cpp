/*
 * Derives what the publish editor shows and sends from one PublishDraft and a snapshot of the
 * engine's platforms and accounts. The picked keys in plats pass through pickedPlats into a
 * CapsUnion, which sets the title and image limits, the advanced settings on offer and the
 * warnings, while accSel narrows the accounts of each key. refusal runs its checks in a fixed
 * order. plan, meant only for a draft that refusal lets through, copies the trimmed texts and one
 * target per picked key and chosen account into a PublishPlan. takeFile, switchKind and addImages
 * keep the media fields in step with isNote.
 */
#include "core/platform_name.h"
#include "core/publish/publish_draft.h"

#include "start/core/json_read.h"

#include <QRegularExpression>

namespace {

const QString kBili = QStringLiteral("bilibili");

// The draft's kind decides which flag counts: a note needs p.note, a video needs p.video.
bool takesKind(const PlatformInfo &p, bool isNote) { return isNote ? p.note : p.video; }

} // namespace

// An unknown key gives an empty list; the engine's account order is kept.
QList<AccountInfo> PublishDraft::Engine::accountsOf(const QString &key) const
{
    QList<AccountInfo> out;
    for (const AccountInfo &a : accounts)
        if (a.platform == key)
            out.append(a);
    return out;
}

QList<PlatformInfo> PublishDraft::offered(const Engine &engine) const
{
    QList<PlatformInfo> out;
    for (const PlatformInfo &p : engine.platforms)
        if (takesKind(p, isNote))
            out.append(p);
    return out;
}

QList<PlatformInfo> PublishDraft::pickedPlats(const Engine &engine) const
{
    const QList<PlatformInfo> &all = engine.platforms;
    QList<PlatformInfo> out;
    for (const PlatformInfo &p : all)
        if (plats.contains(p.key))
            out.append(p);
    // Keys in plats that the engine does not list are dropped, and the result follows the engine's
    // order, not the tick order. With nothing picked, every platform counts, so caps and advanced
    // still answer before anything is ticked.
    return out.isEmpty() ? all : out;
}

// With nothing picked the title gets 0, which refusal treats as no limit, even though caps would
// fall back to every platform.
qint64 PublishDraft::titleMax(const Engine &engine) const { return plats.isEmpty() ? 0 : caps(engine).titleMax; }

qint64 PublishDraft::titleMin(const Engine &engine) const { return plats.isEmpty() ? 0 : caps(engine).titleMin; }

qint64 PublishDraft::imageMax(const Engine &engine) const
{
    const qint64 max = caps(engine).noteMax;
    // A union reporting fewer than one image falls back to 18.
    return max >= 1 ? max : 18;
}

bool PublishDraft::hasMedia() const { return isNote ? !images.isEmpty() : video.has_value(); }

QStringList PublishDraft::accountsFor(const Engine &engine, const QString &key) const
{
    QStringList names;
    for (const AccountInfo &a : engine.accounts)
        if (a.platform == key)
            names.append(a.account);
    // Without an accSel entry, or when the engine has no account for the key, all of the engine's
    // names come back in engine order. With an entry, the stored order is kept, limited to names
    // the engine still has, with duplicates dropped. Example: engine a, b, c and stored c, x, c
    // give just c. An entry that matches nothing gives an empty list, which refusal reports.
    const auto stored = accSel.constFind(key);
    if (names.isEmpty() || stored == accSel.constEnd())
        return names;
    QStringList out;
    for (const QString &n : *stored)
        if (names.contains(n) && !out.contains(n))
            out.append(n);
    return out;
}

QString PublishDraft::accText(const Engine &engine, const QString &key) const
{
    const QStringList names = accountsFor(engine, key);
    if (names.isEmpty())
        return QStringLiteral("-");
    // Example: a, b, c give "a、b 等 3 个号". One or two names are joined whole, and none gives "-".
    if (names.size() <= 2)
        return names.join(QStringLiteral("、"));
    return names.mid(0, 2).join(QStringLiteral("、")) + QStringLiteral(" 等 ") + QString::number(names.size())
           + QStringLiteral(" 个号");
}

void PublishDraft::takeFile(const QString &path)
{
    // The image is also put in libraryImages, so plan marks it as already on the engine.
    if (isImagePath(path)) {
        isNote = true;
        images = {path};
        libraryImages = {path};
        video.reset();
    } else {
        isNote = false;
        video = path;
    }
    // Cleared in both branches: with no size, plan sends the video as on the engine.
    videoSize.reset();
}

bool PublishDraft::switchKind(bool note, const Engine &engine)
{
    // Nothing is cleared when the kind stays the same.
    if (isNote == note)
        return false;
    isNote = note;
    images.clear();
    libraryImages.clear();
    cover.reset();
    video.reset();
    videoSize.reset();
    QStringList kept;
    // Kept keys stay in tick order. A key the engine no longer lists goes as well.
    for (const QString &key : plats)
        for (const PlatformInfo &p : engine.platforms)
            if (p.key == key && takesKind(p, note))
                kept.append(key);
    plats = kept;
    return true;
}

PublishDraft::ImagesAdded PublishDraft::addImages(const QStringList &paths, const Engine &engine)
{
    // The limit is fixed before the loop and reported back with the count.
    ImagesAdded added{.limit = imageMax(engine)};
    for (const QString &path : paths) {
        // While there is room, a path already in the strip is skipped without being counted. Once
        // the strip is full, every remaining path counts as left over, repeats included. Example:
        // limit 3, strip a, b, adding a, c, d skips a, adds c and leaves 1 over.
        if (images.size() < added.limit) {
            if (!images.contains(path))
                images.append(path);
        } else {
            ++added.leftOver;
        }
    }
    return added;
}

PublishDraft::Advanced PublishDraft::advanced(const Engine &engine) const
{
    const QList<PlatformInfo> picked = pickedPlats(engine);
    const CapsUnion c(picked);
    Advanced a;
    // A cover is offered for videos only.
    a.cover = !isNote && c.anyThumb;
    a.collection = c.anyCollection;
    a.shortTitle = c.anyShortTitle;
    a.draft = c.anyDraft;
    a.originality = c.anyOriginality;
    bool zhihuSeen = false;
    for (const PlatformInfo &p : picked) {
        // The bilibili key gets the partition field, filled from biliTid, instead of the shared
        // category field.
        if (p.key == kBili) {
            a.partition = true;
            continue;
        }
        if (p.category.isEmpty())
            continue;
        a.category = true;
        // Only the first zhihu entry is looked at. If it gives no categoryValues, zhihu stays
        // unset.
        if (!zhihuSeen && p.key == QLatin1String("zhihu")) {
            zhihuSeen = true;
            if (!p.categoryValues.isEmpty())
                a.zhihu = p;
        }
    }
    return a;
}

int PublishDraft::filledCount(const Engine &engine) const
{
    const Advanced a = advanced(engine);
    int n = 0;
    // Each bool adds 0 or 1, and only settings that are both offered and filled count. Example:
    // cover offered and chosen, plus draft offered and ticked, gives 2.
    n += a.cover && cover.has_value();
    n += a.collection && !collection.trimmed().isEmpty();
    n += a.partition && !biliTid.trimmed().isEmpty();
    n += a.category && !category.trimmed().isEmpty();
    n += a.shortTitle && !shortTitle.trimmed().isEmpty();
    n += a.draft && draft;
    return n;
}

QStringList PublishDraft::warnings(const Engine &engine) const
{
    const QList<PlatformInfo> picked = pickedPlats(engine);
    const Advanced a = advanced(engine);
    QStringList out;
    // Adds a line only when the setting is in use and some picked platform lacks the capability;
    // the lacking platforms are named, joined by "、".
    auto warn = [&](bool when, const char *capability, const char *text) {
        if (!when)
            return;
        const QStringList names = CapsUnion::missing(picked, QString::fromLatin1(capability));
        if (!names.isEmpty())
            out.append(names.join(QStringLiteral("、")) + QString::fromUtf8(text));
    };
    warn(a.cover && cover.has_value(), "thumb", " 不支持指定封面，会跳过");
    warn(a.collection && !collection.trimmed().isEmpty(), "collection", " 不支持加入合集，会跳过");
    // The text checked is biliTid when a partition is offered, otherwise category.
    warn(!(a.partition ? biliTid : category).trimmed().isEmpty(), "category", " 不支持分区/分类，会跳过");
    warn(a.shortTitle && !shortTitle.trimmed().isEmpty(), "short_title", " 不支持短标题，会跳过");
    warn(a.draft && draft, "draft", " 不支持存草稿，会直接发布");
    return out;
}

std::optional<PublishDraft::Refusal> PublishDraft::refusal(const Engine &engine, bool engineConnected) const
{
    // The first failing check wins: media, title, picked platforms, engine connection, title
    // limits, bilibili partition, accounts.
    if (!hasMedia())
        return Refusal{isNote ? QStringLiteral("至少加一张图片") : QStringLiteral("请先选择要发布的视频")};
    const qsizetype len = titleLength();
    if (len == 0)
        return Refusal{QStringLiteral("请填写标题")};
    if (plats.isEmpty())
        return Refusal{QStringLiteral("请至少勾选一个平台")};
    if (!engineConnected)
        return Refusal{QStringLiteral("本地引擎未连接，先到设置里接通")};
    const qint64 max = titleMax(engine);
    // A limit of 0 skips its check. The length counts the QString units of the trimmed title.
    if (max > 0 && len > max)
        return Refusal{QStringLiteral("标题最多 %1 字，现在是 %2 字").arg(max).arg(len)};
    const qint64 min = titleMin(engine);
    if (min > 0 && len < min)
        return Refusal{QStringLiteral("标题至少 %1 字，现在是 %2 字").arg(min).arg(len)};
    if (plats.contains(kBili)) {
        const QString tid = biliTid.trimmed();
        // Both partition refusals carry openAdvanced set to true.
        if (tid.isEmpty())
            return Refusal{QStringLiteral("B 站必须选分区（填数字 ID，如 21 是日常）"), true};
        // Example: "21" and "0x15" pass, a partition name fails.
        if (!parseTid(tid))
            return Refusal{QStringLiteral("B 站分区要填数字 ID，不是分区名"), true};
    }
    for (const QString &key : plats)
        if (accountsFor(engine, key).isEmpty())
            return Refusal{platformName(engine.platforms, key) +
                           QStringLiteral(" 还没有选中任何账号，去「账号矩阵」扫码或勾上")};
    return std::nullopt;
}

PublishPlan PublishDraft::plan(const Engine &engine) const
{
    // Settings that no picked platform takes go out empty or false, so the batch never carries
    // them.
    const CapsUnion c = caps(engine);
    PublishPlan p;
    p.isNote = isNote;
    if (isNote) {
        for (const QString &path : images)
            p.images.append(PublishFile{path, libraryImages.contains(path)});
    } else if (video) {
        // A video with no known size came from the content library and is sent as already on the
        // engine.
        p.video = PublishFile{*video, !videoSize.has_value()};
        if (cover && c.anyThumb)
            p.cover = PublishFile{*cover, false};
    }
    p.title = trimmedTitle();
    p.description = desc.trimmed();
    p.tags = splitTopics(tags.trimmed());
    // The schedule text is sent only while scheduled is ticked.
    p.schedule = scheduled ? schedule.trimmed() : QString();
    p.collection = c.anyCollection ? collection.trimmed() : QString();
    p.originality = originality;
    p.shortTitle = c.anyShortTitle ? shortTitle.trimmed() : QString();
    p.draft = c.anyDraft && draft;
    const QString tid = biliTid.trimmed();
    const QString cat = category.trimmed();
    // Targets follow the tick order, then the accountsFor order within each key. bilibili targets
    // carry the partition id as their category, and every other target carries the category text.
    // Example: bilibili with one account and zhihu with two give three targets.
    for (const QString &key : plats)
        for (const QString &account : accountsFor(engine, key))
            p.targets.append(PublishTarget{key, account, key == kBili ? tid : cat});
    return p;
}

QString PublishDraft::titleFromPath(const QString &path)
{
    // Only one trailing extension goes: "trip.final.mp4" gives "trip.final".
    static const QRegularExpression ext(QStringLiteral("\\.[a-z0-9]+$"), QRegularExpression::CaseInsensitiveOption);
    QString fileName = Api::fileNameOf(path);
    return fileName.remove(ext);
}

bool PublishDraft::isImagePath(const QString &path)
{
    static const QRegularExpression re(QStringLiteral("\\.(jpg|jpeg|png|webp|bmp|gif)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    // Only the extension decides, case-insensitively; any other path counts as a video.
    return re.match(path).hasMatch();
}

std::optional<qint64> PublishDraft::parseTid(const QString &text)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    static const QRegularExpression hex(QStringLiteral("^([+-]?)0[xX]([0-9a-fA-F]+)$"));
    bool ok = false;
    if (decimal.match(text).hasMatch()) {
        // toLongLong fails on values beyond qint64, giving none.
        const qint64 v = text.toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(v) : std::nullopt;
    }
    if (const QRegularExpressionMatch m = hex.match(text); m.hasMatch()) {
        // The sign is captured apart and applied after the digits parse. Example: "-0x15" gives
        // -21. Hex digits beyond qint64 give none.
        const qint64 v = m.captured(2).toLongLong(&ok, 16);
        if (!ok)
            return std::nullopt;
        return m.captured(1) == QLatin1String("-") ? -v : v;
    }
    return std::nullopt;
}

const QList<PublishDraft::Preset> &PublishDraft::biliPresets()
{
    // Built once, on the first call; each entry pairs a partition id with its label.
    static const QList<Preset> presets{{21, "日常"},  {1, "动画"},   {4, "游戏"},   {5, "娱乐"},   {160, "生活"},
                                       {188, "数码"}, {209, "知识"}, {211, "美食"}, {217, "动物圈"}, {234, "运动"}};
    return presets;
}
