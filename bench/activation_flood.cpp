// The activation socket under a flood: another program of the user's keeps re-making silent connections.
// Prints how long each later start waits until the running client hears it, and the CPU the running
// client's thread spends meanwhile.
//
//   bench_activation_flood [connections=1500] [starts=5] [seconds=5]
#include "single_instance.h"

#include "start/core/app_paths.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

double threadCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void flood(const QByteArray &path, int count, const std::atomic<bool> &stop, std::atomic<long> &made)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(std::min<qsizetype>(path.size(), sizeof address.sun_path - 1)));
    std::vector<pollfd> fds(size_t(count), pollfd{-1, POLLIN, 0});
    while (!stop) {
        for (pollfd &p : fds) {
            if (p.fd >= 0)
                continue;
            p.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (::connect(p.fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
                ::close(p.fd);
                p.fd = -1;
            } else {
                ++made;
            }
        }
        ::poll(fds.data(), fds.size(), 10);
        for (pollfd &p : fds) {
            if (p.fd >= 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
                ::close(p.fd);
                p.fd = -1;
            }
            p.revents = 0;
        }
    }
    for (const pollfd &p : fds)
        if (p.fd >= 0)
            ::close(p.fd);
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

    std::atomic<bool> stop{false};
    std::atomic<long> made{0};
    std::thread flooding(flood, QFile::encodeName(appDataPath() + QStringLiteral("/instance.sock")), connections,
                         std::cref(stop), std::ref(made));

    // The flood's first connections, then a window of plain flood for the CPU figure. The loop sleeps
    // while nothing happens, so the thread's CPU is the client's work.
    const auto runFor = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    QElapsedTimer wall;
    wall.start();
    while (made < connections && wall.elapsed() < 10000)
        runFor(10);
    const double cpuBefore = threadCpuSeconds();
    const long madeBefore = made;
    wall.restart();
    runFor(seconds * 1000);
    const double cpu = (threadCpuSeconds() - cpuBefore) / (double(wall.nsecsElapsed()) / 1e9);
    std::printf("flood: %d connections, %.0f made per second\n", connections,
                double(made - madeBefore) / (double(wall.nsecsElapsed()) / 1e9));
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
    stop = true;
    flooding.join();
    return 0;
}
