#pragma once

#include <QString>

// A member name of a reply given as a literal.
inline QString jsonKey(const char *key)
{
    return QString::fromLatin1(key);
}
