#pragma once

#include <QString>

// Gives link to a client that already runs, through its bridge on 127.0.0.1 (its first port, then the next).
// Synchronous, with short time limits per attempt; true only when a bridge of this user answered with status
// 200 (a port held by another user's program is passed over before the link is sent).
// Every failure is a silent false.
bool handOverDeepLink(const QString &link);
