#include "launcher_platform_win.h"

namespace launcherwin {

std::wstring cmdStartArguments(const std::wstring &address)
{
    // The address stands as one quoted argument, so "&" and the like are not command operators.
    return L"/d /c start \"\" \"" + address + L"\"";
}

std::wstring explorerSelectArguments(const std::wstring &path)
{
    // Explorer wants "/select," and the path together.
    return L"/select,\"" + path + L"\"";
}

} // namespace launcherwin
