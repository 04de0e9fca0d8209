#include "core/publish/publish_submission.h"

OrderedJson PublishPlan::body(const QString &file, const QStringList &imagePaths, const QString &coverPath) const
{
    QList<OrderedJson> imageItems;
    for (const QString &p : imagePaths)
        imageItems.append(p);
    QList<OrderedJson> tagItems;
    for (const QString &t : tags)
        tagItems.append(t);
    QList<OrderedJson> targetItems;
    for (const PublishTarget &t : targets)
        targetItems.append(OrderedJson::object({{QStringLiteral("platform"), t.platform},
                                                {QStringLiteral("account"), t.account},
                                                {QStringLiteral("category"), t.category}}));
    return OrderedJson::object({
        {QStringLiteral("file"), file},
        {QStringLiteral("images"), OrderedJson::array(imageItems)},
        {QStringLiteral("title"), title},
        {QStringLiteral("description"), description},
        {QStringLiteral("tags"), OrderedJson::array(tagItems)},
        {QStringLiteral("kind"), isNote ? "note" : "video"},
        {QStringLiteral("schedule"), schedule},
        {QStringLiteral("cover"), coverPath},
        {QStringLiteral("collection"), collection},
        {QStringLiteral("category"), ""},
        {QStringLiteral("originality"), originality},
        {QStringLiteral("short_title"), shortTitle},
        {QStringLiteral("draft"), draft},
        {QStringLiteral("targets"), OrderedJson::array(targetItems)},
    });
}

QCoro::Task<PublishReceipt> PublishSubmission::run(Api api, PublishPlan plan, Progress progress)
{
    const EngineApi engine(api);
    auto enginePath = [&engine](const PublishFile &f) -> QCoro::Task<QString> {
        if (f.onEngine)
            co_return f.path;
        co_return co_await engine.upload(f.path);
    };

    progress(QStringLiteral("正在上传素材…"));
    QString file;
    QStringList images;
    QString cover;
    if (plan.isNote) {
        const qsizetype n = plan.images.size();
        for (qsizetype i = 0; i < n; ++i) {
            progress(QStringLiteral("正在上传第 %1/%2 张…").arg(i + 1).arg(n));
            images.append(co_await enginePath(plan.images[i]));
        }
    } else if (plan.video) {
        file = co_await enginePath(*plan.video);
        if (plan.cover) {
            progress(QStringLiteral("正在上传封面…"));
            cover = co_await enginePath(*plan.cover);
        }
    }
    progress(QStringLiteral("正在提交 %1 个平台…").arg(plan.targets.size()));
    co_return co_await engine.publish(plan.body(file, images, cover));
}
