#include "core/platform/write_access_win.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <vector>

namespace writeaccess {
namespace {

// Grants that let a user change what a folder holds, or the file itself.
constexpr DWORD kChangesContents = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC
                                   | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
// Grants that let a user take away or rename what a folder holds, or the folder itself.
constexpr DWORD kReplacesEntries = FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL;

using Sid = std::vector<unsigned char>;

Sid sidFromText(const wchar_t *text)
{
    Sid bytes;
    PSID sid = nullptr;
    if (ConvertStringSidToSidW(text, &sid)) {
        const auto *start = static_cast<const unsigned char *>(sid);
        bytes.assign(start, start + GetLengthSid(sid));
        LocalFree(sid);
    }
    return bytes;
}

// SYSTEM, Administrators, TrustedInstaller.
const std::vector<Sid> &systemSids()
{
    static const std::vector<Sid> sids{sidFromText(L"S-1-5-18"), sidFromText(L"S-1-5-32-544"),
                                       sidFromText(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464")};
    return sids;
}

// A grant to OWNER RIGHTS goes to the owner, who is judged on its own.
const Sid &ownerRights()
{
    static const Sid sid = sidFromText(L"S-1-3-4");
    return sid;
}

bool same(PSID sid, const Sid &known)
{
    return !known.empty() && EqualSid(sid, const_cast<unsigned char *>(known.data()));
}

bool isOwnOrSystem(PSID sid, const void *self)
{
    if (!IsValidSid(sid))
        return false;
    if (EqualSid(sid, const_cast<void *>(self)))
        return true;
    for (const Sid &known : systemSids())
        if (same(sid, known))
            return true;
    return false;
}

Finding named(PSID sid, Verdict verdict)
{
    Finding finding{verdict, {}, {}};
    LPWSTR text = nullptr;
    if (ConvertSidToStringSidW(sid, &text)) {
        finding.sid = text;
        LocalFree(text);
    }
    wchar_t name[256];
    wchar_t domain[256];
    DWORD nameSize = 256;
    DWORD domainSize = 256;
    SID_NAME_USE kind;
    if (LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &kind))
        finding.name = domainSize ? std::wstring(domain) + L"\\" + name : std::wstring(name);
    return finding;
}

Sid processUser()
{
    Sid sid;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return sid;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> info(size);
    if (size && GetTokenInformation(token, TokenUser, info.data(), size, &size)) {
        const PSID user = reinterpret_cast<TOKEN_USER *>(info.data())->User.Sid;
        if (IsValidSid(user)) {
            const auto *start = static_cast<const unsigned char *>(user);
            sid.assign(start, start + GetLengthSid(user));
        }
    }
    CloseHandle(token);
    return sid;
}

} // namespace

Finding judgeDescriptor(const void *descriptor, const void *self, Use use)
{
    const auto sd = const_cast<void *>(descriptor);
    if (!sd || !self || !IsValidSecurityDescriptor(sd) || !IsValidSid(const_cast<void *>(self)))
        return {};
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!GetSecurityDescriptorOwner(sd, &owner, &defaulted) || !owner)
        return {};
    if (!isOwnOrSystem(owner, self))
        return named(owner, Verdict::otherOwner);
    BOOL present = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted))
        return {};
    if (!present || !dacl) // no DACL: everyone may do everything
        return {Verdict::othersMayWrite, {}, {}};
    ACL_SIZE_INFORMATION size{};
    if (!GetAclInformation(dacl, &size, sizeof size, AclSizeInformation))
        return {};
    const DWORD wanted = use == Use::holder ? kReplacesEntries : kChangesContents;
    for (DWORD i = 0; i < size.AceCount; ++i) {
        void *ace = nullptr;
        if (!GetAce(dacl, i, &ace))
            return {};
        const auto *header = static_cast<const ACE_HEADER *>(ace);
        if (header->AceFlags & INHERIT_ONLY_ACE) // for what is made inside, not for this one
            continue;
        // Every kind of ACE keeps its mask right after the header.
        const ACCESS_MASK mask = static_cast<const ACCESS_ALLOWED_ACE *>(ace)->Mask;
        switch (header->AceType) {
        case ACCESS_ALLOWED_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
            auto *sid = reinterpret_cast<PSID>(&static_cast<ACCESS_ALLOWED_ACE *>(ace)->SidStart);
            if ((mask & wanted) && !isOwnOrSystem(sid, self) && !same(sid, ownerRights()))
                return named(sid, Verdict::othersMayWrite);
            break;
        }
        case ACCESS_ALLOWED_COMPOUND_ACE_TYPE:
        case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
            // Not made for files: whom they grant is not read, so a write grant counts as anyone's.
            if (mask & wanted)
                return {Verdict::othersMayWrite, {}, {}};
            break;
        default: // denials, audits and labels grant nothing
            break;
        }
    }
    return {Verdict::safe, {}, {}};
}

Finding judge(const std::wstring &path, Use use)
{
    static const Sid self = processUser();
    if (self.empty())
        return {};
    // Without FILE_FLAG_OPEN_REPARSE_POINT a link is followed; backup semantics open folders too.
    const HANDLE file = CreateFileW(path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    PSECURITY_DESCRIPTOR sd = nullptr;
    const DWORD rc = GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                     nullptr, nullptr, nullptr, nullptr, &sd);
    CloseHandle(file);
    if (rc != ERROR_SUCCESS)
        return {};
    const Finding finding = judgeDescriptor(sd, self.data(), use);
    LocalFree(sd);
    return finding;
}

} // namespace writeaccess
