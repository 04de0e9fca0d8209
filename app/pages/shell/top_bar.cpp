/*
 * Builds the top bar as one row: the brand mark and name, the top navigation entries, the publish
 * button, the update pill, three icon buttons, a divider and the user menu. Each entry's tile,
 * icon and label are kept in m_entries. applyLabels switches the entries between icon with title
 * and icon only with a tooltip, and markCurrent restyles the entry matching m_key. followEngine
 * ties the refresh button to GatewayState: while the engine is busy the button spins and a tap
 * does nothing; otherwise a tap runs the refresh coroutine, which reports its outcome in a toast.
 * The update pill follows UpdateWatcher.
 */
#include "pages/shell/top_bar.h"

#include "start/core/config.h"
#include "core/gateway_state.h"
#include "core/update_watcher.h"
#include "pages/shell/lz_nav_item.h"
#include "pages/shell/user_menu.h"
#include "start/lz.h"
#include "ui/lz_accessible.h"
#include "ui/lz_hover_tile.h"
#include "ui/lz_icon.h"
#include "ui/lz_icons.h"
#include "ui/lz_press.h"
#include "start/lz_shadow_effect.h"
#include "ui/lz_spinner_view.h"
#include "ui/lz_tap.h"
#include "ui/lz_text.h"
#include "ui/lz_tint_box.h"
#include "ui/lz_toast.h"
#include "ui/open_link.h"
#include "ui/update_dialog.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>

namespace {

constexpr QRgb kTopEntryHover = 0xFFF5F6FA;
constexpr QRgb kBrandName = 0xFF1C2541;
constexpr QRgb kPillFill = 0xFFFFF4E5;

QString downloadPage()
{
    return Config::builtinOrigin() + QStringLiteral("/download/");
}

} // namespace

// ---- BrandMark

BrandMark::BrandMark(int size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setFixedSize(size, size);
    // If the resource fails to load, the image stays null and paintEvent draws a gradient circle
    // with a glyph instead.
    m_image.load(QStringLiteral(":/assets/brand/app_icon_64.png"));
}

void BrandMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r(0, 0, m_size, m_size);
    QPainterPath circle;
    circle.addEllipse(r);
    // Clipping to the circle makes both the image and the fallback round in the square widget.
    p.setClipPath(circle);
    if (!m_image.isNull()) {
        p.drawImage(r, m_image);
        return;
    }
    p.fillPath(circle, Lz::brandGradient(r));
    p.setPen(Qt::white);
    p.setFont(Lz::font(14.72, 800));
    p.drawText(r, Qt::AlignCenter, QStringLiteral("岚"));
}

// ---- PublishNow

PublishNow::PublishNow(std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_press(new LzPress(this, std::move(onTap))), m_shadow(new LzShadowEffect(this)),
      m_anim(new QVariantAnimation(this))
{
    setFixedHeight(32);
    setAccessibleName(QStringLiteral("发布"));
    m_shadow->setRadius(8);
    m_shadow->setShadow(QColor::fromRgba(0x3D6D5CE8), 4, 10);
    setGraphicsEffect(m_shadow);
    m_anim->setDuration(140);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const qreal t = v.toReal();
        QColor c = QColor::fromRgba(0x3D6D5CE8);
        // As t goes from 0 to 1, the shadow's alpha blends from the first colour's toward the
        // second's and the blur widens from 10 to 16.
        c.setAlphaF(c.alphaF() + (QColor::fromRgba(0x596D5CE8).alphaF() - c.alphaF()) * t);
        m_shadow->setShadow(c, 4, 10 + 6 * t);
    });
    connect(m_press, &LzPress::hoveredChanged, this, [this](bool hovered) {
        // Flipping the direction of a running animation turns it back from its current point. A
        // stopped animation starts again from the end it now runs from.
        m_anim->setDirection(hovered ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
        m_anim->start();
    });
}

bool PublishNow::hovered() const
{
    return m_press->hovered();
}

QSize PublishNow::sizeHint() const
{
    const QFontMetricsF fm(Lz::font(12.5, 600));
    // The width adds a 13 px left pad, the 16 px icon, a 5 px gap, the text, a 13 px right pad and
    // 1 spare pixel, matching the positions used in paintEvent.
    return QSize(int(13 + 16 + 5 + fm.horizontalAdvance(QStringLiteral("发布")) + 13 + 1), 32);
}

void PublishNow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(Lz::brandGradient(r));
    p.drawRoundedRect(r, 8, 8);
    LzIcons::paint(p, QRectF(13, 8, 16, 16), QStringLiteral("add"), 16, Qt::white);
    p.setPen(Qt::white);
    p.setFont(Lz::font(12.5, 600));
    // The text starts at 34, which is the pad, icon and gap combined.
    p.drawText(QRectF(13 + 16 + 5, 0, r.width() - 34, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("发布"));
}

// ---- UpdatePill

UpdatePill::UpdatePill(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(8, 0, 0, 0);
    outer->setSpacing(0);
    auto *frame = new LzTintBox(QColor::fromRgba(kPillFill), LzTintBox::kPill);
    QColor outline = QColor::fromRgba(Lz::kWarning);
    outline.setAlphaF(0.35);
    frame->setOutline(outline);
    frame->setFixedHeight(30);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(0);
    row->addWidget(new LzIcon(QStringLiteral("system_update_alt"), 14, QColor::fromRgba(Lz::kWarning)), 0,
                   Qt::AlignVCenter);
    row->addSpacing(5);
    m_label = new LzText(QString(), {.size = 11.5, .weight = 600, .color = QColor::fromRgba(Lz::kWarning)});
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    auto *tap = new LzTap(frame, [this] {
        // The dialog opens only if an update is still known when the pill is tapped.
        if (const auto &d = UpdateWatcher::I().desktop())
            showUpdateDialog(this, *d);
    });
    outer->addWidget(tap, 0, Qt::AlignVCenter);
    connect(&UpdateWatcher::I(), &UpdateWatcher::changed, this, &UpdatePill::follow);
    follow();
}

QString UpdatePill::text() const
{
    return m_label->text();
}

void UpdatePill::follow()
{
    const UpdateWatcher &w = UpdateWatcher::I();
    // The pill shows only for a known desktop update that has not been dismissed. Otherwise it
    // hides with an empty label and accessible name.
    const bool shown = w.desktop().has_value() && !w.dismissed();
    m_label->setText(shown ? QStringLiteral("新版本 v") + w.desktop()->version : QString());
    LzAccessible::setName(this, m_label->text());
    setVisible(shown);
}

// ---- TopIconButton

TopIconButton::TopIconButton(const QString &icon, const QString &tip, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent),
      m_tile(new LzHoverTile(std::move(onTap), 8, QColor::fromRgba(Lz::kGrayFill), false, {}, this)),
      m_icon(new LzIcon(icon, 17.5, QColor::fromRgba(Lz::kSecondaryText), m_tile)),
      m_spinner(new LzSpinnerView(15, 1.8, QColor::fromRgba(Lz::kBrand), m_tile))
{
    setFixedSize(32, 32);
    m_tile->setGeometry(0, 0, 32, 32);
    m_tile->setToolTip(tip);
    LzAccessible::setName(m_tile, tip);
    // Both lie on the tile, above its hover fill.
    m_icon->move((32 - m_icon->width()) / 2, (32 - m_icon->height()) / 2);
    m_spinner->move((32 - m_spinner->width()) / 2, (32 - m_spinner->height()) / 2);
    m_spinner->hide();
}

void TopIconButton::setSpinning(bool spinning)
{
    m_spinning = spinning;
    m_spinner->setVisible(spinning);
    m_icon->setVisible(!spinning);
}

void TopIconButton::setTip(const QString &tip)
{
    m_tile->setToolTip(tip);
    LzAccessible::setName(m_tile, tip);
}

void TopIconButton::setOnTap(std::function<void()> onTap)
{
    m_tile->setOnTap(std::move(onTap));
}

// ---- TopBar

TopBar::TopBar(bool showBrand, bool showLabels, const QString &currentKey,
               std::function<void(const QString &)> onNavigate, QWidget *parent)
    : QWidget(parent), m_showBrand(showBrand), m_showLabels(showLabels), m_key(currentKey),
      m_onNavigate(std::move(onNavigate))
{
    setObjectName(QStringLiteral("TopBar"));
    setFixedHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 1);
    row->setSpacing(0);

    row->addWidget(new BrandMark(32), 0, Qt::AlignVCenter);
    auto *name = new LzText(QStringLiteral("岚舟坊"), {.size = 14.5, .weight = 700, .color = QColor::fromRgba(kBrandName),
                                                     .letterSpacing = 1.2});
    auto *nameBox = new QWidget;
    auto *nl = new QHBoxLayout(nameBox);
    nl->setContentsMargins(9, 0, 0, 0);
    nl->addWidget(name);
    m_brandName = nameBox;
    row->addWidget(nameBox, 0, Qt::AlignVCenter);
    row->addSpacing(10);

    auto *entries = new QWidget;
    m_entriesRow = new QHBoxLayout(entries);
    m_entriesRow->setContentsMargins(4, 0, 0, 0);
    m_entriesRow->setSpacing(0);
    entries->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(entries, 1);

    m_publish = new PublishNow([this] { if (m_onNavigate) m_onNavigate(QStringLiteral("publish")); });
    row->addWidget(m_publish, 0, Qt::AlignVCenter);
    m_pill = new UpdatePill;
    row->addWidget(m_pill, 0, Qt::AlignVCenter);
    row->addSpacing(8);

    // The refresh button starts with no tip and no action; followEngine fills both in from the
    // engine state.
    m_refresh = new TopIconButton(QStringLiteral("refresh"), QString(), {});
    row->addWidget(m_refresh, 0, Qt::AlignVCenter);
    m_download = new TopIconButton(QStringLiteral("download"), QStringLiteral("下载手机端 / 换台电脑"),
                                   [this] { openLinkFrom(this, downloadPage()); });
    row->addWidget(m_download, 0, Qt::AlignVCenter);
    m_console = new TopIconButton(QStringLiteral("open_in_new"), QStringLiteral("在浏览器打开控制台"),
                                  [this] { openConsoleFrom(this); });
    row->addWidget(m_console, 0, Qt::AlignVCenter);

    row->addSpacing(4);
    auto *divider = new QWidget;
    divider->setFixedSize(1, 22);
    divider->setAutoFillBackground(true);
    QPalette pal = divider->palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(Lz::kLine));
    divider->setPalette(pal);
    row->addWidget(divider, 0, Qt::AlignVCenter);
    row->addSpacing(6);
    m_user = new UserMenu;
    row->addWidget(m_user, 0, Qt::AlignVCenter);

    connect(&GatewayState::I(), &GatewayState::changed, this, &TopBar::followEngine);
    followEngine();
    // The constructor passes flags equal to the stored ones, so setFlags here only applies the
    // brand name's visibility. buildEntries applies the labels itself.
    setFlags(showBrand, showLabels);
    buildEntries();
}

void TopBar::setFlags(bool showBrand, bool showLabels)
{
    m_brandName->setVisible(showBrand);
    // Only a change in showLabels relays the entries; showBrand only toggles the name, and the
    // brand mark always shows.
    const bool relabel = showLabels != m_showLabels;
    m_showBrand = showBrand;
    m_showLabels = showLabels;
    if (relabel)
        applyLabels();
}

void TopBar::setCurrentKey(const QString &key)
{
    if (key == m_key)
        return;
    m_key = key;
    markCurrent();
}

void TopBar::buildEntries()
{
    for (const LzNavItem &item : LzNavItem::topItems()) {
        const QString key = item.key;
        auto *tile = new LzHoverTile([this, key] { if (m_onNavigate) m_onNavigate(key); }, 9,
                                     QColor::fromRgba(kTopEntryHover));
        tile->setFixedHeight(34);
        tile->setAccessibleName(item.title);
        LzAccessible::setRole(tile, QAccessible::PageTab);
        // A maximum policy keeps each tile at its hint, and the stretch added after the loop takes
        // the rest of the row.
        tile->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        QHBoxLayout *r = tile->row();
        r->setSpacing(7); // between the icon and a shown title
        const QColor colour = QColor::fromRgba(Lz::kSecondaryText);
        auto *icon = new LzIcon(item.icon, 16, colour);
        r->addWidget(icon, 0, Qt::AlignVCenter);
        auto *label = new LzText(item.title, {.size = 13.5, .color = colour});
        label->setObjectName(QStringLiteral("title"));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        r->addWidget(label, 0, Qt::AlignVCenter);
        m_entriesRow->addWidget(tile, 0, Qt::AlignVCenter);
        m_entries.append({item.key, tile, icon, label, item.icon, item.activeIcon});
    }
    m_entriesRow->addStretch(1);
    applyLabels();
    markCurrent();
}

void TopBar::applyLabels()
{
    // With titles shown the inset is 13 and the icon 15; without them the inset is 10 and the icon
    // 16.
    const int inset = m_showLabels ? 13 : 10;
    for (const Entry &e : std::as_const(m_entries)) {
        e.tile->row()->setContentsMargins(inset, 0, inset, 0);
        e.icon->setSize(m_showLabels ? 15 : 16);
        e.label->setVisible(m_showLabels);
        // The tooltip repeats the title, taken from the accessible name, only while the title is
        // hidden.
        e.tile->setToolTip(m_showLabels ? QString() : e.tile->accessibleName());
        e.tile->updateGeometry();
    }
    // Laid out now, in the resize that crossed the width: the row's own request can be lost in it,
    // and the entries kept their old widths.
    m_entriesRow->activate();
}

void TopBar::markCurrent()
{
    for (const Entry &e : std::as_const(m_entries)) {
        const bool current = e.key == m_key;
        const QColor colour = QColor::fromRgba(current ? Lz::kBrand : Lz::kSecondaryText);
        e.tile->setSelected(current);
        e.icon->setName(current ? e.activeIconName : e.iconName);
        e.icon->setColor(colour);
        e.label->setWeight(current ? 600 : 400);
        e.label->setColor(colour);
    }
}

LzHoverTile *TopBar::entry(const QString &key) const
{
    for (const Entry &e : m_entries)
        if (e.key == key)
            return e.tile;
    return nullptr;
}

bool TopBar::entryShowsTitle(const QString &key) const
{
    for (const Entry &e : m_entries)
        if (e.key == key)
            return !e.label->isHidden();
    // An unknown key reports no title.
    return false;
}

void TopBar::followEngine()
{
    const GatewayState &g = GatewayState::I();
    m_refresh->setTip(g.ready() ? QStringLiteral("刷新数据") : QStringLiteral("本地引擎未连接，点击重试"));
    m_refresh->setSpinning(g.busy());
    // While busy, the tap handler is emptied, so the refresh cannot be started a second time while
    // one is running.
    if (g.busy())
        m_refresh->setOnTap({});
    else
        m_refresh->setOnTap([this] { refresh(); });
}

QCoro::Task<> TopBar::refresh()
{
    // The bar may be deleted while the refresh is awaited, so each toast checks self first.
    QPointer<TopBar> self(this);
    try {
        co_await GatewayState::I().refresh();
    } catch (const std::exception &e) {
        if (self)
            lzToast(self, QString::fromUtf8("连不上网关：") + QString::fromUtf8(e.what()), true);
        co_return;
    }
    if (!self)
        co_return;
    const GatewayState &g = GatewayState::I();
    // A refresh that completes without an exception can still leave the engine not ready; that
    // case toasts the engine's status text.
    if (g.ready())
        lzToast(self, QString::fromUtf8("已刷新"));
    else
        lzToast(self, QString::fromUtf8("网关未就绪：") + g.statusText());
}

void TopBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // The bottom line fills the 1-pixel margin that the layout keeps free below the row.
    p.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(Lz::kLine));
}
