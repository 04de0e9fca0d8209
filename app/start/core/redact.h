#pragma once

#include <QString>

// Masks a secret so that only its first four characters remain visible.
QString maskSecret(const QString &secret);

// Masks the values of ticket and token parameters ("t=", "ticket=", "token=", ...) inside links.
QString maskLinkSecrets(const QString &text);
