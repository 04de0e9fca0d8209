#pragma once

#include "core/api.h"
#include "core/platform_records.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

// The engine's schedules, templates, statistics, uploads and account notes, over one engine client
// or none; without a client every call fails with "本地引擎未连接" and sends nothing. Outside text in
// a path segment or a query value is percent-encoded. Other failures are those of Api.
class PlatformApi
{
public:
    explicit PlatformApi(std::optional<Api> api) : m_api(std::move(api)) {}
    bool hasClient() const { return m_api.has_value(); }

    QCoro::Task<QList<ScheduleInfo>> schedules() const;
    QCoro::Task<ScheduleInfo> createSchedule(QString name, QString file, QString title, QString description,
                                             QString kind, QList<ScheduleTarget> targets, QString runAt,
                                             QString repeat) const;
    QCoro::Task<> patchSchedule(QString id, bool enabled) const;
    QCoro::Task<> deleteSchedule(QString id) const;
    // The reply's "result" in its text form; "已提交" without one.
    QCoro::Task<QString> runSchedule(QString id) const;
    QCoro::Task<QList<TemplateInfo>> templates() const;
    QCoro::Task<TemplateInfo> createTemplate(QString name, QString title, QString description, QStringList tags) const;
    QCoro::Task<> deleteTemplate(QString id) const;
    QCoro::Task<> useTemplate(QString id) const;
    QCoro::Task<StatsData> stats(int days) const;
    QCoro::Task<QList<AssetInfo>> assets() const;
    QCoro::Task<> patchAsset(QString path, QString title, QStringList tags, QString note) const;
    QCoro::Task<> patchAccount(QString platform, QString account, QString group, QString note) const;
    // The reply's "count", 0 when absent; a count that is not a number fails.
    QCoro::Task<qint64> checkAll() const;

    static QString notConnectedText() { return QStringLiteral("本地引擎未连接"); }

private:
    // A copy of the client, taken by each call before its first await so that the call outlives
    // this object; throws "本地引擎未连接" without one.
    Api client() const;

    std::optional<Api> m_api;
};
