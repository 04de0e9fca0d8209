/*
 * Checks how DeepLink guards its folder and its pending-link file against other users. The test
 * expects ensureDir to create the folder, or tighten it to 0700, when the effective user owns it,
 * and to leave another user's folder untouched while logging a warning. It expects takePending to
 * return the stored link only when the folder lets no one but the user write, and the file is the
 * user's own and not a symbolic link. Each row builds the folder and file in a fresh TestHome with
 * the local helpers and runs the coroutine to its end with QCoro::waitFor. It then reads the mode
 * and owner back with lstat.
 */
#include "core/deep_link.h"

#include "fakes/ci_skip.h"
#include "fakes/other_user.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace tst_deep_link {

namespace {

// The bytes written as the pending link; a link that is taken must come back equal to these, read
// as Latin-1.
const QByteArray kLink = "lanzo://login?t=0123456789abcdef0123456789abcdef";

// The folder's or file's mode bits and owner; mode -1 when it does not exist.
struct State
{
    // Only the low twelve bits are kept, so set-id and sticky bits count: a sticky world-writable
    // folder reads 01777, with no file-type bits mixed in.
    int mode = -1;
    uid_t owner = 0;
};

State stateOf(const QString &path)
{
    struct stat st{};
    // lstat rather than stat, so a symbolic link is reported as itself and not as its target.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {int(st.st_mode & 07777), st.st_uid};
}

// Creates every missing level, then sets the exact mode with chmod so the umask cannot change it;
// with theirs it hands the folder to OtherUser::kUid. It stops at the first step that fails.
bool makeFolder(const QString &path, int mode, bool theirs)
{
    return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0
        && (!theirs || ::chown(QFile::encodeName(path).constData(), OtherUser::kUid, OtherUser::kUid) == 0);
}

// True only when the file opened and every byte was written; the file closes when f leaves scope.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// Each pair of slots is data-driven: the _data slot declares columns and rows, and the plain slot
// fetches one row per run.
class TestDeepLink : public QObject
{
    Q_OBJECT
private slots:
    // The folder is made for a link about to be written, the user's alone; a folder of another user is
    // left as it is, and no link may be written there.
    void ensureDir_data()
    {
        QTest::addColumn<int>("mode"); // of the folder found; -1: none
        QTest::addColumn<bool>("theirs");
        // made is what ensureDir's coroutine should return; after is the mode expected on the
        // folder once it has run.
        QTest::addColumn<bool>("made");
        QTest::addColumn<int>("after");
        QTest::newRow("none") << -1 << false << true << 0700;
        QTest::newRow("ours, open to read") << 0755 << false << true << 0700;
        QTest::newRow("ours, open to all") << 0777 << false << true << 0700;
        QTest::newRow("ours, private") << 0700 << false << true << 0700;
        // Another user's folder keeps its mode, even 0777, because ensureDir is expected to change
        // only what the user owns.
        QTest::newRow("another user's") << 0755 << true << false << 0755;
        QTest::newRow("another user's, open to all") << 0777 << true << false << 0777;
    }
    void ensureDir()
    {
        QFETCH(int, mode);
        QFETCH(bool, theirs);
        QFETCH(bool, made);
        QFETCH(int, after);
        if (theirs && !OtherUser::possible())
            LZ_SKIP_UNLESS_CI("only root can make a folder of another user");
        TestHome home;
        // The folder is made beforehand only when the row names a mode; otherwise ensureDir starts
        // from nothing.
        if (mode >= 0)
            QVERIFY(makeFolder(DeepLink::dir(), mode, theirs));
        QCOMPARE(QCoro::waitFor(DeepLink::ensureDir()), made);
        const State s = stateOf(DeepLink::dir());
        QCOMPARE(s.mode, after);
        QCOMPARE(s.owner, theirs ? OtherUser::kUid : ::geteuid());
        // The warning is expected in the log exactly when ensureDir refuses.
        QCOMPARE(home.logText().contains(QStringLiteral("[W] deeplink: 链接文件夹不是本用户的")), !made);
    }

    // A link is taken only where no one but the user can have put it; any other is left where it is.
    void takePending_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("folderTheirs");
        QTest::addColumn<bool>("fileTheirs");
        QTest::addColumn<bool>("symlink");
        QTest::addColumn<bool>("taken");
        QTest::newRow("ours, private") << 0700 << false << false << false << true;
        // As earlier versions made it: others may read, not write.
        QTest::newRow("ours, open to read") << 0755 << false << false << false << true;
        // A group or world write bit is enough to refuse, sticky or not, because someone else
        // could have put the file there.
        QTest::newRow("ours, the group may write") << 0775 << false << false << false << false;
        QTest::newRow("ours, open to all") << 0777 << false << false << false << false;
        QTest::newRow("ours, open to all, sticky") << 01777 << false << false << false << false;
        QTest::newRow("another user's folder") << 0755 << true << false << false << false;
        QTest::newRow("another user's file in ours") << 0700 << false << true << false << false;
        QTest::newRow("a symbolic link in place of the file") << 0700 << false << false << true << false;
    }
    void takePending()
    {
        QFETCH(int, mode);
        QFETCH(bool, folderTheirs);
        QFETCH(bool, fileTheirs);
        QFETCH(bool, symlink);
        QFETCH(bool, taken);
        if ((folderTheirs || fileTheirs) && !OtherUser::possible())
            LZ_SKIP_UNLESS_CI("only root can make a file of another user");
        TestHome home;
        const QString file = DeepLink::pendingFile();
        // The file is written while the folder is still private and the user's own; the row's mode
        // and owner are applied only afterwards, so writing the file never depends on them.
        QVERIFY(makeFolder(DeepLink::dir(), 0700, false));
        if (symlink) {
            const QString target = home.base() + QStringLiteral("/elsewhere.txt");
            QVERIFY(writeFile(target, kLink));
            QVERIFY(QFile::link(target, file));
        } else {
            QVERIFY(writeFile(file, kLink));
        }
        if (fileTheirs)
            QCOMPARE(::lchown(QFile::encodeName(file).constData(), OtherUser::kUid, OtherUser::kUid), 0);
        QVERIFY(makeFolder(DeepLink::dir(), mode, folderTheirs));

        const std::optional<QString> link = QCoro::waitFor(DeepLink::takePending());
        const QString none = QStringLiteral("<none>");
        // value_or with a placeholder lets one comparison cover both outcomes and still print
        // which side differs.
        QCOMPARE(link.value_or(none), taken ? QString::fromLatin1(kLink) : none);
        // A taken link's file is removed; a refused one is left where it was.
        QCOMPARE(stateOf(file).mode >= 0, !taken);
        QCOMPARE(home.logText().contains(QStringLiteral("[W] deeplink: 待处理链接不在本用户独有的文件夹里")), !taken);
    }
};

LZ_TEST_GUILESS_MAIN(TestDeepLink)
} // namespace tst_deep_link
#include "tst_deep_link.moc"
