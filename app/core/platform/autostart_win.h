#pragma once

// Qt-free access to the current user's Run value, which starts the client when the user signs in.
#include <string>

namespace runkey {

inline constexpr const wchar_t *kKeyPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const wchar_t *kValueName = L"LanzoClient";

// The value's data: program in double quotes, then " --minimized" when minimized. Empty when program is
// empty or holds a double quote, which no quoting of a program name can carry.
inline std::wstring command(const std::wstring &program, bool minimized)
{
    if (program.empty() || program.find(L'"') != std::wstring::npos)
        return {};
    std::wstring out = L"\"" + program + L"\"";
    if (minimized)
        out += L" --minimized";
    return out;
}

// Each answers an error text for the user, empty on success.
std::wstring set(const std::wstring &data);
// Succeeds also when there is no value.
std::wstring remove();
// data is the value's text, empty when there is none.
std::wstring read(std::wstring &data);

} // namespace runkey
