// Linux: the owner and the mode bits; a group's write counts only when the group may hold another user.
#include "core/platform/write_access.h"

#include <QFile>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <vector>

namespace {

bool isOwnOrSystem(uid_t uid)
{
    return uid == ::geteuid() || uid == 0;
}

QString userName(uid_t uid)
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    const bool named = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found;
    return named ? QStringLiteral("用户 %1（uid %2）").arg(QString::fromLocal8Bit(found->pw_name)).arg(uid)
                 : QStringLiteral("用户 uid %1").arg(uid);
}

// True when every user who may be in the group is this user or root: its listed members, and the users whose
// primary group it is (the group of one user that many systems make for each).
bool groupHoldsOnlyOwn(gid_t gid, QString &name)
{
    std::vector<char> buffer(65536);
    group entry{};
    group *found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        name = QStringLiteral("组 gid %1 的成员").arg(gid);
        return false;
    }
    name = QStringLiteral("组 %1（gid %2）的成员").arg(QString::fromLocal8Bit(found->gr_name)).arg(gid);
    for (char **member = found->gr_mem; member && *member; ++member) {
        std::vector<char> userBuffer(16384);
        passwd user{};
        passwd *known = nullptr;
        if (::getpwnam_r(*member, &user, userBuffer.data(), userBuffer.size(), &known) != 0 || !known
            || !isOwnOrSystem(known->pw_uid))
            return false;
    }
    bool onlyOwn = true;
    ::setpwent();
    while (const passwd *user = ::getpwent()) {
        if (user->pw_gid == gid && !isOwnOrSystem(user->pw_uid)) {
            onlyOwn = false;
            break;
        }
    }
    ::endpwent();
    return onlyOwn;
}

// An access ACL beyond the mode bits: the group bits are then its mask and may stand for named users.
bool hasExtendedAcl(const QByteArray &path)
{
    return ::getxattr(path.constData(), "system.posix_acl_access", nullptr, 0) > 0;
}

} // namespace

WriteAccess::Finding WriteAccess::judge(const QString &path, Use use)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st{};
    if (::stat(native.constData(), &st) != 0)
        return {Verdict::unreadable, {}};
    if (!isOwnOrSystem(st.st_uid))
        return {Verdict::otherOwner, userName(st.st_uid)};
    // In a sticky folder an entry goes only by its owner's, the folder owner's or root's hand.
    if (use == Use::holder && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX))
        return {Verdict::safe, {}};
    if (st.st_mode & S_IWOTH)
        return {Verdict::othersMayWrite, QStringLiteral("所有用户")};
    if (st.st_mode & S_IWGRP) {
        if (hasExtendedAcl(native))
            return {Verdict::othersMayWrite, QStringLiteral("访问控制列表里的用户")};
        QString group;
        if (!groupHoldsOnlyOwn(st.st_gid, group))
            return {Verdict::othersMayWrite, group};
    }
    return {Verdict::safe, {}};
}
