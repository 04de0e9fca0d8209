#pragma once

// Helpers of the community screens' tests: a shown page deleted at the end, the notice on its
// window, waiting for calls to finish, and screenshots when LANZO_SHOTS_DIR is set.
#include "core/http_call.h"
#include "ui/lz_toast.h"

#include "fakes/shots.h"

#include <QPointer>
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
    return QTest::qWaitFor([] { return httpCallsInFlight() == 0; }, 5000);
}

// The text of the notice on w's window once one shows, or empty.
inline QString noticeText(QWidget *w)
{
    LzToast *t = nullptr;
    if (!QTest::qWaitFor([&] { return (t = LzToast::current(w->window())) != nullptr; }, 3000))
        return {};
    return t->text();
}

