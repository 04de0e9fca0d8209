// The UI work of one keystroke in the publish editor's title with 11 platforms and 200 accounts:
// the key event, the updates it causes and the layout and paint that follow, median of 200.
#include "core/engine_records.h"
#include "core/gateway_state.h"
#include "core/navigation.h"
#include "pages/publish/publish_page.h"
#include "start/lz.h"
#include "ui/lz_input.h"

#include "fakes/await.h"
#include "fakes/fake_engine.h"
#include "fakes/test_env.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    // A platform the caller chose is kept; offscreen is used only when none is set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LANZO_TEST_MODE", "true");
    QApplication app(argc, argv);
    Lz::apply(app);

    TestHome home;
    FakeEngine engine;
    engine.platforms = builtinPlatformObjects();
    const QList<PlatformInfo> &platforms = builtinPlatforms();
    // 200 accounts are spread over the built-in platforms in turn; every account with i % 7 == 0
    // gets false as the third argument.
    for (int i = 0; i < 200; ++i)
        engine.addAccount(platforms[i % platforms.size()].key, QStringLiteral("账号%1").arg(i), i % 7 != 0);
    // The count check below ends the bench with code 2 when the 200 accounts did not arrive.
    outcome(GatewayState::I().save(engine.origin(), {}));
    if (GatewayState::I().accounts().size() != 200) {
        std::printf("publish typing: engine state not loaded\n");
        return 2;
    }

    pendingPublishFile().set(QStringLiteral("/engine/uploads/clip.mp4"));
    PublishPage page;
    page.resize(1440, 1000);
    page.show();
    page.toggleAll();
    page.setAdvancedOpen(true);
    QTest::qWait(50);

    QLineEdit *edit = page.titleInput()->lineEdit();
    edit->setText(QString());
    edit->setFocus();
    double keyMs = 0;
    // Returns the whole cost of one key: the key event, then the posted events and one pass of the
    // event loop. keyMs adds only the part up to the key event's return.
    auto keystroke = [&](QChar c) {
        QElapsedTimer t;
        t.start();
        QTest::keyClick(edit, c.toLatin1());
        keyMs += double(t.nsecsElapsed()) / 1e6;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return double(t.nsecsElapsed()) / 1e6;
    };
    // Twenty warm-up keys, then the text is cleared and keyMs reset, so first-time costs stay out
    // of the measured 200.
    for (int i = 0; i < 20; ++i)
        keystroke(u'w');
    edit->setText(QString());
    QCoreApplication::processEvents();

    keyMs = 0;
    std::vector<double> ms;
    for (int i = 0; i < 200; ++i)
        ms.push_back(keystroke(QChar(u'a' + i % 26)));
    std::sort(ms.begin(), ms.end());
    // With 200 sorted times the median is the mean of indexes 99 and 100, and index 179, the 180th
    // time, is the 90th percentile.
    const double median = (ms[99] + ms[100]) / 2;
    const double p90 = ms[179];
    std::printf("publish typing (11 platforms, 200 accounts, %d picked, 200 keystrokes): median %.3f ms, p90 %.3f ms, "
                "max %.3f ms (limit 4.00)\n",
                int(page.state().plats.size()), median, p90, ms.back());
    std::printf("publish typing: key event and updates %.3f ms on average, the rest layout and paint\n", keyMs / 200);
    // Only the median is held to the 4 ms limit; the p90 and maximum are just reported.
    std::printf("publish typing: %s\n", median <= 4.0 ? "PASS" : "FAIL");
    return median <= 4.0 ? 0 : 1;
}
