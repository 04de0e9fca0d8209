// Reading a task list of 10,000 tasks into records, against parsing its JSON alone.
#include "core/api.h"
#include "core/engine_api.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>

namespace {

// Fields cycle at different periods: eight tasks share each batch, statuses rotate through four
// values, and every task with i % 4 == 3 is failed and carries a message.
QByteArray taskList(int count)
{
    QJsonArray list;
    const QStringList statuses{"queued", "running", "success", "failed"};
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"id", QStringLiteral("task-%1").arg(i)},
                                {"batch_id", QStringLiteral("batch-%1").arg(i / 8)},
                                {"platform", i % 2 ? "douyin" : "xiaohongshu"},
                                {"account", QStringLiteral("账号%1").arg(i % 37)},
                                {"kind", "publish"},
                                {"title", QStringLiteral("春日穿搭分享 第%1期").arg(i)},
                                {"status", statuses[i % 4]},
                                {"message", i % 4 == 3 ? "登录状态已失效，请重新扫码" : ""},
                                {"created_at", "2026-12-15 08:30:00"},
                                {"progress", i % 100},
                                {"log_path", QStringLiteral("/engine/logs/task-%1.log").arg(i)}});
    return QJsonDocument(QJsonObject{{"list", list}}).toJson(QJsonDocument::Compact);
}

// Returns the fastest of rounds runs in milliseconds, so rounds slowed by outside noise do not
// count.
template<typename F>
double bestMs(int rounds, F f)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace

int main()
{
    const QByteArray body = taskList(10000);
    // Sizes from both parses are summed here and the sum is used in the printf, so the compiler
    // must keep both pieces of work.
    qsizetype sink = 0;
    const int rounds = 30;
    const double parse = bestMs(rounds, [&] { sink += QJsonDocument::fromJson(body).object().size(); });
    const double read = bestMs(rounds, [&] { sink += EngineApi::readTaskBody(body).size(); });
    // Read time over parse time: for example 1.5 means building the task records costs half again
    // as much as the bare JSON parse, the most that still passes.
    const double ratio = read / parse;
    std::printf("tasks 10000 (%lld bytes): JSON parse %.2f ms, into TaskInfo %.2f ms, ratio %.2f (limit 1.50)%s\n",
                static_cast<long long>(body.size()), parse, read, ratio, sink ? "" : " ");
    std::printf("tasks: %s\n", ratio <= 1.5 ? "PASS" : "FAIL");
    return ratio <= 1.5 ? 0 : 1;
}
