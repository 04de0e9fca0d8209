// The main frame's bars as they look: the side bar's filter states, the refresh button spinning
// under the pointer, the user menu's dividers. With LANZO_GALLERY_DIR set it writes the pictures there.
#include "core/gateway_state.h"
#include "pages/shell/side_bar.h"
#include "pages/shell/top_bar.h"
#include "pages/shell/user_menu.h"
#include "pages/signin/web_ticket_confirm.h"
#include "start/lz.h"
#include "ui/lz_dialog.h"
#include "ui/lz_divider.h"
#include "ui/lz_edge_fade.h"
#include "ui/lz_hover_tile.h"
#include "ui/lz_spinner_view.h"
#include "ui/lz_text.h"

#include "fakes/suite.h"
#include "fakes/test_env.h"
#include "fakes/ui_find.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace tst_frame_look {

namespace {

void save(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("LANZO_GALLERY_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

LzText *textOf(QWidget *root, const QString &text)
{
    for (LzText *t : root->findChildren<LzText *>())
        if (t->text() == text && t->isVisibleTo(root))
            return t;
    return nullptr;
}

// Pixels of the brand colour family (the spinner's arc) in w's picture.
int brandPixels(QWidget *w)
{
    const QImage img = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.blue() - c.green() > 40 && c.blue() - c.red() > 20)
                ++n;
        }
    return n;
}

} // namespace

class TestFrameLook : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Lz::apply(*qApp); }

    void sideBarFilter_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("all") << "";
        QTest::newRow("one") << "模板";
        QTest::newRow("none") << "zzz";
    }

    // Whatever the filter, its box stays right under the head; with no match the text sits in the
    // middle of the list's area, between the box and the footer.
    void sideBarFilter()
    {
        QFETCH(QString, query);
        TestHome home;
        SideBar bar(QStringLiteral("overview"), {}, false, query, {});
        bar.resize(SideBar::kWidth, 720);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QWidget *box = bar.filterEdit()->parentWidget();
        QCOMPARE(bar.filterBox()->y(), bar.head()->geometry().bottom() + 1);
        QCOMPARE(box->mapTo(&bar, QPoint(0, 0)).y(), 42 + 9);
        QCOMPARE(box->height(), 32);
        if (query == "zzz") {
            QVERIFY(bar.showingNoMatch());
            LzText *none = textOf(&bar, QStringLiteral("没有匹配的功能"));
            QVERIFY(none);
            const int top = bar.filterBox()->geometry().bottom() + 1;
            const int bottom = bar.height() - 34; // the footer
            const int centre = none->mapTo(&bar, QPoint(0, none->height() / 2)).y();
            QVERIFY2(qAbs(centre - (top + bottom) / 2) <= 2, qPrintable(QString::number(centre)));
            QVERIFY(qAbs(none->mapTo(&bar, QPoint(none->width() / 2, 0)).x() - bar.width() / 2) <= 2);
        }
        save(&bar, QStringLiteral("side_bar_filter_") + QString::fromLatin1(QTest::currentDataTag()));
    }

    // Entries past the fold: the list's lower edge fades while more lies below, its upper edge once
    // scrolled; the last entry ("设置") can be scrolled into view. Heights of the frame at 720 and 800.
    void sideBarShowsItScrolls_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("720") << 720 - 58 << true;
        QTest::newRow("800") << 800 - 58 << true;
        QTest::newRow("1400") << 1400 - 58 << false;
    }
    void sideBarShowsItScrolls()
    {
        QFETCH(int, height);
        QFETCH(bool, scrolls);
        TestHome home;
        SideBar bar(QStringLiteral("overview"), {}, false, QString(), {});
        bar.resize(SideBar::kWidth, height);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QScrollBar *scroll = bar.list()->verticalScrollBar();
        QTRY_COMPARE(scroll->maximum() > 0, scrolls);
        QCOMPARE(bar.listFade()->fadesEnd(), scrolls);
        QVERIFY(!bar.listFade()->fadesStart());
        save(&bar, QStringLiteral("side_bar_%1").arg(height + 58));
        QWidget *last = bar.entry(QStringLiteral("settings"));
        QVERIFY(last);
        auto inView = [&] {
            const QRect r(last->mapTo(bar.list()->viewport(), QPoint()), last->size());
            return bar.list()->viewport()->rect().contains(r);
        };
        QCOMPARE(inView(), !scrolls);
        if (!scrolls)
            return;
        scroll->setValue(scroll->maximum());
        QVERIFY(inView());
        QVERIFY(bar.listFade()->fadesStart());
        QVERIFY(!bar.listFade()->fadesEnd());
        save(&bar, QStringLiteral("side_bar_%1_scrolled").arg(height + 58));
    }

    // While the engine state is busy the refresh button spins, and the spinner stays visible under the
    // pointer (the hover fill lies beneath it).
    void refreshSpinsUnderThePointer()
    {
        TestHome home;
        TopIconButton button(QStringLiteral("refresh"), QStringLiteral("刷新数据"), [] {});
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        button.setSpinning(true);
        QVERIFY(button.spinner()->isVisible());
        sendBare(button.tile(), QEvent::Enter);
        QVERIFY(button.tile()->hovered());
        QTRY_COMPARE(button.tile()->grab().toImage().pixelColor(2, 16), QColor::fromRgba(Lz::kGrayFill));
        QVERIFY2(brandPixels(&button) > 10, "the spinner is hidden under the hover fill");
        save(&button, QStringLiteral("refresh_hover_spinning"));
        button.setSpinning(false);
        QVERIFY(!button.spinner()->isVisible());
        QCOMPARE(brandPixels(&button), 0);
    }

    // The menu's dividers are 1 px lines with their spacing outside them.
    void userMenuDividers()
    {
        TestHome home;
        QWidget anchor;
        anchor.resize(200, 40);
        anchor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&anchor));
        auto *menu = new UserMenuPopup(&anchor, [](const QString &) {});
        menu->show();
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        const QList<LzDivider *> dividers = menu->findChildren<LzDivider *>();
        QCOMPARE(dividers.size(), 3);
        const QImage img = menu->grab().toImage();
        for (LzDivider *d : dividers) {
            QCOMPARE(d->height(), 1);
            const QPoint at = d->mapTo(menu, QPoint(d->width() / 2, 0));
            QCOMPARE(img.pixelColor(at).rgb(), QColor::fromRgba(Lz::kLine).rgb());
            QCOMPARE(img.pixelColor(at + QPoint(0, -1)).rgb(), QColor(Qt::white).rgb());
            QCOMPARE(img.pixelColor(at + QPoint(0, 1)).rgb(), QColor(Qt::white).rgb());
        }
        save(menu, QStringLiteral("user_menu"));
        menu->close();
    }

    // The web sign-in confirmation, to be looked at: "取消" is a text button beside the filled one.
    void webTicketDialogPicture()
    {
        if (qEnvironmentVariableIsEmpty("LANZO_GALLERY_DIR"))
            QSKIP("LANZO_GALLERY_DIR not set");
        QWidget window;
        window.resize(900, 640);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        LzDialog dialog(&window, webTicketDialogSpec(QStringLiteral("网页端"), QStringLiteral("xiaolan")));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        save(&dialog, QStringLiteral("web_ticket_confirm"));
        dialog.reject();
    }
};

LZ_TEST_MAIN(TestFrameLook)
} // namespace tst_frame_look
#include "tst_frame_look.moc"
