// The title-bar theme reads the user's app theme from the registry.
#include "check.h"
#include "title_theme_win.h"

#include <windows.h>

#include <initializer_list>

int main()
{
    const wchar_t *key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    for (const DWORD written : {DWORD(0), DWORD(1)}) {
        CHECK(RegSetKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", REG_DWORD, &written, sizeof(written))
              == ERROR_SUCCESS);
        unsigned long value = 7;
        CHECK(titlewin::readAppsUseLightTheme(value));
        CHECK(value == written);
    }
    // A window gets the attribute without failing, whatever the window manager makes of it.
    HWND window = CreateWindowExW(0, L"STATIC", L"t", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    CHECK(window != nullptr);
    titlewin::applyTitleTheme(window);
    MSG msg{};
    msg.hwnd = window;
    msg.message = WM_DWMCOLORIZATIONCOLORCHANGED;
    void *target = nullptr;
    CHECK(titlewin::isThemeChange(&msg, &target) && target == window);
    msg.message = WM_SIZE;
    CHECK(!titlewin::isThemeChange(&msg, &target));
    DestroyWindow(window);

    RegDeleteKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme");
    unsigned long value = 7;
    CHECK(!titlewin::readAppsUseLightTheme(value));
    return finish("title theme");
}
