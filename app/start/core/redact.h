#pragma once

#include "start_export.h"

#include <QString>

// Masks a secret so that only its first four characters remain visible.
LANZO_START_EXPORT QString maskSecret(const QString &secret);

// Masks the values of ticket and token parameters ("t=", "ticket=", "token=", ...) inside links.
LANZO_START_EXPORT QString maskLinkSecrets(const QString &text);
