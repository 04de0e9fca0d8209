#pragma once

#include <QString>

// Gives link to a client that already runs, through its bridge on 127.0.0.1 (its first port, then the next).
// Synchronous, with short time limits per attempt; true only when a bridge of this user answered with status
// 200. A port where another user's program takes the connection is passed over before the link is sent,
// with a line in the log; every other failure is a silent false.
bool handOverDeepLink(const QString &link);
