/*
 * Merges the capabilities of several picked platforms into one CapsUnion, and names the platforms
 * that lack a given capability. The constructor folds each platform into the flags and limits in
 * list order. missing picks a test by capability name and filters the list with it. An empty list
 * leaves every default in place.
 */
#include "core/caps_union.h"

#include <functional>

namespace {

// Folds one upper limit into the running one, where 0 means no limit. A non-positive value is
// skipped, and the first positive one is taken as is. Example: current 0 with value 200 gives 200,
// then value 150 gives 150, then value 0 keeps 150.
qint64 smallestPositive(qint64 current, qint64 value)
{
    if (value <= 0)
        return current;
    return current == 0 ? value : std::min(current, value);
}

} // namespace

CapsUnion::CapsUnion(const QList<PlatformInfo> &platforms)
{
    for (const PlatformInfo &p : platforms) {
        anyThumb = anyThumb || p.thumb;
        anyCollection = anyCollection || p.collection;
        anyShortTitle = anyShortTitle || p.shortTitle;
        anyDraft = anyDraft || p.draft;
        noteMax = smallestPositive(noteMax, p.noteMax);
        anyOriginality = anyOriginality || p.originality;
        titleMin = std::max(titleMin, p.titleMin);
        titleMax = smallestPositive(titleMax, p.titleMax);
    }
}

QStringList CapsUnion::missing(const QList<PlatformInfo> &platforms, const QString &capability)
{
    std::function<bool(const PlatformInfo &)> lacks;
    if (capability == QLatin1String("thumb"))
        lacks = [](const PlatformInfo &p) { return !p.thumb; };
    else if (capability == QLatin1String("collection"))
        lacks = [](const PlatformInfo &p) { return !p.collection; };
    else if (capability == QLatin1String("category"))
        lacks = [](const PlatformInfo &p) { return p.category.isEmpty(); };
    else if (capability == QLatin1String("short_title"))
        lacks = [](const PlatformInfo &p) { return !p.shortTitle; };
    else if (capability == QLatin1String("draft"))
        lacks = [](const PlatformInfo &p) { return !p.draft; };
    else
        return {};
    QStringList names;
    for (const PlatformInfo &p : platforms)
        if (lacks(p))
            names.append(p.name);
    return names;
}
