// The named mutex and the activation message between two processes.
//   hold NAME CLASS READYFILE: creates the mutex (it must be new) and the activation window, writes READYFILE,
//                              and ends with 0 once an activation message came (3 after 20 s without).
//   second NAME CLASS:        creates the mutex (it must exist already) and activates the running window.
#include "check.h"
#include "single_instance_win.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring wide(const char *s) { return std::wstring(s, s + std::char_traits<char>::length(s)); }

int hold(const std::wstring &name, const std::wstring &windowClass, const char *readyFile)
{
    CHECK(instancewin::createMutex(name.c_str()) == instancewin::MutexResult::created);
    bool activated = false;
    CHECK(instancewin::listenForActivation([](void *flag) { *static_cast<bool *>(flag) = true; }, &activated,
                                           windowClass.c_str()));
    if (std::FILE *f = std::fopen(readyFile, "w"))
        std::fclose(f);
    const ULONGLONG end = GetTickCount64() + 20000;
    MSG msg;
    while (!activated && GetTickCount64() < end) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    }
    if (!activated)
        return 3;
    return finish("single instance: held, activation received");
}

int second(const std::wstring &name, const std::wstring &windowClass)
{
    CHECK(instancewin::createMutex(name.c_str()) == instancewin::MutexResult::alreadyExists);
    CHECK(instancewin::activateRunning(windowClass.c_str()));
    instancewin::releaseMutex();
    // No running window of another class.
    CHECK(!instancewin::activateRunning(L"LanzoClientNoSuchWindow"));
    return finish("single instance: second start saw the mutex and activated");
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "hold" && argc == 5)
        return hold(wide(argv[2]), wide(argv[3]), argv[4]);
    if (mode == "second" && argc == 4)
        return second(wide(argv[2]), wide(argv[3]));
    std::printf("usage: hold NAME CLASS READYFILE | second NAME CLASS\n");
    return 2;
}
