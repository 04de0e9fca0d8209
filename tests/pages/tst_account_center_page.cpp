/*
 * Checks AccountCenterPage against a scripted service in a signed-in home, by what it requests,
 * shows and keeps. World holds the home and its bearer token, scripts good replies for the four
 * loads, opens the page and waits until loading ends. Tests then rescript single actions, click,
 * and read results back through shownTexts, rowValue and the page's accessors. The publishing
 * status and web sign-on are scripted under their own script names. Covered are parallel loading,
 * masking, the failure card, scrolling, device sign-out, notice reading, the web console, keyless
 * rows, narrow layout, deletion during calls and pictures.
 */
#include "core/http_call.h"
#include "start/core/session.h"
#include "pages/account/account_center_page.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_chip.h"
#include "ui/lz_dialog.h"
#include "ui/lz_keyed_rows.h"
#include "ui/lz_page.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include "fakes/fake_launcher.h"
#include "fakes/fake_service.h"
#include "fakes/settle.h"
#include "fakes/shots.h"
#include "fakes/shown_page.h"
#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "fakes/test_text.h"
#include "fakes/toasts.h"
#include "fakes/ui_find.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <memory>

namespace tst_account_center_page {

namespace {
// The script name under which the four loads, device_revoke and notice_read are scripted and
// recorded. The status and web sign-on calls go to other scripts.
const QString kApp = QStringLiteral("client_app.php");

// A complete profile. coin arrives as the string "88.5" and is expected as ¥88.50, and the email
// and phone are expected masked in the profile card.
QJsonObject profileReply()
{
    return obj(R"({"ok":true,"user":{"id":7,"username":"小岚","email":"lanzo@example.com","phone":"13812345678",
        "coin":"88.5","created_at":"2024-03-01 09:00"},"member":{"level_text":"SVIP 会员","expire_at":"2026-12-31"}})");
}

// Two orders: the first is complete. The second has an empty subject, a numeric amount of 19.9 and
// no status text, so the page must fall back to ¥19.90 and the raw status pending.
QJsonObject ordersReply()
{
    return obj(R"({"ok":true,"list":[{"order_no":"A1001","subject":"SVIP 年卡","amount":"199.00","status":"paid",
        "status_text":"已支付","payway":"支付宝","created_at":"2026-01-02 10:00"},
        {"order_no":"A1002","subject":"","amount":19.9,"status":"pending","status_text":"","created_at":"2026-01-03"}]})");
}

// Device d1 is the current, online one and gets no sign-out button. d2 has no name and no
// last-seen time and is offline, so fallback texts and a sign-out button are expected for it.
QJsonObject devicesReply()
{
    return obj(R"({"ok":true,"list":[{"device_id":"d1","device_name":"办公室电脑","platform":"Windows 11",
        "last_seen":"2026-01-05 08:00","online":true,"current":true},
        {"device_id":"d2","device_name":"","platform":"android","last_seen":"","online":false}]})");
}

// Notice 9 is unread and notice 10 read. The unread count of 1 is what the third chip shows.
QJsonObject noticesReply()
{
    return obj(R"({"ok":true,"unread":1,"list":[{"id":9,"title":"作品审核通过","body":"你的作品已上架","kind":"audit",
        "read":0,"created_at":"01-05"},{"id":10,"title":"系统维护","kind":"system","read":1,"created_at":"01-04"}]})");
}

// A signed-in user against a fake service, and the page on screen.
struct World
{
    // Every request the page sends is expected to carry this token as "Bearer tok-9".
    ServiceHome home{QStringLiteral("tok-9")};
    std::unique_ptr<AccountCenterPage> page;

    // Sets the same toast durations for every test and empties the clipboard, so clipboard checks
    // see only what the page copied.
    World()
    {
        LzToast::setDurations(3000, 5000);
        QGuiApplication::clipboard()->clear();
    }
    ~World()
    {
        // The page is deleted first, while home and its service still exist; closeScreens runs
        // after.
        page.reset();
        closeScreens();
    }
    // Without this the page treats the user as signed out and sends no load, as signedOut checks.
    void signIn() { home.signIn(QStringLiteral("session-user")); }
    // Scripts good replies for all four loads. Tests rescript single actions afterwards and expect
    // the newer reply to be used.
    void fill()
    {
        script("profile", Reply::json(profileReply()));
        script("orders", Reply::json(ordersReply()));
        script("devices", Reply::json(devicesReply()));
        script("notices", Reply::json(noticesReply()));
    }
    void script(const char *action, Reply reply) { home.service.scriptAction(kApp, QString::fromLatin1(action), reply); }
    // The recorded requests for one action of the page script; a later call has a higher index.
    QList<RecordedRequest> sent(const char *action) const
    {
        return home.service.actionRequests(kApp, QString::fromLatin1(action));
    }
    // Replaces any earlier page with a new one, 900 high, and shows it. With wait false it returns
    // at once, so a test can still see loading. Otherwise it waits up to 5 seconds and only warns
    // if loading has not ended. World keeps ownership of the page.
    AccountCenterPage *open(int width = 1440, bool wait = true)
    {
        page = std::make_unique<AccountCenterPage>();
        page->resize(width, 900);
        page->show();
        if (wait && !QTest::qWaitFor([this] { return !page->loading(); }, 5000))
            qWarning("page still loading");
        return page.get();
    }
};

// The visible texts under root, in order.
QStringList shownTexts(QWidget *root)
{
    QStringList out;
    // Only LzText and LzTag count. isVisibleTo(root) leaves out anything hidden below root, such
    // as panels not selected.
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root))
            continue;
        if (auto *t = qobject_cast<LzText *>(w))
            out << t->text();
        else if (auto *tag = qobject_cast<LzTag *>(w))
            out << tag->text();
    }
    return out;
}

// The value shown right of a profile card label.
QString rowValue(QWidget *root, const QString &label)
{
    for (LzText *t : root->findChildren<LzText *>()) {
        if (t->text() != label || !t->isVisibleTo(root))
            continue;
        // The value is the next direct LzText in the label's parent, e.g. "7" after the user ID
        // label. When the label is its parent's last text, the search goes on. With no visible
        // match, the result is "<absent>".
        const QList<LzText *> row = t->parentWidget()->findChildren<LzText *>(Qt::FindDirectChildrenOnly);
        if (row.size() >= 2 && row.last() != t) // the banner's figure labels stand last
            return row[row.indexOf(t) + 1]->text();
    }
    return QStringLiteral("<absent>");
}

} // namespace

class TestAccountCenterPage : public QObject
{
    Q_OBJECT
private slots:
    // The four loads go out together, each with the bearer token, before any answer is back.
    void loadsSideBySide()
    {
        World w;
        w.signIn();
        w.fill();
        // Each load is rescripted to answer after 1500 ms, longer than the 1200 ms wait below.
        // Seeing all four requests while the page still loads shows they went out before any
        // answer.
        for (const char *a : {"profile", "orders", "devices", "notices"})
            w.home.service.scriptAction(kApp, QString::fromLatin1(a),
                                        Reply::json(QJsonObject{{"ok", true}}).after(1500));
        AccountCenterPage *p = w.open(1440, false);
        QVERIFY(p->loading());
        QTRY_VERIFY_WITH_TIMEOUT(w.home.service.count(FakeService::api(kApp)) == 4, 1200);
        QVERIFY(p->loading());
        for (const char *a : {"profile", "orders", "devices", "notices"}) {
            const QList<RecordedRequest> got = w.sent(a);
            QCOMPARE(got.size(), 1);
            QCOMPARE(got[0].method, QByteArray("GET"));
            QCOMPARE(got[0].header("Authorization"), QByteArray("Bearer tok-9"));
        }
        QTRY_VERIFY(!p->loading());
        // Four successful replies with no data still count as a good load, so there is no offline
        // text.
        QVERIFY(p->offlineText().isEmpty());
        // The publish service's status is asked after the four.
        QTRY_COMPARE(w.home.service.actionRequests(QStringLiteral("publish_service.php"), QStringLiteral("status")).size(), 1);
    }

    void filled()
    {
        World w;
        w.signIn();
        w.fill();
        w.home.service.scriptAction(QStringLiteral("publish_service.php"), QStringLiteral("status"),
                                    Reply::json(obj(R"({"ok":true,"opened":true,"mode":"cloud"})")));
        AccountCenterPage *p = w.open();
        // The status answer comes after the loads, so its hosting mode text is waited for before
        // anything is read.
        QTRY_VERIFY(shownTexts(p).contains(QStringLiteral("云托管")));
        const QStringList all = shownTexts(p);
        QVERIFY(all.contains(QStringLiteral("小岚")));
        // The coin string gets two decimals. The email keeps two characters of its name, and the
        // phone keeps its first three and last two digits.
        QCOMPARE(rowValue(p, QStringLiteral("用户 ID")), QStringLiteral("7"));
        QCOMPARE(rowValue(p, QStringLiteral("会员到期")), QStringLiteral("2026-12-31"));
        QCOMPARE(rowValue(p, QStringLiteral("余额")), QStringLiteral("¥88.50"));
        QCOMPARE(rowValue(p, QStringLiteral("邮箱")), QStringLiteral("la****@example.com"));
        QCOMPARE(rowValue(p, QStringLiteral("手机号")), QStringLiteral("138****78"));
        // The security card masks the same email differently, keeping one character, as maskMail
        // does in masks.
        QVERIFY(all.contains(QStringLiteral("l***@example.com")));
        QVERIFY(all.contains(QStringLiteral("2 台在用")));
        QVERIFY(all.contains(QStringLiteral("2024-03-01 09:00")));
        // With both email and phone present, no bind button or text is shown.
        QVERIFY(!visibleButton(p, QStringLiteral("去绑定")) && !shownTexts(p).contains(QStringLiteral("去绑定")));

        const QList<LzChip *> chips = p->findChildren<LzChip *>();
        // There is one chip per panel, counting orders, devices and unread notices: 2, 2 and 1.
        QCOMPARE(chips.size(), 3);
        QCOMPARE(chips[0]->countText(), QStringLiteral("2"));
        QCOMPARE(chips[1]->countText(), QStringLiteral("2"));
        QCOMPARE(chips[2]->countText(), QStringLiteral("1"));

        // Orders: amounts with two decimals, the raw status when there is no status text.
        QWidget *orders = p->rows(0);
        QCOMPARE(p->rows(0)->count(), 2);
        QStringList texts = shownTexts(orders);
        for (const char *s : {"SVIP 年卡", "A1001 · 2026-01-02 10:00", "¥199.00", "已支付", "支付宝", "订单", "¥19.90",
                              "pending"})
            QVERIFY2(texts.contains(QString::fromUtf8(s)), s);
        // Copying an order number puts exactly that number on the clipboard and confirms with a
        // toast.
        click(buttonLabelled(p->rows(0)->row(QStringLiteral("A1001")), QStringLiteral("复制单号")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("A1001"));
        QCOMPARE(toastText(p), QStringLiteral("订单号已复制"));

        // Devices: the current one has no sign-out button.
        p->setPanel(1);
        // Switching panels moves the selection from the first chip to the second.
        QVERIFY(chips[1]->isSelected() && !chips[0]->isSelected());
        QVERIFY(!buttonLabelled(p->rows(1)->row(QStringLiteral("d1")), QStringLiteral("下线")));
        QVERIFY(buttonLabelled(p->rows(1)->row(QStringLiteral("d2")), QStringLiteral("下线")));
        texts = shownTexts(p->rows(1));
        for (const char *s : {"办公室电脑", "本机", "最近在线 2026-01-05 08:00", "在线", "未命名设备", "没有心跳记录", "离线"})
            QVERIFY2(texts.contains(QString::fromUtf8(s)), s);

        // Notices: the unread one is tappable, the read one is not.
        p->setPanel(2);
        // Notice rows are keyed by the notice id written as text.
        auto *unread = qobject_cast<LzCard *>(p->rows(2)->row(QStringLiteral("9")));
        auto *read = qobject_cast<LzCard *>(p->rows(2)->row(QStringLiteral("10")));
        QVERIFY(unread && read);
        QVERIFY(unread->tappable());
        QVERIFY(!read->tappable());
        texts = shownTexts(p->rows(2));
        for (const char *s : {"审核", "公告", "作品审核通过", "你的作品已上架"})
            QVERIFY2(texts.contains(QString::fromUtf8(s)), s);

        // A reload with the same data keeps every row widget.
        QPointer<QWidget> keep = p->rows(0)->row(QStringLiteral("A1001"));
        click(buttonLabelled(p, QStringLiteral("刷新")));
        // A second profile request shows the reload went out.
        QTRY_COMPARE(w.sent("profile").size(), 2);
        QTRY_VERIFY(!p->loading());
        QCOMPARE(p->rows(0)->row(QStringLiteral("A1001")), keep.data());
    }

    void empty()
    {
        World w;
        w.signIn();
        // Only the profile is scripted, with no user or member. The email row shows its unbound
        // text, the phone row is not shown at all, and expiry and level get their fallback texts.
        w.script("profile", Reply::json(obj(R"({"ok":true})")));
        AccountCenterPage *p = w.open();
        const QStringList all = shownTexts(p);
        QCOMPARE(rowValue(p, QStringLiteral("邮箱")), QStringLiteral("未绑定"));
        QCOMPARE(rowValue(p, QStringLiteral("手机号")), QStringLiteral("<absent>"));
        QCOMPARE(rowValue(p, QStringLiteral("会员到期")), QStringLiteral("以网页端为准"));
        QVERIFY(all.contains(QStringLiteral("普通会员")));
        QVERIFY(all.contains(QStringLiteral("去绑定")));
        QVERIFY(all.contains(QStringLiteral("还没有订单")));
        // The note about refunds and invoices is expected hidden when there are no orders.
        QVERIFY(!all.contains(QStringLiteral("退款与发票在网页端办理，客户端只做查询。")));
        p->setPanel(1);
        QVERIFY(shownTexts(p).contains(QStringLiteral("没有已绑定的设备")));
        p->setPanel(2);
        QVERIFY(shownTexts(p).contains(QStringLiteral("没有新通知")));
    }

    // Signed out: nothing is asked and nothing spins.
    void signedOut()
    {
        World w;
        AccountCenterPage *p = w.open();
        QVERIFY(!p->loading());
        // Signed out, the service gets no request, and the user ID row shows a dash.
        QCOMPARE(w.home.service.count(FakeService::api(kApp)), 0);
        QCOMPARE(rowValue(p, QStringLiteral("用户 ID")), QStringLiteral("—"));
    }

    // mask keeps input of 4 units or fewer whole; longer input becomes its first three and last
    // two units around ****, e.g. "13812" → "138****12". maskEmail and maskMail change input only
    // when '@' is at index 2 or later. maskEmail keeps two units of the name then ****, maskMail
    // keeps one unit then ***, and both keep the domain. Each CJK character here is one unit.
    void masks_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("profileMail");
        QTest::addColumn<QString>("securityMail");
        QTest::newRow("empty") << "" << "" << "" << "";
        QTest::newRow("4 chars") << "1381" << "1381" << "1381" << "1381";
        QTest::newRow("5 chars") << "13812" << "138****12" << "13812" << "13812";
        QTest::newRow("11 digits") << "13812345678" << "138****78" << "13812345678" << "13812345678";
        QTest::newRow("at first") << "@x.cn" << "@x.****cn" << "@x.cn" << "@x.cn";
        QTest::newRow("at second") << "a@x.cn" << "a@x****cn" << "a@x.cn" << "a@x.cn";
        QTest::newRow("at third") << "ab@x.cn" << "ab@****cn" << "ab****@x.cn" << "a***@x.cn";
        QTest::newRow("long") << "lanzo@example.com" << "lan****om" << "la****@example.com" << "l***@example.com";
        QTest::newRow("cjk") << "小岚岚@例子.cn" << "小岚岚****cn" << "小岚****@例子.cn" << "小***@例子.cn";
    }

    void masks()
    {
        QFETCH(QString, input);
        QTEST(AccountCenterPage::mask(input), "phone");
        QTEST(AccountCenterPage::maskEmail(input), "profileMail");
        QTEST(AccountCenterPage::maskMail(input), "securityMail");
    }

    // Every failed load leaves the orange card with its message until a load succeeds; only an
    // unreachable or missing service gets the deployment title and line, a refusal its message alone.
    void failures_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("unreachable");
        // 404 and a non-JSON 502 name the script or the HTTP status. A hang-up's message is a
        // prefix only; the check requires just that the text starts with it.
        QTest::newRow("404") << Reply::text("nope", 404) << QStringLiteral("平台接口未部署（client_app.php 404）")
                             << true;
        QTest::newRow("not json") << Reply::text("<html>", 502) << QStringLiteral("平台接口返回异常（HTTP 502）")
                                  << true;
        QTest::newRow("hang up") << Reply::hangup() << QStringLiteral("连不上平台：") << true;
        // need_login shows its message as a refusal would: the session stays and no sign-in button
        // appears.
        QTest::newRow("need login") << Reply::json(obj(R"({"ok":false,"need_login":true,"error":"x"})"))
                                    << QStringLiteral("登录已失效，请重新登录") << false;
        QTest::newRow("refused") << FakeService::refusal(QStringLiteral("账号已冻结")) << QStringLiteral("账号已冻结")
                                 << false;
    }

    void failures()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, message);
        QFETCH(bool, unreachable);
        World w;
        w.signIn();
        w.fill();
        AccountCenterPage *p = w.open();
        QCOMPARE(p->rows(0)->count(), 2);

        auto failOnce = [&] {
            // Each round rescripts devices to fail, while the other three loads keep their good
            // replies.
            w.script("devices", reply);
            click(buttonLabelled(p, QStringLiteral("刷新")));
            QVERIFY(p->loading()); // a hang-up may be retried once by the network stack: no request count here
            QTRY_VERIFY(!p->loading());
            QVERIFY2(p->offlineText().startsWith(message), qPrintable(p->offlineText()));
            QCOMPARE(p->serviceUnreachable(), unreachable);
            QVERIFY(p->offlineCard()->isVisible());
            const QStringList texts = shownTexts(p->offlineCard());
            QCOMPARE(texts.contains(QStringLiteral("平台侧接口还没部署")), unreachable);
            if (unreachable) {
                // Unreachable: the deployment title plus one line with the message and the upload
                // hint, two texts in all.
                QCOMPARE(texts.size(), 2);
                QVERIFY(texts.last().startsWith(message));
                QVERIFY(texts.last().contains(QStringLiteral("需要把 console/api/client_app.php 传到服务器。")));
            } else {
                // Refused: the card shows the message and nothing else.
                QCOMPARE(texts, QStringList{message});
            }
            // The card is the report: no passing notice, and nothing that signs the user out.
            QCOMPARE(toastText(p), QString());
            QVERIFY(!buttonLabelled(p, QStringLiteral("重新登录")));
            QVERIFY(Session::I().loggedIn());
            // The data loaded before stays.
            QCOMPARE(p->rows(0)->count(), 2);
            QCOMPARE(rowValue(p, QStringLiteral("手机号")), QStringLiteral("138****78"));
        };
        failOnce();
        // A failed check inside failOnce returns only from the lambda, so the test stops here
        // explicitly.
        if (QTest::currentTestFailed())
            return;
        // A local change and another failed load keep the card.
        p->setPanel(1);
        // Changing panel does not hide the card; only a good load does.
        QVERIFY(p->offlineCard()->isVisible());
        failOnce();
        if (QTest::currentTestFailed())
            return;

        // A later good load removes the card.
        w.fill();
        click(buttonLabelled(p, QStringLiteral("刷新")));
        QVERIFY(p->loading());
        QTRY_VERIFY(!p->loading());
        QVERIFY(!p->offlineCard()->isVisible());
        QCOMPARE(p->offlineText(), QString());
    }

    // The page in a 1280 × 800 window, with and without the orange card: what does not fit
    // scrolls, and no card of the left column is squeezed below its own height.
    void tallContentScrolls_data()
    {
        QTest::addColumn<bool>("notice");
        QTest::addColumn<int>("height");
        // The first two rows use the same window height, with and without the card. The third row
        // gives a much taller page.
        QTest::newRow("notice, 1280 x 800") << true << 742;
        QTest::newRow("no notice, 1280 x 800") << false << 742;
        QTest::newRow("notice, tall window") << true << 1400;
    }
    void tallContentScrolls()
    {
        QFETCH(bool, notice);
        QFETCH(int, height);
        World w;
        w.signIn();
        w.fill();
        if (notice)
            w.script("orders", Reply::text("nope", 404));
        AccountCenterPage *p = w.open(1066);
        p->resize(1066, height);
        QCOMPARE(p->offlineCard()->isVisible(), notice);
        // At 1066 wide the page still uses its wide layout.
        QVERIFY(p->wide());
        auto cardWith = [p](const QString &text) -> LzCard * {
            for (LzCard *c : p->findChildren<LzCard *>())
                if (shownTexts(c).contains(text))
                    return c;
            return nullptr;
        };
        LzCard *profile = cardWith(QStringLiteral("账号资料"));
        LzCard *security = cardWith(QStringLiteral("账号安全"));
        QVERIFY(profile && security);
        // A widget's own height: heightForWidth at its current width when it has one, else its
        // size hint.
        auto own = [](QWidget *c) { return c->hasHeightForWidth() ? c->heightForWidth(c->width()) : c->sizeHint().height(); };
        QTRY_VERIFY2(profile->height() >= own(profile) && security->height() >= own(security),
                     qPrintable(QStringLiteral("profile %1 of %2, security %3 of %4")
                                    .arg(profile->height()).arg(own(profile)).arg(security->height()).arg(own(security))));
        LzBtn *edit = buttonLabelled(p, QStringLiteral("在网页端修改资料"));
        QVERIFY(edit);
        // The button keeps its hinted height, neither stretched nor squeezed.
        QCOMPARE(edit->height(), edit->sizeHint().height());
        // Every visible wrapping text must be at least as tall as its lines need at its current
        // width.
        for (LzText *t : p->findChildren<LzText *>())
            if (t->isVisibleTo(p) && t->hasHeightForWidth())
                QTRY_VERIFY2(t->height() >= t->heightForWidth(t->width()),
                             qPrintable(QStringLiteral("%1 of %2: ").arg(t->height()).arg(t->heightForWidth(t->width()))
                                        + t->text()));

        // The page scrolls only when the column does not fit, and its foot comes into view.
        QScrollArea *scroll = p->findChild<LzPage *>()->scrollArea();
        // fits means the security card's bottom, in page coordinates, lies within the page height.
        // The scroll bar has a range exactly when it does not fit.
        const bool fits = security->mapTo(p, QPoint(0, security->height())).y() <= height;
        QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, !fits);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // After scrolling to the end, the whole security card must lie inside the viewport.
        const QRect foot(security->mapTo(scroll->viewport(), QPoint()), security->size());
        QVERIFY2(scroll->viewport()->rect().contains(foot),
                 qPrintable(QStringLiteral("security card at %1..%2 in a view of %3")
                                .arg(foot.top()).arg(foot.bottom()).arg(scroll->viewport()->height())));
    }

    void revoke_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("toast");
        QTest::newRow("yes") << true << Reply::json(QJsonObject{{"ok", true}}) << QStringLiteral("已下线");
        QTest::newRow("refused") << true << FakeService::refusal(QStringLiteral("设备不存在"))
                                 << QStringLiteral("设备不存在");
        // A refusal with no text falls back to a generic toast. In the no row the dialog is
        // cancelled.
        QTest::newRow("refused without a text")
            << true << FakeService::refusal(QString()) << QStringLiteral("操作失败");
        QTest::newRow("no") << false << Reply::json(QJsonObject{{"ok", true}}) << QString();
    }

    void revoke()
    {
        QFETCH(bool, confirm);
        QFETCH(Reply, reply);
        QFETCH(QString, toast);
        World w;
        w.signIn();
        w.fill();
        w.script("device_revoke", reply);
        AccountCenterPage *p = w.open();
        p->setPanel(1);
        // d2 has an empty name, so the dialog title has nothing between its brackets.
        click(buttonLabelled(p->rows(1)->row(QStringLiteral("d2")), QStringLiteral("下线")));
        LzDialog *d = nullptr;
        QTRY_VERIFY((d = openDialog()));
        // The title may be a shown text or only the dialog's accessible name.
        QVERIFY(shownTexts(d).contains(QStringLiteral("下线「」？")) ||
                d->accessibleName() == QStringLiteral("下线「」？"));
        QVERIFY(shownTexts(d).contains(QStringLiteral("那台设备上的客户端会被登出，要重新登录才能继续用。")));
        click(actionLabelled(d, confirm ? QStringLiteral("下线") : QStringLiteral("取消")));
        QTRY_VERIFY(!openDialog());
        if (!confirm) {
            // After a cancel, 100 ms pass and no sign-out request may appear.
            QTest::qWait(100); // nothing is sent meanwhile
            QCOMPARE(w.sent("device_revoke").size(), 0);
            return;
        }
        QTRY_COMPARE(w.sent("device_revoke").size(), 1);
        const RecordedRequest r = w.sent("device_revoke")[0];
        // The sign-out is a JSON POST carrying only the device id, plus the bearer token.
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.body, QByteArray(R"({"device_id":"d2"})"));
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok-9"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        QTRY_COMPARE(toastText(p), toast);
        const bool ok = toast == QStringLiteral("已下线");
        // Only the success toast is shown as a non-error.
        QCOMPARE(toastIsError(p), !ok);
        // A sign-out reloads; a failure does not.
        QTRY_COMPARE(w.sent("profile").size(), ok ? 2 : 1);
    }

    void readNotice()
    {
        World w;
        w.signIn();
        w.fill();
        AccountCenterPage *p = w.open();
        p->setPanel(2);
        // Notice 10 is already read, so clicking it sends nothing. Clicking 9 posts its id and
        // then reloads the notices.
        click(p->rows(2)->row(QStringLiteral("10"))); // already read: nothing
        click(p->rows(2)->row(QStringLiteral("9")));
        QTRY_COMPARE(w.sent("notice_read").size(), 1);
        QCOMPARE(w.sent("notice_read")[0].body, QByteArray(R"({"id":9})"));
        QCOMPARE(w.sent("notice_read")[0].header("Authorization"), QByteArray("Bearer tok-9"));
        QTRY_COMPARE(w.sent("notices").size(), 2);

        // Notice 9 is still unread in the reloaded list, so it can be clicked again, this time
        // against a refusal.
        w.script("notice_read", FakeService::refusal(QStringLiteral("通知不存在")));
        // The wait lets the reload finish, so the click reaches the fresh row.
        QTRY_VERIFY(!p->loading());
        click(p->rows(2)->row(QStringLiteral("9")));
        QTRY_COMPARE(toastText(p), QStringLiteral("通知不存在"));
        QVERIFY(toastIsError(p));
    }

    // The web console: only http(s) addresses reach the browser, and the notice says what happened.
    void webConsole_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("launcher");
        QTest::addColumn<QString>("opened");    // what the fake browser got ("" for nothing; "ORIGIN" for the origin)
        QTest::addColumn<QString>("clipboard"); // likewise
        QTest::addColumn<QString>("toast");
        // A web sign-on URL goes to the browser as is. A non-web URL is never opened, only copied.
        // Without a URL, or on a refusal, the console origin is opened or copied, and the notice
        // says why.
        const QString url = QStringLiteral("https://example.com/console/sso?t=1");
        QTest::newRow("opened") << QJsonObject{{"ok", true}, {"url", url}} << true << url << QString() << QString();
        QTest::newRow("no browser") << QJsonObject{{"ok", true}, {"url", url}} << false << QString() << url
                                    << QStringLiteral("没能唤起浏览器，链接已复制到剪贴板");
        QTest::newRow("not web") << QJsonObject{{"ok", true}, {"url", "file:///etc/passwd"}} << true << QString()
                                 << QStringLiteral("file:///etc/passwd")
                                 << QStringLiteral("没能唤起浏览器，链接已复制到剪贴板");
        QTest::newRow("no url") << QJsonObject{{"ok", true}} << true << QStringLiteral("ORIGIN") << QString()
                                << QStringLiteral("已打开网页控制台（未拿到入口）");
        QTest::newRow("no url, no browser")
            << QJsonObject{{"ok", true}} << false << QString() << QStringLiteral("ORIGIN")
            << QStringLiteral("没能唤起浏览器，控制台地址已复制到剪贴板（未拿到入口）");
        QTest::newRow("refused") << QJsonObject{{"ok", false}, {"error", "登录已过期"}} << true
                                 << QStringLiteral("ORIGIN") << QString()
                                 << QStringLiteral("已打开网页控制台（登录已过期）");
    }

    void webConsole()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, launcher);
        QFETCH(QString, opened);
        QFETCH(QString, clipboard);
        World w;
        w.signIn();
        const QString origin = w.home.service.origin() + QStringLiteral("/console/");
        // ORIGIN in the rows becomes the service origin followed by /console/.
        opened.replace(QStringLiteral("ORIGIN"), origin);
        clipboard.replace(QStringLiteral("ORIGIN"), origin);
        w.home.service.scriptAction(QStringLiteral("client_auth.php"), QStringLiteral("web_sso"), Reply::json(reply));
        AccountCenterPage *p = w.open();
        // FakePath(launcher) decides whether starting the browser succeeds; ran and arguments
        // report the launch.
        FakePath path(launcher);
        click(buttonLabelled(p, QStringLiteral("打开网页控制台")));
        QFETCH(QString, toast);
        if (toast.isEmpty()) {
            // A signed-on open needs no notice: wait for the browser, then assert none shows.
            QTRY_VERIFY(path.ran());
            QTest::qWait(200);
        } else {
            QTRY_VERIFY(!toastText(p).isEmpty());
        }
        QCOMPARE(toastText(p), toast);
        const auto reqs = w.home.service.actionRequests(QStringLiteral("client_auth.php"), QStringLiteral("web_sso"));
        QCOMPARE(reqs.size(), 1);
        // Each console request asks for the index page through the next query value.
        QCOMPARE(reqs[0].queryValue(QStringLiteral("next")), QStringLiteral("/console/index.php"));
        QCOMPARE(reqs[0].header("Authorization"), QByteArray("Bearer tok-9"));
        if (!opened.isEmpty()) {
            QTRY_VERIFY(path.ran());
            QCOMPARE(path.arguments(), QStringList{opened});
        } else {
            QVERIFY(!path.ran());
        }
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);

        // The profile card's button asks for the account page.
        click(buttonLabelled(p, QStringLiteral("在网页端修改资料")));
        QTRY_COMPARE(w.home.service.actionRequests(QStringLiteral("client_auth.php"), QStringLiteral("web_sso")).size(), 2);
        QCOMPARE(w.home.service.actionRequests(QStringLiteral("client_auth.php"), QStringLiteral("web_sso"))[1]
                     .queryValue(QStringLiteral("next")),
                 QStringLiteral("/console/index.php?page=account"));
        // settle must succeed once everything started here has finished.
        QVERIFY(settle());
    }

    // Records without an id, or sharing one, each get one row, however often the list is shown again.
    void rowsWithoutKey_data()
    {
        QTest::addColumn<int>("panel");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("devices without id") << 1 << QStringLiteral("devices")
            << QByteArray(R"({"ok":true,"list":[{"device_name":"甲"},{"device_name":"乙"},{"device_name":"丙"}]})");
        QTest::newRow("devices sharing an id") << 1 << QStringLiteral("devices")
            << QByteArray(R"({"ok":true,"list":[{"device_id":"d","device_name":"甲"},{"device_id":"d","device_name":"乙"},
                {"device_id":"e","device_name":"丙"}]})");
        QTest::newRow("orders without number") << 0 << QStringLiteral("orders")
            << QByteArray(R"({"ok":true,"list":[{"subject":"甲","amount":1},{"subject":"乙","amount":2},{"subject":"丙","amount":3}]})");
        QTest::newRow("notices without id") << 2 << QStringLiteral("notices")
            << QByteArray(R"({"ok":true,"unread":3,"list":[{"title":"甲","read":0},{"title":"乙","read":0},{"title":"丙","read":0}]})");
    }

    void rowsWithoutKey()
    {
        QFETCH(int, panel);
        QFETCH(QString, action);
        QFETCH(QByteArray, reply);
        World w;
        w.signIn();
        w.fill();
        // The scripted list replaces the filled one for this row's action.
        w.home.service.scriptAction(kApp, action, Reply::json(QJsonDocument::fromJson(reply).object()));
        AccountCenterPage *p = w.open();
        p->setPanel(panel);
        // Reads the single-character titles of the rows in layout order, so a duplicate, a loss or
        // a reordering would show.
        const auto shownRows = [&] {
            QStringList titles;
            const QLayout *column = p->rows(panel)->layout(); // in the order shown
            for (int i = 0; i < column->count(); ++i)
                if (QWidget *row = column->itemAt(i)->widget())
                    titles << shownTexts(row).filter(QRegularExpression(QStringLiteral("^[甲乙丙]$")));
            return titles;
        };
        const QStringList all{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
        QCOMPARE(shownRows(), all);
        // Rounds 2 and 3 are the second and third loads, matched by the profile request count.
        // After each, another panel's chip is clicked and then this one's, e.g. panel 2 goes to
        // chip 0 and back.
        for (int round = 2; round <= 3; ++round) {
            click(buttonLabelled(p, QStringLiteral("刷新")));
            QTRY_COMPARE(w.sent("profile").size(), round);
            QTRY_VERIFY(!p->loading());
            QCOMPARE(shownRows(), all);
            click(p->findChildren<LzChip *>()[(panel + 1) % 3]);
            click(p->findChildren<LzChip *>()[panel]);
            QCOMPARE(shownRows(), all);
        }
        // Exactly three row widgets remain after all reloads and panel switches.
        QCOMPARE(p->rows(panel)->count(), 3);
    }

    void narrow()
    {
        World w;
        w.signIn();
        w.fill();
        // The page is wide at 1440, narrow at 860 and wide again at 1200. The profile values and
        // order rows survive both switches.
        AccountCenterPage *p = w.open(1440);
        QVERIFY(p->wide());
        p->resize(860, 800);
        QVERIFY(!p->wide());
        QCOMPARE(rowValue(p, QStringLiteral("手机号")), QStringLiteral("138****78"));
        p->resize(1200, 800);
        QVERIFY(p->wide());
        QCOMPARE(p->rows(0)->count(), 2);
    }

    // Each coroutine with the page deleted while its call waits.
    void deletedMidCall_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("load") << QStringLiteral("load");
        QTest::newRow("status") << QStringLiteral("status");
        QTest::newRow("openWeb") << QStringLiteral("openWeb");
        QTest::newRow("revoke dialog") << QStringLiteral("revoke dialog");
        QTest::newRow("revoke") << QStringLiteral("revoke");
        QTest::newRow("read") << QStringLiteral("read");
    }

    void deletedMidCall()
    {
        QFETCH(QString, which);
        World w;
        w.signIn();
        w.fill();
        // Each row delays only the call it names, by 400 ms.
        const Reply slow = Reply::json(QJsonObject{{"ok", true}}).after(400);
        if (which == QStringLiteral("load"))
            w.script("profile", slow);
        if (which == QStringLiteral("status"))
            w.home.service.scriptAction(QStringLiteral("publish_service.php"), QStringLiteral("status"), slow);
        if (which == QStringLiteral("openWeb"))
            w.home.service.scriptAction(QStringLiteral("client_auth.php"), QStringLiteral("web_sso"), slow);
        if (which == QStringLiteral("revoke"))
            w.script("device_revoke", slow);
        if (which == QStringLiteral("read"))
            w.script("notice_read", slow);
        FakePath path(false);
        // In the load row the page is not waited on, so it is deleted while the profile reply is
        // still pending.
        AccountCenterPage *p = w.open(1440, which != QStringLiteral("load"));
        if (which == QStringLiteral("status"))
            QTRY_COMPARE(w.home.service.actionRequests(QStringLiteral("publish_service.php"), QStringLiteral("status")).size(), 1);
        if (which == QStringLiteral("openWeb"))
            p->openWeb(QStringLiteral("/console/index.php"));
        // In the revoke dialog row the page is deleted with the confirmation open. In the revoke
        // row the dialog is confirmed first, and deletion waits until the request is out.
        if (which.startsWith(QStringLiteral("revoke"))) {
            p->setPanel(1);
            AppDevice d;
            d.deviceId = QStringLiteral("d2");
            p->revoke(d);
            LzDialog *dlg = nullptr;
            QTRY_VERIFY((dlg = openDialog()));
            if (which == QStringLiteral("revoke")) {
                click(buttonLabelled(dlg, QStringLiteral("下线")));
                QTRY_COMPARE(w.sent("device_revoke").size(), 1);
            }
        }
        if (which == QStringLiteral("read")) {
            AppNotice n;
            n.id = 9;
            p->read(n);
            QTRY_COMPARE(w.sent("notice_read").size(), 1);
        }
        // release hands the page over so World does not delete it again. A profile count of 1
        // shows no reload ran after the deletion.
        QVERIFY(deleteAndSettle(w.page.release())); // nothing is reloaded meanwhile for a page that is gone
        QCOMPARE(w.sent("profile").size(), 1);
    }

    // A refusal without a text and a reload over shown data, wide and narrow (pictures with
    // LANZO_SHOTS_DIR set): the card has the fallback text; the shown data stays while reloading.
    void blankRefusalAndReload_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1440") << 1440;
        QTest::newRow("860") << 860;
    }
    void blankRefusalAndReload()
    {
        QFETCH(int, width);
        World w;
        w.signIn();
        w.fill();
        w.home.service.scriptAction(QStringLiteral("publish_service.php"), QStringLiteral("status"),
                                    Reply::json(obj(R"({"ok":true,"opened":true,"mode":"cloud"})")));
        AccountCenterPage *p = w.open(width);
        p->resize(width, 860);
        QCOMPARE(p->rows(0)->count(), 2);

        // An orders refusal with no text puts only the fallback text in the card, and the two
        // order rows stay.
        w.script("orders", FakeService::refusal(QString()));
        click(buttonLabelled(p, QStringLiteral("刷新")));
        QTRY_VERIFY(!p->loading());
        QVERIFY(p->offlineCard()->isVisible());
        QCOMPARE(shownTexts(p->offlineCard()), QStringList{QStringLiteral("操作失败")});
        QCOMPARE(p->rows(0)->count(), 2);
        shoot(p, QStringLiteral("profile-refused-blank-%1").arg(width));

        // A good orders reply delayed by 400 ms catches the page mid-reload with its earlier data
        // on screen.
        Reply slow = Reply::json(ordersReply());
        slow.delayMs = 400;
        w.script("orders", slow);
        click(buttonLabelled(p, QStringLiteral("刷新")));
        QVERIFY(p->loading());
        QCOMPARE(rowValue(p, QStringLiteral("手机号")), QStringLiteral("138****78"));
        shoot(p, QStringLiteral("profile-reloading-%1").arg(width));
        QTRY_VERIFY(!p->loading());
        QCOMPARE(p->rows(0)->count(), 2);
    }

    // With LANZO_SHOTS_DIR set: filled, empty and offline, wide and narrow.
    void shots_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("width");
        // The expired state scripts orders with need_login. Only the filled state shoots all three
        // panels; the others shoot only the first.
        for (const char *s : {"filled", "empty", "offline", "expired"})
            for (int width : {1440, 860})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(QLatin1String(s)).arg(width)))
                    << QString::fromLatin1(s) << width;
    }

    void shots()
    {
        QFETCH(QString, state);
        QFETCH(int, width);
        // Without the pictures directory every row is skipped.
        if (qEnvironmentVariableIsEmpty("LANZO_SHOTS_DIR"))
            QSKIP("LANZO_SHOTS_DIR not set");
        World w;
        w.signIn();
        if (state != QStringLiteral("empty"))
            w.fill();
        if (state == QStringLiteral("offline"))
            w.script("orders", Reply::text("nope", 404));
        if (state == QStringLiteral("expired"))
            w.script("orders", Reply::json(obj(R"({"ok":false,"need_login":true})")));
        w.home.service.scriptAction(QStringLiteral("publish_service.php"), QStringLiteral("status"),
                                    Reply::json(obj(R"({"ok":true,"opened":true,"mode":"cloud"})")));
        AccountCenterPage *p = w.open(width);
        p->resize(width, 860);
        for (int tab : {0, 1, 2}) {
            if (tab > 0 && state != QStringLiteral("filled"))
                break;
            p->setPanel(tab);
            shoot(p, QStringLiteral("profile-%1-%2-tab%3").arg(state).arg(width).arg(tab));
        }
    }
};

LZ_TEST_MAIN(TestAccountCenterPage)
} // namespace tst_account_center_page
#include "tst_account_center_page.moc"
