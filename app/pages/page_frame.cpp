/*
 * Shared scaffolding for screens. framePage puts a heading over a body inside an LzPage that fills
 * the page, pageScroll wraps content in a scroll area, and followStore ties a page to store and
 * gateway notices and starts the store's first load.
 */
#include "pages/page_frame.h"

#include "core/gateway_state.h"
#include "core/platform_store.h"
#include "ui/lz_page.h"

#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

void framePage(QWidget *page, QWidget *head, QWidget *body)
{
    auto *child = new QWidget;
    auto *main = new QVBoxLayout(child);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(14);
    main->addWidget(head);
    // Stretch 1 gives the body all the height left below the head.
    main->addWidget(body, 1);
    auto *frame = new LzPage(child, 1560, true);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
}

QScrollArea *pageScroll(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

void followStore(QObject *page, std::function<void()> onChange)
{
    // The page is the context object, so both connections end when the page is destroyed.
    QObject::connect(&PlatformStore::I(), &PlatformStore::changed, page, onChange);
    QObject::connect(&GatewayState::I(), &GatewayState::changed, page, onChange);
    // The zero-delay timer runs the load on a later event-loop turn, after the caller has finished
    // setting up. It is skipped if the page is gone by then.
    QTimer::singleShot(0, page, [] { PlatformStore::I().load(); });
}
