#pragma once

#include "core/caps_union.h"
#include "core/engine_records.h"
#include "core/publish/publish_submission.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The draft of the publish editor and everything that follows from it and from the engine state.
// Plain data: the page keeps one and updates its widgets from it, and passes in the engine state.
struct PublishDraft
{
    // What the draft reads of the engine state.
    struct Engine
    {
        QList<PlatformInfo> platforms; // in the engine's order
        QList<AccountInfo> accounts;

        QList<AccountInfo> accountsOf(const QString &key) const;
    };

    // The texts of the inputs, as typed.
    QString title;
    QString desc;
    QString tags;
    QString schedule;
    QString collection;
    QString category;
    QString biliTid;
    QString shortTitle;

    std::optional<QString> video;
    std::optional<qint64> videoSize; // none when the video came from the content library
    QStringList images;              // in strip order
    QSet<QString> libraryImages;     // images of the strip that already lie on the engine
    std::optional<QString> cover;
    bool isNote = false;
    bool scheduled = false;
    bool draft = false;
    QString originality = QStringLiteral("original");
    bool advancedOpen = false;
    QStringList plats;                   // picked platform keys, in the order they were ticked
    QHash<QString, QStringList> accSel;  // chosen account names per key; no entry: all of them
    bool busy = false;
    QString progress;

    // The engine's platforms that take the current kind, in the engine's order.
    QList<PlatformInfo> offered(const Engine &engine) const;
    // The engine's platforms whose key is picked; all of them when none is.
    QList<PlatformInfo> pickedPlats(const Engine &engine) const;
    CapsUnion caps(const Engine &engine) const { return CapsUnion(pickedPlats(engine)); }
    qint64 titleMax(const Engine &engine) const;
    qint64 titleMin(const Engine &engine) const;
    qint64 imageMax(const Engine &engine) const;
    bool hasMedia() const;
    QString trimmedTitle() const { return title.trimmed(); }
    qsizetype titleLength() const { return trimmedTitle().size(); }

    QStringList accountsFor(const Engine &engine, const QString &key) const;
    QString accText(const Engine &engine, const QString &key) const;

    // A file handed over from the content library, already on the engine: an image makes the draft a
    // note of just that picture, anything else a video; the picked platforms and the cover stay.
    void takeFile(const QString &path);
    // Turns the draft into a video or an image note: the media and the cover go, and so do the
    // picked platforms that do not take the new kind. False when it is of that kind already.
    bool switchKind(bool note, const Engine &engine);
    // Adds images behind the strip within the image limit as it stands: a path already in the strip
    // is skipped while there is room; the ones that find no room are left out and counted.
    struct ImagesAdded
    {
        qint64 limit = 0;
        int leftOver = 0;
    };
    ImagesAdded addImages(const QStringList &paths, const Engine &engine);

    // Which of the advanced settings the picked platforms take.
    struct Advanced
    {
        bool cover = false;
        bool collection = false;
        bool partition = false;
        bool category = false;
        bool shortTitle = false;
        bool draft = false;
        bool originality = false;
        // The first picked platform with a category field that is Zhihu, when it gives values.
        std::optional<PlatformInfo> zhihu;
        bool any() const { return cover || collection || partition || category || shortTitle || draft || originality; }
    };
    Advanced advanced(const Engine &engine) const;
    int filledCount(const Engine &engine) const;
    QStringList warnings(const Engine &engine) const;

    // Why the draft cannot be sent, in the order the checks run; none when it can.
    struct Refusal
    {
        QString text;
        bool openAdvanced = false;
    };
    std::optional<Refusal> refusal(const Engine &engine, bool engineConnected) const;
    // What the submission sends; only for a draft without refusal.
    PublishPlan plan(const Engine &engine) const;

    // The title a file name gives: the name after the last "/" or "\" less one trailing extension.
    static QString titleFromPath(const QString &path);
    static bool isImagePath(const QString &path);
    // A partition id: decimal digits with an optional sign, or "0x" and hexadecimal digits.
    static std::optional<qint64> parseTid(const QString &text);
    // Where a dragged thumbnail lands: the drop index counts before the removal.
    static int dropTarget(int from, int to) { return from < to ? to - 1 : to; }

    struct Preset
    {
        qint64 id;
        const char *name;
    };
    static const QList<Preset> &biliPresets();
};
