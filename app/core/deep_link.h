#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// A deep link left in "pending_deeplink.txt" for the next start.
class DeepLink
{
public:
    static QString dir();
    static QString pendingFile();

    // Failures are ignored.
    static QCoro::Task<> ensureDir();
    // Reads and deletes the pending file; std::nullopt when there is none, it is blank, or anything fails.
    static QCoro::Task<std::optional<QString>> takePending();
};
