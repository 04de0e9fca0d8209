/*
 * Reads the current user's light-theme value from the registry and switches the window manager's
 * dark title bar on or off to match. It also recognises the colour-change message, so a caller can
 * apply the theme again when that message arrives.
 */
#include "title_theme_win.h"

#include <windows.h>
#include <dwmapi.h>

namespace titlewin {
namespace {

constexpr DWORD kUseImmersiveDarkMode = 20; // DWMWA_USE_IMMERSIVE_DARK_MODE

} // namespace

bool readAppsUseLightTheme(unsigned long &value)
{
    DWORD data = 0;
    DWORD size = sizeof(data);
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &data, &size);
    if (status != ERROR_SUCCESS)
        return false;
    value = data;
    return true;
}

void applyTitleTheme(void *window)
{
    unsigned long light = 0;
    if (!readAppsUseLightTheme(light))
        return;
    // 0 means apps use the dark theme, so 0 gives TRUE; any other value, such as 1, turns dark
    // mode off.
    const BOOL dark = light == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(static_cast<HWND>(window), kUseImmersiveDarkMode, &dark, sizeof(dark));
}

bool isThemeChange(const void *message, void **window)
{
    const MSG *msg = static_cast<const MSG *>(message);
    if (msg->message != WM_DWMCOLORIZATIONCOLORCHANGED)
        return false;
    *window = msg->hwnd;
    return true;
}

} // namespace titlewin
