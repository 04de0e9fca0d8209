/*
 * Holds the newer release found by an automatic check, at most one a day with the last-check time
 * stored in Prefs as the gate, and whether the user dismissed it; each change emits changed.
 */
#include "core/update_watcher.h"

#include "start/core/log.h"
#include "start/core/prefs.h"

#include <QDateTime>

UpdateWatcher &UpdateWatcher::I()
{
    static auto *watcher = new UpdateWatcher;
    return *watcher;
}

UpdateWatcher::UpdateWatcher() = default;

qint64 UpdateWatcher::now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

void UpdateWatcher::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void UpdateWatcher::resetForTest()
{
    m_desktop.reset();
    m_dismissed = false;
    m_clock = nullptr;
}

QCoro::Task<> UpdateWatcher::maybeAutoCheck()
{
    try {
        const qint64 last = Prefs::value(QString::fromLatin1(kLastCheckKey)).toLongLong();
        // A time in the future (the clock was set back) also waits.
        if (now() - last < kCheckEveryMs)
            co_return;
    } catch (const std::exception &e) {
        Log::w(QStringLiteral("update"), QStringLiteral("读取上次检查时间失败：") + QString::fromUtf8(e.what()));
        co_return;
    }

    const UpdateCheck result = co_await UpdateChecker::check();

    // A failed check waits a day as well.
    try {
        Prefs::setValue(QString::fromLatin1(kLastCheckKey), now());
    } catch (const std::exception &e) {
        Log::w(QStringLiteral("update"), QStringLiteral("记录检查时间失败：") + QString::fromUtf8(e.what()));
    }
    // Only a release strictly newer than the client replaces the known one; an error or an older
    // one leaves it.
    if (result.hasNew())
        adopt(*result.desktop);
}

void UpdateWatcher::adopt(const UpdateInfo &info)
{
    m_desktop = info;
    // A newly adopted release is shown again even after an earlier dismissal.
    m_dismissed = false;
    emit changed();
}

void UpdateWatcher::dismiss()
{
    m_dismissed = true;
    emit changed();
}
