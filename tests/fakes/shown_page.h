#pragma once

// A page on screen for one case: held and deleted at the end (or earlier by the case), opened and left to
// finish its first load, deleted while a call waits, and the windows a case leaves closed.

#include "ui/lz_dialog.h"

#include "fakes/settle.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>

// A new page, shown at the size; deleted with the holder unless the case deleted it or took it.
template <class Page>
class ShownPage
{
public:
    explicit ShownPage(int width = 1200, int height = 820)
    {
        page->resize(width, height);
        page->show();
    }
    ShownPage(ShownPage &&other) noexcept : page(other.release()) {}
    ShownPage(const ShownPage &) = delete;
    ShownPage &operator=(const ShownPage &) = delete;
    ~ShownPage() { delete page; }

    QPointer<Page> page = new Page;
    Page *operator->() const { return page; }
    Page &operator*() const { return *page; }
    Page *get() const { return page; }
    // The page, no longer deleted by the holder.
    Page *release()
    {
        Page *p = page;
        page.clear();
        return p;
    }
};

// A new page, shown at the size once its window is exposed, and left to finish its first load.
template <class Page>
ShownPage<Page> openPage(int width = 1280, int height = 800)
{
    ShownPage<Page> shown(width, height);
    if (!QTest::qWaitForWindowExposed(shown.get()))
        qWarning("the page is not shown");
    settle();
    return shown;
}

// Deletes a page whose call still waits, then leaves time for what the call would have done
// next: true when the client is quiet right after the deletion and again after that time.
inline bool deleteAndSettle(QWidget *page)
{
    delete page;
    if (!settle())
        return false;
    QTest::qWait(300); // nothing starts in this time
    return settle();
}

// The end of a case with screens: the kit dialogs left open are deleted, the client settles (a warning
// when it does not), and what waits to be deleted later is deleted now.
inline void closeScreens()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<LzDialog *>(w))
            w->deleteLater();
    if (!settle())
        qWarning("requests still in flight when the case ends");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
