/*
 * Helpers shared by the pages: framePage stacks a head above a stretching body inside an LzPage,
 * and pageScroll wraps content in a transparent, vertical-only scroller. followStore ties a page
 * to the store's change signals and starts a load. removeThenReload runs confirm, delete, reload
 * and toast in that order, and the form-foot helpers drive a dialog's cancel and save buttons from
 * a saving flag and an error text.
 */
#include "pages/shell/page_frame.h"

#include "core/gateway_state.h"
#include "core/platform_store.h"
#include "ui/lz_btn.h"
#include "ui/lz_dialog.h"
#include "ui/lz_page.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include <QPointer>
#include <QScrollArea>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

// Installs the outer layout on page itself, so page must not already have one; the body gets
// stretch 1 and takes the height left under the head.
void framePage(QWidget *page, QWidget *head, QWidget *body)
{
    auto *child = new QWidget;
    auto *main = new QVBoxLayout(child);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(14);
    main->addWidget(head);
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
    // The page is the connection context, so both connections end when the page is destroyed.
    QObject::connect(&PlatformStore::I(), &PlatformStore::changed, page, onChange);
    QObject::connect(&GatewayState::I(), &GatewayState::changed, page, onChange);
    // The load is queued for the next event-loop turn, after the connections above exist, so its
    // change signals reach onChange.
    QTimer::singleShot(0, page, [] { PlatformStore::I().load(); });
}

QString failureText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

QCoro::Task<> removeThenReload(QWidget *page, ConfirmOptions confirm, std::function<QCoro::Task<>()> remove)
{
    QPointer<QWidget> self(page);
    // If the page goes away during the dialog or the user declines, nothing is removed. An
    // exception from remove skips the forced reload (second argument true) and shows its message
    // as an error toast.
    const bool yes = co_await confirmDialog(page, std::move(confirm));
    if (!self || !yes)
        co_return;
    try {
        co_await remove();
        co_await PlatformStore::I().load(std::nullopt, true);
        if (self)
            lzToast(self, QStringLiteral("已删除"));
    } catch (const std::exception &e) {
        if (self)
            lzToast(self, failureText(e), true);
    }
}

QList<QWidget *> takeFormFoot(QHBoxLayout *&row, LzBtn *cancel, LzBtn *save)
{
    // Deleting the layout does not delete its widgets; the caller's pointer is nulled and the two
    // buttons are handed back to be placed elsewhere.
    delete row;
    row = nullptr;
    return {cancel, save};
}

void showFormFoot(QWidget *form, LzText *errorLine, const QString &error, LzBtn *cancel, LzBtn *save,
                  const QString &saveLabel, bool saving)
{
    errorLine->setText(error);
    errorLine->setVisible(!error.isEmpty());
    // While saving, cancel gets an empty handler, so it cannot close the dialog mid-save.
    cancel->setOnPressed(saving ? std::function<void()>() : [form] { LzDialog::finishFrom(form, false); });
    save->setText(saving ? QStringLiteral("保存中") : saveLabel);
    save->setLoading(saving);
    save->updateGeometry();
}

LzFormSave formFootSave(bool &saving, QString &error, std::function<void()> refresh)
{
    // Both lambdas hold saving and error by reference, so those variables must outlive the
    // returned value; busy(true) clears the old error before refresh redraws.
    return {.check = {},
            .busy =
                [&saving, &error, refresh](bool on) {
                    saving = on;
                    if (on)
                        error.clear();
                    refresh();
                },
            .fail =
                [&error, refresh](const QString &why) {
                    error = why;
                    refresh();
                }};
}
