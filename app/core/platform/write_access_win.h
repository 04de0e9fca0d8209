#pragma once

// Qt-free: who besides this user and the system may change a file or a folder, told from its owner and the
// grants of its DACL.
#include <string>

namespace writeaccess {

enum class Verdict { safe, otherOwner, othersMayWrite, unreadable };

// contents: what is in the folder is read, so a grant to add an entry counts. holder: the folder only holds
// the next one of a path, so only grants to delete, rename or take it over count.
enum class Use { contents, holder };

struct Finding
{
    Verdict verdict = Verdict::unreadable;
    // The other owner or writer: its SID as text, and its account name ("DOMAIN\\name") when the system knows
    // it. Both empty when every user may write (no DACL) or a grant's form tells no SID.
    std::wstring sid;
    std::wstring name;
};

// Judges a security descriptor holding its owner and DACL, for the user whose SID is self. This user,
// SYSTEM, Administrators and TrustedInstaller may own it and write it; denials are not counted.
Finding judgeDescriptor(const void *descriptor, const void *self, Use use);

// Judges the file or folder at path (what a link there leads to) for this process's user.
Finding judge(const std::wstring &path, Use use);

} // namespace writeaccess
