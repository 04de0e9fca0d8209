// The engine-offline panel of each screen that reads from the engine: its own texts, the three
// fixed steps, and the start and settings actions.
#include "core/navigation.h"
#include "pages/workspace/analytics_page.h"
#include "pages/workspace/content_page.h"
#include "pages/workspace/schedule_page.h"
#include "pages/workspace/template_page.h"
#include "ui/lz_body_state.h"
#include "ui/lz_btn.h"
#include "ui/lz_offline.h"
#include "ui/lz_text.h"

#include "fakes/engine_screen.h"
#include "fakes/settle.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"

#include <QtTest>

#include <functional>

using PageFactory = std::function<QWidget *()>;
// Registers the factory type with Qt's meta-type system; QTest::addColumn and QFETCH need this to
// keep a std::function in the data table.
Q_DECLARE_METATYPE(PageFactory)

namespace tst_engine_offline_pages {

class TestEngineOfflinePages : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetEngineState(); }
    void cleanup()
    {
        // Each row ends by waiting for settle() and fails unless it reports true. The recorded
        // navigation is then cleared, so a settings click in one row cannot satisfy the next row's
        // check.
        QVERIFY(settle());
        shellNavigate().clear();
    }

    // One row for each page that reads from the engine: a factory that builds a fresh page, then
    // the panel's exact title, message and feature line.
    void texts_data()
    {
        QTest::addColumn<PageFactory>("make");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("features");
        QTest::newRow("analytics") << PageFactory([] { return new AnalyticsPage; }) << "数据看板要等引擎"
                                   << "这里的每个数字都是执行器自己记下来的发布结果，不爬各平台后台，也不编。引擎没起，就一条记录都读不到。"
                                   << "这些功能要等引擎：发布趋势、平台分布、账号健康、成功率统计";
        QTest::newRow("content") << PageFactory([] { return new ContentPage; }) << "内容库要等引擎"
                                 << "素材是直接落在执行器上的，发布时从库里选，不用再传一遍。引擎没起，这个库读不出来 —— 不是素材丢了。"
                                 << "这些功能要等引擎：素材导入、素材列表、发布时选素材";
        QTest::newRow("schedule") << PageFactory([] { return new SchedulePage; }) << "定时队列要等引擎"
                                  << "队列存在执行器上，由它到点提交 —— 客户端关掉也照跑。引擎没起，队列既看不到也管不了。"
                                  << "这些功能要等引擎：定时队列、到点自动提交、补跑";
        QTest::newRow("template") << PageFactory([] { return new TemplatePage; }) << "模板库要等引擎"
                                  << "模板存在执行器上，换台电脑用同一套文案。引擎没起就读不到。"
                                  << "这些功能要等引擎：模板库、套用到发布、套用到定时队列";
    }
    void texts()
    {
        QFETCH(PageFactory, make);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, features);
        TestHome home;
        // The unique_ptr deletes the page when the row ends, including when a QVERIFY returns
        // early.
        std::unique_ptr<QWidget> page(make());
        page->resize(1200, 800);
        page->show();
        QVERIFY(settle());
        // The panel is expected in the state init leaves; a page without one fails the row here.
        auto *panel = page->findChild<LzOffline *>();
        QVERIFY(panel);
        QStringList texts;
        // Texts are compared whole, so each expected string must exactly equal the text of one
        // LzText under the panel.
        for (LzText *t : panel->findChildren<LzText *>())
            texts << t->text();
        QVERIFY(texts.contains(title));
        QVERIFY(texts.contains(message));
        QVERIFY(texts.contains(features));
        // The steps are the same on every page, so every step needs both its title and its text
        // among the panel's labels.
        for (const auto &[stepTitle, stepText] : LzOffline::standardSteps())
            QVERIFY(texts.contains(stepTitle) && texts.contains(stepText));
        // At rest the start button shows no spinner.
        QVERIFY(!panel->startButton()->spinnerShown());
        // A settings click must leave exactly the key "settings" as the shell's recorded
        // navigation.
        panel->settingsButton()->click();
        QCOMPARE(shellNavigate().value(), std::optional<QString>(QStringLiteral("settings")));
    }
};

LZ_TEST_MAIN(TestEngineOfflinePages)
} // namespace tst_engine_offline_pages
#include "tst_engine_offline_pages.moc"
