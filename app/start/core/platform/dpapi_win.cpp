/*
 * Seals and opens bytes with the Windows per-user data protection calls; protect and unprotect
 * share one helper that differs only in which of the two system calls it makes.
 */
#include "dpapi_win.h"

#include <windows.h>
#include <wincrypt.h>

namespace dpapi {
namespace {

bool run(bool seal, const std::string &in, std::string &out)
{
    // Cleared first, so a refused call leaves out empty.
    out.clear();
    DATA_BLOB input;
    input.pbData = reinterpret_cast<BYTE *>(const_cast<char *>(in.data()));
    input.cbData = static_cast<DWORD>(in.size());
    DATA_BLOB output{};
    const BOOL ok = seal
        ? CryptProtectData(&input, L"Lanzo Client", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output)
        : CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output);
    if (!ok)
        return false;
    // The system allocates the result buffer; it is copied into out and then freed with LocalFree.
    out.assign(reinterpret_cast<const char *>(output.pbData), output.cbData);
    LocalFree(output.pbData);
    return true;
}

} // namespace

bool protect(const std::string &plain, std::string &out) { return run(true, plain, out); }
bool unprotect(const std::string &sealed, std::string &out) { return run(false, sealed, out); }

} // namespace dpapi
