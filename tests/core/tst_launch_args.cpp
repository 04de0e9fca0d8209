/*
 * Checks that LaunchArgs::parse picks a launch link and an initial page out of a list of
 * command-line arguments, with each parse_data row giving the arguments and both expected results.
 */
#include "start/core/launch_args.h"

#include "fakes/suite.h"

#include <QtTest>

namespace tst_launch_args {

class TestLaunchArgs : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("url");  // "<none>" when absent
        QTest::addColumn<QString>("page"); // "<none>" when absent
        // Absent optionals are compared through this marker, so a given but empty --page= stays
        // distinct from no page at all.
        const QString none = QStringLiteral("<none>");
        const QString t = QStringLiteral("qor://login?t=0123456789abcdef0123456789abcdef");

        QTest::newRow("nothing") << QStringList{} << none << none;
        QTest::newRow("link and page") << QStringList{t, "--page=tasks"} << t << "tasks";
        // Later values override earlier ones, for links and pages alike.
        QTest::newRow("later link wins") << QStringList{"lanzo://a", "qor://b"} << "qor://b" << none;
        QTest::newRow("later page wins") << QStringList{"--page=a", "--page=b"} << none << "b";
        QTest::newRow("empty page") << QStringList{"--page="} << none << "";
        QTest::newRow("upper-case scheme ignored") << QStringList{"LANZO://x", "QOR://y"} << none << none;
        // Only the exact --page= prefix counts; --pagex and the single-dash form are skipped.
        QTest::newRow("other flags ignored") << QStringList{"--minimized", "--pagex", "-page=a"} << none << none;
        // Everything after the first = is the page, including further = signs and spaces.
        QTest::newRow("page keeps the rest") << QStringList{"--page=a=b c"} << none << "a=b c";
        QTest::newRow("link after page") << QStringList{"--page=home", "lanzo://open"} << "lanzo://open" << "home";
    }

    void parse()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, url);
        QFETCH(QString, page);
        const LaunchArgs a = LaunchArgs::parse(args);
        QCOMPARE(a.launchUrl.value_or(QStringLiteral("<none>")), url);
        QCOMPARE(a.initialPage.value_or(QStringLiteral("<none>")), page);
    }
};

LZ_TEST_GUILESS_MAIN(TestLaunchArgs)
} // namespace tst_launch_args
#include "tst_launch_args.moc"
