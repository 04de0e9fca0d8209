/*
 * Confirms a browser's sign-in ticket from the signed-in client with plain Qt widgets.
 * confirmWebTicket builds a QDialog with buildWebTicketDialog, waits for DialogAnswer's single
 * answered signal, and on acceptance sends the ticket with the session token through
 * AuthApi::confirm. A missing user, a failed request and a success are each reported by
 * showFloatingNotice, which stacks self-deleting labels at the bottom of the window. DialogAnswer
 * turns both the dialog's finish and its destruction into one answer, so the waiting coroutine
 * resumes even when the dialog is deleted before it finishes.
 */
#include "pages/web_ticket_confirm.h"

#include "core/auth_api.h"
#include "core/session.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace {

// Object name of every notice label; showFloatingNotice finds the window's earlier notices by it
// to stack the new one above them.
constexpr const char *kNoticeName = "floatingNotice";

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text format keeps user names and device strings from being read as rich text; every
    // label in the dialog and the notices is made here.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

DialogAnswer::DialogAnswer(QDialog *dialog)
{
    connect(dialog, &QDialog::finished, this, [this](int result) {
        // std::exchange sets m_done and returns its old value, so only the first of finished and
        // destroyed emits; a dialog that finishes and is then deleted answers once.
        if (std::exchange(m_done, true))
            return;
        emit answered(result);
    });
    connect(dialog, &QObject::destroyed, this, [this] {
        if (std::exchange(m_done, true))
            return;
        // Destroyed before finishing counts as Rejected, so a waiting caller resumes with a
        // refusal instead of waiting forever.
        emit answered(QDialog::Rejected);
    });
}

QString webTicketQuestion(const QString &device)
{
    QString text = QStringLiteral("网页端请求使用你的账号登录");
    if (!device.isEmpty())
        text += QStringLiteral("（") + device + QStringLiteral("）");
    return text + QStringLiteral("：");
}

QString avatarLetter(const QString &username)
{
    if (username.isEmpty())
        return QStringLiteral("?");
    // A character outside the Basic Multilingual Plane is a surrogate pair in UTF-16, so two units
    // are taken to keep it whole; e.g. "alice" gives "A".
    const int length = username.at(0).isHighSurrogate() && username.size() > 1 ? 2 : 1;
    return username.left(length).toUpper();
}

QDialog *buildWebTicketDialog(QWidget *parent, const QString &device, const QString &username)
{
    auto *dialog = new QDialog(parent);
    dialog->setWindowTitle(QStringLiteral("确认登录"));
    dialog->setObjectName(QStringLiteral("webTicketDialog"));
    // The rules select widgets by the object names set below (title, icon, userBox, avatar, name,
    // note, cancel, confirm), so renaming one drops its look.
    dialog->setStyleSheet(QStringLiteral(
        "QDialog#webTicketDialog { background: #FFFFFF; }"
        "QLabel { color: #1E2233; font-size: 13px; background: transparent; }"
        "QLabel#title { font-size: 16px; font-weight: 600; }"
        "QLabel#icon { color: #6D5CE8; font-family: 'Material Icons'; font-size: 22px; }"
        "QFrame#userBox { background: #F6F7FB; border-radius: 10px; }"
        "QLabel#avatar { background: #F1EDFF; color: #6D5CE8; border-radius: 16px; font-weight: 600; }"
        "QLabel#name { font-weight: 600; }"
        "QLabel#note { color: #9AA1B2; font-size: 12px; }"
        "QPushButton { border: none; border-radius: 8px; padding: 8px 16px; font-size: 13px; }"
        "QPushButton#cancel { background: transparent; color: #5B6172; }"
        "QPushButton#cancel:hover { background: #F2F4F8; }"
        "QPushButton#confirm { background: #6D5CE8; color: #FFFFFF; font-weight: 600; }"
        "QPushButton#confirm:hover { background: #8B7BF5; }"));

    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    // The label's text is the icon's ligature name drawn in the icon font from the stylesheet; the
    // accessible name stands in for that word for screen readers.
    auto *icon = plainLabel(QStringLiteral("verified_user"), dialog);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setAccessibleName(QStringLiteral("verified"));
    auto *title = plainLabel(QStringLiteral("确认登录"), dialog);
    title->setObjectName(QStringLiteral("title"));
    titleRow->addWidget(icon);
    titleRow->addWidget(title);
    titleRow->addStretch();
    layout->addLayout(titleRow);

    layout->addWidget(plainLabel(webTicketQuestion(device), dialog));

    auto *box = new QFrame(dialog);
    box->setObjectName(QStringLiteral("userBox"));
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 10, 12, 10);
    boxRow->setSpacing(10);
    auto *avatar = plainLabel(avatarLetter(username), box);
    avatar->setObjectName(QStringLiteral("avatar"));
    // A fixed 32 px square with the stylesheet's 16 px radius draws the letter on a circle.
    avatar->setFixedSize(32, 32);
    avatar->setAlignment(Qt::AlignCenter);
    auto *name = plainLabel(username, box);
    name->setObjectName(QStringLiteral("name"));
    boxRow->addWidget(avatar);
    boxRow->addWidget(name, 1);
    layout->addWidget(box);

    auto *note = plainLabel(QStringLiteral("确认后，浏览器会立刻登录该账号。不是你本人的操作请点取消。"), dialog);
    note->setObjectName(QStringLiteral("note"));
    note->setWordWrap(true);
    layout->addWidget(note);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("取消"), dialog);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Neither button is auto-default, so pressing Enter in the dialog does not press one by
    // itself.
    cancel->setAutoDefault(false);
    auto *confirm = new QPushButton(QStringLiteral("确认登录"), dialog);
    confirm->setObjectName(QStringLiteral("confirm"));
    confirm->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    // Reject and accept both end in QDialog::finished, which DialogAnswer reports.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);

    dialog->setFixedWidth(400);
    return dialog;
}

void showFloatingNotice(QWidget *context, const QString &text, int ms)
{
    if (!context)
        return;
    QWidget *window = context->window();
    auto *notice = plainLabel(text, window);
    notice->setObjectName(QLatin1String(kNoticeName));
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral(
        "QLabel { background: #2A2F42; color: #FFFFFF; font-size: 13px; border-radius: 10px; padding: 12px 16px; }"));
    // The width is the window width less 40, capped at 420 and kept at least 1; e.g. a 300 px
    // window gives 260, a 1000 px one 420.
    notice->setFixedWidth(qMin(420, qMax(1, window->width() - 40)));
    // With the width fixed, adjustSize gives the height the wrapped text needs, which the
    // placement below uses.
    notice->adjustSize();
    // Above the notices already on screen.
    int bottom = window->height() - 20;
    // Only direct QLabel children with the notice name count; each visible one moves the bottom to
    // 8 px above its top, so the new label lands above the highest.
    for (QLabel *other : window->findChildren<QLabel *>(QLatin1String(kNoticeName), Qt::FindDirectChildrenOnly))
        if (other != notice && other->isVisible())
            bottom = qMin(bottom, other->y() - 8);
    notice->move((window->width() - notice->width()) / 2, bottom - notice->height());
    notice->show();
    notice->raise();
    // Tied to the label, so the deletion runs after ms, and a label deleted earlier with its
    // window cancels its timer.
    QTimer::singleShot(ms, notice, &QObject::deleteLater);
}

QCoro::Task<bool> confirmWebTicket(QWidget *context, QString ticket, QString device)
{
    // The screen may close during the dialog or the request; the QPointer then reads null and
    // later notices show nothing.
    QPointer<QWidget> screen(context);
    const auto user = Session::I().user();
    if (!user) {
        showFloatingNotice(screen, QStringLiteral("客户端还没有登录，无法确认"));
        co_return false;
    }

    // Parented to the screen's window, or to nothing if the screen is gone; the guard notices if
    // the dialog is deleted with that window during the wait.
    QDialog *dialog = buildWebTicketDialog(screen ? screen->window() : nullptr, device, user->username);
    QPointer<QDialog> guard(dialog);
    // DialogAnswer lives in this coroutine's frame, so it outlives the wait and its connections
    // end with the frame.
    DialogAnswer answer(dialog);
    // open returns at once; the coroutine then waits for answered, which also arrives as Rejected
    // if the dialog is destroyed.
    dialog->open();
    const int result = co_await qCoro(&answer, &DialogAnswer::answered);
    // Deleted later only if it still exists; one destroyed with its window needs nothing more.
    if (guard)
        guard->deleteLater();
    if (result != QDialog::Accepted)
        co_return false;

    try {
        const Session &s = Session::I();
        // A missing token is sent as an empty string; any std::exception from the request becomes
        // a failure notice and false.
        co_await AuthApi(s.origin()).confirm(ticket, s.token().value_or(QString()));
    } catch (const std::exception &e) {
        showFloatingNotice(screen, QStringLiteral("确认失败：") + QString::fromUtf8(e.what()));
        co_return false;
    }
    showFloatingNotice(screen, QStringLiteral("已确认，网页将自动登录"));
    co_return true;
}
