/*
 * Tests the file log: line layout, escaping of control characters, private permissions, masking of
 * secrets, size rotation, one-time migration from the older log folder, reading back the tail, and
 * going quiet when its folder cannot be made. Each test builds a TestHome, writes through Log::i,
 * Log::w or Log::e and reads the result back with home.logText() or the local helpers. Log::reset
 * clears the per-process state as a new start would, which the migration and folder checks depend
 * on, since rotation and migration happen only once per process.
 */
#include "start/core/log.h"
#include "start/core/redact.h"

#include "fakes/suite.h"
#include "fakes/test_env.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace tst_log {

namespace {

// Writes bytes to path, creating the parent folder first so tests can plant files in folders the
// log has not made yet; a failed open records a test failure through QVERIFY.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestLog : public QObject
{
    Q_OBJECT
private slots:
    void lineFormat()
    {
        TestHome home;
        Log::i(QStringLiteral("boot"), QStringLiteral("启动"));
        Log::w(QStringLiteral("ui"), QStringLiteral("warn"));
        Log::e(QStringLiteral("x"), QString());
        const QStringList lines = home.logText().split(u'\n');
        // Three lines, each ending in a newline, split into four parts, the last one empty.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.last(), QString());
        // Timestamp with milliseconds and optional microseconds, a level letter in brackets, the
        // tag, a colon and the message.
        const QRegularExpression re(QStringLiteral(
            R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})? \[(I|W|E)\] [^:]+: .*$)"));
        for (int i = 0; i < 3; ++i)
            QVERIFY2(re.match(lines[i]).hasMatch(), qPrintable(lines[i]));
        QVERIFY(lines[0].endsWith(QStringLiteral(" [I] boot: 启动")));
        QVERIFY(lines[1].endsWith(QStringLiteral(" [W] ui: warn")));
        // An empty message still keeps the separator and its trailing space.
        QVERIFY(lines[2].endsWith(QStringLiteral(" [E] x: ")));
        QCOMPARE(Log::path(), home.clientDir() + QStringLiteral("/client.log"));
    }

    void controlCharactersCannotForgeLines()
    {
        TestHome home;
        Log::i(QStringLiteral("t"), QStringLiteral("a\r\n2026-01-01T00:00:00.000 [E] fake: b\x01"));
        const QString text = home.logText();
        // Only the line's own terminator remains; CR, LF and U+0001 are written as escapes, so the
        // forged timestamped text stays inside the first line.
        QCOMPARE(text.count(u'\n'), 1);
        QVERIFY(text.contains(QStringLiteral("a\\r\\n2026-01-01T00:00:00.000 [E] fake: b\\u0001")));
        // C1 controls too: U+0085 is a line end for some readers.
        Log::i(QStringLiteral("t"), QStringLiteral("c\u0085d\u009fe\u00a0f"));
        // U+0085 and U+009F are escaped, while U+00A0, just past the C1 range, is kept as is.
        QVERIFY(home.logText().contains(QStringLiteral("c\\u0085d\\u009fe\u00a0f")));
    }

    void filesPrivateToTheUser()
    {
        TestHome home;
        Log::i(QStringLiteral("t"), QStringLiteral("x"));
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // Neither the log file nor its folder may carry any group or other permission bit.
        QCOMPARE(QFile::permissions(home.clientDir() + QStringLiteral("/client.log")) & others, QFileDevice::Permissions());
        QCOMPARE(QFile::permissions(home.clientDir()) & others, QFileDevice::Permissions());
    }

    void maskSecret_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("masked");
        // The rows give the rule: more than eight characters keeps the first four plus ****, eight
        // or fewer becomes just ****, and empty stays empty; a 13-character secret already ending
        // in stars is still masked from its start, as abcd****.
        QTest::newRow("long") << "0123456789" << "0123****";
        QTest::newRow("short") << "12345678" << "****";
        QTest::newRow("ends in stars") << "abcdefgh1****" << "abcd****";
        QTest::newRow("only stars") << "****" << "****";
        QTest::newRow("empty") << "" << "";
    }
    void maskSecret()
    {
        QFETCH(QString, secret);
        QFETCH(QString, masked);
        QCOMPARE(::maskSecret(secret), masked);
    }

    void linkSecretsMasked()
    {
        TestHome home;
        const QString ticket = QStringLiteral("0123456789abcdef0123456789abcdef");
        Log::w(QStringLiteral("net"), QStringLiteral("failed http://h/x?ticket=") + ticket + QStringLiteral("&token=secretvalue1"));
        const QString text = home.logText();
        // The ticket is cut to its first four characters, and the token value must not appear at
        // all.
        QVERIFY(!text.contains(ticket));
        QVERIFY(!text.contains(QStringLiteral("secretvalue1")));
        QVERIFY(text.contains(QStringLiteral("ticket=0123****")));
    }

    void rotation_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("rotated");
        // 524288 bytes is 512 KiB; a file of exactly that size is kept, and one byte more triggers
        // rotation.
        QTest::newRow("at the limit") << 524288 << false;
        QTest::newRow("one byte over") << 524289 << true;
        QTest::newRow("600000 bytes") << 600000 << true;
    }

    void rotation()
    {
        QFETCH(int, size);
        QFETCH(bool, rotated);
        TestHome home;
        const QString log = home.clientDir() + QStringLiteral("/client.log");
        const QString old = home.clientDir() + QStringLiteral("/client.old.log");
        const QByteArray big(size, 'x');
        writeFile(log, big);
        writeFile(old, "older\n");

        Log::i(QStringLiteral("t"), QStringLiteral("next"));
        if (rotated) {
            // On rotation the full file replaces the previous client.old.log, and the new log
            // holds only the new line.
            QCOMPARE(readFile(old), big);
            QVERIFY(readFile(log).endsWith(" [I] t: next\n"));
            QVERIFY(readFile(log).size() < 100);
        } else {
            // Below the limit the old file is untouched and the new line is appended after the
            // planted bytes.
            QCOMPARE(readFile(old), QByteArray("older\n"));
            QVERIFY(readFile(log).startsWith(big));
        }
    }

    void rotationOncePerProcess()
    {
        TestHome home;
        const QString log = home.clientDir() + QStringLiteral("/client.log");
        Log::i(QStringLiteral("t"), QStringLiteral("first"));
        QFile f(log);
        // The first write already made this process's size check, so growing the file past the
        // limit afterwards must not rotate it.
        QVERIFY(f.open(QIODevice::Append));
        f.write(QByteArray(600000, 'y'));
        f.close();
        Log::i(QStringLiteral("t"), QStringLiteral("second"));
        QVERIFY(!QFile::exists(home.clientDir() + QStringLiteral("/client.old.log")));
        QVERIFY(readFile(log).size() > 600000);
    }

    void migration()
    {
        TestHome home;
        const QString oldLog = home.base() + QStringLiteral("/QOR Client/client.log");
        writeFile(oldLog, QStringLiteral("旧的一行\nsecond\nopen lanzo://login?t=0123456789abcdef0123456789abcdef\n").toUtf8());
        Log::i(QStringLiteral("t"), QStringLiteral("new"));
        const QStringList lines = home.logText().split(u'\n');
        // Migrated text comes first under a marker line, with link secrets masked on the way, and
        // the source file is kept.
        QCOMPARE(lines.value(0), QStringLiteral("（以下为旧版本日志，已迁移）"));
        QCOMPARE(lines.value(1), QStringLiteral("旧的一行"));
        QCOMPARE(lines.value(2), QStringLiteral("second"));
        QCOMPARE(lines.value(3), QStringLiteral("open lanzo://login?t=0123****"));
        QVERIFY(lines.value(4).endsWith(QStringLiteral(" [I] t: new")));
        QVERIFY(QFile::exists(oldLog));

        // A second process does not migrate again.
        Log::reset();
        Log::i(QStringLiteral("t"), QStringLiteral("again"));
        // The marker appears once, so the copy is not repeated after a reset.
        QCOMPARE(home.logText().count(QStringLiteral("已迁移")), 1);
    }

    void noMigrationWhenLogExists()
    {
        TestHome home;
        writeFile(home.base() + QStringLiteral("/QOR Client/client.log"), "old\n");
        writeFile(home.clientDir() + QStringLiteral("/client.log"), "current\n");
        Log::i(QStringLiteral("t"), QStringLiteral("x"));
        // An existing current log blocks migration entirely.
        QVERIFY(home.logText().startsWith(QStringLiteral("current\n")));
        QVERIFY(!home.logText().contains(QStringLiteral("old")));
    }

    void tail_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::newRow("41 lines") << 41 << 2 << 40;
        QTest::newRow("40 lines") << 40 << 1 << 40;
        QTest::newRow("3 lines") << 3 << 1 << 3;
    }

    void tail()
    {
        QFETCH(int, lines);
        QFETCH(int, first);
        QFETCH(int, count);
        TestHome home;
        QByteArray text;
        for (int i = 1; i <= lines; ++i)
            text += "line " + QByteArray::number(i) + '\n';
        writeFile(home.clientDir() + QStringLiteral("/client.log"), text);
        const QStringList t = Log::tail();
        QCOMPARE(t.size(), count);
        QCOMPARE(t.first(), QStringLiteral("line %1").arg(first));
        QCOMPARE(t.last(), QStringLiteral("line %1").arg(lines));
    }

    void tailWithoutLog()
    {
        TestHome home;
        // No log file gives an empty list.
        QCOMPARE(Log::tail(), QStringList());
    }

    void folderThatCannotBeMadeTurnsLoggingOff()
    {
        TestHome home;
        // The per-user base is a file, so the log folder cannot be made under it.
        const QString blocker = home.base() + QStringLiteral("/blocker");
        writeFile(blocker, "x");
        // Pointing LOCALAPPDATA at a file makes the folder impossible to create; the reset makes
        // Log read the new value.
        qputenv("LOCALAPPDATA", blocker.toUtf8());
        Log::reset();
        Log::i(QStringLiteral("t"), QStringLiteral("lost"));
        // The path is still reported, but nothing is written, so tail reads nothing.
        QCOMPARE(Log::path(), blocker + QStringLiteral("/Lanzo Client/client.log"));
        QCOMPARE(Log::tail(), QStringList());
        // Restores the variable so later tests use the TestHome base again.
        qputenv("LOCALAPPDATA", home.base().toUtf8());
    }
};

LZ_TEST_GUILESS_MAIN(TestLog)
} // namespace tst_log
#include "tst_log.moc"
