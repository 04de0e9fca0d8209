// The entry of a folder's test program: the first argument names the suite to run.
#include "fakes/suite.h"

#include "core/http_call.h"
#include "core/net.h"

#include <QByteArray>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

std::map<std::string, LzSuites::Run> &suites()
{
    static std::map<std::string, LzSuites::Run> all;
    return all;
}

// ".../tst_tasks_page.cpp" -> "tasks_page"
std::string suiteName(const char *file)
{
    std::string name(file);
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    if (name.rfind("tst_", 0) == 0)
        name.erase(0, 4);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

} // namespace

bool LzSuites::add(const char *file, Run run)
{
    suites().emplace(suiteName(file), run);
    return true;
}

int LzSuites::finish(int result)
{
    if (!QTest::qWaitFor([] { return httpCallsInFlight() == 0; }, 15000))
        std::fprintf(stderr, "suite: %d requests still running at its end\n", httpCallsInFlight());
    releaseNetworkManagers(); // as the client's event loop does when it ends
    return result;
}

int main(int argc, char **argv)
{
    const auto found = argc > 1 ? suites().find(argv[1]) : suites().end();
    if (found == suites().end()) {
        std::fprintf(stderr, "usage: %s SUITE [QtTest options]\nsuites:", argc > 0 ? argv[0] : "tst");
        for (const auto &[name, run] : suites())
            std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    // The suite sees the program name and the options after its own name.
    argv[1] = argv[0];
    return found->second(argc - 1, argv + 1);
}
