// The publish draft against an engine state it is given: what it offers, switching the kind and
// adding images within the limit.
#include "core/publish/publish_draft.h"

#include "fakes/suite.h"

#include <QtTest>

namespace tst_publish_draft {

namespace {

// Builds a QString from a UTF-8 literal, so the Chinese titles in these tests compare as the same
// text the draft holds.
QString s(const char *utf8) { return QString::fromUtf8(utf8); }

// The key also serves as the name. noteMax left at 0 counts as no image limit: the "v" platform,
// built that way, is why the "without a limit given" row of addImages gets 18.
PlatformInfo platform(const char *key, bool video, bool note, qint64 noteMax = 0)
{
    PlatformInfo p;
    p.key = s(key);
    p.name = s(key);
    p.video = video;
    p.note = note;
    p.noteMax = noteMax;
    return p;
}

// "v" takes videos, "n" image notes of up to 3 images, "b" both with up to 5 images.
PublishDraft::Engine engine()
{
    // The order v, n, b matters: offered() keeps this order, so the note kind gives n before b. No
    // accounts are listed, since only platforms are looked at here.
    return {.platforms = {platform("v", true, false), platform("n", false, true, 3), platform("b", true, true, 5)},
            .accounts = {}};
}

// Reduces platforms to their keys so QCOMPARE checks both which platforms were offered and their
// order.
QStringList keys(const QList<PlatformInfo> &platforms)
{
    QStringList out;
    for (const PlatformInfo &p : platforms)
        out << p.key;
    return out;
}

} // namespace

class TestPublishDraft : public QObject
{
    Q_OBJECT
private slots:
    // offered() filters the engine's platforms by the draft's kind. "b" takes both kinds, so it
    // shows up in both rows.
    void offered_data()
    {
        QTest::addColumn<bool>("note");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("video") << false << QStringList{s("v"), s("b")};
        QTest::newRow("note") << true << QStringList{s("n"), s("b")};
    }
    void offered()
    {
        QFETCH(bool, note);
        QFETCH(QStringList, offered);
        PublishDraft d;
        d.isNote = note;
        QCOMPARE(keys(d.offered(engine())), offered);
        // An empty engine offers nothing, whatever the kind.
        QCOMPARE(keys(d.offered({})), QStringList());
    }

    // The kept keys follow the picked order, not the engine's order. For example, picked b, v, n
    // switched to a note keeps b, n. A picked key the engine does not list is dropped. Switching
    // to the same kind filters nothing, so a note platform "n" stays on a video draft.
    void switchKind_data()
    {
        QTest::addColumn<bool>("from");
        QTest::addColumn<bool>("to");
        QTest::addColumn<QStringList>("picked");
        QTest::addColumn<QStringList>("kept"); // the picked keys after the switch
        QTest::newRow("to note keeps the note platforms in picked order")
            << false << true << QStringList{s("b"), s("v"), s("n")} << QStringList{s("b"), s("n")};
        QTest::newRow("to video") << true << false << QStringList{s("n"), s("b")} << QStringList{s("b")};
        QTest::newRow("a key the engine does not list goes")
            << false << true << QStringList{s("gone"), s("b")} << QStringList{s("b")};
        QTest::newRow("the same kind changes nothing")
            << false << false << QStringList{s("v"), s("n")} << QStringList{s("v"), s("n")};
    }
    void switchKind()
    {
        QFETCH(bool, from);
        QFETCH(bool, to);
        QFETCH(QStringList, picked);
        QFETCH(QStringList, kept);
        PublishDraft d;
        // Every kind-bound field is filled so the test can see which ones the switch clears.
        d.isNote = from;
        d.plats = picked;
        d.video = s("/v.mp4");
        d.videoSize = 10;
        d.images = {s("/a.png")};
        d.libraryImages = {s("/a.png")};
        d.cover = s("/c.png");
        d.title = s("标题");
        // switchKind() returns true exactly when the kind really changes; the checks below use
        // that same flag.
        const bool switched = from != to;
        QCOMPARE(d.switchKind(to, engine()), switched);
        QCOMPARE(d.isNote, to);
        QCOMPARE(d.plats, kept);
        // The media and the cover belong to the old kind; what was typed stays.
        QCOMPARE(d.video.has_value(), !switched);
        QCOMPARE(d.videoSize.has_value(), !switched);
        QCOMPARE(d.images.isEmpty(), switched);
        QCOMPARE(d.libraryImages.isEmpty(), switched);
        QCOMPARE(d.cover.has_value(), !switched);
        QCOMPARE(d.title, s("标题"));
    }

    // A file from the content library: the kind follows its name; the platforms and the cover stay.
    void takeFile_data()
    {
        // The kind follows the file's extension regardless of case: ".JPG" counts as an image. An
        // extension that is neither image nor video, such as ".pdf", is treated as a video.
        QTest::addColumn<bool>("from");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("note");
        QTest::newRow("image into a video draft") << false << s("/lib/a.JPG") << true;
        QTest::newRow("video into a note") << true << s("/lib/a.mov") << false;
        QTest::newRow("any other file is a video") << false << s("/lib/a.pdf") << false;
    }
    void takeFile()
    {
        QFETCH(bool, from);
        QFETCH(QString, path);
        QFETCH(bool, note);
        PublishDraft d;
        d.isNote = from;
        d.plats = {s("v"), s("n")};
        d.video = s("/v.mp4");
        d.videoSize = 10;
        d.images = {s("/a.png"), s("/b.png")};
        d.cover = s("/c.png");
        d.takeFile(path);
        QCOMPARE(d.isNote, note);
        // An image replaces the whole strip with just itself. A video leaves the old images
        // untouched.
        const QStringList images = note ? QStringList(path) : QStringList({s("/a.png"), s("/b.png")});
        QCOMPARE(d.images, images);
        // The path is recorded as a library image only when the file became the draft's image.
        QCOMPARE(d.libraryImages.contains(path), note);
        QCOMPARE(d.video, note ? std::optional<QString>() : std::optional<QString>(path));
        // The old size is cleared in every row, even when the new file became the draft's video.
        QVERIFY(!d.videoSize);
        QCOMPARE(d.plats, (QStringList{s("v"), s("n")}));
        QCOMPARE(d.cover, std::optional<QString>(s("/c.png")));
    }

    // The limit is the smallest noteMax among the picked platforms. If none are picked, all engine
    // platforms count; a platform with 0 has no limit, and with no limit at all the result is 18.
    // For example, with b (5) and n (3) picked, the limit is 3, so 3 of 5 paths are added and 2
    // are left over. While there is room, a path already in the strip, or repeated in the paths,
    // is skipped without counting. Once the strip is full, every remaining path counts as left
    // over.
    void addImages_data()
    {
        QTest::addColumn<QStringList>("picked");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("leftOver");
        const QStringList none;
        QTest::newRow("room for all, behind the strip")
            << QStringList{s("b")} << QStringList{s("1")} << QStringList{s("2"), s("3")}
            << QStringList{s("1"), s("2"), s("3")} << 5 << 0;
        QTest::newRow("a path in the strip is skipped, not counted")
            << QStringList{s("n")} << QStringList{s("1")} << QStringList{s("1"), s("2"), s("2")}
            << QStringList{s("1"), s("2")} << 3 << 0;
        QTest::newRow("the smallest limit of the picked platforms")
            << QStringList{s("b"), s("n")} << none << QStringList{s("1"), s("2"), s("3"), s("4"), s("5")}
            << QStringList{s("1"), s("2"), s("3")} << 3 << 2;
        QTest::newRow("without a limit given, 18")
            << QStringList{s("v")} << none << QStringList{s("1")} << QStringList{s("1")} << 18 << 0;
        QTest::newRow("when full, a path in the strip counts too")
            << QStringList{s("n")} << QStringList{s("1"), s("2")} << QStringList{s("3"), s("1"), s("4")}
            << QStringList{s("1"), s("2"), s("3")} << 3 << 2;
        QTest::newRow("none picked: the limit of all platforms")
            << none << none << QStringList{s("1"), s("2"), s("3"), s("4")} << QStringList{s("1"), s("2"), s("3")} << 3
            << 1;
    }
    void addImages()
    {
        QFETCH(QStringList, picked);
        QFETCH(QStringList, before);
        QFETCH(QStringList, paths);
        QFETCH(QStringList, after);
        QFETCH(int, limit);
        QFETCH(int, leftOver);
        PublishDraft d;
        // addImages is exercised on a note draft, where images are the media.
        d.isNote = true;
        d.plats = picked;
        d.images = before;
        const PublishDraft::ImagesAdded added = d.addImages(paths, engine());
        QCOMPARE(d.images, after);
        // The limit is reported as a qint64, matching PlatformInfo::noteMax.
        QCOMPARE(added.limit, qint64(limit));
        QCOMPARE(added.leftOver, leftOver);
    }
};

LZ_TEST_GUILESS_MAIN(TestPublishDraft)
} // namespace tst_publish_draft
#include "tst_publish_draft.moc"
