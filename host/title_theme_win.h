#pragma once

// Qt-free title-bar theme of a Windows window.
namespace titlewin {

// The current user's "AppsUseLightTheme" under Software\Microsoft\Windows\CurrentVersion\Themes\Personalize;
// false when it cannot be read.
bool readAppsUseLightTheme(unsigned long &value);

// Sets the window's immersive dark mode on when that value is 0, off otherwise; nothing when it cannot be read.
void applyTitleTheme(void *window);

// For a native message (a MSG): true when it tells that the window manager's colours changed; window is then its target.
bool isThemeChange(const void *message, void **window);

} // namespace titlewin
