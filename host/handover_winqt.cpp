// Windows adapter of the hand-over; the request itself is in handover_win.
#include "handover.h"
#include "handover_win.h"

#include "core/platform/peer_user.h"

bool handOverDeepLink(const QString &link)
{
    return handover::handOverDeepLinkWin(link.toStdString(), {handover::kPorts.begin(), handover::kPorts.end()},
                                         handover::Limits{}, &peer_user::listenerIsSameUser);
}
