#pragma once

// Qt-free hand-over on WinHTTP.
#include "handover_request.h"

#include <string>
#include <vector>

namespace handover {

// Asks each port's bridge in turn with a GET of requestPath(link); true at the first status 200.
// False when WinHTTP cannot be opened (no further port is tried) or no port answered 200.
bool handOverDeepLinkWin(const std::string &utf8Link, const std::vector<unsigned short> &ports, const Limits &limits);

} // namespace handover
