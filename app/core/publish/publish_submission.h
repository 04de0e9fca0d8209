#pragma once

#include "core/api.h"
#include "core/engine_api.h"
#include "core/publish/publish_batch.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// A file of a publish batch: a local one to upload, or one that already lies on the engine (handed
// over from the content library), whose path is sent as it is.
struct PublishFile
{
    QString path;
    bool onEngine = false;
    bool operator==(const PublishFile &) const = default;
};

// Everything one submission sends, copied out of the editor before the first upload.
struct PublishPlan
{
    bool isNote = false;
    std::optional<PublishFile> video;
    QList<PublishFile> images;
    std::optional<PublishFile> cover; // only when some picked platform takes one
    QString title;
    QString description;
    QStringList tags;
    QString schedule;
    QString collection;
    QString originality;
    QString shortTitle;
    bool draft = false;
    QList<PublishTarget> targets;

    // The batch to post, with the engine-side paths.
    PublishBatch batch(const QString &file, const QStringList &images, const QString &cover) const;
};

// Runs a plan against the engine: the uploads one after another, then the publish request. It needs
// nothing of the screen that started it, so it finishes when that screen is gone; progress texts go
// to the callback, which must check for itself whether anyone still listens.
class PublishSubmission
{
public:
    using Progress = std::function<void(const QString &)>;
    // Failures are thrown as the engine client throws them.
    static QCoro::Task<PublishReceipt> run(Api api, PublishPlan plan, Progress progress);
    // "正在上传素材…", with how far the video has come once the upload reports it.
    static QString videoProgress(std::optional<int> percent = std::nullopt);
};
