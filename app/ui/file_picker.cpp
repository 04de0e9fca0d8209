/*
 * Opens the system open-file dialog without blocking, awaits its end, then turns the chosen paths
 * into PickedFile values with name and size. A shared LzDialogOutcome collects the result, and
 * either the dialog's finished signal or its destruction closes it. The coroutine waits on done
 * only if the outcome is not yet closed. A test hook, when set, answers in the dialog's place.
 */
#include "ui/file_picker.h"

#include "ui/lz_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

namespace {

FilePicker::Hook &hook()
{
    static FilePicker::Hook h;
    return h;
}

// Qt's dialog reads the patterns from the filter's own text, separated by blanks.
QString qtFilter(const FilePickRequest &r)
{
    // Example: "Videos (*.avi,*.mp4)" with patterns *.avi and *.mp4 gives "Videos (*.avi *.mp4)".
    // A text without "(" is used whole as the label.
    const qsizetype open = r.filterText.indexOf(u'(');
    const QString label = (open < 0 ? r.filterText : r.filterText.left(open)).trimmed();
    return label + QStringLiteral(" (") + r.patterns.join(u' ') + u')';
}

} // namespace

FilePickRequest FilePickRequest::videos()
{
    return {false, QStringLiteral("Videos (*.avi,*.flv,*.mkv,*.mov,*.mp4,*.mpeg,*.webm,*.wmv)"),
            QStringList{QStringLiteral("*.avi"), QStringLiteral("*.flv"), QStringLiteral("*.mkv"),
                        QStringLiteral("*.mov"), QStringLiteral("*.mp4"), QStringLiteral("*.mpeg"),
                        QStringLiteral("*.webm"), QStringLiteral("*.wmv")}};
}

FilePickRequest FilePickRequest::images(bool multiple)
{
    return {multiple, QStringLiteral("Images (*.bmp,*.gif,*.jpeg,*.jpg,*.png)"),
            QStringList{QStringLiteral("*.bmp"), QStringLiteral("*.gif"), QStringLiteral("*.jpeg"),
                        QStringLiteral("*.jpg"), QStringLiteral("*.png")}};
}

void FilePicker::setForTest(Hook h) { hook() = std::move(h); }

QCoro::Task<QList<PickedFile>> FilePicker::pick(QWidget *context, FilePickRequest request)
{
    if (hook())
        co_return co_await hook()(std::move(request));

    auto *dialog = new QFileDialog(context ? context->window() : nullptr);
    dialog->setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilter(qtFilter(request));
    // The outcome outlives the dialog, so the wait ends even when the window takes the dialog with it.
    const auto outcome = std::make_shared<LzDialogOutcome>();
    QObject::connect(dialog, &QFileDialog::finished, outcome.get(), [outcome, dialog](int result) {
        if (result == QDialog::Accepted)
            outcome->value = dialog->selectedFiles();
        outcome->close();
    });
    QObject::connect(dialog, &QObject::destroyed, outcome.get(), [outcome] {
        outcome->dialogGone = true;
        outcome->close();
    });
    // The window may delete the dialog first, so deleteLater goes only through this guard.
    QPointer<QFileDialog> guard(dialog);
    dialog->open();
    // A closed outcome means done has already fired, and waiting on it then would never end.
    if (!outcome->closed)
        co_await qCoro(outcome.get(), &LzDialogOutcome::done);
    if (guard)
        guard->deleteLater();
    QList<PickedFile> out;
    // A cancelled dialog leaves value empty, which gives an empty list.
    for (const QString &path : outcome->value.toStringList()) {
        const QFileInfo info(path);
        out.append(PickedFile{path, info.fileName(), info.size()});
    }
    co_return out;
}
