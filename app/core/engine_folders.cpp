/*
 * Checks that the engine folder, each folder on the way down to its interpreter, the interpreter,
 * the working folder and its gateway package are neither owned nor changeable by another user.
 * problem builds that ordered path list and hands each path to problemAt. problemAt asks
 * WriteAccess::judge about the path itself, or, for a link or junction, about its target and every
 * folder above the target. describe turns the first non-safe finding into a message for the user.
 */
#include "core/engine_folders.h"

#include "core/platform/write_access.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <optional>

namespace {

// How a judged path was reached: itself, as what a link leads to, or as a folder that holds that.
enum class Reached { itself, linkTarget, linkHolder };

// The path is named natively and, for a link, together with the link that led there. Every verdict
// ends with the same advice to fix the permissions or move the engine.
QString describe(const WriteAccess::Finding &finding, const QString &path, Reached reached = Reached::itself,
                 const QString &link = {})
{
    QString where = QDir::toNativeSeparators(path);
    if (reached == Reached::linkTarget)
        where = QStringLiteral("链接 %1 的目标 %2").arg(QDir::toNativeSeparators(link), where);
    else if (reached == Reached::linkHolder)
        where = QStringLiteral("链接 %1 的目标所在的 %2").arg(QDir::toNativeSeparators(link), where);
    QString reason;
    switch (finding.verdict) {
    case WriteAccess::Verdict::otherOwner:
        reason = QStringLiteral("%1 的所有者是%2，不是当前用户").arg(where, finding.who);
        break;
    case WriteAccess::Verdict::othersMayWrite:
        reason = QStringLiteral("%1 可由%2改动")
                     .arg(where, finding.who.isEmpty() ? QStringLiteral("其他用户") : finding.who);
        break;
    case WriteAccess::Verdict::unreadable:
    // Safe shares the unreadable wording, so any finding that names no owner or writer reads as
    // permissions that could not be read.
    case WriteAccess::Verdict::safe:
        reason = QStringLiteral("读不出 %1 的所有者和权限").arg(where);
        break;
    }
    return reason + QStringLiteral("；请改正权限，或把引擎移到自己的用户目录里");
}

// Answers the message for the first problem at this path, or nullopt when the path and everything
// it leads to passed.
std::optional<QString> problemAt(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink() && !info.isJunction()) {
        const WriteAccess::Finding found = WriteAccess::judge(path, WriteAccess::Use::contents);
        if (found.verdict != WriteAccess::Verdict::safe)
            return describe(found, path);
        return std::nullopt;
    }
    // A link: what it leads to, and every folder up to the root that holds that.
    const QString target = info.canonicalFilePath();
    // canonicalFilePath is empty when the link's target does not exist, so a dangling link is
    // refused.
    if (target.isEmpty())
        return describe({}, path);
    const WriteAccess::Finding aim = WriteAccess::judge(target, WriteAccess::Use::contents);
    if (aim.verdict != WriteAccess::Verdict::safe)
        return describe(aim, target, Reached::linkTarget, path);
    // Walks from the target's folder up to the root. Example: target /opt/e/bin/python judges
    // /opt/e/bin, /opt/e, /opt and /. At the root absolutePath no longer shortens the path, which
    // ends the loop.
    for (QString folder = QFileInfo(target).absolutePath();;) {
        const WriteAccess::Finding held = WriteAccess::judge(folder, WriteAccess::Use::holder);
        if (held.verdict != WriteAccess::Verdict::safe)
            return describe(held, folder, Reached::linkHolder, path);
        const QString up = QFileInfo(folder).absolutePath();
        if (up.size() >= folder.size()) // the root
            return std::nullopt;
        folder = up;
    }
}

} // namespace

QString EngineFolders::problem(const QString &engineFolder, const QString &interpreter, const QString &workDir)
{
    // An interpreter outside the engine folder gives a relative path with "..", or an absolute one
    // on another drive, and is refused before anything is judged.
    const QString relative = QDir(engineFolder).relativeFilePath(interpreter);
    const QStringList steps = relative.split(u'/', Qt::SkipEmptyParts);
    if (QDir::isAbsolutePath(relative) || steps.contains(QStringLiteral("..")))
        return describe({}, interpreter);
    // Example: engine /a/engine and interpreter /a/engine/.venv/bin/python give /a/engine,
    // /a/engine/.venv, /a/engine/.venv/bin and /a/engine/.venv/bin/python. The working folder and
    // its gateway package follow, and the first problem in this order is the one reported.
    QStringList paths{engineFolder};
    QString at = engineFolder;
    for (const QString &step : steps)
        paths << (at += u'/' + step);
    paths << workDir << workDir + QStringLiteral("/gateway");
    for (const QString &path : paths)
        if (const std::optional<QString> found = problemAt(path))
            return *found;
    return {};
}
