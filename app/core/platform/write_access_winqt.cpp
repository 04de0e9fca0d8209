// Windows: the owner and the DACL's grants.
#include "core/platform/write_access.h"
#include "core/platform/write_access_win.h"

#include <QDir>

// Maps this layer's Use and the native Verdict one to one, and turns forward slashes into
// backslashes before the native judge sees the path.
WriteAccess::Finding WriteAccess::judge(const QString &path, Use use)
{
    const writeaccess::Use kind = use == Use::holder ? writeaccess::Use::holder : writeaccess::Use::contents;
    const writeaccess::Finding found = writeaccess::judge(QDir::toNativeSeparators(path).toStdWString(), kind);
    Finding finding;
    switch (found.verdict) {
    case writeaccess::Verdict::safe: finding.verdict = Verdict::safe; break;
    case writeaccess::Verdict::otherOwner: finding.verdict = Verdict::otherOwner; break;
    case writeaccess::Verdict::othersMayWrite: finding.verdict = Verdict::othersMayWrite; break;
    case writeaccess::Verdict::unreadable: finding.verdict = Verdict::unreadable; break;
    }
    // who becomes the account name followed by the SID in brackets when the name is known, or only
    // the SID in brackets when it is not; it stays empty when both are empty, as for a missing
    // DACL.
    const QString sid = QString::fromStdWString(found.sid);
    if (!found.name.empty())
        finding.who = QStringLiteral("账户 %1（%2）").arg(QString::fromStdWString(found.name), sid);
    else if (!sid.isEmpty())
        finding.who = QStringLiteral("账户（%1）").arg(sid);
    return finding;
}
