#pragma once

// Qt-free hand-over on WinHTTP.
#include "handover_request.h"

#include <string>
#include <vector>

namespace handover {

// Whether the program that would take a connection to 127.0.0.1 on a port is this user's (in the host: the
// sockets listening there, by peer_user::listenerOwner).
using ListenerCheck = bool (*)(unsigned short port);

// Asks each port's bridge in turn with a GET of requestPath(link); true at the first status 200. A port whose
// listener ownListener does not know as this user's is passed over before anything is sent.
// False when WinHTTP cannot be opened (no further port is tried) or no port answered 200.
bool handOverDeepLinkWin(const std::string &utf8Link, const std::vector<unsigned short> &ports, const Limits &limits,
                         ListenerCheck ownListener);

} // namespace handover
