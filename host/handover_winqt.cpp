// Windows adapter of the hand-over; the request itself is in handover_win.
#include "handover.h"
#include "handover_win.h"

bool handOverDeepLink(const QString &link)
{
    return handover::handOverDeepLinkWin(link.toStdString(), {handover::kPorts.begin(), handover::kPorts.end()},
                                         handover::Limits{});
}
