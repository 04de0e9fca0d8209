#pragma once

#include "core/update_checker.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The newer release known to this run, for the top bar's pill and the update dialog.
class UpdateWatcher : public QObject
{
    Q_OBJECT
public:
    static UpdateWatcher &I();

    const std::optional<UpdateInfo> &desktop() const { return m_desktop; }
    bool dismissed() const { return m_dismissed; }

    // Checks at most once a day (by the stored time of the last automatic check); never fails.
    QCoro::Task<> maybeAutoCheck();
    void adopt(const UpdateInfo &info);
    void dismiss();

    static constexpr const char *kLastCheckKey = "update.last_check_ms";
    static constexpr qint64 kCheckEveryMs = 86400000;

    // Milliseconds since the epoch; the local clock unless replaced (tests).
    using Clock = std::function<qint64()>;
    void setClock(Clock clock);
    void resetForTest();

signals:
    void changed();

private:
    UpdateWatcher();
    qint64 now() const;

    std::optional<UpdateInfo> m_desktop;
    bool m_dismissed = false;
    Clock m_clock;
};
