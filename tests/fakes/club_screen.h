#pragma once

// Helpers of the community screens' tests: a shown page deleted at the end, the notice on its
// window, waiting for calls to finish, and screenshots when LANZO_SHOTS_DIR is set.
#include "core/http_call.h"
#include "ui/lz_toast.h"

#include "fakes/shots.h"

#include <QPointer>
#include <QString>
#include <QTest>
#include <QWidget>

template<typename Page>
struct ShownPage
{
    explicit ShownPage(int w = 1200, int h = 820)
    {
        page->resize(w, h);
        page->show();
    }
    ~ShownPage() { delete page; }
    QPointer<Page> page = new Page;
    Page *operator->() const { return page; }
};

inline bool callsSettled()
{
    return QTest::qWaitFor([] { return httpCallsInFlight() == 0; }, 20000);
}

// The text of the notice on w's window once one shows, or empty.
inline QString noticeText(QWidget *w)
{
    LzToast *t = nullptr;
    if (!QTest::qWaitFor([&] { return (t = LzToast::current(w->window())) != nullptr; }, 20000))
        return {};
    return t->text();
}

// A column "width" with a row for each of `widths`, named by the number.
inline void addWidthRows(std::initializer_list<int> widths)
{
    QTest::addColumn<int>("width");
    for (int w : widths)
        QTest::newRow(qPrintable(QString::number(w))) << w;
}

// A board page reloaded over its shown list (the loading state), then once more into a refusal without a
// text: the board's error state reads `title` with the fallback text. Pictures named <prefix>reloading-<tag>
// and <prefix>refused-<tag>.
template<typename Page>
void reloadThenRefusedBlank(ShownPage<Page> &page, const QString &title, const QString &prefix, const QString &tag)
{
    page->load();
    QVERIFY(page->loading());
    shoot(page.page, prefix + QStringLiteral("reloading-") + tag);
    QVERIFY(QTest::qWaitFor([&] { return !page->loading(); }, 20000));

    page->load();
    QVERIFY(QTest::qWaitFor([&] { return !page->loading(); }, 20000));
    QCOMPARE(page->board()->stateTitle(), title);
    QCOMPARE(page->error(), QStringLiteral("操作失败"));
    shoot(page.page, prefix + QStringLiteral("refused-") + tag);
}
