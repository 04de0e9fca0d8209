// The task centre refreshed 200 times over a list of tasks in mixed batches (60, or the count given
// as the first argument), one status changing each time: the UI work per refresh, from the engine's
// reply to the repaint, and the resident memory over the run. The engine is a loopback server in
// this process (with BENCH_NO_BATCH set, the tasks carry no batch id). The UI time may grow with the
// list, not faster: at most 4 ms at p95 per 60 tasks.
#include "core/gateway_state.h"
#include "pages/workspace/tasks_page.h"
#include "start/lz.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {


struct Engine
{
    QList<QJsonObject> tasks;

    QByteArray body(const QByteArray &path) const
    {
        QJsonObject o;
        if (path.startsWith("/api/health"))
            o = {{"ok", true}, {"engine_ready", true}};
        else if (path.startsWith("/api/platforms"))
            o = {{"list", QJsonArray{QJsonObject{{"key", "douyin"}, {"name", "抖音"}},
                                     QJsonObject{{"key", "xiaohongshu"}, {"name", "小红书"}},
                                     QJsonObject{{"key", "kuaishou"}, {"name", "快手"}}}}};
        else if (path.startsWith("/api/accounts"))
            o = {{"list", QJsonArray()}};
        else if (path.startsWith("/api/tasks")) {
            QJsonArray list;
            for (const QJsonObject &t : tasks)
                list.append(t);
            o = {{"list", list}};
        }
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    }
};

// Answers GET requests on kept-alive connections.
void serve(QTcpServer &server, Engine &engine)
{
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket *s = server.nextPendingConnection()) {
            s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, buffer, &engine] {
                *buffer += s->readAll();
                qsizetype end;
                while ((end = buffer->indexOf("\r\n\r\n")) >= 0) {
                    const QByteArray head = buffer->left(end);
                    buffer->remove(0, end + 4);
                    const QByteArray path = head.split(' ').value(1);
                    const QByteArray body = engine.body(path);
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: keep-alive\r\nContent-Length: "
                             + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    s->flush();
                }
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

QList<QJsonObject> mixedTasks(int count)
{
    // BENCH_NO_BATCH: every task without a batch id, all in one card.
    const bool noBatch = qEnvironmentVariableIsSet("BENCH_NO_BATCH");
    const QStringList statuses{"success", "running", "failed", "queued", "unknown", "success", "interrupted"};
    const QStringList kinds{"publish", "publish", "check", "login"};
    const QStringList platforms{"douyin", "xiaohongshu", "kuaishou"};
    QList<QJsonObject> out;
    int batch = 0;
    while (out.size() < count) {
        const int size = 1 + batch % 5;
        for (int j = 0; j < size && out.size() < count; ++j) {
            const int i = int(out.size());
            out.append(QJsonObject{{"id", QStringLiteral("task-%1").arg(i)},
                                   {"batch_id", noBatch ? QString() : QStringLiteral("batch-%1").arg(batch)},
                                   {"platform", platforms[i % 3]},
                                   {"account", QStringLiteral("账号%1").arg(i % 7)},
                                   {"kind", kinds[batch % 4]},
                                   {"title", QStringLiteral("春日穿搭分享 第%1期").arg(batch)},
                                   {"status", statuses[i % statuses.size()]},
                                   {"message", i % 3 ? QStringLiteral("正在上传视频") : QString()},
                                   {"created_at", "2026-12-15 08:30:00"}});
        }
        ++batch;
    }
    return out;
}

qint64 threadNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

qint64 residentKiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.value(1).toLongLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("LOCALAPPDATA", home.path().toUtf8());
    QApplication app(argc, argv);
    Lz::apply(app);
    const int count = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 60;

    // The engine answers from a thread of its own, so that only the client's work runs on this one.
    Engine engine;
    engine.tasks = mixedTasks(count);
    QThread engineThread;
    engineThread.start();
    auto *server = new QTcpServer;
    server->moveToThread(&engineThread);
    quint16 port = 0;
    QMetaObject::invokeMethod(
        server,
        [&] {
            serve(*server, engine);
            if (server->listen(QHostAddress::LocalHost, 0))
                port = server->serverPort();
        },
        Qt::BlockingQueuedConnection);
    if (!port) {
        std::printf("tasks page: cannot listen\n");
        return 1;
    }
    QCoro::waitFor(GatewayState::I().save(QStringLiteral("http://127.0.0.1:%1").arg(port), {}));
    if (!GatewayState::I().api()) {
        std::printf("tasks page: no engine client\n");
        return 1;
    }

    // No timer ticks during the run: each refresh is started here.
    TasksPage::setTimingsForTest({.refresh = std::chrono::hours(1), .logPoll = std::chrono::seconds(2)});
    TasksPage page;
    page.resize(1440, 900);
    page.show();
    QCoro::waitFor(page.load());
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();

    // What the page costs while nothing changes (its spinners run).
    const qint64 idle0 = threadNs();
    {
        QEventLoop idle;
        QTimer::singleShot(1000, &idle, &QEventLoop::quit);
        idle.exec();
    }
    const double idleMs = double(threadNs() - idle0) / 1e6;

    const QStringList cycle{"running", "success", "failed", "queued"};
    // Warm-up: every status once in every batch, so that first-time costs (glyphs of new labels,
    // the connection) are not counted as refresh work.
    for (int n = 0; n < count; ++n) {
        QMetaObject::invokeMethod(
            server,
            [&] { engine.tasks[n].insert("status", cycle[n % cycle.size()]); },
            Qt::BlockingQueuedConnection);
        QCoro::waitFor(page.load());
        QCoreApplication::processEvents();
    }
    QList<double> ms;
    QList<qint64> rss;
    const int refreshes = 200;
    for (int n = 0; n < refreshes; ++n) {
        QMetaObject::invokeMethod(
            server,
            [&] {
                // The next status in the cycle, so that every refresh changes one.
                QJsonObject &t = engine.tasks[(n * 7) % engine.tasks.size()];
                const qsizetype now = cycle.indexOf(t.value("status").toString());
                t.insert("status", cycle[(now + 1) % cycle.size()]);
            },
            Qt::BlockingQueuedConnection);
        // This thread's own time: waiting for the engine does not count, parsing, applying and
        // painting do. The repaint of what changed happens at the next pass of the event loop.
        const qint64 before = threadNs();
        QCoro::waitFor(page.load());
        QCoreApplication::processEvents();
        ms.append(double(threadNs() - before) / 1e6);
        rss.append(residentKiB());
    }
    QMetaObject::invokeMethod(server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    engineThread.quit();
    engineThread.wait();

    if (qEnvironmentVariableIsSet("BENCH_SERIES"))
        for (int i = 0; i < refreshes; i += 10)
            std::printf("%d: %.2f ms %lld KiB\n", i, ms[i], static_cast<long long>(rss[i]));
    QList<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const double p95 = sorted[int(sorted.size() * 0.95)];
    const double worst = sorted.last();
    const qint64 first = rss.first();
    const qint64 lo = *std::min_element(rss.begin(), rss.end());
    const qint64 hi = *std::max_element(rss.begin(), rss.end());
    // Flat: never more than 2 MiB above where it started (falling back as freed heap is returned is fine).
    const double growthMiB = double(hi - first) / 1024.0;
    const double spanMiB = double(hi - lo) / 1024.0;
    const double limit = 4.0 * qMax(1.0, count / 60.0);
    std::printf("tasks page: %d tasks, %d refreshes, UI thread time per refresh (reply to repaint) median %.2f ms, p95 %.2f ms, max %.2f ms "
                "(limit %.2f at p95)\n",
                count, refreshes, median, p95, worst, limit);
    std::printf("tasks page: resident %lld KiB after the first refresh, %lld KiB after the last (lowest %lld, highest "
                "%lld), at most %.2f MiB above the start (limit 2.00), span %.2f MiB\n",
                static_cast<long long>(first), static_cast<long long>(rss.last()), static_cast<long long>(lo),
                static_cast<long long>(hi), growthMiB, spanMiB);
    std::printf("tasks page: idle with the list shown, %.1f ms of UI thread time per second\n", idleMs);
    const bool pass = p95 <= limit && growthMiB <= 2.0;
    std::printf("tasks page: %s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
