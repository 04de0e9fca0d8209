/*
 * Builds the signed-in user's chip, the popup menu it opens, and the sign-out flow. UserMenu
 * follows Session's changed signal to rebuild its avatar. A press on the chip makes a
 * UserMenuPopup placed under the chip's bottom-right corner. The popup reports one choice through
 * its callback, and UserMenu turns that into a sign-out, opening the console in a browser, or a
 * shell navigation to the entry's value. The callback is cleared on first use, so a choice, a hide
 * and the destructor together still report only once. signOutFrom asks in a dialog, then tells the
 * service, signs the session out and resets the gateway state.
 */
#include "pages/shell/user_menu.h"

#include "core/gateway_state.h"
#include "start/core/log.h"
#include "core/navigation.h"
#include "start/core/session.h"
#include "core/auth_api.h"
#include "core/user_level.h"
#include "start/lz.h"
#include "ui/lz_accessible.h"
#include "ui/lz_avatar.h"
#include "ui/lz_dialog.h"
#include "ui/lz_divider.h"
#include "ui/lz_hover_tile.h"
#include "ui/lz_icon.h"
#include "ui/lz_press.h"
#include "start/lz_shadow_effect.h"
#include "ui/lz_text.h"
#include "ui/open_link.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The transparent margin around the popup's white box, left for the painted shadow. The layout
// margins and the box in paintEvent both come from it, shifted 4 px up (10 px on top, 18 px below)
// so the shadow falls lower.
constexpr int kShadowPad = 14;
// The fill painted behind the chip only while the pointer hovers it.
constexpr QRgb kChipHover = 0xFFF5F6FA;

} // namespace

// ---- UserMenuPopup

UserMenuPopup::UserMenuPopup(QWidget *anchor, std::function<void(const QString &)> chosen)
    : QWidget(anchor ? anchor->window() : nullptr, Qt::Popup | Qt::FramelessWindowHint), m_chosen(std::move(chosen))
{
    setObjectName(QStringLiteral("UserMenuPopup"));
    // Keeps the shadow margin outside the rounded box see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing deletes the popup; the destructor's finish call then does nothing if a choice was
    // already reported.
    setAttribute(Qt::WA_DeleteOnClose);
    LzAccessible::setRole(this, QAccessible::PopupMenu);
    // With no user, the name and logo are empty, and the level shows whatever levelLabel gives for
    // an empty level.
    const std::optional<QorUser> user = Session::I().user();
    m_name = user ? user->username : QString();
    m_level = levelLabel(user ? user->level : QString());
    const QString logo = user ? user->logo : QString();

    auto *col = new QVBoxLayout(this);
    // These margins must match the box that paintEvent draws, or entries would sit outside the
    // white box.
    col->setContentsMargins(kShadowPad, kShadowPad - 4, kShadowPad, kShadowPad + 4);
    col->setSpacing(0);
    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(6, 6, 6, 6);
    inner->setSpacing(0);
    col->addLayout(inner);

    // Header.
    auto *header = new QWidget;
    header->setFixedHeight(56);
    auto *hr = new QHBoxLayout(header);
    hr->setContentsMargins(10, 0, 10, 0);
    hr->setSpacing(0);
    hr->addWidget(new LzAvatar(m_name, logo, 34));
    hr->addSpacing(10);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addStretch(1);
    auto *nameText = new LzText(m_name, {.size = 13.5, .weight = 600, .color = QColor::fromRgba(Lz::kText)});
    // An ignored horizontal policy lets a long name be cut rather than widen the popup past the
    // bound set below.
    nameText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(nameText);
    auto *levelText = new LzText(m_level, {.size = 11.5, .color = QColor::fromRgba(Lz::kMutedText)});
    levelText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(levelText);
    names->addStretch(1);
    hr->addLayout(names, 1);
    inner->addWidget(header);

    struct Entry
    {
        const char *value;
        const char *icon;
        const char *text;
    };
    // Each entry's first field is the value handed to choose, and its third is the shown text.
    // Every group, the first included, is preceded by a divider, so one also separates the header
    // from the entries.
    const QList<QList<Entry>> groups{
        {{"overview", "dashboard", "综合数据面板"}, {"tasks", "task_alt", "任务中心"}, {"accounts", "people", "账号矩阵"}},
        {{"profile", "account_circle", "账户中心"}, {"settings", "settings", "设置"},
         {"open", "open_in_new", "在浏览器打开控制台"}},
        {{"logout", "logout", "退出登录"}},
    };
    for (const auto &group : groups) {
        inner->addSpacing(4);
        inner->addWidget(new LzDivider);
        inner->addSpacing(4);
        for (const Entry &e : group) {
            const QString value = QString::fromUtf8(e.value);
            // Only the sign-out entry is drawn in the danger colour.
            const bool danger = value == QLatin1String("logout");
            const QColor iconColour = QColor::fromRgba(danger ? Lz::kDanger : Lz::kSecondaryText);
            const QColor textColour = QColor::fromRgba(danger ? Lz::kDanger : Lz::kText);
            // A tap reports the entry's value ("tasks"), not its shown text ("任务中心").
            auto *tile = new LzHoverTile([this, value] { choose(value); }, 8, QColor::fromRgba(Lz::kGrayFill));
            tile->setFixedHeight(38);
            tile->setAccessibleName(QString::fromUtf8(e.text));
            LzAccessible::setRole(tile, QAccessible::MenuItem);
            QHBoxLayout *r = tile->row();
            r->setContentsMargins(12, 0, 12, 0);
            r->addWidget(new LzIcon(QString::fromUtf8(e.icon), 15, iconColour), 0, Qt::AlignVCenter);
            r->addSpacing(9);
            auto *label = new LzText(QString::fromUtf8(e.text), {.size = 13, .color = textColour});
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            // Clicks pass through the label to the tile beneath it.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            r->addWidget(label, 1, Qt::AlignVCenter);
            inner->addWidget(tile);
            // The list is keyed by shown text, so entryWidget and entryTexts use texts, while
            // keyPressEvent walks the same list in display order.
            m_entries.append({QString::fromUtf8(e.text), tile});
        }
    }

    // The content width is inner's hint clamped to 208..248 px, plus the shadow pad on both sides.
    // For example, a hint of 300 gives 248 + 28 = 276 px. adjustSize then fits the height.
    const int content = qBound(208, inner->sizeHint().width(), 248);
    setFixedWidth(content + 2 * kShadowPad);
    adjustSize();
}

UserMenuPopup::~UserMenuPopup()
{
    // If no choice was reported yet, reports an empty one so the caller always hears back.
    finish(QString());
}

QStringList UserMenuPopup::entryTexts() const
{
    QStringList out;
    for (const auto &e : m_entries)
        out << e.first;
    return out;
}

QWidget *UserMenuPopup::entryWidget(const QString &text) const
{
    for (const auto &e : m_entries)
        if (e.first == text)
            return e.second;
    return nullptr;
}

QString UserMenuPopup::headerName() const { return m_name; }
QString UserMenuPopup::headerLevel() const { return m_level; }

void UserMenuPopup::focusFirst()
{
    if (!m_entries.isEmpty())
        m_entries.first().second->setFocus(Qt::TabFocusReason);
}

void UserMenuPopup::choose(const QString &value)
{
    finish(value);
}

void UserMenuPopup::finish(const QString &value)
{
    if (!m_chosen)
        return;
    // The callback is moved into a local and cleared before close(). Closing fires hideEvent,
    // which calls finish again; that call now returns at once, so chosen runs exactly once, after
    // the popup is hidden.
    auto chosen = std::exchange(m_chosen, nullptr);
    if (isVisible())
        close();
    chosen(value);
}

void UserMenuPopup::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    // Hiding without a choice, for example by clicking outside the popup, reports an empty value.
    finish(QString());
}

void UserMenuPopup::keyPressEvent(QKeyEvent *e)
{
    // Down and Up go round the entries, as in any menu.
    const bool down = e->key() == Qt::Key_Down;
    // Keys other than Down and Up, or any key with no entries, get the default handling.
    if ((!down && e->key() != Qt::Key_Up) || m_entries.isEmpty()) {
        QWidget::keyPressEvent(e);
        return;
    }
    const qsizetype n = m_entries.size();
    qsizetype at = -1;
    for (qsizetype i = 0; i < n; ++i)
        if (m_entries[i].second->hasFocus())
            at = i;
    // With no entry focused, Down goes to the first entry and Up to the last. Otherwise the focus
    // moves modulo n. With the 7 entries, Down from index 6 gives (6+1)%7 = 0, and Up from 0 gives
    // (0+6)%7 = 6.
    const qsizetype next = at < 0 ? (down ? 0 : n - 1) : (at + (down ? 1 : n - 1)) % n;
    m_entries[next].second->setFocus(Qt::TabFocusReason);
}

void UserMenuPopup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The same rectangle the layout margins leave: 14 px at the sides, 10 px on top and 18 px
    // below.
    const QRect box = rect().adjusted(kShadowPad, kShadowPad - 4, -kShadowPad, -kShadowPad - 4);
    int pad = 0;
    // The shadow image is larger than the box by pad on each side, so it is drawn pad up and left
    // of the box, then 6 px lower.
    const QImage shadow = LzShadowEffect::shadowImage(box.size(), 12, 24, Lz::kPopupShadow, &pad);
    p.drawImage(box.topLeft() + QPoint(-pad, -pad + 6), shadow);
    p.setPen(QPen(QColor::fromRgba(Lz::kLine), 1));
    p.setBrush(Qt::white);
    // A half-pixel inset keeps the 1 px border on whole pixels.
    p.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// ---- UserMenu

UserMenu::UserMenu(QWidget *parent)
    : QWidget(parent), m_press(new LzPress(this, [this] { showMenu(); })), m_row(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("UserMenu"));
    // Hover changes repaint the chip so paintEvent can add or drop the hover fill.
    connect(m_press, &LzPress::hoveredChanged, this, qOverload<>(&QWidget::update));
    m_row->setContentsMargins(3, 3, 6, 3);
    m_row->setSpacing(0);
    connect(&Session::I(), &Session::changed, this, &UserMenu::follow);
    // Builds the first contents; later ones come from Session's changed signal.
    follow();
}

void UserMenu::follow()
{
    const std::optional<QorUser> user = Session::I().user();
    const QString name = user ? user->username : QString();
    const QString logo = user ? user->logo : QString();
    // A session notice that changes neither keeps the chip as it is (a reader hears nothing again).
    if (m_avatar && m_avatar->name() == name && m_avatar->imageUrl() == logo)
        return;
    // Empties the row: widgets are deleted later, and each layout item now.
    while (QLayoutItem *it = m_row->takeAt(0)) {
        if (it->widget())
            it->widget()->deleteLater();
        delete it;
    }
    m_avatar = new LzAvatar(name, logo, 30);
    // The avatar lets presses through to the chip's LzPress.
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_row->addWidget(m_avatar);
    m_row->addSpacing(5);
    m_row->addWidget(new LzIcon(QStringLiteral("expand_more"), 15, QColor::fromRgba(Lz::kMutedText)), 0,
                     Qt::AlignVCenter);
    // Readers hear the username as the chip's name.
    LzAccessible::setName(this, name);
}

void UserMenu::showMenu()
{
    if (!isVisible() || width() <= 0)
        return;
    // The popup's callback holds a guarded pointer, so a choice reported after the chip is gone is
    // dropped.
    QPointer<UserMenu> self(this);
    auto *popup = new UserMenuPopup(this, [self](const QString &value) {
        if (self)
            self->onChosen(value);
    });
    m_popup = popup;
    const QPoint chipBottomRight = mapToGlobal(QPoint(width(), height()));
    // Aligns the box's right edge (inside the shadow pad) with the chip's right edge, and puts its
    // top 6 px below the chip. For example, with the chip corner at (1000, 60) and a popup 276
    // wide, at = (738, 56) and the box spans x to 1000, starting at y 66.
    QPoint at(chipBottomRight.x() - popup->width() + kShadowPad, chipBottomRight.y() + 6 - (kShadowPad - 4));
    if (QScreen *screen = this->screen()) {
        const QRect avail = screen->availableGeometry();
        // Keeps the popup on the screen horizontally. qMax keeps the upper bound at or above the
        // lower one when the popup is wider than the screen.
        at.setX(qBound(avail.left(), at.x(), qMax(avail.left(), avail.right() - popup->width())));
    }
    popup->move(at);
    LzAccessible::setPopup(this, popup);
    // Opened from the keys (the chip has the focus; a click does not give it), the menu takes the
    // focus on its first entry, as any menu does; from a click it takes the keys with none marked.
    const bool byKeys = hasFocus();
    popup->show();
    if (byKeys)
        popup->focusFirst();
}

void UserMenu::onChosen(const QString &value)
{
    // An empty value means dismissed. A choice arriving while the chip is hidden is also ignored.
    if (value.isEmpty() || !isVisible())
        return;
    // The values other than sign-out and open are page keys, passed as they are to the shell
    // navigation.
    if (value == QLatin1String("logout"))
        signOutFrom(this);
    else if (value == QLatin1String("open"))
        openConsoleFrom(this);
    else
        shellNavigate().set(value);
}

bool UserMenu::hovered() const
{
    return m_press->hovered();
}

void UserMenu::paintEvent(QPaintEvent *)
{
    // The chip paints only its hover fill, a rounded shape of radius 20.
    if (!hovered())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kChipHover));
    p.drawRoundedRect(QRectF(rect()), 20, 20);
}

// ---- sign-out

namespace {

// Built outside the coroutine: GCC cannot take these initializers inside one.
LzDialogSpec signOutSpec()
{
    auto *cancel = LzDialog::action(QStringLiteral("取消"), false, {.kind = LzBtnKind::ghost, .small = true});
    auto *confirm = LzDialog::action(QStringLiteral("确认退出"), true, {.kind = LzBtnKind::danger, .small = true});
    return {.title = QStringLiteral("退出登录"),
            .subtitle = QStringLiteral("本机保存的登录态会被清除，账号的发布登录态不受影响。"),
            .child = nullptr,
            .actions = {cancel, confirm},
            .width = 420};
}

} // namespace

QCoro::Task<> signOutFrom(QWidget *context)
{
    const std::optional<bool> answer = co_await showLzDialog<bool>(context, signOutSpec());
    // Cancel, or a dialog closed with no answer, stops here.
    if (!answer.value_or(false))
        co_return;
    Session &session = Session::I();
    const QString token = session.token().value_or(QString());
    // The service is told only when there is a stored token.
    if (!token.isEmpty()) {
        const AuthApi api(session.origin());
        co_await api.logout(token);
    }
    // A failure of the local sign-out is only logged; the gateway state is reset and the sign-out
    // logged either way.
    try {
        co_await session.signOut();
    } catch (const std::exception &e) {
        Log::e(QString::fromUtf8("auth"), QString::fromUtf8("退出登录失败：") + QString::fromUtf8(e.what()));
    }
    GatewayState::I().reset();
    Log::i(QString::fromUtf8("auth"), QString::fromUtf8("已退出登录"));
}
