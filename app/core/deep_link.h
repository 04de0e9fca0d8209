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

    // Makes dir() for a link about to be written, private to the user (outside Windows: mode 0700, an
    // existing folder of the user's narrowed to it). False when no link may be written there: it cannot be
    // made, is another user's, or cannot be narrowed.
    static QCoro::Task<bool> ensureDir();
    // Reads and deletes the pending file; std::nullopt when there is none, it is blank, or anything fails.
    // Outside Windows a link is taken only from a file of the user's in a folder of the user's that no one
    // else may write to; any other is left where it is.
    static QCoro::Task<std::optional<QString>> takePending();
};
