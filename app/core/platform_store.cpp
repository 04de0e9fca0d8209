/*
 * Keeps the shared statistics, templates and schedules and refreshes them through load. load asks
 * the gateway state for a client and refreshes it once if none is live, then fetches all three
 * together. A ticket from the reply gate drops the result of any load that a newer one has
 * overtaken, and every load that is not dropped ends by emitting changed.
 */
#include "core/platform_store.h"

#include "core/gateway_state.h"
#include "start/core/log.h"

#include <variant>

namespace {

// A call's value or its failure's text, so that side-by-side calls can all be awaited.
template<typename T>
QCoro::Task<std::variant<T, QString>> attempt(QCoro::Task<T> task)
{
    // Only std::exception and its subclasses are caught; anything else still leaves the coroutine.
    try {
        co_return co_await std::move(task);
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
}

} // namespace

PlatformStore &PlatformStore::I()
{
    // Allocated once and never deleted, so the store outlives every screen and is not destroyed at
    // exit.
    static auto *store = new PlatformStore;
    return *store;
}

// Builds a fresh PlatformApi on each call over whatever client the gateway state holds now, so a
// reconnect is picked up by the next call.
std::optional<PlatformApi> PlatformStore::optionalApi() const
{
    const std::optional<Api> &api = GatewayState::I().api();
    if (!api)
        return std::nullopt;
    return PlatformApi(api);
}

PlatformApi PlatformStore::api() const
{
    std::optional<PlatformApi> api = optionalApi();
    if (!api)
        throw EngineError(PlatformApi::notConnectedText());
    return *api;
}

// Sets m_days back to the member's default of 7 and invalidates the gate, so any load still in
// flight finds its ticket stale and applies nothing.
void PlatformStore::resetForTest()
{
    m_stats = StatsData::empty();
    m_templates.clear();
    m_schedules.clear();
    m_loading = false;
    m_days = 7;
    m_loads.invalidate();
}

QCoro::Task<> PlatformStore::load(std::optional<int> days, bool silent)
{
    // Taken before the first await, so a load started later always counts as newer than this one.
    const ReplyGate::Ticket ticket = m_loads.start(this);
    if (days)
        m_days = *days;

    std::optional<PlatformApi> api = optionalApi();
    if (!api) {
        // After the refresh, a newer load may have started while this one waited; that newer load
        // handles the result.
        co_await GatewayState::I().refresh(true);
        if (ticket.stale())
            co_return;
        api = optionalApi();
    }
    if (!api) {
        m_stats = StatsData::empty();
        m_templates.clear();
        m_schedules.clear();
        m_loading = false; // an older load that set it was replaced by this one
        emit changed();
        co_return;
    }

    if (!silent) {
        m_loading = true;
        emit changed();
    }

    // The three start at once; each is awaited in turn.
    auto stats = attempt(api->stats(m_days));
    auto templates = attempt(api->templates());
    auto schedules = attempt(api->schedules());
    // The order of the awaits does not matter: a failure in one is already turned into text by
    // attempt, so the other two are still awaited.
    auto statsResult = co_await std::move(stats);
    auto templatesResult = co_await std::move(templates);
    auto schedulesResult = co_await std::move(schedules);

    if (ticket.stale())
        co_return;
    QString failure;
    // Only the first failure, in the order stats, templates, schedules, is logged; on any failure
    // all three old values are kept, so the screens never mix fresh and stale data.
    for (const QString *text : {std::get_if<QString>(&statsResult), std::get_if<QString>(&templatesResult),
                                std::get_if<QString>(&schedulesResult)})
        if (text && failure.isEmpty())
            failure = *text;
    if (failure.isEmpty()) {
        m_stats = std::get<StatsData>(std::move(statsResult));
        m_templates = std::get<QList<TemplateInfo>>(std::move(templatesResult));
        m_schedules = std::get<QList<ScheduleInfo>>(std::move(schedulesResult));
    } else {
        Log::w(QStringLiteral("platform"), QStringLiteral("加载平台数据失败：") + failure);
    }
    // Cleared even on a silent load or a failure, so a spinner set by a replaced load cannot stay
    // on.
    m_loading = false;
    emit changed();
}
