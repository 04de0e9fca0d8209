/*
 * Keeps the process's single-instance state in globals. createMutex keeps one named-mutex handle
 * and closes any earlier one. listenForActivation stores the callback and context that the hidden
 * window's procedure calls. A later start finds that window by its class and posts the activation
 * message to it. Until the running client has called listenForActivation, activateRunning finds no
 * window and returns false.
 */
#include "single_instance_win.h"

#include <windows.h>

namespace instancewin {
namespace {

HANDLE g_mutex = nullptr;
void (*g_onActivate)(void *) = nullptr;
void *g_context = nullptr;

LRESULT CALLBACK activationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kActivateMessage) {
        if (g_onActivate)
            g_onActivate(g_context);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

MutexResult createMutex(const wchar_t *name)
{
    HANDLE mutex = CreateMutexW(nullptr, TRUE, name);
    if (!mutex)
        return MutexResult::failed;
    // Read at once, before any other call: a handle comes back for an existing mutex too, so only
    // the last error tells the two cases apart, and the CloseHandle in releaseMutex could
    // overwrite it.
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    releaseMutex();
    g_mutex = mutex;
    return existed ? MutexResult::alreadyExists : MutexResult::created;
}

void releaseMutex()
{
    if (g_mutex)
        CloseHandle(g_mutex);
    g_mutex = nullptr;
}

bool activateRunning(const wchar_t *windowClass)
{
    HWND window = FindWindowW(windowClass, nullptr);
    if (!window)
        return false;
    // The running client may take the foreground only while this start still holds the right to give it.
    AllowSetForegroundWindow(ASFW_ANY);
    PostMessageW(window, kActivateMessage, 0, 0);
    return true;
}

bool listenForActivation(void (*onActivate)(void *), void *context, const wchar_t *windowClass)
{
    g_onActivate = onActivate;
    g_context = context;
    WNDCLASSW windowClassInfo{};
    windowClassInfo.lpfnWndProc = activationProc;
    windowClassInfo.hInstance = GetModuleHandleW(nullptr);
    windowClassInfo.lpszClassName = windowClass;
    if (!RegisterClassW(&windowClassInfo) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;
    // A top-level window that is never shown, so that FindWindow in another process finds it.
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, windowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  windowClassInfo.hInstance, nullptr);
    return window != nullptr;
}

} // namespace instancewin
