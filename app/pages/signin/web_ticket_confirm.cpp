/*
 * Lets the signed-in client approve a browser's sign-in ticket. confirmWebTicket reads the
 * session's user, shows the question from webTicketDialogSpec as a kit dialog, and on a yes sends
 * the ticket with the session's token through AuthApi::confirm. A missing user, a failed request
 * and a success are each reported through showFloatingNotice, which puts short-lived notice bars
 * at the bottom of the context's window. The bars find each other by a shared object name, so bars
 * from separate calls stack instead of overlapping.
 */
#include "pages/signin/web_ticket_confirm.h"

#include "core/auth_api.h"
#include "start/core/session.h"
#include "start/lz.h"
#include "ui/lz_accessible.h"
#include "ui/lz_avatar.h"
#include "ui/lz_btn.h"
#include "ui/lz_text.h"
#include "ui/lz_text_btn.h"
#include "ui/lz_tint_box.h"
#include "ui/lz_toast.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Object name shared by every notice bar; showFloatingNotice looks up the window's visible direct
// children by it to place a new bar above them.
constexpr const char *kNoticeName = "floatingNotice";

// The user's letter in the brand colour on a pale brand disc.
QWidget *letterDisc(const QString &username, int size)
{
    // The radius is half the side, so the tinted box draws as a full circle; e.g. size 32 gives
    // radius 16.
    auto *disc = new LzTintBox(QColor::fromRgba(Lz::kBrandTint), size / 2.0);
    disc->setFixedSize(size, size);
    auto *col = new QVBoxLayout(disc);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(new LzText(LzAvatar::letterFor(username),
                              {.size = 14, .weight = 600, .color = QColor::fromRgba(Lz::kBrand),
                               .align = Qt::AlignCenter}),
                   0, Qt::AlignCenter);
    return disc;
}

// The notice bar: white text on the dark surface, always the kit's notice width.
class FloatingNotice : public LzTintBox
{
public:
    FloatingNotice(QWidget *window, const QString &text) : LzTintBox(QColor::fromRgba(Lz::kDarkSurface), 10)
    {
        // Parented straight to the window and kept out of any layout, so it floats over the
        // content and is a direct child that the stacking search in showFloatingNotice can find.
        setParent(window);
        setObjectName(QLatin1String(kNoticeName));
        setAccessibleName(text);
        LzAccessible::setRole(this, QAccessible::Notification);
        // Mouse events pass through to the widgets beneath, so a bar lying over a button does not
        // block it while shown.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        auto *label = new LzText(text, {.size = 13, .color = Qt::white, .maxLines = 0});
        row->addWidget(label);
        setFixedWidth(LzToast::kWidth);
        // The height is whatever the row needs at the fixed width, so wrapped text of any length
        // gets a bar tall enough; showFloatingNotice relies on this height to place the bar.
        setFixedHeight(row->totalHeightForWidth(LzToast::kWidth));
    }
};

} // namespace

QString webTicketQuestion(const QString &device)
{
    // With device "laptop" the result is the question, then "（laptop）", then "："; an empty device
    // skips the parentheses.
    QString text = QStringLiteral("网页端请求使用你的账号登录");
    if (!device.isEmpty())
        text += QStringLiteral("（") + device + QStringLiteral("）");
    return text + QStringLiteral("：");
}

LzDialogSpec webTicketDialogSpec(const QString &device, const QString &username)
{
    // The body has no parent here; it goes to the dialog through the spec's child field.
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addWidget(new LzText(webTicketQuestion(device), {.size = 13.5, .color = QColor::fromRgba(Lz::kSecondaryText),
                                                          .maxLines = 0, .lineHeight = 1.7}));

    auto *box = new LzTintBox(QColor::fromRgba(Lz::kPage), 12);
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 10, 12, 10);
    boxRow->setSpacing(10);
    boxRow->addWidget(letterDisc(username, 32));
    boxRow->addWidget(new LzText(username, {.size = 13.5, .weight = 600, .color = QColor::fromRgba(Lz::kText)}), 1);
    col->addWidget(box);

    col->addWidget(new LzText(QStringLiteral("确认后，浏览器会立刻登录该账号。不是你本人的操作请点取消。"),
                              {.size = 12, .color = QColor::fromRgba(Lz::kMutedText), .maxLines = 0}));

    auto *cancel = new LzTextBtn(QStringLiteral("取消"), {});
    // Finishes the dialog that holds the button with false; the confirm action is built by
    // LzDialog::action with true.
    cancel->setOnTap([cancel] { LzDialog::finishFrom(cancel, false); });
    return {.title = QStringLiteral("确认登录"),
            .child = body,
            .actions = {cancel,
                        LzDialog::action(QStringLiteral("确认登录"), true, {.fill = QColor::fromRgba(Lz::kBrand)})},
            .width = 400,
            .titleIcon = QStringLiteral("verified_user"),
            .closeOnBackdrop = false};
}

void showFloatingNotice(QWidget *context, const QString &text, int ms)
{
    // A null context shows nothing; a QPointer whose widget is already deleted converts to null
    // and lands here too.
    if (!context)
        return;
    QWidget *window = context->window();
    auto *notice = new FloatingNotice(window, text);
    // Above the notices already on screen.
    int bottom = window->height() - LzToast::kMargin;
    // Each visible bar moves the new bar's bottom edge to 8 px above its own top; e.g. with bottom
    // starting at 576 and one bar at y 540, bottom becomes 532.
    for (QWidget *other : window->findChildren<QWidget *>(QLatin1String(kNoticeName), Qt::FindDirectChildrenOnly))
        if (other != notice && other->isVisible())
            bottom = qMin(bottom, other->y() - 8);
    // Centred horizontally; the top is the computed bottom minus the bar's fixed height.
    notice->move((window->width() - notice->width()) / 2, bottom - notice->height());
    notice->show();
    notice->raise();
    // The timer's context is the notice itself, so the deletion fires after ms, and a notice
    // deleted earlier with its window takes the pending timer with it.
    QTimer::singleShot(ms, notice, &QObject::deleteLater);
}

QCoro::Task<bool> confirmWebTicket(QWidget *context, QString ticket, QString device)
{
    // The screen may close while the dialog or the request is awaited; the QPointer then reads
    // null, so later notices show nothing and the dialog gets no parent.
    QPointer<QWidget> screen(context);
    const auto user = Session::I().user();
    if (!user) {
        showFloatingNotice(screen, QStringLiteral("客户端还没有登录，无法确认"));
        co_return false;
    }

    // Only an explicit true goes on; a false answer and an empty optional both return false with
    // no notice.
    const std::optional<bool> agreed =
        co_await showLzDialog<bool>(screen ? screen->window() : nullptr, webTicketDialogSpec(device, user->username));
    if (agreed != true)
        co_return false;

    // Any std::exception from the request becomes a failure notice with its message and a false
    // result, so the caller never sees an exception.
    try {
        const Session &s = Session::I();
        // A missing token is sent as an empty string rather than ending the confirmation here.
        co_await AuthApi(s.origin()).confirm(ticket, s.token().value_or(QString()));
    } catch (const std::exception &e) {
        showFloatingNotice(screen, QStringLiteral("确认失败：") + QString::fromUtf8(e.what()));
        co_return false;
    }
    showFloatingNotice(screen, QStringLiteral("已确认，网页将自动登录"));
    co_return true;
}
