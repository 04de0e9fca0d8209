// The Run value: written, read back exactly, rewritten, removed, and removing again is no failure.
#include "check.h"
#include "core/platform/autostart_win.h"

int main()
{
    const std::wstring program = L"C:\\Users\\O'Neil Li\\AppData\\Local\\Lanzo Client\\qor_publish.exe";
    const std::wstring data = runkey::command(program, false);
    CHECK(data == L"\"" + program + L"\"");
    // set, read and remove report success as an empty string.
    CHECK(runkey::set(data).empty());
    std::wstring back;
    CHECK(runkey::read(back).empty());
    CHECK(back == data);

    const std::wstring minimized = runkey::command(program, true);
    CHECK(runkey::set(minimized).empty());
    CHECK(runkey::read(back).empty());
    // read returns the whole stored command, the argument included.
    CHECK(back == L"\"" + program + L"\" --minimized");

    CHECK(runkey::remove().empty());
    CHECK(runkey::read(back).empty());
    // After removal read still succeeds, giving an empty value.
    CHECK(back.empty());
    CHECK(runkey::remove().empty());
    // A path containing a double quote gets no command at all: the result is empty.
    CHECK(runkey::command(L"C:\\a\"b.exe", false).empty());
    return finish("autostart");
}
