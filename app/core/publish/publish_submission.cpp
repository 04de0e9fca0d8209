/*
 * Turns a PublishPlan into engine-side paths and posts the batch. run uploads the note images one
 * by one, or the video and then its cover, each through enginePath, and sends progress texts along
 * the way. It then fills a PublishBatch with plan.batch and awaits its send. An upload that throws
 * ends the run before the publish request.
 */
#include "core/publish/publish_submission.h"

#include "start/core/json_read.h"

#include <algorithm>
#include <memory>

PublishBatch PublishPlan::batch(const QString &file, const QStringList &imagePaths, const QString &coverPath) const
{
    // The form keeps its default, full; the engine-side paths replace the plan's PublishFile
    // entries.
    PublishBatch b;
    b.file = file;
    b.images = imagePaths;
    b.title = title;
    b.description = description;
    b.tags = tags;
    b.isNote = isNote;
    b.schedule = schedule;
    b.cover = coverPath;
    b.collection = collection;
    b.originality = originality;
    b.shortTitle = shortTitle;
    b.draft = draft;
    b.targets = targets;
    return b;
}

QString PublishSubmission::videoProgress(std::optional<int> percent)
{
    const QString text = QStringLiteral("正在上传素材…");
    // Example: 42 gives "正在上传素材… 42%".
    return percent ? text + u' ' + QString::number(*percent) + u'%' : text;
}

namespace {

// The engine-side path of a file: uploaded, or as it is when it already lies on the engine.
QCoro::Task<QString> enginePath(Api api, PublishFile f, std::function<void(qint64, qint64)> sent)
{
    // A file already on the engine makes no request.
    if (f.onEngine)
        co_return f.path;
    const QJsonObject reply = co_await api.uploadFile(f.path, std::move(sent));
    co_return JsonRead::text(reply, QStringLiteral("path"));
}

} // namespace

QCoro::Task<PublishReceipt> PublishSubmission::run(Api api, PublishPlan plan, Progress progress)
{
    // Shown first for every plan, notes included.
    progress(videoProgress());
    QString file;
    QStringList images;
    QString cover;
    if (plan.isNote) {
        const qsizetype n = plan.images.size();
        for (qsizetype i = 0; i < n; ++i) {
            progress(QStringLiteral("正在上传第 %1/%2 张…").arg(i + 1).arg(n));
            // Images upload strictly in strip order, with no percentage.
            const QString path = co_await enginePath(api, plan.images[i], {});
            images.append(path);
        }
    } else if (plan.video) {
        // A big video takes minutes: the percentage of the request sent so far, each step once.
        auto shown = std::make_shared<int>(-1);
        // The counter sits in a shared_ptr because std::function copies the lambda. Starting from
        // -1, 0% is reported first. Example: 512 of 1024 bytes gives 50%, and later calls that
        // still give 50 show nothing.
        std::function<void(qint64, qint64)> sent = [progress, shown](qint64 done, qint64 total) {
            const int percent = total > 0 ? int(std::clamp<qint64>(done * 100 / total, 0, 100)) : 0;
            if (percent == *shown)
                return;
            *shown = percent;
            progress(videoProgress(percent));
        };
        file = co_await enginePath(api, *plan.video, std::move(sent));
        if (plan.cover) {
            progress(QStringLiteral("正在上传封面…"));
            cover = co_await enginePath(api, *plan.cover, {});
        }
    }
    // The count shown is the size of plan.targets, one per account.
    progress(QStringLiteral("正在提交 %1 个平台…").arg(plan.targets.size()));
    const PublishBatch batch = plan.batch(file, images, cover);
    co_return co_await batch.send(api);
}
