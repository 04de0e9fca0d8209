/*
 * Reads, writes and deletes the client's value under the current user's Run key with the Win32
 * registry calls, turning each failure into a message for the user. failure() joins a fixed label,
 * the numeric status and the system's text for that status. set creates the key when it is
 * missing, and remove treats a missing key or value as success. read asks for the size first and
 * then reads, retrying when the value grew in between.
 */
#include "autostart_win.h"

#include <windows.h>

namespace runkey {
namespace {

std::wstring failure(const wchar_t *what, LSTATUS code)
{
    std::wstring out = what;
    out += L"（错误 " + std::to_wstring(code) + L"）";
    wchar_t *text = nullptr;
    // The system allocates the message buffer and returns its length in characters; the buffer
    // must be released with LocalFree.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                       | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t *>(&text), 0,
                                   nullptr);
    if (n > 0 && text) {
        std::wstring message(text, n);
        // System messages end in CR LF and may have trailing spaces, which are stripped so the
        // label reads as one line.
        while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
            message.pop_back();
        if (!message.empty())
            out += L"：" + message;
    }
    if (text)
        LocalFree(text);
    return out;
}

} // namespace

std::wstring set(const std::wstring &data)
{
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                     nullptr);
    if (status != ERROR_SUCCESS)
        return failure(L"打不开启动项", status);
    // The length of REG_SZ data is in bytes and includes the terminating NUL.
    const DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    status = RegSetValueExW(key, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()), bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return failure(L"写入注册表失败", status);
    return {};
}

std::wstring remove()
{
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, KEY_SET_VALUE, &key);
    if (status == ERROR_FILE_NOT_FOUND)
        return {};
    if (status != ERROR_SUCCESS)
        return failure(L"打不开启动项", status);
    status = RegDeleteValueW(key, kValueName);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        return failure(L"删除启动项失败", status);
    return {};
}

std::wstring read(std::wstring &data)
{
    data.clear();
    DWORD size = 0;
    LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kKeyPath, kValueName, RRF_RT_REG_SZ, nullptr, nullptr, &size);
    // The value may grow between the size query and the read: a few tries.
    for (int attempt = 0; attempt < 4 && status == ERROR_SUCCESS; ++attempt) {
        // One spare character gives room for a terminator that the stored data may lack.
        std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
        DWORD got = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        status = RegGetValueW(HKEY_CURRENT_USER, kKeyPath, kValueName, RRF_RT_REG_SZ, nullptr, buffer.data(), &got);
        if (status == ERROR_MORE_DATA) {
            size = got;
            status = ERROR_SUCCESS;
            continue;
        }
        if (status != ERROR_SUCCESS)
            break;
        buffer.resize(got / sizeof(wchar_t));
        while (!buffer.empty() && buffer.back() == L'\0')
            buffer.pop_back();
        data = buffer;
        return {};
    }
    if (status == ERROR_FILE_NOT_FOUND)
        return {};
    if (status == ERROR_SUCCESS)
        status = ERROR_MORE_DATA;
    return failure(L"读取启动项失败", status);
}

} // namespace runkey
