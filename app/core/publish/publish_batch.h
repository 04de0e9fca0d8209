#pragma once

#include "core/api.h"
#include "core/engine_api.h"
#include "core/ordered_json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

struct PublishTarget
{
    QString platform;
    QString account;
    QString category;
    bool operator==(const PublishTarget &) const = default;

    // A target key "<platform>|<account>", split at its last "|".
    static PublishTarget fromKey(const QString &key);
};

// One "/api/publish" request, the only place its body is written. The editor fills every key; the
// distribution card sends the short form: "file", "title", "description", "tags", "kind", "schedule"
// and "targets", its targets without "category".
struct PublishBatch
{
    enum class Form { full, card };
    Form form = Form::full;

    QString file;       // the engine-side path of the video; "" for an image note
    QStringList images; // engine-side paths, in strip order
    QString title;
    QString description;
    QStringList tags;
    bool isNote = false;
    QString schedule;
    QString cover;
    QString collection;
    QString originality = QStringLiteral("original");
    QString shortTitle;
    bool draft = false;
    QList<PublishTarget> targets;

    // The body, keys in their fixed order.
    OrderedJson body() const;
    QCoro::Task<PublishReceipt> send(Api api) const;

    // The card's batch: a video on the engine, the typed title (the file's name when blank) and the
    // target keys in the order they were chosen.
    static PublishBatch card(const QString &file, const QString &typedTitle, const QStringList &targetKeys);
};
