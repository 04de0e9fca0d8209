// Who may change a file or a folder, from its owner and its DACL: security descriptors built here for each
// case (the DACLs Windows gives C:\qorlab, a profile folder, a drive's root), then a real folder of this user
// whose DACL is set and read back. Wine keeps a DACL set on a file but not another owner: that one is shown
// with descriptors only.
#include "check.h"
#include "core/platform/write_access_win.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <string>
#include <vector>

using writeaccess::Use;
using writeaccess::Verdict;

namespace {

// kSelf stands for the current user in the descriptor cases only; realFolders takes the real user
// from the process token.
const wchar_t *const kSelf = L"S-1-5-21-1111-2222-3333-1001";
const wchar_t *const kOther = L"S-1-5-21-1111-2222-3333-1002";
const wchar_t *const kSystem = L"S-1-5-18";
const wchar_t *const kAdmins = L"S-1-5-32-544";
const wchar_t *const kInstaller = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
const wchar_t *const kAuthenticated = L"S-1-5-11";
const wchar_t *const kUsers = L"S-1-5-32-545";
const wchar_t *const kEveryone = L"S-1-1-0";
const wchar_t *const kCreatorOwner = L"S-1-3-0";
const wchar_t *const kOwnerRights = L"S-1-3-4";

// The cases expect a grant of kModify to count as a right to write, and a grant of kReadExecute
// not to.
constexpr DWORD kFull = FILE_ALL_ACCESS;
constexpr DWORD kModify = 0x1301bf;
constexpr DWORD kReadExecute = 0x1200a9;

// Converts a string SID to its bytes, copied out of the system's allocation so LocalFree can
// release that at once; an invalid string yields an empty vector.
std::vector<unsigned char> sid(const wchar_t *text)
{
    PSID made = nullptr;
    std::vector<unsigned char> bytes;
    if (ConvertStringSidToSidW(text, &made)) {
        bytes.assign(static_cast<unsigned char *>(made), static_cast<unsigned char *>(made) + GetLengthSid(made));
        LocalFree(made);
    }
    return bytes;
}

struct Grant
{
    const wchar_t *who;
    DWORD mask;
    BYTE flags = 0;
    // true adds an access-denied entry; the last case expects such an entry to grant nothing,
    // leaving the verdict safe.
    bool deny = false;
};

// One expected judgement: the descriptor to build, the use to judge it for, and the verdict and
// named SID that judgeDescriptor must return.
struct Case
{
    const char *name;
    const wchar_t *owner; // nullptr: none
    // false leaves the descriptor with no DACL at all, which the cases expect to be judged
    // othersMayWrite.
    bool hasDacl;
    std::vector<Grant> grants;
    Use use;
    Verdict verdict;
    const wchar_t *who; // the SID named, nullptr: none
};

// The usual grants of a folder in a profile.
std::vector<Grant> profile(std::vector<Grant> more = {})
{
    // Each of the three entries grants full access and passes it on to files and subfolders.
    std::vector<Grant> grants{{kSystem, kFull, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE},
                              {kAdmins, kFull, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE},
                              {kSelf, kFull, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE}};
    grants.insert(grants.end(), more.begin(), more.end());
    return grants;
}

// Builds the case's descriptor in memory, judges it as seen by kSelf, and counts a failure under
// the case's name when the verdict or the named SID differs.
void judgeCase(const Case &c)
{
    std::vector<std::vector<unsigned char>> sids;
    // 4096 bytes is the room for every entry of a case; if an entry does not fit, adding it fails
    // and CHECK counts that.
    std::vector<unsigned char> acl(4096);
    CHECK(InitializeAcl(reinterpret_cast<PACL>(acl.data()), DWORD(acl.size()), ACL_REVISION));
    for (const Grant &g : c.grants) {
        sids.push_back(sid(g.who));
        const auto dacl = reinterpret_cast<PACL>(acl.data());
        const bool added = g.deny ? AddAccessDeniedAceEx(dacl, ACL_REVISION, g.flags, g.mask, sids.back().data())
                                  : AddAccessAllowedAceEx(dacl, ACL_REVISION, g.flags, g.mask, sids.back().data());
        CHECK(added);
    }
    SECURITY_DESCRIPTOR sd;
    CHECK(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
    // An owner of nullptr leaves the descriptor without an owner, which the no-owner case expects
    // to be judged unreadable.
    std::vector<unsigned char> owner = c.owner ? sid(c.owner) : std::vector<unsigned char>();
    if (c.owner)
        CHECK(SetSecurityDescriptorOwner(&sd, owner.data(), FALSE));
    if (c.hasDacl)
        CHECK(SetSecurityDescriptorDacl(&sd, TRUE, reinterpret_cast<PACL>(acl.data()), FALSE));
    const std::vector<unsigned char> self = sid(kSelf);
    const writeaccess::Finding found = writeaccess::judgeDescriptor(&sd, self.data(), c.use);
    // An expected SID of nullptr is compared as an empty string, so the finding's sid must then be
    // empty too.
    const bool ok = found.verdict == c.verdict && found.sid == std::wstring(c.who ? c.who : L"");
    if (!ok) {
        // The case's name stands in place of the CHECK line, so a failing case can be told from
        // the others.
        std::printf("FAIL case \"%s\": verdict %d, sid %ls\n", c.name, int(found.verdict), found.sid.c_str());
        ++g_failures;
    }
}

// Gives the file or folder this DACL alone (no inherited grants).
bool setGrants(const std::wstring &path, const std::vector<std::pair<std::vector<unsigned char>, DWORD>> &grants)
{
    std::vector<unsigned char> acl(2048);
    if (!InitializeAcl(reinterpret_cast<PACL>(acl.data()), DWORD(acl.size()), ACL_REVISION))
        return false;
    // Entries are added in the given order with no inheritance flags; the first one that fails
    // ends the call with false.
    for (const auto &[who, mask] : grants)
        if (!AddAccessAllowedAceEx(reinterpret_cast<PACL>(acl.data()), ACL_REVISION, 0, mask,
                                   const_cast<unsigned char *>(who.data())))
            return false;
    // PROTECTED_DACL_SECURITY_INFORMATION keeps the parent folder's inheritable entries from being
    // merged in, so the listed grants form the whole DACL.
    return SetNamedSecurityInfoW(const_cast<wchar_t *>(path.c_str()), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                 reinterpret_cast<PACL>(acl.data()), nullptr)
           == ERROR_SUCCESS;
}

// Reads the SID of the user this process runs as from its token; empty if the token cannot be
// opened or read.
std::vector<unsigned char> processUser()
{
    HANDLE token = nullptr;
    std::vector<unsigned char> bytes;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return bytes;
    DWORD size = 0;
    // The first call, with no buffer, only reports the size needed.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> info(size);
    if (size && GetTokenInformation(token, TokenUser, info.data(), size, &size)) {
        const PSID user = reinterpret_cast<TOKEN_USER *>(info.data())->User.Sid;
        bytes.assign(static_cast<unsigned char *>(user), static_cast<unsigned char *>(user) + GetLengthSid(user));
    }
    CloseHandle(token);
    return bytes;
}

void realFolders()
{
    wchar_t temp[MAX_PATH];
    CHECK(GetTempPathW(MAX_PATH, temp) > 0);
    // The process id in the name keeps runs that overlap from sharing one folder.
    const std::wstring folder = std::wstring(temp) + L"lanzo-write-access-" + std::to_wstring(GetCurrentProcessId());
    CHECK(CreateDirectoryW(folder.c_str(), nullptr));
    const std::vector<unsigned char> self = processUser();
    CHECK(!self.empty());
    const std::vector<unsigned char> everyone = sid(kEveryone);

    // Each setGrants call replaces the whole DACL, so each judgement sees only the grants just
    // listed.
    CHECK(setGrants(folder, {{self, kFull}, {sid(kSystem), kFull}}));
    CHECK(writeaccess::judge(folder, Use::contents).verdict == Verdict::safe);
    CHECK(setGrants(folder, {{self, kFull}, {everyone, kModify}}));
    const writeaccess::Finding shared = writeaccess::judge(folder, Use::contents);
    CHECK(shared.verdict == Verdict::othersMayWrite);
    CHECK(shared.sid == kEveryone);
    CHECK(setGrants(folder, {{self, kFull}, {everyone, kReadExecute}}));
    CHECK(writeaccess::judge(folder, Use::contents).verdict == Verdict::safe);
    // A path that does not exist cannot be read, so the verdict is unreadable rather than safe.
    CHECK(writeaccess::judge(folder + L"\\missing", Use::contents).verdict == Verdict::unreadable);
    CHECK(setGrants(folder, {{self, kFull}}));
    RemoveDirectoryW(folder.c_str());
}

} // namespace

int main()
{
    // The cases expect that under Use::holder an added FILE_APPEND_DATA grant no longer counts, as
    // the drive-root pair shows, while FILE_DELETE_CHILD still does; under Use::contents the drive
    // root's FILE_APPEND_DATA for signed-in users alone makes it othersMayWrite.
    const Case cases[] = {
        {"a profile folder", kSelf, true, profile(), Use::contents, Verdict::safe, nullptr},
        {"owned by SYSTEM", kSystem, true, profile(), Use::contents, Verdict::safe, nullptr},
        {"owned by Administrators", kAdmins, true, profile(), Use::contents, Verdict::safe, nullptr},
        {"owned by TrustedInstaller", kInstaller, true, {{kInstaller, kFull}}, Use::contents, Verdict::safe, nullptr},
        {"owned by another user", kOther, true, profile(), Use::contents, Verdict::otherOwner, kOther},
        {"owned by another user, only held", kOther, true, profile(), Use::holder, Verdict::otherOwner, kOther},
        {"no owner", nullptr, true, profile(), Use::contents, Verdict::unreadable, nullptr},
        {"no DACL", kSelf, false, {}, Use::contents, Verdict::othersMayWrite, nullptr},
        {"C:\\qorlab: signed-in users may modify", kSelf, true,
         profile({{kAuthenticated, kModify, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | INHERITED_ACE}}),
         Use::contents, Verdict::othersMayWrite, kAuthenticated},
        {"another user may write", kSelf, true, profile({{kOther, FILE_WRITE_DATA}}), Use::contents,
         Verdict::othersMayWrite, kOther},
        {"everyone may take it over", kSelf, true, profile({{kEveryone, WRITE_DAC}}), Use::contents,
         Verdict::othersMayWrite, kEveryone},
        {"users may write, generically", kSelf, true, profile({{kUsers, GENERIC_WRITE}}), Use::contents,
         Verdict::othersMayWrite, kUsers},
        {"users may read and run", kSelf, true, profile({{kUsers, kReadExecute}}), Use::contents, Verdict::safe,
         nullptr},
        // A drive's root: signed-in users may add folders, and may change only what they made.
        {"a drive's root, read", kSystem, true,
         profile({{kAuthenticated, FILE_APPEND_DATA}, {kAuthenticated, kModify, INHERIT_ONLY_ACE | OBJECT_INHERIT_ACE},
                  {kCreatorOwner, kFull, INHERIT_ONLY_ACE | CONTAINER_INHERIT_ACE}}),
         Use::contents, Verdict::othersMayWrite, kAuthenticated},
        {"a drive's root, only held", kSystem, true,
         profile({{kAuthenticated, FILE_APPEND_DATA}, {kAuthenticated, kModify, INHERIT_ONLY_ACE | OBJECT_INHERIT_ACE},
                  {kCreatorOwner, kFull, INHERIT_ONLY_ACE | CONTAINER_INHERIT_ACE}}),
         Use::holder, Verdict::safe, nullptr},
        {"users may delete what it holds", kSystem, true, profile({{kUsers, FILE_DELETE_CHILD}}), Use::holder,
         Verdict::othersMayWrite, kUsers},
        {"the owner's own grant", kSelf, true, profile({{kOwnerRights, kFull}}), Use::contents, Verdict::safe, nullptr},
        {"a denial grants nothing", kSelf, true, profile({{kEveryone, kModify, 0, true}}), Use::contents,
         Verdict::safe, nullptr},
    };
    // Every case runs even after a failure, and each failing one prints its name.
    for (const Case &c : cases)
        judgeCase(c);
    realFolders();
    return finish("write_access");
}
