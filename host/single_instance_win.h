#pragma once

// Qt-free single instance on Windows: a named mutex, and a hidden window of a fixed class to which a
// later start posts the activation message.
namespace instancewin {

inline constexpr wchar_t kMutexName[] = L"Global\\LanzoClient-SingleInstance-v1";
inline constexpr wchar_t kWindowClass[] = L"LanzoClientMainWindow";
inline constexpr unsigned kActivateMessage = 0x8002; // WM_APP + 2

enum class MutexResult { created, alreadyExists, failed };

// Creates the named mutex with initial ownership; this process holds it until it ends or calls releaseMutex().
MutexResult createMutex(const wchar_t *name = kMutexName);
void releaseMutex();

// A later start: lets any process bring a window to the foreground, then posts the activation message to
// the running client's window. False when no such window exists.
bool activateRunning(const wchar_t *windowClass = kWindowClass);

// The running client: a hidden window of windowClass whose activation message calls onActivate(context)
// on the thread that created it. False when the window could not be made.
bool listenForActivation(void (*onActivate)(void *context), void *context, const wchar_t *windowClass = kWindowClass);

} // namespace instancewin
