#include "ui/confirm_dialog.h"

#include "ui/lz.h"
#include "ui/lz_dialog.h"
#include "ui/lz_text.h"

namespace {

LzDialogSpec confirmSpec(const ConfirmOptions &options)
{
    auto *message = new LzText(options.message, {.size = 13, .color = QColor::fromRgba(Lz::kSecondaryText),
                                                 .maxLines = 0, .lineHeight = 1.7});
    LzBtnOptions confirmLook;
    if (options.danger)
        confirmLook.fill = QColor::fromRgba(Lz::kDanger);
    return {.title = options.title,
            .child = message,
            .actions = {LzDialog::action(QStringLiteral("取消"), false, {.icon = {}, .kind = LzBtnKind::ghost}),
                        LzDialog::action(options.confirm, true, confirmLook)},
            .width = 420};
}

} // namespace

QCoro::Task<bool> confirmDialog(QWidget *context, ConfirmOptions options)
{
    const std::optional<bool> answer = co_await showLzDialog<bool>(context, confirmSpec(options));
    co_return answer.value_or(false);
}
