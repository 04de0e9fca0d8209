// A chat room receiving messages by polls: the UI work of one poll (applying it, laying the list out,
// jumping to the end and painting the frame), and the memory held as messages are kept and as polls
// bring nothing new.
//
//   bench_chat_poll [messages=5000] [per_poll=1] [empty_polls=5000]
//
// Then the window is resized with every message kept, as when dragging its edge.
#include "core/club_records.h"
#include "pages/club/chat_list.h"
#include "pages/club/chat_page.h"

#include "fakes/fake_service.h"

#include <QJsonArray>
#include <QJsonObject>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>

#include <malloc.h>

#include <algorithm>
#include <cstdio>

namespace {

// Resident memory, after handing freed heap back, so that figures follow what is held.
long rssKb()
{
    malloc_trim(0);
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
    if (id % 7 == 0) // now and then a message long enough to wrap
        m.content += QStringLiteral("如果不够的话我再改一版，顺便把字幕也换成更大的字号，手机上看得清楚一些，"
                                    "封面也重新做一张，标题放大，颜色对比再强一点，大家觉得怎么样？");
    m.author = id % 3 ? QStringLiteral("老周") : QStringLiteral("alice");
    m.mine = id % 3 == 0;
    m.time = QStringLiteral("10:%1").arg(id % 60, 2, 10, QLatin1Char('0'));
    return m;
}

// Times the events the message list and its viewport get: its own share of a width change (its
// resize, layout and paint), apart from the window's.
class TimedApp : public QApplication
{
public:
    using QApplication::QApplication;
    QSet<const QObject *> watched;
    qint64 spentNs = 0;

    bool notify(QObject *o, QEvent *e) override
    {
        if (!watched.contains(o) || m_depth > 0)
            return QApplication::notify(o, e);
        QElapsedTimer t;
        t.start();
        ++m_depth;
        const bool done = QApplication::notify(o, e);
        --m_depth;
        spentNs += t.nsecsElapsed();
        return done;
    }

private:
    int m_depth = 0;
};

// Counts the frames the message list paints.
class Frames : public QObject
{
public:
    int painted = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++painted;
        return false;
    }
};

// One poll's UI work: apply, then everything the event loop does for it up to the painted frame.
// applyMs, when given, takes the part spent in applying the answer to the model.
double pollMs(ChatPage &page, Frames &frames, const QList<ChatMsg> &msgs, double *applyMs = nullptr)
{
    QElapsedTimer t;
    t.start();
    const int before = frames.painted;
    const bool added = page.applyPolled(1, msgs);
    if (applyMs)
        *applyMs = t.nsecsElapsed() / 1e6;
    for (int i = 0; i < 4 && (!added || frames.painted == before); ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (!added && i == 1)
            break; // nothing new: nothing to paint
    }
    return t.nsecsElapsed() / 1e6;
}

struct Stats
{
    double p50, p95, max;
};

Stats stats(QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min<qsizetype>(ms.size() - 1, qsizetype(q * ms.size()))]; };
    return {at(0.5), at(0.95), ms.last()};
}

} // namespace

int main(int argc, char **argv)
{
    // Each new window size makes the window's backing store again. With glibc's moving thresholds
    // (and the trims below) the old one goes back to the system and the new one is faulted in page by
    // page, at changes the allocator picks; fixed thresholds leave that to sizes not seen before.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    TimedApp app(argc, argv);
    const int total = argc > 1 ? atoi(argv[1]) : 5000;
    const int perPoll = argc > 2 ? std::max(1, atoi(argv[2])) : 1;
    const int emptyPolls = argc > 3 ? atoi(argv[3]) : 5000;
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
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    Frames frames;
    page.messageList()->viewport()->installEventFilter(&frames);

    // A width change costs the event-loop work up to its painted frame; rows measured later in the
    // background must keep every later pass of the event loop short too.
    const auto step = [] {
        QElapsedTimer t;
        t.start();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return t.nsecsElapsed() / 1e6;
    };
    ChatList *list = page.messageList();
    app.watched = {list, list->viewport()};
    QList<double> resized, own, passes, settled;
    const auto widthChange = [&](int width, bool settle) {
        QElapsedTimer t;
        t.start();
        const int before = frames.painted;
        app.spentNs = 0;
        page.resize(width, 800);
        for (int j = 0; j < 4 && frames.painted == before; ++j)
            step();
        resized << t.nsecsElapsed() / 1e6;
        own << app.spentNs / 1e6;
        if (!settle)
            return;
        while (list->settling())
            passes << step();
        settled << t.nsecsElapsed() / 1e6;
    };
    // The same drag with the room's one message: what the window costs whatever the list holds.
    for (int width = 900; width <= 1200; width += 10)
        widthChange(width, false);
    const Stats bare = stats(resized);
    std::printf("drag from 900 to 1200 px with one message: per width p50 %.1f ms, max %.1f ms (the list's own "
                "part max %.1f ms)\n", bare.p50, bare.max, stats(own).max);
    resized.clear();
    own.clear();

    std::printf("%d messages, %d per poll, list %d px wide\n", total, perPoll, page.messageList()->listWidth());
    std::printf("messages  rss_kb  poll_ms_p50  poll_ms_p95  poll_ms_max   (polls since the previous line)\n");
    // The samples are reserved before memory is first read, so that only the page's memory is counted.
    QList<double> window, all, applied, empty;
    QList<QPair<int, long>> rssAt;
    const auto hold = [](QList<double> &list, int n) {
        list.resize(n); // written, so that its pages are resident already
        list.clear();   // keeps the capacity
    };
    hold(window, 500);
    hold(all, total);
    hold(applied, total);
    hold(empty, emptyPolls);
    rssAt.reserve(total / 500 + 2);
    const long rss0 = rssKb();
    qint64 next = 1;
    while (next <= total) {
        QList<ChatMsg> batch;
        for (int i = 0; i < perPoll && next <= total; ++i)
            batch << message(next++);
        double apply = 0;
        const double ms = pollMs(page, frames, batch, &apply);
        applied << apply;
        window << ms;
        all << ms;
        const int shown = int(next - 1);
        if (shown % 500 == 0 || next > total) {
            const Stats s = stats(window);
            const long rss = rssKb();
            rssAt << qMakePair(shown, rss);
            std::printf("%8d  %6ld  %11.2f  %11.2f  %11.2f\n", shown, rss, s.p50, s.p95, s.max);
            window.clear();
        }
    }
    const Stats s = stats(all);
    const Stats a = stats(applied);
    std::printf("all %lld adding polls: p50 %.2f ms, p95 %.2f ms, max %.2f ms; frames painted %d\n",
                qlonglong(all.size()), s.p50, s.p95, s.max, frames.painted);
    std::printf("of which applying to the model: p50 %.3f ms, p95 %.3f ms, max %.3f ms\n", a.p50, a.p95, a.max);

    // Memory per message kept: the least-squares slope of rss over the messages held.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto &[n, kb] : std::as_const(rssAt)) {
        sx += n;
        sy += kb;
        sxx += double(n) * n;
        sxy += double(n) * kb;
    }
    const double k = double(rssAt.size());
    const double slope = (k * sxy - sx * sy) / (k * sxx - sx * sx);
    std::printf("memory per message kept: %.3f KB (slope over %lld points); %ld KB over %d messages\n", slope,
                qlonglong(rssAt.size()), rssAt.last().second - rss0, total);

    // Polls that bring only messages already shown, or nothing: memory must stay where it is.
    const long before = rssKb();
    for (int i = 0; i < emptyPolls; ++i) {
        const QList<ChatMsg> again = i % 2 ? QList<ChatMsg>{} : QList<ChatMsg>{message(total - (i % 10)), message(total - 20)};
        empty << pollMs(page, frames, again);
    }
    const long after = rssKb();
    const Stats e = stats(empty);
    std::printf("%d polls with nothing new at %lld rows: rss_kb %ld -> %ld (%.4f KB per poll), poll p50 %.3f ms, max %.3f ms\n",
                emptyPolls, qlonglong(page.bubbleCount()), before, after, double(after - before) / std::max(1, emptyPolls),
                e.p50, e.max);

    // Resizing the window with every message kept: wrapped rows are measured again at the new width.
    for (int i = 0; i < 20; ++i)
        widthChange(i % 2 ? 1200 : 900, true);
    const Stats r = stats(resized);
    const Stats rOwn = stats(own);
    const Stats pass = stats(passes.isEmpty() ? QList<double>{0} : passes);
    const Stats measured = stats(settled);
    // The first change after the memory figures makes the window's backing store on a trimmed heap.
    const double rest = *std::max_element(resized.cbegin() + 1, resized.cend());
    std::printf("resize between 900 and 1200 px at %lld rows: to the painted frame p50 %.1f ms, max %.1f ms "
                "(the first %.1f ms, the others at most %.1f ms); the list's own part p50 %.1f ms, max %.1f ms; "
                "later passes of the event loop max %.1f ms (%lld); every row measured after p50 %.1f ms\n",
                qlonglong(page.bubbleCount()), r.p50, r.max, resized.first(), rest, rOwn.p50, rOwn.max, pass.max,
                qlonglong(passes.size()), measured.p50);

    // Dragging the edge: a new width every frame, the background never given time to finish.
    resized.clear();
    own.clear();
    for (int width = 900; width <= 1200; width += 10)
        widthChange(width, false);
    const Stats d = stats(resized);
    const Stats dOwn = stats(own);
    passes.clear();
    while (list->settling())
        passes << step();
    std::printf("drag from 900 to 1200 px in 10 px steps: per width p50 %.1f ms, max %.1f ms (the list's own part "
                "p50 %.1f ms, max %.1f ms); then %lld passes, max %.1f ms\n",
                d.p50, d.max, dOwn.p50, dOwn.max, qlonglong(passes.size()),
                stats(passes.isEmpty() ? QList<double>{0} : passes).max);
    return 0;
}
