/*
 * Runs a form's save as a coroutine: the check first, then a held dialog, the busy state and the
 * awaited call, closing the dialog on success.
 */
#include "ui/lz_form_save.h"

#include "ui/lz_dialog.h"

#include <QPointer>
#include <QWidget>

QCoro::Task<> lzSaveForm(QWidget *form, LzFormSave steps, std::function<QCoro::Task<>()> call)
{
    if (const QString why = steps.check(); !why.isEmpty()) {
        steps.fail(why);
        co_return;
    }
    // Guarded pointers, read after the await, since form and dialog may be deleted while the call
    // runs.
    const QPointer<QWidget> self(form);
    // Closing the dialog while the call runs would lose what it answers: only the save closes it.
    const QPointer<LzDialog> dialog(LzDialog::of(form));
    if (dialog)
        dialog->setHeld(true);
    steps.busy(true);
    try {
        co_await call();
        if (self)
            LzDialog::finishFrom(self, true);
        else if (dialog)
            dialog->setHeld(false);
    } catch (const std::exception &e) {
        if (dialog)
            dialog->setHeld(false);
        if (!self)
            co_return;
        steps.busy(false);
        steps.fail(steps.failureText ? steps.failureText(e) : QString::fromUtf8(e.what()));
    }
}
