/*
 * CHECK reports each false condition with its file, line and source text without stopping the
 * program, and finish, called once after every check, prints PASS or FAIL with the given name and
 * returns 0 or 1 as the exit code.
 */
#pragma once

// A minimal check for the Windows test programs: prints what failed and counts it.
#include <cstdio>

// One counter for the whole process, only ever incremented.
inline int g_failures = 0;

#define CHECK(condition)                                                                                   \
    do {                                                                                                   \
        if (!(condition)) {                                                                                \
            std::printf("FAIL %s:%d: %s\n", __FILE__, __LINE__, #condition);                               \
            ++g_failures;                                                                                  \
        }                                                                                                  \
    } while (false)

inline int finish(const char *name)
{
    std::printf("%s %s\n", g_failures ? "FAIL" : "PASS", name);
    return g_failures ? 1 : 0;
}
