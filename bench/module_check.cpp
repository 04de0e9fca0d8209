// The check of a module's file before it is loaded (its headers and its digest), timed over the built
// modules: the start module's check stands before the first frame, the body's behind it.
//   bench_module_check DATA_DIR [RUNS]      prints "module_check NAME FIRST_US MEDIAN_US BYTES" per module:
// the first check in the process, as the host and the start module make it, then the median of RUNS more.
#include "start/core/module_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_module_check DATA_DIR [RUNS]\n");
        return 2;
    }
    const QDir data(args[1]);
    const int runs = args.size() > 2 ? std::max(1, args[2].toInt()) : 15;
    for (const char *name : {"libapp.so", "libapp_body.so"}) {
        const QString file = data.filePath(QString::fromLatin1(name));
        QElapsedTimer first;
        first.start();
        if (const QString problem = moduleProblem(file); !problem.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", name, problem.toUtf8().constData());
            return 1;
        }
        const qint64 firstUs = first.nsecsElapsed() / 1000;
        std::vector<qint64> us;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer clock;
            clock.start();
            const QString problem = moduleProblem(file);
            us.push_back(clock.nsecsElapsed() / 1000);
            if (!problem.isEmpty())
                return 1;
        }
        std::sort(us.begin(), us.end());
        std::printf("module_check %s %lld %lld %lld\n", name, static_cast<long long>(firstUs),
                    static_cast<long long>(us[us.size() / 2]), static_cast<long long>(QFileInfo(file).size()));
    }
    return 0;
}
