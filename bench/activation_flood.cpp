// The activation socket under a flood: another program of the user's keeps re-making silent connections.
// Prints how long each later start waits until the running client hears it, and the CPU the running
// client's thread spends meanwhile.
//
//   bench_activation_flood [connections=1500] [starts=5] [seconds=5]
#include "single_instance.h"

#include "start/core/app_paths.h"
#include "fakes/connection_flood.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include <sys/resource.h>

namespace {

double threadCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    const int connections = argc > 1 ? std::atoi(argv[1]) : 1500;
    const int starts = argc > 2 ? std::atoi(argv[2]) : 5;
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 5;
    QTemporaryDir home;
    qputenv("LOCALAPPDATA", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, rlim_t(connections) + 1024);
    ::setrlimit(RLIMIT_NOFILE, &files);

    SingleInstance running;
    running.acquire();
    int heard = 0;
    QObject::connect(&running, &SingleInstance::activationRequested, [&heard] { ++heard; });

    auto flooding = std::make_unique<ConnectionFlood>(appDataPath() + QStringLiteral("/instance.sock"), connections);
    const auto made = [&flooding] { return flooding->made(); };

    // The flood's first connections, then a window of plain flood for the CPU figure. The loop sleeps
    // while nothing happens, so the thread's CPU is the client's work.
    const auto runFor = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    QElapsedTimer wall;
    wall.start();
    while (made() < connections && wall.elapsed() < 10000)
        runFor(10);
    const double cpuBefore = threadCpuSeconds();
    const long madeBefore = made();
    wall.restart();
    runFor(seconds * 1000);
    const double cpu = (threadCpuSeconds() - cpuBefore) / (double(wall.nsecsElapsed()) / 1e9);
    std::printf("flood: %d connections, %.0f made per second\n", connections,
                double(made() - madeBefore) / (double(wall.nsecsElapsed()) / 1e9));
    std::printf("running client's thread: %.2f of a core\n", cpu);

    for (int i = 1; i <= starts; ++i) {
        QElapsedTimer waited;
        waited.start();
        std::thread later([] { SingleInstance::activateRunning(); });
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        const QMetaObject::Connection quit
            = QObject::connect(&running, &SingleInstance::activationRequested, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(quit);
        later.join();
        if (heard < i)
            std::printf("start %d: not heard within 10 s\n", i);
        else
            std::printf("start %d: heard after %.1f ms\n", i, double(waited.nsecsElapsed()) / 1e6);
        heard = i;
    }
    flooding.reset();
    return 0;
}
