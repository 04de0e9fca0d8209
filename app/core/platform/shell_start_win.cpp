/*
 * Turns a list of arguments into one Windows command line and starts a program through the shell
 * with it. joinArguments quotes each argument so that it parses back unchanged, and start passes
 * that text to ShellExecuteExW.
 */
#include "shell_start_win.h"

#include <windows.h>
#include <shellapi.h>

namespace shellstart {

std::wstring joinArguments(const std::vector<std::wstring> &arguments)
{
    std::wstring out;
    for (const std::wstring &arg : arguments) {
        if (!out.empty())
            out += L' ';
        // An empty argument is quoted as well, so that it still counts as one argument.
        if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
            out += arg;
            continue;
        }
        out += L'"';
        std::size_t backslashes = 0;
        for (wchar_t c : arg) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            // Backslashes before a quote are doubled, plus one to escape the quote itself: a\"b
            // becomes "a\\\"b".
            if (c == L'"')
                out.append(backslashes * 2 + 1, L'\\');
            else
                out.append(backslashes, L'\\');
            backslashes = 0;
            out += c;
        }
        // Trailing backslashes are doubled so that the closing quote is not escaped.
        out.append(backslashes * 2, L'\\');
        out += L'"';
    }
    return out;
}

bool start(const std::wstring &file, const std::vector<std::wstring> &arguments, unsigned long &errorCode)
{
    const std::wstring parameters = joinArguments(arguments);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info))
        return true;
    errorCode = GetLastError();
    return false;
}

} // namespace shellstart
