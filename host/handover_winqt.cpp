// Windows adapter of the hand-over; the request itself is in handover_win.
#include "handover.h"
#include "handover_win.h"

#include "core/platform/peer_user.h"
#include "start/core/log.h"

namespace {

// WinHTTP makes the connection itself, so the sockets that would take a connection to 127.0.0.1 on the port
// are judged before it.
bool ownBridge(unsigned short port)
{
    const peer_user::Owner owner = peer_user::listenerOwner(port, peer_user::Loopback::v4);
    if (owner == peer_user::Owner::other)
        Log::w(QStringLiteral("handover"),
               QStringLiteral("127.0.0.1:%1 上监听的不是本用户的程序（或无法判断），链接未交给它").arg(port));
    return owner == peer_user::Owner::same;
}

} // namespace

bool handOverDeepLink(const QString &link)
{
    return handover::handOverDeepLinkWin(link.toStdString(), {handover::kPorts.begin(), handover::kPorts.end()},
                                         handover::Limits{}, &ownBridge);
}
