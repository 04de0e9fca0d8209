#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The engine's schedules, templates, statistics and uploaded files. Lenient readers: values are
// converted where they can be and take defaults where they cannot; reading never fails.

struct ScheduleTarget
{
    QString platform;
    QString account;

    QJsonObject toJson() const;
    static ScheduleTarget fromJson(const QJsonObject &o);
    bool operator==(const ScheduleTarget &) const = default;
};

// One timed publish job.
struct ScheduleInfo
{
    QString id;
    QString name;
    QString title;
    QString runAt;
    QString repeat = QStringLiteral("once");
    QString lastRun;
    QString lastResult;
    QList<ScheduleTarget> targets;
    bool enabled = false;

    bool failed() const { return lastResult.startsWith(QStringLiteral("失败")); }

    static ScheduleInfo fromJson(const QJsonObject &o);
};

// One reusable set of texts.
struct TemplateInfo
{
    QString id;
    QString name;
    QString title;
    QString description;
    QStringList tags;
    qint64 useCount = 0;

    static TemplateInfo fromJson(const QJsonObject &o);
    bool operator==(const TemplateInfo &) const = default;
};

// One day of statistics.
struct DailyPoint
{
    QString date;
    qint64 total = 0;
    qint64 success = 0;
    qint64 failed = 0;

    static DailyPoint fromJson(const QJsonObject &o);
};

// One platform's totals.
struct PlatformSlice
{
    QString platform;
    qint64 total = 0;
    qint64 success = 0;

    static PlatformSlice fromJson(const QJsonObject &o);
};

// The engine's publish statistics for a period.
struct StatsData
{
    qint64 total = 0;
    qint64 success = 0;
    qint64 failed = 0;
    qint64 running = 0;
    qint64 today = 0;
    qint64 avgSeconds = 0;
    double successRate = 0; // a percentage
    QList<DailyPoint> daily;
    QList<PlatformSlice> byPlatform;
    qint64 accountsTotal = 0;
    qint64 accountsValid = 0;
    qint64 accountsPlatforms = 0;
    qint64 schedulesTotal = 0;
    qint64 schedulesEnabled = 0;

    static StatsData fromJson(const QJsonObject &o);
    // Every number 0, both lists empty.
    static const StatsData &empty();
};

// One file uploaded to the engine.
struct AssetInfo
{
    QString name;
    QString path; // where the engine keeps it
    QString kind = QStringLiteral("file");
    QString title;
    qint64 size = 0; // bytes

    bool isVideo() const { return kind == QLatin1String("video"); }
    bool isImage() const { return kind == QLatin1String("image"); }
    QString displayName() const { return title.isEmpty() ? name : title; }

    static AssetInfo fromJson(const QJsonObject &o);
};
