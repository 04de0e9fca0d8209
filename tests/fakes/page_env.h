#pragma once

// What the suites of the engine's screens share: connecting to the fake engine, waiting for the
// client to go quiet, the notices a window showed, and pictures of a screen.

#include "core/gateway_state.h"
#include "core/http_call.h"
#include "core/platform_store.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include "fakes/await.h"
#include "fakes/engine_screen.h"
#include "fakes/fake_engine.h"
#include "fakes/shots.h"
#include "fakes/ui_find.h"

#include <QEvent>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <memory>

// No request in flight, no refresh or store load running.
inline bool settle(int ms = 5000)
{
    return QTest::qWaitFor([] {
        return httpCallsInFlight() == 0 && !GatewayState::I().busy() && !PlatformStore::I().loading();
    }, ms);
}

// The engine state and the platform store as at start (before and after each case).
inline void resetEngineState()
{
    GatewayState::I().resetForTest();
    PlatformStore::I().resetForTest();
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

// A new screen, shown at the width and left to finish its first load.
template <class Page>
std::unique_ptr<Page> openPage(int width = 1280, int height = 800)
{
    auto page = std::make_unique<Page>();
    page->resize(width, height);
    page->show();
    if (!QTest::qWaitForWindowExposed(page.get()))
        qWarning("the page is not shown");
    settle();
    return page;
}

// Every notice shown on a window, in order.
class ToastLog : public QObject
{
public:
    explicit ToastLog(QWidget *window) : m_window(window) { window->installEventFilter(this); }
    QStringList texts;
    QList<bool> errors;
    bool contains(const QString &text) const { return texts.contains(text); }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched == m_window && e->type() == QEvent::ChildPolished)
            if (auto *t = qobject_cast<LzToast *>(static_cast<QChildEvent *>(e)->child()); t && !seen.contains(t)) {
                seen << t;
                texts << t->text();
                errors << t->isError();
            }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QList<QPointer<LzToast>> seen;
};

