/*
 * Tests how the club record types read JSON, and the helpers they provide for text, paging and
 * compose checks. readAs() parses a record and turns one of its fields into a string, or returns
 * "type" when a RecordError is thrown, so fields_data can compare plain strings. Each row is
 * parsed while the table is built, and fields() only compares the results. The other tests call
 * fromJson or the static helpers directly.
 */
#include "core/club_records.h"
#include "start/core/json_read.h"

#include "fakes/suite.h"

#include <QJsonDocument>
#include <QtTest>

namespace tst_club_records {

namespace {

QJsonObject obj(const QByteArray &json)
{
    const QJsonDocument d = QJsonDocument::fromJson(json);
    // Q_ASSERT is active only in debug builds, so every JSON literal used here must be an object.
    Q_ASSERT(d.isObject());
    return d.object();
}

// The record read from json, or "type" when reading fails on a value's type.
template<typename R, typename F>
QString readAs(const QByteArray &json, F field)
{
    try {
        // Only RecordError is caught; any other exception escapes and fails the test.
        return field(R::fromJson(obj(json)));
    } catch (const RecordError &) {
        return QStringLiteral("type");
    }
}

QString yes(bool b)
{
    return b ? QStringLiteral("yes") : QStringLiteral("no");
}

} // namespace

class TestClubRecords : public QObject
{
    Q_OBJECT
private slots:
    void fields_data()
    {
        QTest::addColumn<QString>("got");
        QTest::addColumn<QString>("want");
        const auto post = [](const char *json, auto f) { return readAs<ClubPost>(json, f); };
        // For ClubPost flags, only the number 1 or true counts as yes. The text "1" and the number
        // 2 both give no.
        QTest::newRow("is_top 1") << post(R"({"is_top":1})", [](const ClubPost &p) { return yes(p.isTop); }) << "yes";
        QTest::newRow("is_top true") << post(R"({"is_top":true})", [](const ClubPost &p) { return yes(p.isTop); }) << "yes";
        QTest::newRow("is_top text 1") << post(R"({"is_top":"1"})", [](const ClubPost &p) { return yes(p.isTop); }) << "no";
        QTest::newRow("is_top 2") << post(R"({"is_featured":2})", [](const ClubPost &p) { return yes(p.isFeatured); }) << "no";
        // Integer fields reject text, and a fractional number is truncated: 12.9 reads as 12.
        QTest::newRow("views text fails") << post(R"({"views":"12"})", [](const ClubPost &p) { return QString::number(p.views); }) << "type";
        QTest::newRow("views truncated") << post(R"({"views":12.9})", [](const ClubPost &p) { return QString::number(p.views); }) << "12";
        // Text fields accept a number, turned into its digits, and treat null as empty.
        QTest::newRow("title number") << post(R"({"title":5})", [](const ClubPost &p) { return p.title; }) << "5";
        QTest::newRow("title null") << post(R"({"title":null})", [](const ClubPost &p) { return p.title; }) << "";
        // tags is not stored in ClubPost, but its type is still checked, so a string makes the
        // whole read fail.
        QTest::newRow("tags not kept but checked") << post(R"({"tags":"a,b"})", [](const ClubPost &) { return QString(); }) << "type";
        // total comes from the reply, not from the list: 2 entries are read while the total is 9.
        QTest::newRow("page total") << readAs<ClubPostPage>(R"({"list":[{"id":1},{"id":2}],"total":9,"page":1})",
                                                            [](const ClubPostPage &p) { return QStringLiteral("%1/%2").arg(p.list.size()).arg(p.total); })
                                    << "2/9";
        QTest::newRow("page as text fails") << readAs<ClubPostPage>(R"({"page":"1"})", [](const ClubPostPage &) { return QString(); })
                                            << "type";
        // Hot tags are read as name and count pairs and top posts as id and title pairs, and the
        // numeric title 8 comes out as "8".
        QTest::newRow("hot") << readAs<ClubHot>(R"({"total":3,"tags":[{"name":"剪辑","count":4}],"top":[{"id":7,"title":8}]})",
                                                [](const ClubHot &h) {
                                                    return QStringLiteral("%1 %2:%3 %4:%5").arg(h.total).arg(h.tags[0].first).arg(h.tags[0].second)
                                                        .arg(h.top[0].first).arg(h.top[0].second);
                                                })
                             << "3 剪辑:4 7:8";
        QTest::newRow("hot tags text") << readAs<ClubHot>(R"({"tags":"x"})", [](const ClubHot &) { return QString(); }) << "type";
        // An integer rating is read as a number with a fraction (4 shows as 4.0). An absent rating
        // gives 0, and a text rating fails.
        QTest::newRow("product rating 4") << readAs<MallItem>(R"({"rating":4})", [](const MallItem &m) { return QString::number(m.rating, 'f', 1); })
                                          << "4.0";
        QTest::newRow("product rating absent") << readAs<MallItem>(R"({})", [](const MallItem &m) { return QString::number(m.rating); }) << "0";
        QTest::newRow("product rating text") << readAs<MallItem>(R"({"rating":"4.5"})", [](const MallItem &m) { return QString::number(m.rating); })
                                             << "type";
        // Each highlight of any scalar type becomes text, so true becomes "true".
        QTest::newRow("product highlights") << readAs<MallItem>(R"({"highlights":["快",3,true]})",
                                                                [](const MallItem &m) { return m.highlights.join(u'|'); })
                                            << "快|3|true";
        // Missing colours take fixed defaults, a null colour also takes the default, and a given
        // "#000" is kept.
        QTest::newRow("tool default colours") << readAs<MarketTool>(R"({"k":"t"})", [](const MarketTool &t) { return t.color + u' ' + t.bg; })
                                              << "#6d5ce8 #f1edff";
        QTest::newRow("tool null colours") << readAs<MarketTool>(R"({"color":null,"bg":"#000"})",
                                                                 [](const MarketTool &t) { return t.color + u' ' + t.bg; })
                                           << "#6d5ce8 #000";
        // Unlike ClubPost flags, mine is no for the number 1.
        QTest::newRow("chat mine") << readAs<ChatMsg>(R"({"id":3,"mine":1,"type":"img"})",
                                                      [](const ChatMsg &m) { return QString::number(m.id) + yes(m.mine); })
                                   << "3no";
        QTest::newRow("resource") << readAs<ResourceItem>(R"({"id":2,"points":10,"size":"12 MB","downloaded":true})",
                                                          [](const ResourceItem &r) { return QStringLiteral("%1 %2 %3 ").arg(r.id).arg(r.points).arg(r.size) + yes(r.downloaded); })
                                  << "2 10 12 MB yes";
        // The invalid string id fails the whole read, even though only authorTitle is inspected.
        QTest::newRow("case author_title") << readAs<CaseItem>(R"({"author_title":"运营","id":"x"})", [](const CaseItem &c) { return c.authorTitle; })
                                           << "type";
        // A numeric budget is kept as text, "500".
        QTest::newRow("need") << readAs<NeedItem>(R"({"budget":500,"people":3,"tags":["a"]})",
                                                  [](const NeedItem &n) { return n.budget + u' ' + QString::number(n.people) + u' ' + n.tags.join(u','); })
                              << "500 3 a";
    }
    void fields()
    {
        QFETCH(QString, got);
        QFETCH(QString, want);
        QCOMPARE(got, want);
    }

    void detail()
    {
        // With no post object, the post fields keep their defaults (id 0, empty title), and
        // replies are still read from the top level.
        const ClubPostDetail d = ClubPostDetail::fromJson(obj(R"({"replies":[{"content":"好","author":"b","id":1}]})"));
        QCOMPARE(d.id, 0);
        QCOMPARE(d.title, QString());
        QCOMPARE(d.replies.size(), 1);
        QCOMPARE(d.replies[0].content, QStringLiteral("好"));

        const ClubPostDetail full = ClubPostDetail::fromJson(
            obj(R"({"post":{"id":4,"liked":true,"tags":["x"],"related":[{"id":5,"title":"相关"}]},"replies":[]})"));
        QCOMPARE(full.id, 4);
        QVERIFY(full.liked);
        QCOMPARE(full.related.size(), 1);
        QCOMPARE(full.related[0].second, QStringLiteral("相关"));

        // post must be an object, and every related entry must be an object too.
        QVERIFY_THROWS_EXCEPTION(RecordError, ClubPostDetail::fromJson(obj(R"({"post":"x"})")));
        QVERIFY_THROWS_EXCEPTION(RecordError, ClubPostDetail::fromJson(obj(R"({"post":{"related":[1]}})")));
    }

    void plainContent_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("want");
        // Any case of br, with or without spaces or a closing slash, becomes a newline.
        QTest::newRow("br forms") << "a<BR/>b<br>c<br  />d<Br >e" << "a\nb\nc\nd\ne";
        QTest::newRow("entities") << "1&nbsp;&lt;b&gt;" << "1 <b>";
        // &amp; is decoded last, so "&amp;lt;" becomes "&lt;" and not "<".
        QTest::newRow("amp last") << "&amp;lt;" << "&lt;";
        // Tags other than br and entities other than the ones above stay as written.
        QTest::newRow("other tags stay") << "<b>x</b><img src=y>" << "<b>x</b><img src=y>";
        QTest::newRow("other entities stay") << "&quot;&#39;" << "&quot;&#39;";
    }
    void plainContent()
    {
        QFETCH(QString, content);
        QFETCH(QString, want);
        ClubPostDetail d;
        d.content = content;
        QCOMPARE(d.plainContent(), want);
    }

    void replyText_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("shown");
        QTest::newRow("upper break") << QStringLiteral("a<BR />b") << QStringLiteral("a\nb");
        QTest::newRow("plain break") << QStringLiteral("a<br>b<br/>c") << QStringLiteral("a\nb\nc");
        // Unlike ClubPostDetail, a reply turns &nbsp; into a space but leaves &lt; encoded.
        QTest::newRow("nbsp, lt kept") << QStringLiteral("a&nbsp;&lt;b") << QStringLiteral("a &lt;b");
        QTest::newRow("markup stays text") << QStringLiteral("<b>x</b>") << QStringLiteral("<b>x</b>");
    }
    void replyText()
    {
        QFETCH(QString, content);
        QFETCH(QString, shown);
        ClubReply r;
        r.content = content;
        QCOMPARE(r.plainContent(), shown);
    }

    void pageCount_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("pages");
        // At least one page is always reported, even for zero posts.
        QTest::newRow("0") << qint64(0) << 1;
        // 40 gives 2 pages and 41 gives 3, which means 20 posts per page, rounded up.
        QTest::newRow("40") << qint64(40) << 2;
        QTest::newRow("41") << qint64(41) << 3;
        // 250000 posts would make 12500 pages at 20 per page, but the count is capped at 9999.
        QTest::newRow("250000") << qint64(250000) << 9999;
    }
    void pageCount()
    {
        QFETCH(qint64, total);
        QFETCH(int, pages);
        QCOMPARE(ClubPostPage::pageCount(total), pages);
    }

    void composeCheck_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("problem");
        // The title is checked first: a two-character title is reported even though the body is
        // also too short. A four-character body is too short, and five characters pass, giving an
        // empty string.
        QTest::newRow("short title wins")
            << QStringLiteral("标题") << QStringLiteral("短") << QStringLiteral("标题至少 3 个字");
        QTest::newRow("short body") << QStringLiteral("三个字") << QStringLiteral("四个字啊")
                                    << QStringLiteral("正文太短");
        QTest::newRow("fine") << QStringLiteral("三个字") << QStringLiteral("五个字正文") << QString();
    }
    void composeCheck()
    {
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, problem);
        QCOMPARE(ClubPost::composeCheck(title, body), problem);
    }
};

LZ_TEST_GUILESS_MAIN(TestClubRecords)
} // namespace tst_club_records
#include "tst_club_records.moc"
