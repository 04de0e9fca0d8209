#include "core/platform_api.h"

EngineApi PlatformApi::engine() const
{
    if (!m_api)
        throw EngineError(notConnectedText());
    return EngineApi(*m_api);
}

template<typename R, typename... Params, typename... Args>
QCoro::Task<R> PlatformApi::call(QCoro::Task<R> (EngineApi::*method)(Params...) const, Args... args) const
{
    // The client is copied into this frame, so that it outlives the call even when this object does not.
    const EngineApi e = engine();
    co_return co_await (e.*method)(std::move(args)...);
}

QCoro::Task<QList<ScheduleInfo>> PlatformApi::schedules() const
{
    return call(&EngineApi::schedules);
}

QCoro::Task<ScheduleInfo> PlatformApi::createSchedule(QString name, QString file, QString title, QString description,
                                                      QString kind, QList<ScheduleTarget> targets, QString runAt,
                                                      QString repeat) const
{
    return call(&EngineApi::createSchedule, std::move(name), std::move(file), std::move(title),
                std::move(description), std::move(kind), std::move(targets), std::move(runAt), std::move(repeat));
}

QCoro::Task<> PlatformApi::patchSchedule(QString id, bool enabled) const
{
    return call(&EngineApi::patchSchedule, std::move(id), enabled);
}

QCoro::Task<> PlatformApi::deleteSchedule(QString id) const
{
    return call(&EngineApi::deleteSchedule, std::move(id));
}

QCoro::Task<QString> PlatformApi::runSchedule(QString id) const
{
    return call(&EngineApi::runSchedule, std::move(id));
}

QCoro::Task<QList<TemplateInfo>> PlatformApi::templates() const
{
    return call(&EngineApi::templates);
}

QCoro::Task<TemplateInfo> PlatformApi::createTemplate(QString name, QString title, QString description,
                                                      QStringList tags) const
{
    return call(&EngineApi::createTemplate, std::move(name), std::move(title), std::move(description),
                std::move(tags));
}

QCoro::Task<> PlatformApi::deleteTemplate(QString id) const
{
    return call(&EngineApi::deleteTemplate, std::move(id));
}

QCoro::Task<> PlatformApi::useTemplate(QString id) const
{
    return call(&EngineApi::useTemplate, std::move(id));
}

QCoro::Task<StatsData> PlatformApi::stats(int days) const
{
    return call(&EngineApi::stats, days);
}

QCoro::Task<QList<AssetInfo>> PlatformApi::assets() const
{
    return call(&EngineApi::uploads);
}

QCoro::Task<> PlatformApi::patchAsset(QString path, QString title, QStringList tags, QString note) const
{
    return call(&EngineApi::patchUpload, std::move(path), std::move(title), std::move(tags), std::move(note));
}

QCoro::Task<> PlatformApi::patchAccount(QString platform, QString account, QString group, QString note) const
{
    return call(&EngineApi::patchAccount, std::move(platform), std::move(account), std::move(group),
                std::move(note));
}

QCoro::Task<qint64> PlatformApi::checkAll() const
{
    return call(&EngineApi::checkAll);
}
