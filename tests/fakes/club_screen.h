#pragma once

// What the community screens' tests share: a table of widths, and a board reloaded into a refusal.

#include "fakes/shots.h"
#include "fakes/shown_page.h"

#include <QString>
#include <QTest>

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
