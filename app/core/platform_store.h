#pragma once

#include "core/platform_api.h"
#include "core/platform_records.h"
#include "core/reply_gate.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <optional>

// The engine's statistics, templates and schedules that several screens share; one per process.
class PlatformStore : public QObject
{
    Q_OBJECT
public:
    static PlatformStore &I();

    const StatsData &stats() const { return m_stats; }
    const QList<TemplateInfo> &templates() const { return m_templates; }
    const QList<ScheduleInfo> &schedules() const { return m_schedules; }
    bool loading() const { return m_loading; }
    int days() const { return m_days; }

    // Over the engine state's live client, or none.
    std::optional<PlatformApi> optionalApi() const;
    // Throws EngineError "本地引擎未连接" without a live client.
    PlatformApi api() const;
    bool connected() const { return optionalApi().has_value(); }

    // Loads all three at once and keeps them only when all three arrived; never fails. Only the
    // newest load's result is applied.
    QCoro::Task<> load(std::optional<int> days = std::nullopt, bool silent = false);

    void resetForTest();

signals:
    void changed();

private:
    PlatformStore() = default;

    StatsData m_stats;
    QList<TemplateInfo> m_templates;
    QList<ScheduleInfo> m_schedules;
    bool m_loading = false;
    int m_days = 7;
    ReplyGate m_loads{ReplyGate::Mode::newest};
};
