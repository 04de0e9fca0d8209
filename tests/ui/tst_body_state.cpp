// The body-state view and the load idiom on a small screen that lists the engine's templates.
#include "core/engine_api.h"
#include "core/gateway_state.h"
#include "core/http_call.h"
#include "core/platform_api.h"
#include "core/reply_gate.h"
#include "ui/lz_body_state.h"
#include "ui/lz_btn.h"
#include "ui/lz_offline.h"

#include "fakes/await.h"
#include "fakes/fake_engine.h"
#include "fakes/settle.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "fakes/ui_find.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

namespace tst_body_state {

namespace {

// The shape every screen follows: copy the client, take a ticket, check it after the await.
class TemplateNames : public QWidget
{
public:
    // The label is handed to LzBodyState as its content widget, and each GatewayState::changed
    // starts a fresh load.
    TemplateNames()
        : m_list(new QLabel), m_body(new LzBodyState(m_list))
    {
        auto *col = new QVBoxLayout(this);
        col->addWidget(m_body);
        // The task load returns is dropped, so the coroutine runs on by itself after the slot
        // returns.
        connect(&GatewayState::I(), &GatewayState::changed, this, [this] { load(); });
    }

    LzBodyState *body() const { return m_body; }
    QString names() const { return m_list->text(); }
    // Counts answers actually written to the label, so staleAnswerDropped can prove that the late
    // first answer was thrown away.
    int applied = 0;

    QCoro::Task<> load()
    {
        // The ticket is taken before any await; after each await stale() is checked before any
        // member is touched, which the stale-answer and deletion tests depend on.
        const ReplyGate::Ticket ticket = m_loads.start(this);
        // A copy of the client is held, so the request keeps its client even if the shared state
        // changes during the await.
        const std::optional<Api> client = GatewayState::I().api();
        if (!client) {
            // With no client the offline state is shown at once; its retry simply calls load
            // again.
            m_body->showOffline({.title = QStringLiteral("模板库要等引擎"), .onRetry = [this] { load(); }});
            co_return;
        }
        // Loading is shown only when no content is on screen yet: a reload over filled rows leaves
        // them visible until the answer comes.
        if (m_body->mode() != LzBodyMode::content || m_list->text().isEmpty())
            m_body->showLoading();
        try {
            const QList<TemplateInfo> list = co_await PlatformApi(client).templates();
            if (ticket.stale())
                co_return;
            // Incremented only after the ticket passes, so a dropped answer never counts.
            ++applied;
            QStringList names;
            for (const TemplateInfo &t : list)
                names << t.name;
            m_list->setText(names.join(QLatin1Char(',')));
            // The label is set even for an empty list, so switching back to content later cannot
            // show old names.
            if (list.isEmpty())
                m_body->showEmpty(QStringLiteral("还没有模板"));
            else
                m_body->showContent();
        } catch (const std::exception &e) {
            // A failure of an outdated request is ignored too, so it cannot replace newer content
            // with an error.
            if (ticket.stale())
                co_return;
            // The exception text follows a fixed prefix, and the retry button reloads.
            m_body->showError(QStringLiteral("加载失败：") + QString::fromUtf8(e.what()), [this] { load(); });
        }
    }

private:
    QLabel *m_list;
    LzBodyState *m_body;
    // In newest mode a later start makes earlier tickets stale, so only the most recent load may
    // apply its answer.
    ReplyGate m_loads{ReplyGate::Mode::newest};
};

} // namespace

class TestBodyState : public QObject
{
    Q_OBJECT
private slots:
    // GatewayState is a process-wide singleton, so every test starts and ends with it reset.
    void init() { GatewayState::I().resetForTest(); }
    void cleanup()
    {
        // settle() must succeed before the reset, so work left over from one test cannot land in
        // the next.
        QVERIFY(settle());
        GatewayState::I().resetForTest();
    }

    void offlineWithoutEngine()
    {
        TestHome home;
        TemplateNames screen;
        screen.load();
        // Checked without waiting: load has no client, so it reaches co_return before any await
        // and the offline state is already shown.
        QCOMPARE(screen.body()->mode(), LzBodyMode::offline);
        QVERIFY(screen.body()->current()->findChild<LzOffline *>());
    }

    void loadingThenContentThenEmpty()
    {
        TestHome home;
        FakeEngine fake;
        fake.addTemplate(QStringLiteral("口播"));
        // Saving the fake's origin gives GatewayState a client; the screen is built only
        // afterwards.
        outcome(GatewayState::I().save(fake.origin(), {}));
        QVERIFY(settle());
        TemplateNames screen;
        screen.load();
        // load runs up to its first await before returning, so the loading state is visible
        // immediately.
        QCOMPARE(screen.body()->mode(), LzBodyMode::loading);
        QVERIFY(QTest::qWaitFor([&] { return screen.body()->mode() == LzBodyMode::content; }, 5000));
        QCOMPARE(screen.names(), QStringLiteral("口播"));

        // The second request now gets an empty list, which must end in the empty state.
        fake.templates.clear();
        screen.load();
        // Reloading over shown content keeps it until the answer comes.
        QCOMPARE(screen.body()->mode(), LzBodyMode::content);
        QVERIFY(QTest::qWaitFor([&] { return screen.body()->mode() == LzBodyMode::empty; }, 5000));
    }

    void errorWithRetry()
    {
        TestHome home;
        FakeEngine fake;
        fake.addTemplate(QStringLiteral("口播"));
        outcome(GatewayState::I().save(fake.origin(), {}));
        QVERIFY(settle());
        TemplateNames screen;
        screen.show(); // what is looked for is what a user sees
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // The next templates request fails with status 500, and its body text must reach the error
        // text after the prefix.
        fake.failNext("GET", QStringLiteral("/api/templates"), 500, QStringLiteral("坏了"));
        screen.load();
        QVERIFY(QTest::qWaitFor([&] { return screen.body()->mode() == LzBodyMode::error; }, 5000));
        QVERIFY(screen.body()->errorText().startsWith(QStringLiteral("加载失败：")));
        QVERIFY(screen.body()->errorText().contains(QStringLiteral("坏了")));
        // The retry button is found by its label inside the widget the body currently shows.
        LzBtn *retry = buttonLabelled(screen.body()->current(), QStringLiteral("重试"));
        QVERIFY(retry);
        retry->click();
        QVERIFY(QTest::qWaitFor([&] { return screen.body()->mode() == LzBodyMode::content; }, 5000));
        QCOMPARE(screen.names(), QStringLiteral("口播"));
    }

    // A slow first answer that arrives after a newer one is dropped.
    void staleAnswerDropped()
    {
        TestHome home;
        FakeEngine fake;
        outcome(GatewayState::I().save(fake.origin(), {}));
        QVERIFY(settle());
        TemplateNames screen;
        // Answers are served in order: the first is held back 400 ms and the second comes at once,
        // so the second answer arrives first.
        fake.script("GET", QStringLiteral("/api/templates"),
                    QList<Reply>{Reply::json({{"list", QJsonArray{QJsonObject{{"id", "1"}, {"name", "旧"}}}}}).after(400),
                                 Reply::json({{"list", QJsonArray{QJsonObject{{"id", "2"}, {"name", "新"}}}}})});
        const int asked = fake.count(QStringLiteral("/api/templates"));
        screen.load();
        // Waiting for asked + 1 proves the first request reached the fake before the second load
        // starts.
        QVERIFY(QTest::qWaitFor([&] { return fake.count(QStringLiteral("/api/templates")) == asked + 1; }, 5000));
        screen.load();
        QVERIFY(QTest::qWaitFor([&] { return screen.applied == 1; }, 5000));
        QVERIFY(settle());
        // After settle the count is still 1: the late first answer came in but its ticket was
        // stale.
        QCOMPARE(screen.applied, 1);
        QCOMPARE(screen.names(), QStringLiteral("新"));
    }

    // The screen is deleted while its load waits: the answer touches nothing.
    void deletedMidLoad()
    {
        TestHome home;
        FakeEngine fake;
        fake.addTemplate(QStringLiteral("口播"));
        outcome(GatewayState::I().save(fake.origin(), {}));
        QVERIFY(settle());
        // Built on the heap so it can be deleted while its delayed reply is pending.
        auto *screen = new TemplateNames;
        fake.script("GET", QStringLiteral("/api/templates"), Reply::json({{"list", QJsonArray{}}}).after(200));
        screen->load();
        delete screen;
        QVERIFY(settle());
        // One request proves the load had started before the delete; settle lets the delayed reply
        // arrive afterwards.
        QCOMPARE(fake.count(QStringLiteral("/api/templates")), 1);
    }

    // The content widget outlives the other states, so a reload keeps its rows.
    void contentKeptAcrossStates()
    {
        auto *content = new QLabel(QStringLiteral("行"));
        LzBodyState body(content);
        // The guard becomes null if the label is deleted by any of the state changes below.
        QPointer<QLabel> guard(content);
        body.showLoading();
        body.showError(QStringLiteral("错"), [] {});
        body.showEmpty(QStringLiteral("空"));
        body.showOffline({.title = QStringLiteral("要等引擎")});
        // Runs pending deleteLater calls now, so a content widget scheduled for deletion would
        // already be gone when the guard is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard);
        body.showContent();
        QCOMPARE(body.current(), content);
        QCOMPARE(body.mode(), LzBodyMode::content);
    }

    // With LANZO_SHOTS_DIR set: each state rendered at a wide and a narrow width.
    void shots()
    {
        const QString dir = qEnvironmentVariable("LANZO_SHOTS_DIR");
        if (dir.isEmpty())
            QSKIP("LANZO_SHOTS_DIR not set");
        for (int width : {1100, 640}) {
            LzBodyState body(new QLabel(QStringLiteral("内容")));
            body.resize(width, 700);
            body.show();
            const auto save = [&](const char *name) {
                // arg(dir, name) fills %1 and %2 and arg(width) fills %3: dir /tmp, name error and
                // width 640 give /tmp/body_error_640.png.
                body.grab().save(QStringLiteral("%1/body_%2_%3.png").arg(dir, QString::fromUtf8(name)).arg(width));
            };
            body.showLoading();
            save("loading");
            body.showError(QStringLiteral("加载失败：连不上网关"), [] {});
            save("error");
            body.showEmpty(QStringLiteral("还没有模板"), QStringLiteral("新建一个模板，发布时一键套用"));
            save("empty");
            body.showOffline({.title = QStringLiteral("模板库要等引擎"), .message = QStringLiteral("模板存在引擎里。"),
                              .steps = LzOffline::standardSteps(), .features = {QStringLiteral("模板库")}});
            save("offline");
        }
    }
};

LZ_TEST_MAIN(TestBodyState)
} // namespace tst_body_state
#include "tst_body_state.moc"
