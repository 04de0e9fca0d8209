#pragma once

#include "core/engine_records.h"

#include <QList>
#include <QString>
#include <QStringList>

// The capabilities and limits that every one of several picked platforms accepts: "any" flags
// combine by OR, upper limits by the smallest positive value (0 = no limit), the lower title limit
// by the largest value.
class CapsUnion
{
public:
    explicit CapsUnion(const QList<PlatformInfo> &platforms);

    bool anyThumb = false;
    bool anyCollection = false;
    bool anyShortTitle = false;
    bool anyDraft = false;
    qint64 noteMax = 0;
    bool anyOriginality = false;
    qint64 titleMin = 0;
    qint64 titleMax = 0;

    // The names of the platforms that lack a capability ("thumb", "collection", "category",
    // "short_title", "draft"), in list order; empty for any other name.
    static QStringList missing(const QList<PlatformInfo> &platforms, const QString &capability);
};
