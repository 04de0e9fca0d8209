/*
 * Checks the offline panel that LzOffline builds from LzOfflineOptions. The options helper wires
 * the retry, start and settings callbacks to counters in a Counts, so each button click can be
 * read back as a number. The tests cover the start button while starting, the width at which the
 * three step cards switch from a column to a row, and the joined features line. A picture pass
 * renders the panel at two widths and saves PNGs only when LANZO_GALLERY_DIR is set.
 */
#include "start/lz.h"
#include "ui/lz_btn.h"
#include "ui/lz_offline.h"
#include "ui/lz_text.h"

#include "fakes/suite.h"
#include "fakes/ui_find.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QtTest>

namespace tst_offline {

namespace {

// Click counters that the option callbacks bump; each test makes its own, so every count starts at
// zero.
struct Counts
{
    int start = 0;
    int retry = 0;
    int settings = 0;
};

// The lambdas capture c by reference, so c must outlive any panel built from these options.
// featuresLine replaces the three default features with its own list.
LzOfflineOptions options(Counts &c, bool starting, QStringList features = {QStringLiteral("模板库"),
                                                                             QStringLiteral("套用到发布"),
                                                                             QStringLiteral("套用到定时队列")})
{
    return {.title = QStringLiteral("模板库要等引擎"),
            .message = QStringLiteral("模板存在本机引擎里，引擎没连上时看不到。"),
            .steps = LzOffline::standardSteps(),
            .features = features,
            .onRetry = [&c] { ++c.retry; },
            .onStart = [&c] { ++c.start; },
            .onSettings = [&c] { ++c.settings; },
            .starting = starting};
}

// findChildren also returns hidden widgets, so this works on a panel that was never shown; only an
// exact match of the whole text counts.
bool showsText(QWidget *root, const QString &text)
{
    for (LzText *t : root->findChildren<LzText *>())
        if (t->text() == text)
            return true;
    return false;
}

} // namespace

class TestOffline : public QObject
{
    Q_OBJECT
private slots:
    // Lz styling is applied to the application once, before any panel exists, so sizes and colours
    // match the real app.
    void initTestCase() { Lz::apply(*qApp); }

    void buttonsRunTheirActions_data()
    {
        QTest::addColumn<bool>("starting");
        QTest::newRow("idle") << false;
        QTest::newRow("starting") << true;
    }

    void buttonsRunTheirActions()
    {
        QFETCH(bool, starting);
        Counts c;
        LzOffline panel(options(c, starting));
        panel.resize(900, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(panel.startButton()->text(), QStringLiteral("一键启动引擎"));
        // The spinner shows exactly in the starting row; idle shows the plain label.
        QCOMPARE(panel.startButton()->spinnerShown(), starting);
        click(panel.startButton());
        click(panel.retryButton());
        click(panel.settingsButton());
        // While starting, a click on the start button does not run onStart, so the row expects 0
        // there; retry and settings run once in both rows.
        QCOMPARE(c.start, starting ? 0 : 1);
        QCOMPARE(c.retry, 1);
        QCOMPARE(c.settings, 1);
        if (starting)
            QCOMPARE(panel.startButton()->spinnerColor(), QColor(Qt::white));
    }

    // The three step cards stand in a row only when their space is wider than 720.
    void stepsRowOrColumn_data()
    {
        QTest::addColumn<int>("space");
        QTest::addColumn<bool>("row");
        // 720 itself still gives a column: the row needs strictly more.
        QTest::newRow("720") << 720 << false;
        QTest::newRow("721") << 721 << true;
        QTest::newRow("400") << 400 << false;
    }

    void stepsRowOrColumn()
    {
        QFETCH(int, space);
        QFETCH(bool, row);
        Counts c;
        LzOffline panel(options(c, false));
        panel.resize(space + 40, 800); // 20 of inset at each side
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Layout settles asynchronously, so the width is polled until the 40 pixels of insets are
        // taken off.
        QTRY_COMPARE(panel.stepsBox()->width(), space);
        QTRY_COMPARE(panel.stepsInRow(), row);
        const QList<QWidget *> cards = panel.stepCards();
        QCOMPARE(cards.size(), 3);
        // Cards in a row share one y; in a column the second stands below the first.
        QTRY_COMPARE(cards[1]->y() == cards[0]->y(), row);
        // With 721: (721 - 24) / 3 = 232 after integer division, and the tolerance of one absorbs
        // the rounding of the real layout.
        if (row)
            QVERIFY(qAbs(cards[0]->width() - (space - 24) / 3) <= 1);
        else
            QCOMPARE(cards[0]->width(), space);
        QVERIFY(showsText(&panel, QStringLiteral("等它亮起来")));
        QVERIFY(showsText(&panel, QStringLiteral("窗口出现 Uvicorn running 就算好了，大约 5 秒")));
    }

    void featuresLine_data()
    {
        QTest::addColumn<QStringList>("features");
        QTest::addColumn<QString>("line");
        QTest::newRow("three") << QStringList{"定时队列", "到点自动提交", "补跑"}
                               << "这些功能要等引擎：定时队列、到点自动提交、补跑";
        QTest::newRow("one") << QStringList{"素材导入"} << "这些功能要等引擎：素材导入";
    }

    void featuresLine()
    {
        QFETCH(QStringList, features);
        QFETCH(QString, line);
        // The static join is checked on its own, then found again as a text in the built panel.
        QCOMPARE(LzOffline::featuresLine(features), line);
        Counts c;
        LzOffline panel(options(c, false, features));
        QVERIFY(showsText(&panel, line));
        QVERIFY(showsText(&panel, QStringLiteral("社区交流、需求对接、岚舟坊、资源中心不依赖引擎，随时可以逛。")));
    }

    void picture()
    {
        const QString dir = qEnvironmentVariable("LANZO_GALLERY_DIR");
        for (int width : {1000, 600}) {
            Counts c;
            QWidget sheet;
            QPalette pal = sheet.palette();
            pal.setColor(QPalette::Window, QColor::fromRgba(Lz::kPage));
            sheet.setPalette(pal);
            sheet.setAutoFillBackground(true);
            auto *col = new QVBoxLayout(&sheet);
            col->setContentsMargins(14, 12, 14, 16);
            // The 600-wide picture is built in the starting state, so both start-button looks get
            // a picture.
            col->addWidget(new LzOffline(options(c, width == 600)));
            col->addStretch(1);
            sheet.resize(width, 760);
            sheet.show();
            QVERIFY(QTest::qWaitForWindowExposed(&sheet));
            // Without the directory, the pass only checks that both widths can be shown.
            if (!dir.isEmpty())
                QVERIFY(sheet.grab().save(dir + QStringLiteral("/offline_%1.png").arg(width)));
        }
    }
};

LZ_TEST_MAIN(TestOffline)
} // namespace tst_offline
#include "tst_offline.moc"
