// The host's resources as Windows reads them: icon 101 in its sizes, the version block, the manifest.
#include "check.h"

#include <windows.h>

#include <set>
#include <string>

namespace {

std::wstring versionValue(const wchar_t *name)
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    // A zero size means the executable carries no version block.
    if (!size)
        return {};
    std::string block(size, '\0');
    if (!GetFileVersionInfoW(path, 0, size, block.data()))
        return {};
    void *value = nullptr;
    UINT length = 0;
    // Strings are looked up under the 040904b0 block only, so a value stored under any other block
    // reads as empty.
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    if (!VerQueryValueW(block.data(), key.c_str(), &value, &length) || !length)
        return {};
    // The value points into block, so it is copied into the returned string before block goes
    // away.
    return static_cast<const wchar_t *>(value);
}

} // namespace

int main()
{
    HINSTANCE self = GetModuleHandleW(nullptr);
    // The icon group lists every size (a width of 0 stands for 256).
    HRSRC group = FindResourceW(self, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14));
    CHECK(group != nullptr);
    std::set<int> sizes;
    if (group) {
        const auto *dir = static_cast<const unsigned char *>(LockResource(LoadResource(self, group)));
        // The group directory holds its entry count as a little-endian 16-bit number in bytes 4
        // and 5, and 14-byte entries follow from byte 6, each starting with the width; entry 2's
        // width is byte 6 + 28 = 34.
        const int count = dir[4] | (dir[5] << 8);
        for (int i = 0; i < count; ++i) {
            const int width = dir[6 + 14 * i];
            sizes.insert(width ? width : 256);
        }
    }
    // The extra parentheses keep the braced list's commas from splitting the macro argument.
    CHECK((sizes == std::set<int>{16, 24, 32, 48, 64, 128, 256}));
    // The bitmap sizes load; the 256 one is PNG-compressed, which the wine here does not load.
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        HANDLE icon = LoadImageW(self, MAKEINTRESOURCEW(101), IMAGE_ICON, size, size, 0);
        CHECK(icon != nullptr);
        if (icon)
            DestroyIcon(static_cast<HICON>(icon));
    }
    CHECK(versionValue(L"ProductName") == L"qor_publish");
    CHECK(versionValue(L"FileVersion") == L"1.1.2+13");
    CHECK(versionValue(L"ProductVersion") == L"1.1.2+13");

    // Resource 1 of type 24 is the manifest; its text is searched rather than parsed.
    HRSRC manifest = FindResourceW(self, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    CHECK(manifest != nullptr);
    if (manifest) {
        const char *text = static_cast<const char *>(LockResource(LoadResource(self, manifest)));
        // The length comes from SizeofResource, not from a terminating zero.
        const std::string xml(text, SizeofResource(self, manifest));
        CHECK(xml.find("level=\"asInvoker\"") != std::string::npos);
        CHECK(xml.find(">PerMonitorV2<") != std::string::npos);
        CHECK(xml.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}") != std::string::npos);
    }
    return finish("resources");
}
