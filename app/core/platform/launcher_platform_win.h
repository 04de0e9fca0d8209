#pragma once

// Qt-free command texts of the Windows launchers.
#include <string>

namespace launcherwin {

// cmd.exe's arguments that start address with its default program. The address must hold no quote.
std::wstring cmdStartArguments(const std::wstring &address);

// explorer.exe's arguments that show path (native separators, no quote) selected in its folder.
std::wstring explorerSelectArguments(const std::wstring &path);

} // namespace launcherwin
