#include "core/platform_api.h"

EngineApi PlatformApi::engine() const
{
    if (!m_api)
        throw EngineError(notConnectedText());
    return EngineApi(*m_api);
}

QCoro::Task<QList<ScheduleInfo>> PlatformApi::schedules() const
{
    const EngineApi e = engine();
    co_return co_await e.schedules();
}

QCoro::Task<ScheduleInfo> PlatformApi::createSchedule(QString name, QString file, QString title, QString description,
                                                      QString kind, QList<ScheduleTarget> targets, QString runAt,
                                                      QString repeat) const
{
    const EngineApi e = engine();
    co_return co_await e.createSchedule(name, file, title, description, kind, targets, runAt, repeat);
}

QCoro::Task<> PlatformApi::patchSchedule(QString id, bool enabled) const
{
    const EngineApi e = engine();
    co_await e.patchSchedule(id, enabled);
}

QCoro::Task<> PlatformApi::deleteSchedule(QString id) const
{
    const EngineApi e = engine();
    co_await e.deleteSchedule(id);
}

QCoro::Task<QString> PlatformApi::runSchedule(QString id) const
{
    const EngineApi e = engine();
    co_return co_await e.runSchedule(id);
}

QCoro::Task<QList<TemplateInfo>> PlatformApi::templates() const
{
    const EngineApi e = engine();
    co_return co_await e.templates();
}

QCoro::Task<TemplateInfo> PlatformApi::createTemplate(QString name, QString title, QString description,
                                                      QStringList tags) const
{
    const EngineApi e = engine();
    co_return co_await e.createTemplate(name, title, description, tags);
}

QCoro::Task<> PlatformApi::deleteTemplate(QString id) const
{
    const EngineApi e = engine();
    co_await e.deleteTemplate(id);
}

QCoro::Task<> PlatformApi::useTemplate(QString id) const
{
    const EngineApi e = engine();
    co_await e.useTemplate(id);
}

QCoro::Task<StatsData> PlatformApi::stats(int days) const
{
    const EngineApi e = engine();
    co_return co_await e.stats(days);
}

QCoro::Task<QList<AssetInfo>> PlatformApi::assets() const
{
    const EngineApi e = engine();
    co_return co_await e.uploads();
}

QCoro::Task<> PlatformApi::patchAsset(QString path, QString title, QStringList tags, QString note) const
{
    const EngineApi e = engine();
    co_await e.patchUpload(path, title, tags, note);
}

QCoro::Task<> PlatformApi::patchAccount(QString platform, QString account, QString group, QString note) const
{
    const EngineApi e = engine();
    co_await e.patchAccount(platform, account, group, note);
}

QCoro::Task<qint64> PlatformApi::checkAll() const
{
    const EngineApi e = engine();
    co_return co_await e.checkAll();
}
