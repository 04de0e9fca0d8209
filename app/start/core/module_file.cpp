/*
 * Checks a module file before it is loaded. moduleFileProblem reads an ELF file's headers and
 * confirms that its program headers, section headers and loaded segments lie inside the file.
 * moduleDigestProblem compares the file's SHA-512 with the hex digest kept in the ".sha512" file
 * beside it. moduleProblem runs the two checks in that order and returns the first problem text,
 * or an empty text when both pass. programDir finds the running program's folder, on Linux from
 * /proc/self/exe or the start path.
 */
#include "start/core/module_file.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_LINUX
#include <sys/auxv.h>
#endif

namespace {

// Reads an unsigned field of `width` bytes at `at` in the given byte order; false when it lies outside.
bool field(const QByteArray &bytes, qsizetype at, int width, bool little, quint64 &out)
{
    if (at < 0 || at + width > bytes.size())
        return false;
    out = 0;
    for (int i = 0; i < width; ++i) {
        // Byte i of the result comes from position i in little-endian order and from width-1-i in
        // big-endian order, so bytes 01 02 read as 0x0201 little-endian and 0x0102 big-endian.
        const quint64 b = quint8(bytes[at + (little ? i : width - 1 - i)]);
        out |= b << (8 * i);
    }
    return true;
}

// The part [offset, offset + length) lies inside a file of `size` bytes.
bool inside(quint64 offset, quint64 length, quint64 size)
{
    // Written as a subtraction so that a huge offset plus length cannot wrap round; an offset of
    // 100 with a length of 50 in a 120-byte file fails because 50 > 20.
    return offset <= size && length <= size - offset;
}

QString elfProblem(QFile &file)
{
    const quint64 size = quint64(file.size());
    const QByteArray head = file.read(64);
    if (head.size() < 16 || !head.startsWith("\x7f" "ELF"))
        return {}; // not ELF: the loader says what it is
    // Byte 4 is the ELF class (1 for 32-bit, 2 for 64-bit) and byte 5 is the data encoding (1 for
    // little-endian, 2 for big-endian).
    const bool wide = head[4] == 2;
    const bool little = head[5] == 1;
    if ((head[4] != 1 && !wide) || (head[5] != 1 && head[5] != 2))
        return QStringLiteral("the file is not a valid ELF file");
    const int word = wide ? 8 : 4;
    const qsizetype headSize = wide ? 64 : 52;
    quint64 phoff = 0, shoff = 0, phentsize = 0, phnum = 0, shentsize = 0, shnum = 0;
    // These are the offsets of e_phoff, e_shoff, e_phentsize, e_phnum, e_shentsize and e_shnum in
    // the 64-bit and the 32-bit ELF header.
    if (head.size() < headSize || !field(head, wide ? 32 : 28, word, little, phoff)
        || !field(head, wide ? 40 : 32, word, little, shoff) || !field(head, wide ? 54 : 42, 2, little, phentsize)
        || !field(head, wide ? 56 : 44, 2, little, phnum) || !field(head, wide ? 58 : 46, 2, little, shentsize)
        || !field(head, wide ? 60 : 48, 2, little, shnum))
        return QStringLiteral("the file ends inside its ELF header");
    // These are the sizes of one 64-bit and one 32-bit program header; a file with no program
    // headers is refused.
    const quint64 minEntry = wide ? 56 : 32;
    if (phnum == 0 || phentsize < minEntry || !inside(phoff, phnum * phentsize, size))
        return QStringLiteral("the file ends inside its program headers");
    if (shnum > 0 && !inside(shoff, shnum * shentsize, size))
        return QStringLiteral("the file ends before its section headers (%1 bytes)").arg(size);
    if (!file.seek(qint64(phoff)))
        return QStringLiteral("the program headers cannot be read");
    // Both counts come from 16-bit fields, so the table size cannot overflow; a short read makes
    // field() fail below.
    const QByteArray table = file.read(qint64(phnum * phentsize));
    for (quint64 i = 0; i < phnum; ++i) {
        const qsizetype at = qsizetype(i * phentsize);
        quint64 type = 0, offset = 0, filesz = 0;
        // p_offset and p_filesz sit at offsets 8 and 32 in a 64-bit entry and at offsets 4 and 16
        // in a 32-bit one.
        if (!field(table, at, 4, little, type) || !field(table, at + (wide ? 8 : 4), word, little, offset)
            || !field(table, at + (wide ? 32 : 16), word, little, filesz))
            return QStringLiteral("the program headers cannot be read");
        if (type == 1 && !inside(offset, filesz, size)) // PT_LOAD
            return QStringLiteral("the file ends inside a loaded segment (%1 bytes)").arg(size);
    }
    return {};
}

// The digest that the build wrote: the first word of the file, in hexadecimal; empty when it is not one.
QByteArray writtenDigest(QFile &sum)
{
    constexpr int hexSize = 2 * 64;
    const QByteArray head = sum.read(hexSize + 1);
    // Accepts 128 hex digits that either end the file or are followed by white space, so "digest
    // name" passes but 129 hex digits do not.
    if (head.size() < hexSize || (head.size() > hexSize && !QChar::isSpace(uchar(head[hexSize]))))
        return {};
    for (int i = 0; i < hexSize; ++i) {
        const char c = head[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return {};
    }
    // Upper- and lower-case digits decode alike into the 64 raw bytes that are compared with the
    // hash result.
    return QByteArray::fromHex(head.left(hexSize));
}

} // namespace

QString moduleFileProblem(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    return elfProblem(file);
}

QString moduleDigestProblem(const QString &path)
{
    const QString sumPath = path + QStringLiteral(".sha512");
    QFile sum(sumPath);
    if (!sum.open(QIODevice::ReadOnly))
        return QStringLiteral("its digest %1 cannot be read: %2").arg(sumPath, sum.errorString());
    const QByteArray written = writtenDigest(sum);
    if (written.isEmpty())
        return QStringLiteral("its digest %1 holds no SHA-512").arg(sumPath);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    // Read, not mapped: a file cut short meanwhile ends the read instead of the process.
    QCryptographicHash hash(QCryptographicHash::Sha512);
    // Reads 256 KiB at a time; a read error ends the check and returns that error's message.
    QByteArray chunk(1 << 18, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(chunk.data(), chunk.size());
        if (got < 0)
            return file.errorString();
        if (got == 0)
            break;
        hash.addData(QByteArrayView(chunk.constData(), got));
    }
    if (hash.result() != written)
        return QStringLiteral("the file does not match its digest %1: it is damaged, or not the file built with it")
            .arg(sumPath);
    return {};
}

QString moduleProblem(const QString &path)
{
    if (QString problem = moduleFileProblem(path); !problem.isEmpty())
        return problem;
    return moduleDigestProblem(path);
}

QString programFileFrom(const QString &procExe, const QString &execPath, const QString &startDir)
{
    // Prefers the link target, then an absolute start path, then the start path joined to
    // startDir: "bin/app" with "/opt/x" gives "/opt/x/bin/app".
    if (QDir::isAbsolutePath(procExe))
        return QDir::cleanPath(procExe);
    if (execPath.isEmpty())
        return {};
    if (QDir::isAbsolutePath(execPath))
        return QDir::cleanPath(execPath);
    if (!QDir::isAbsolutePath(startDir))
        return {};
    return QDir::cleanPath(startDir + u'/' + execPath);
}

QString programDir()
{
#ifdef Q_OS_LINUX
    // Read once, before anything can change the working folder that a relative start path is taken from.
    static const QString dir = [] {
        const auto *execFn = reinterpret_cast<const char *>(getauxval(AT_EXECFN));
        const QString file = programFileFrom(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                                             execFn ? QFile::decodeName(execFn) : QString(), QDir::currentPath());
        if (file.isEmpty())
            return QString();
        // Links in the path are resolved; when that fails, the folder of the unresolved path is
        // used.
        const QString real = QFileInfo(file).canonicalFilePath();
        return QFileInfo(real.isEmpty() ? file : real).absolutePath();
    }();
    return dir;
#else
    return QCoreApplication::applicationDirPath();
#endif
}
