// Upload of a 1 GiB file to a loopback sink through the engine client, against curl uploading the
// same file to the same sink. Reports the client's peak resident-memory growth and both wall times.
#include "core/api.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>

namespace {

// For a line such as "VmRSS:   2048 kB" it returns 2048: the text after the field name, trimmed,
// up to the first space. It returns -1 when the file cannot be opened or the field is absent.
qint64 statusKiB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Writing 5 to clear_refs resets the peak resident size that VmHWM reports, so each run's peak is
// measured from that run alone.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Yields an empty string on success, "no path" when the reply has no path, or the exception's
// text; main only tests for emptiness. The Api and the path are taken by value, so the coroutine
// frame owns them across the await.
QCoro::Task<QString> upload(Api api, QString path)
{
    try {
        const QJsonObject o = co_await api.uploadFile(path);
        co_return o.value(QStringLiteral("path")).toString().isEmpty() ? QStringLiteral("no path") : QString();
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 size = qint64(1) << 30;
    const int runs = 3;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("upload.bin"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 2;
        // A 1 MiB block with a repeating byte pattern rather than zeros; since the size is a whole
        // multiple of the block, 1024 writes make exactly 1 GiB. The enclosing braces close the
        // file before any upload reads it.
        QByteArray block(1 << 20, 0);
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 131) ^ (i >> 8));
        for (qint64 written = 0; written < size; written += block.size())
            f.write(block);
    }
    const QString small = dir.filePath(QStringLiteral("small.bin"));
    {
        QFile f(small);
        f.open(QIODevice::WriteOnly);
        f.write("warm-up");
    }

    QProcess sink;
    // The sink must sit beside this binary and print its port as its first line; with no line
    // within 5 seconds the run ends with code 3.
    sink.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_upload_sink"), {});
    if (!sink.waitForStarted() || !sink.waitForReadyRead(5000))
        return 3;
    const QString port = QString::fromLatin1(sink.readLine().trimmed());
    const QString origin = QStringLiteral("http://127.0.0.1:") + port;
    const Api api(origin, QStringLiteral("bench-token"));

    // A small upload first, so connection setup and other first-call costs stay out of the timed
    // runs.
    const QString warm = QCoro::waitFor(upload(api, small));
    if (!warm.isEmpty()) {
        std::printf("warm-up upload failed: %s\n", qPrintable(warm));
        return 4;
    }

    QList<double> clientMs, curlMs;
    qint64 peakGrowthKiB = 0;
    for (int run = 0; run < runs; ++run) {
        // The resident size before the upload; its growth to the peak measured below is the memory
        // this upload needed.
        const qint64 before = statusKiB("VmRSS:");
        resetPeak();
        QElapsedTimer clock;
        clock.start();
        const QString error = QCoro::waitFor(upload(api, path));
        clientMs << double(clock.nsecsElapsed()) / 1e6;
        // Keeps the largest growth over the runs, not the median.
        peakGrowthKiB = std::max(peakGrowthKiB, statusKiB("VmHWM:") - before);
        if (!error.isEmpty()) {
            std::printf("upload failed: %s\n", qPrintable(error));
            return 5;
        }

        QProcess curl;
        clock.restart();
        // curl sends the same file as a multipart form field, with the same token header and to
        // the same sink, as the reference time.
        curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                            QStringLiteral("-H"), QStringLiteral("X-Lanzo-Token: bench-token"),
                                            QStringLiteral("-F"), QStringLiteral("file=@") + path,
                                            origin + QStringLiteral("/api/upload")});
        // Waits at most ten minutes; the exit code is checked afterwards.
        curl.waitForFinished(600000);
        curlMs << double(clock.nsecsElapsed()) / 1e6;
        if (curl.exitCode() != 0) {
            std::printf("curl failed: %d\n", curl.exitCode());
            return 6;
        }
    }
    sink.kill();
    sink.waitForFinished();

    const double client = median(clientMs);
    const double reference = median(curlMs);
    const double ratio = client / reference;
    const double growthMiB = double(peakGrowthKiB) / 1024.0;
    std::printf("upload 1 GiB: client %.0f ms, curl %.0f ms (median of %d), ratio %.2f (limit 1.10)\n", client,
                reference, runs, ratio);
    std::printf("upload 1 GiB: peak resident memory growth %.1f MiB (limit 16)\n", growthMiB);
    // Both the time ratio and the memory growth must be within their limits.
    const bool pass = ratio <= 1.1 && growthMiB <= 16.0;
    std::printf("upload: %s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
