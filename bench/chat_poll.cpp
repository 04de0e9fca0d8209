// A chat room receiving messages by polls: the UI work of one poll (applying it and laying the list
// out) and the memory held, after every 500 messages, then while polls bring nothing new.
#include "core/club_records.h"
#include "pages/chat_page.h"
#include "ui/lz.h"

#include "fakes/fake_service.h"

#include <QJsonArray>
#include <QJsonObject>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>

namespace {

long rssKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * 4 : -1;
}

ChatMsg message(qint64 id)
{
    ChatMsg m;
    m.id = id;
    m.content = QStringLiteral("第 %1 条消息：今天的素材剪完了，大家帮忙看看开头三秒够不够抓人？").arg(id);
    m.author = id % 3 ? QStringLiteral("老周") : QStringLiteral("alice");
    m.mine = id % 3 == 0;
    m.time = QStringLiteral("10:%1").arg(id % 60, 2, 10, QLatin1Char('0'));
    return m;
}

// One poll's UI work: apply, then the layout and scroll that follow before the next frame.
double pollMs(ChatPage &page, const QList<ChatMsg> &msgs)
{
    QElapsedTimer t;
    t.start();
    page.applyPolled(1, msgs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int total = argc > 1 ? atoi(argv[1]) : 5000;
    const int perPoll = argc > 2 ? atoi(argv[2]) : 1;
    // The room and its first message come from a local fake service, as on a first visit.
    FakeService service;
    qputenv("LANZO_SERVICE_ORIGIN", service.origin().toUtf8());
    service.scriptAction(QStringLiteral("club.php"), QStringLiteral("chat/rooms"),
                         Reply::json(QJsonObject{{"ok", true}, {"list", QJsonArray{QJsonObject{{"id", 1}, {"name", "大厅"}}}}}));
    service.scriptAction(QStringLiteral("club.php"), QStringLiteral("chat/messages"),
                         Reply::json(QJsonObject{{"ok", true}, {"list", QJsonArray{QJsonObject{{"id", 0}, {"content", "早"}}}}}));
    ChatPage page;
    page.resize(1200, 800);
    page.show();
    page.pollTimer()->stop();
    QElapsedTimer boot;
    boot.start();
    while (page.messages().isEmpty() && boot.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    page.pollTimer()->stop();
    if (page.messages().isEmpty()) {
        std::fprintf(stderr, "the room did not load\n");
        return 1;
    }
    const long rss0 = rssKb();
    std::printf("messages  rss_kb  kb_per_msg  poll_ms_p50  poll_ms_p99  poll_ms_max\n");
    QList<double> window;
    qint64 next = 1;
    double worst = 0;
    while (next <= total) {
        QList<ChatMsg> batch;
        for (int i = 0; i < perPoll && next <= total; ++i)
            batch << message(next++);
        const double ms = pollMs(page, batch);
        window << ms;
        worst = std::max(worst, ms);
        if ((next - 1) % 500 == 0) {
            std::sort(window.begin(), window.end());
            const long rss = rssKb();
            std::printf("%8lld  %6ld  %10.2f  %11.2f  %11.2f  %11.2f\n", next - 1, rss,
                        double(rss - rss0) / double(next - 1), window[window.size() / 2],
                        window[std::min<qsizetype>(window.size() - 1, window.size() * 99 / 100)], window.last());
            window.clear();
        }
    }
    // Polls that bring only messages already shown: memory must stay where it is.
    const long before = rssKb();
    double emptyWorst = 0;
    for (int i = 0; i < 5000; ++i)
        emptyWorst = std::max(emptyWorst, pollMs(page, {message(total - (i % 10)), message(total - 20)}));
    std::printf("after 5000 polls with nothing new: rss_kb %ld -> %ld, shown %lld, worst poll %.2f ms\n", before,
                rssKb(), qlonglong(page.bubbleCount()), emptyWorst);
    std::printf("worst poll while adding: %.2f ms\n", worst);
    return 0;
}
