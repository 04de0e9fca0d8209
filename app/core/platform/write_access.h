#pragma once

#include <QString>

// Who besides this user and the system may change a file or a folder: what a link at the path leads to is
// judged. Each platform has its own file; whatever cannot be read counts as not safe.
namespace WriteAccess {

enum class Verdict { safe, otherOwner, othersMayWrite, unreadable };

// How a folder is used. contents: what is in it is read, so a user who may add an entry counts. holder: it
// only holds the next folder of a path, so only a user who may remove or rename entries not theirs counts.
enum class Use { contents, holder };

struct Finding
{
    Verdict verdict = Verdict::unreadable;
    // The other owner or writer, named for the user ("用户 nobody（uid 65534）", "NT AUTHORITY\\Authenticated
    // Users"); empty when the system does not say who.
    QString who;
};

Finding judge(const QString &path, Use use);

} // namespace WriteAccess
