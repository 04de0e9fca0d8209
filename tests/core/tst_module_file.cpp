/*
 * Tests the module checks: moduleFileProblem must refuse ELF modules cut short, judged from their
 * own headers, while letting non-ELF files through, and moduleProblem must also refuse a module
 * whose bytes and .sha512 file disagree. The built libapp.so and libapp_body.so under
 * LANZO_BUILD_DIR/data are damaged in memory and written into a temporary folder, and an empty
 * problem string means the file is accepted. programFileFrom and programDir are checked for how
 * the program's own path is resolved.
 */
#include "start/core/module_file.h"

#include "fakes/suite.h"

#include <QTemporaryDir>
#include <QtTest>

namespace tst_module_file {

namespace {

// Where the last loaded segment of an ELF64 file ends: past it lie only sections that are not loaded
// (in a build with full debug information, most of the file).
qint64 loadedEnd(const QByteArray &elf)
{
    // Reads a little-endian unsigned field of size bytes at offset at; bytes 34 12 read as 0x1234.
    const auto field = [&elf](qint64 at, int size) {
        quint64 value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = value << 8 | quint8(elf.at(at + i));
        return qint64(value);
    };
    // ELF64 header fields: e_phoff at 32, e_phentsize at 54, e_phnum at 56.
    const qint64 table = field(32, 8);
    const qint64 entry = field(54, 2);
    qint64 end = 0;
    for (qint64 i = 0, count = field(56, 2); i < count; ++i) {
        const qint64 header = table + i * entry;
        // A loadable segment ends at p_offset (+8) plus p_filesz (+32); the largest such end is
        // kept.
        if (field(header, 4) == 1) // PT_LOAD
            end = qMax(end, field(header + 8, 8) + field(header + 32, 8));
    }
    return end;
}

} // namespace

class TestModuleFile : public QObject
{
    Q_OBJECT
private slots:
    // A built module cut at several lengths, as an interrupted update leaves it; whole, it is fine.
    void cutShortModulesAreRefused_data()
    {
        QTest::addColumn<QString>("module");
        // bytes kept; -1 all, -2 all but one, 0 half; -3 all and -4 half of the loaded segments, with the
        // section headers dropped
        QTest::addColumn<qint64>("cut");
        QTest::addColumn<bool>("refused");
        for (const char *m : {"libapp.so", "libapp_body.so"}) {
            QTest::addRow("%s whole", m) << m << qint64(-1) << false;
            // At 40 bytes even the 64-byte ELF64 header is incomplete.
            QTest::addRow("%s inside its header", m) << m << qint64(40) << true;
            QTest::addRow("%s after its header", m) << m << qint64(64) << true;
            QTest::addRow("%s at 4 KiB", m) << m << qint64(4096) << true;
            QTest::addRow("%s at half", m) << m << qint64(0) << true;
            QTest::addRow("%s less its last byte", m) << m << qint64(-2) << true;
            QTest::addRow("%s without section headers, whole", m) << m << qint64(-3) << false;
            QTest::addRow("%s without section headers, inside its loaded segments", m) << m << qint64(-4) << true;
        }
    }

    void cutShortModulesAreRefused()
    {
        QFETCH(QString, module);
        QFETCH(qint64, cut);
        QFETCH(bool, refused);
        QFile in(QStringLiteral(LANZO_BUILD_DIR "/data/") + module);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        qint64 keep = cut;
        QByteArray file = bytes;
        if (cut <= -3) {
            // A file with no section headers: only its loaded segments tell where it must end.
            file[60] = 0;
            file[61] = 0;
            // For -3 the whole altered file is kept, for -4 half of the loaded end; both lengths
            // then pass unchanged through the mapping below.
            keep = cut == -3 ? file.size() : loadedEnd(file) / 2;
        }
        // Maps the special values to lengths: a 1000-byte file gives 1000 for -1, 999 for -2 and
        // 500 for 0, and a positive count is used as is.
        keep = keep == -1 ? file.size() : keep == -2 ? file.size() - 1 : keep == 0 ? file.size() / 2 : keep;
        QTemporaryDir dir;
        QFile out(dir.filePath(module));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file.left(keep));
        out.close();
        const QString problem = moduleFileProblem(out.fileName());
        // Passes when a problem is reported exactly for the rows marked refused; the message is
        // shown on failure.
        QVERIFY2(problem.isEmpty() != refused, qPrintable(problem));
    }

    // A built module beside the digest that the build wrote, then damaged as a copy or an update can leave
    // it at full length, or with its digest missing or not its own.
    void onlyTheFileOfItsDigestIsTaken_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("said"); // empty: taken
        for (const char *m : {"libapp.so", "libapp_body.so"}) {
            QTest::addRow("%s whole", m) << m << "" << "";
            QTest::addRow("%s with zeros in its tail", m) << m << "tail" << "does not match its digest";
            QTest::addRow("%s with zeros in its middle", m) << m << "middle" << "does not match its digest";
            QTest::addRow("%s with its last byte changed", m) << m << "last byte" << "does not match its digest";
            QTest::addRow("%s without its digest", m) << m << "no digest" << "cannot be read";
            QTest::addRow("%s with the other module's digest", m) << m << "other digest" << "does not match";
            QTest::addRow("%s with a digest cut short", m) << m << "short digest" << "holds no SHA-512";
            QTest::addRow("%s with a digest that is not hexadecimal", m) << m << "text digest" << "holds no SHA-512";
        }
    }

    void onlyTheFileOfItsDigestIsTaken()
    {
        QFETCH(QString, module);
        QFETCH(QString, damage);
        QFETCH(QString, said);
        const QString built = QStringLiteral(LANZO_BUILD_DIR "/data/") + module;
        QFile in(built);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        QFile builtSum(built + ".sha512");
        QVERIFY(builtSum.open(QIODevice::ReadOnly));
        QByteArray sum = builtSum.readAll();
        const qsizetype size = bytes.size();
        // These byte damages keep the file at full length, so only the digest can catch them.
        if (damage == "tail")
            std::fill(bytes.begin() + size / 2, bytes.end(), '\0');
        else if (damage == "middle")
            std::fill(bytes.begin() + size / 3, bytes.begin() + 2 * size / 3, '\0');
        else if (damage == "last byte")
            bytes[size - 1] = char(bytes[size - 1] ^ 1);
        else if (damage == "short digest")
            sum = sum.left(100) + '\n';
        else if (damage == "text digest")
            sum = QByteArray(128, 'z') + "  " + module.toUtf8() + '\n';
        if (damage == "other digest") {
            // The other built module's digest is well-formed but made from different bytes.
            QFile other(QStringLiteral(LANZO_BUILD_DIR "/data/%1.sha512")
                            .arg(module == "libapp.so" ? "libapp_body.so" : "libapp.so"));
            QVERIFY(other.open(QIODevice::ReadOnly));
            sum = other.readAll();
        }
        QTemporaryDir dir;
        QFile out(dir.filePath(module));
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Confirms the damaged copy was written at its original length.
        QCOMPARE(out.write(bytes), size);
        out.close();
        // Without this file moduleProblem reports that the digest cannot be read.
        if (damage != "no digest") {
            QFile outSum(out.fileName() + ".sha512");
            QVERIFY(outSum.open(QIODevice::WriteOnly));
            outSum.write(sum);
        }
        const QString problem = moduleProblem(out.fileName());
        if (said.isEmpty())
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        else
            QVERIFY2(problem.contains(said), qPrintable(problem));
    }

    // What is not ELF is left to the loader, which refuses it by itself; a missing file says why.
    void otherFilesAreLeftToTheLoader()
    {
        QTemporaryDir dir;
        QFile text(dir.filePath("libapp.so"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a library");
        text.close();
        // Non-ELF content gives no problem; only a missing file does.
        QCOMPARE(moduleFileProblem(text.fileName()), QString());
        QVERIFY(!moduleFileProblem(dir.filePath("missing.so")).isEmpty());
    }

    void programFile_data()
    {
        QTest::addColumn<QString>("procExe");
        QTest::addColumn<QString>("execPath");
        QTest::addColumn<QString>("startDir");
        QTest::addColumn<QString>("file");
        // An absolute /proc link is taken over the start path.
        QTest::newRow("the link wins") << "/opt/lanzo/qor_publish" << "./x" << "/home/u" << "/opt/lanzo/qor_publish";
        // Without /proc, the start path is cleaned of ./ and ../ and, when relative, joined to the
        // start folder.
        QTest::newRow("no /proc, absolute start") << "" << "/opt/lanzo/./qor_publish" << "/home/u"
                                                  << "/opt/lanzo/qor_publish";
        QTest::newRow("no /proc, relative start") << "" << "./lanzo/qor_publish" << "/home/u"
                                                  << "/home/u/lanzo/qor_publish";
        QTest::newRow("no /proc, bare name") << "" << "qor_publish" << "/home/u" << "/home/u/qor_publish";
        QTest::newRow("no /proc, up a folder") << "" << "../lanzo/qor_publish" << "/home/u"
                                               << "/home/lanzo/qor_publish";
        // A relative /proc link is ignored and the absolute start path used.
        QTest::newRow("a relative link is no answer") << "qor_publish" << "/opt/q/qor_publish" << "/home/u"
                                                      << "/opt/q/qor_publish";
        // With no absolute start folder a relative start path cannot be resolved, so the result is
        // empty.
        QTest::newRow("no start folder") << "" << "qor_publish" << "" << "";
        QTest::newRow("relative start folder") << "" << "qor_publish" << "home" << "";
        QTest::newRow("nothing known") << "" << "" << "/home/u" << "";
    }

    void programFile()
    {
        QFETCH(QString, procExe);
        QFETCH(QString, execPath);
        QFETCH(QString, startDir);
        QFETCH(QString, file);
        QCOMPARE(programFileFrom(procExe, execPath, startDir), file);
    }

    void programDirIsAbsolute()
    {
        QVERIFY(QDir::isAbsolutePath(programDir()));
        // programDir is the canonical folder of the running executable.
        QCOMPARE(programDir(), QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath());
    }
};

LZ_TEST_GUILESS_MAIN(TestModuleFile)
} // namespace tst_module_file
#include "tst_module_file.moc"
