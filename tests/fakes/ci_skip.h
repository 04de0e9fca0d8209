#pragma once

// Skips a case whose machine lacks what it needs (a free fixed port, a D-Bus session, a keyring), except
// in CI (CI=true): there the case fails, so that a suite that tested nothing does not count as passed.

#include <QTest>

inline bool inCi()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

#define LZ_SKIP_UNLESS_CI(why)                                                                                        \
    do {                                                                                                              \
        if (inCi())                                                                                                   \
            QFAIL(why);                                                                                               \
        QSKIP(why);                                                                                                   \
    } while (false)
