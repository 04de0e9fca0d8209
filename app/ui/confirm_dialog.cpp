/*
 * Shows a yes/no dialog through the kit's dialog, with a wrapping message, a cancel text button
 * and a filled confirm action, and turns the awaited answer into a bool.
 */
#include "ui/confirm_dialog.h"

#include "start/lz.h"
#include "ui/lz_dialog.h"
#include "ui/lz_text.h"
#include "ui/lz_text_btn.h"

namespace {

LzDialogSpec confirmSpec(const ConfirmOptions &options)
{
    auto *message = new LzText(options.message, {.size = 13, .color = QColor::fromRgba(Lz::kSecondaryText),
                                                 .maxLines = 0, .lineHeight = 1.7});
    // A text button to cancel and a flat filled one to confirm: no outline, gradient or shadow.
    auto *cancel = new LzTextBtn(QStringLiteral("取消"), {});
    // Cancel ends the dialog with false.
    cancel->setOnTap([cancel] { LzDialog::finishFrom(cancel, false); });
    // Filled with kDanger for a dangerous action, kBrand otherwise.
    const LzBtnOptions confirmLook{.fill = QColor::fromRgba(options.danger ? Lz::kDanger : Lz::kBrand)};
    return {.title = options.title,
            .child = message,
            .actions = {cancel, LzDialog::action(options.confirm, true, confirmLook)},
            .width = 420,
            .closeButton = false};
}

} // namespace

QCoro::Task<bool> confirmDialog(QWidget *context, ConfirmOptions options)
{
    const std::optional<bool> answer = co_await showLzDialog<bool>(context, confirmSpec(options));
    // A dialog closed without an answer leaves the optional empty, which counts as not confirmed.
    co_return answer.value_or(false);
}
