/*
 * Builds the side bar as one column: a head with the entry count, the filter box, a scroll list of
 * entries or a centred no-match text, and a footer with the engine's state and the version. Typing
 * in the filter goes through setQuery, which stores the query and rebuilds the whole list in
 * relist. relist also rebuilds the Entry records, and markCurrent uses them to restyle entries in
 * place when only the current key changes. Collapsing hides the head, filter and footer texts,
 * animates the fixed width, and relists the entries as centred icons whose tooltips come from
 * eventFilter. The footer repaints its dot and text on every GatewayState change.
 */
#include "pages/shell/side_bar.h"

#include "start/core/config.h"
#include "core/gateway_state.h"
#include "pages/shell/lz_nav_item.h"
#include "start/lz.h"
#include "ui/lz_accessible.h"
#include "ui/lz_divider.h"
#include "ui/lz_dot.h"
#include "ui/lz_edge_fade.h"
#include "ui/lz_hover_tile.h"
#include "ui/lz_icon.h"
#include "ui/lz_input_frame.h"
#include "start/lz_scroll_area.h"
#include "ui/lz_text.h"
#include "ui/lz_tint_box.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QToolTip>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

constexpr QRgb kHeadText = 0xFF98A0B2;
constexpr QRgb kFaint = 0xFFB6BCCB;
constexpr QRgb kGroupText = 0xFFA8AEBD;
constexpr QRgb kIdleIcon = 0xFF8B91A3;
constexpr QRgb kEntryHover = 0xFFF6F7FB;
constexpr QRgb kFilterFill = 0xFFFAFBFE;

// The filter box: a quieter input than the kit's search box.
class FilterBox : public LzInputFrame
{
public:
    // The box reparents edit into itself and strips its frame and background, so only the rounded
    // fill and border drawn in paintEvent show around it.
    FilterBox(QLineEdit *edit)
    {
        setFixedHeight(32);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 1, 8, 1);
        row->setSpacing(0);
        auto *slot = new QWidget(this);
        slot->setFixedSize(34, 30);
        // The search icon ignores the mouse, so presses on it fall through to the box beneath.
        slot->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *sl = new QHBoxLayout(slot);
        sl->setContentsMargins(0, 0, 0, 0);
        sl->addWidget(new LzIcon(QStringLiteral("search"), 13.5, QColor::fromRgba(kFaint)), 0, Qt::AlignCenter);
        row->addWidget(slot);
        edit->setParent(this);
        edit->setFrame(false);
        edit->setFont(Lz::font(12.5));
        edit->setTextMargins(0, 4, 0, 4);
        QPalette pal = edit->palette();
        pal.setColor(QPalette::Base, Qt::transparent);
        pal.setColor(QPalette::Text, QColor::fromRgba(Lz::kText));
        pal.setColor(QPalette::PlaceholderText, QColor::fromRgba(kFaint));
        edit->setPalette(pal);
        row->addWidget(edit, 1);
        setCursor(Qt::IBeamCursor);
        watch(edit);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The border turns the brand colour while editorFocused() reports the editor as focused,
        // and uses the line colour otherwise.
        const LzBorder b = Lz::border(QColor::fromRgba(editorFocused() ? Lz::kBrand : Lz::kLine));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kFilterFill));
        p.drawRoundedRect(QRectF(rect()), b.radius, b.radius);
        b.paint(p, QRectF(rect()));
    }
};

} // namespace

// The head, edit, scroll area and footer are created without a parent; the column layout adopts
// them as they are added.
SideBar::SideBar(const QString &currentKey, std::function<void(const QString &)> onNavigate, bool collapsed,
                 const QString &query, std::function<void(const QString &)> onQuery, QWidget *parent)
    : QWidget(parent), m_key(currentKey), m_onNavigate(std::move(onNavigate)), m_collapsed(collapsed),
      m_query(query), m_onQuery(std::move(onQuery)), m_head(new QWidget), m_edit(new QLineEdit),
      m_scroll(new LzScrollArea), m_footer(new QWidget), m_widthAnim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("SideBar"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
    auto *col = new QVBoxLayout(this);
    // The 1-pixel right margin leaves room for the separator line that paintEvent draws on the
    // right edge.
    col->setContentsMargins(0, 0, 1, 0);
    col->setSpacing(0);

    // Head: title and count.
    m_head->setFixedHeight(42);
    auto *headCol = new QVBoxLayout(m_head);
    headCol->setContentsMargins(0, 0, 0, 0);
    headCol->setSpacing(0);
    auto *headRow = new QHBoxLayout;
    headRow->setContentsMargins(14, 0, 14, 0);
    headRow->addWidget(new LzText(QStringLiteral("功能菜单"),
                                  {.size = 11.5, .weight = 600, .color = QColor::fromRgba(kHeadText),
                                   .letterSpacing = 0.6}));
    headRow->addStretch(1);
    m_count = new LzText(QString(), {.size = 10.5, .color = QColor::fromRgba(kFaint), .align = Qt::AlignRight});
    headRow->addWidget(m_count);
    headCol->addLayout(headRow, 1);
    headCol->addWidget(new LzDivider);
    col->addWidget(m_head);

    // Filter box.
    m_edit->setPlaceholderText(QStringLiteral("筛选功能"));
    m_edit->setAccessibleName(QStringLiteral("筛选功能"));
    // The text is set before textChanged is connected, so construction reports nothing to onQuery;
    // m_query already holds query.
    m_edit->setText(query);
    m_filter = new QWidget;
    m_filter->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); // stays under the head
    auto *filterRow = new QHBoxLayout(m_filter);
    filterRow->setContentsMargins(10, 9, 10, 4);
    filterRow->addWidget(new FilterBox(m_edit));
    col->addWidget(m_filter);
    // When setQuery is called from outside with a new text, it stores m_query before it sets the
    // edit's text. The textChanged that follows then finds setQuery a no-op, but onQuery still
    // receives the text.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        setQuery(text);
        if (m_onQuery)
            m_onQuery(text);
    });

    // Entries.
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Entries past the fold: the edge fades, besides the transient bar while it scrolls.
    m_fade = new LzEdgeFade(m_scroll, Qt::Vertical, Qt::white);
    col->addWidget(m_scroll, 1);
    // In the list's place when nothing matches: the text centred in that area.
    m_noMatch = new QWidget;
    auto *noMatchCol = new QVBoxLayout(m_noMatch);
    noMatchCol->setContentsMargins(0, 0, 0, 0);
    noMatchCol->addStretch(1);
    noMatchCol->addWidget(new LzText(QStringLiteral("没有匹配的功能"),
                                     {.size = 12, .color = QColor::fromRgba(Lz::kMutedText), .align = Qt::AlignCenter}));
    noMatchCol->addStretch(1);
    m_noMatch->hide();
    col->addWidget(m_noMatch, 1);

    // Footer: the engine's state and the version.
    auto *footCol = new QVBoxLayout(m_footer);
    footCol->setContentsMargins(0, 0, 0, 0);
    footCol->setSpacing(0);
    footCol->addWidget(new LzDivider);
    auto *footRow = new QHBoxLayout;
    // The gap after the dot is the row's spacing: it goes with the text when the bar collapses.
    footRow->setSpacing(8);
    m_dot = new LzDot;
    footRow->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_footerText = new LzText(QString(), {.size = 11.5, .color = QColor::fromRgba(Lz::kMutedText)});
    // An ignored horizontal policy keeps a long state text from widening the bar; the text gets
    // only the space left beside the dot and the version.
    m_footerText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    footRow->addWidget(m_footerText, 1);
    m_version = new LzText(QStringLiteral("v") + QString::fromUtf8(Config::kAppVersion),
                           {.size = 10.5, .color = QColor::fromRgba(Lz::kMutedText)});
    footRow->addWidget(m_version);
    footCol->addLayout(footRow, 1);
    col->addWidget(m_footer);
    connect(&GatewayState::I(), &GatewayState::changed, this, &SideBar::updateFooter);

    m_widthAnim->setDuration(160);
    m_widthAnim->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step sets the fixed width, so the layout of the parent follows the bar frame
    // by frame.
    connect(m_widthAnim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { setFixedWidth(v.toInt()); });

    // The first width is applied without animation; relist then builds the entries, and
    // updateFooter fills in the state.
    applyWidth(false);
    relist();
    updateFooter();
}

QStringList SideBar::matching(const QString &query)
{
    QStringList keys;
    // Both the query and each title are lowercased, so "Ab" matches a title containing "xabc".
    // Keys come back in sideItems() order.
    const QString q = query.toLower();
    for (const LzNavItem &item : LzNavItem::sideItems())
        if (q.isEmpty() || item.title.toLower().contains(q))
            keys << item.key;
    return keys;
}

void SideBar::setCurrentKey(const QString &key)
{
    if (key == m_key)
        return;
    m_key = key;
    markCurrent();
}

void SideBar::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    // The comparison keeps a typed text, along with its cursor, from being set again on the edit.
    if (m_edit->text() != query)
        m_edit->setText(query);
    relist();
}

void SideBar::setCollapsed(bool collapsed)
{
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    // The width animates only while the bar is visible; a hidden bar takes the new width at once.
    applyWidth(isVisible());
    // Collapsed and expanded entries are built differently, so the list is built again.
    relist();
}

void SideBar::applyWidth(bool animate)
{
    const int target = m_collapsed ? kCollapsedWidth : kWidth;
    m_head->setVisible(!m_collapsed);
    m_filter->setVisible(!m_collapsed);
    m_footer->setFixedHeight(m_collapsed ? 42 : 34);
    // itemAt(1) is the state row, because the constructor adds the divider to the footer first;
    // the cast depends on that order.
    auto *footRow = static_cast<QHBoxLayout *>(m_footer->layout()->itemAt(1)->layout());
    footRow->setContentsMargins(m_collapsed ? 0 : 14, 0, m_collapsed ? 0 : 14, 0);
    footRow->setAlignment(m_dot, m_collapsed ? Qt::AlignCenter : Qt::AlignVCenter);
    m_footerText->setVisible(!m_collapsed);
    m_version->setVisible(!m_collapsed);
    // A running animation is stopped first, so it cannot overwrite the width set below.
    m_widthAnim->stop();
    if (!animate || width() == target) {
        setFixedWidth(target);
        return;
    }
    // The animation starts from the current width, so a toggle midway through turns back from
    // where the bar is. For example, 214 to 58 runs over 160 ms.
    m_widthAnim->setStartValue(width());
    m_widthAnim->setEndValue(target);
    m_widthAnim->start();
}

void SideBar::relist()
{
    const QStringList keys = matching(m_query);
    m_count->setText(QString::number(keys.size()) + QStringLiteral(" 项"));
    m_entries.clear();
    m_groupTitles.clear();
    // The pending tooltip tile is cleared and any tip is hidden, so a 350 ms timer from an old
    // tile finds m_tipTile changed and shows nothing.
    m_tipTile.clear();
    QToolTip::hideText();

    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    auto *col = new QVBoxLayout(list);
    // Collapsed, the side margin narrows from 10 to 6 so the icons fit the 58-wide strip.
    const int side = m_collapsed ? 6 : 10;
    col->setContentsMargins(side, 6, side, 18);
    col->setSpacing(0);
    QString lastGroup;
    bool first = true;
    for (const LzNavItem &item : LzNavItem::sideItems()) {
        if (!keys.contains(item.key))
            continue;
        // A group title appears only when the bar is expanded and unfiltered, before the first
        // entry and whenever the group differs from that of the entry above. A group broken up by
        // another group's entries therefore gets its title again, and m_groupTitles then holds it
        // twice.
        if (!m_collapsed && m_query.isEmpty() && (first || item.group != lastGroup)) {
            auto *title = new LzText(item.group, {.size = 10, .weight = 700, .color = QColor::fromRgba(kGroupText),
                                                  .lineHeight = 1, .letterSpacing = 0.9});
            auto *holder = new QWidget;
            auto *hl = new QHBoxLayout(holder);
            hl->setContentsMargins(11, 11, 11, 4);
            hl->addWidget(title);
            col->addWidget(holder);
            m_groupTitles << item.group;
        }
        first = false;
        lastGroup = item.group;

        const QString key = item.key;
        // The key is captured by value, so each tile navigates to its own key even after its Entry
        // has been dropped.
        auto *tile = new LzHoverTile([this, key] { if (m_onNavigate) m_onNavigate(key); }, 10,
                                     QColor::fromRgba(kEntryHover));
        tile->setFixedHeight(38);
        tile->setAccessibleName(item.title);
        LzAccessible::setRole(tile, QAccessible::PageTab);
        QHBoxLayout *row = tile->row();
        row->setContentsMargins(m_collapsed ? 0 : 11, 0, m_collapsed ? 0 : 11, 0);
        auto *slot = new QWidget;
        slot->setFixedWidth(17);
        slot->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *sl = new QHBoxLayout(slot);
        sl->setContentsMargins(0, 0, 0, 0);
        auto *icon = new LzIcon(item.icon, 14, QColor::fromRgba(kIdleIcon));
        sl->addWidget(icon, 0, Qt::AlignCenter);
        LzText *label = nullptr;
        if (m_collapsed) {
            row->addStretch(1);
            row->addWidget(slot);
            row->addStretch(1);
            tile->setToolTip(item.title);
            // Only collapsed tiles are filtered: their titles exist only as tooltips, which
            // eventFilter shows sooner than Qt would.
            tile->installEventFilter(this);
        } else {
            row->addWidget(slot, 0, Qt::AlignVCenter);
            row->addSpacing(11);
            label = new LzText(item.title, {.size = 13.5, .color = QColor::fromRgba(Lz::kSecondaryText)});
            // With an ignored policy, a long title is cut rather than widening the row while the
            // bar is narrowing.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(label, 1, Qt::AlignVCenter);
        }
        // The 3-wide bar at the left edge of the current entry.
        auto *marker = new LzTintBox(QColor::fromRgba(Lz::kBrand), 1.5, tile);
        // The marker is a child of the tile outside its layout. At y 9 with height 18, it leaves 9
        // px above it and 11 below in the 38-high tile.
        marker->setGeometry(0, 9, 3, 38 - 9 - 11);
        marker->setAttribute(Qt::WA_TransparentForMouseEvents);
        marker->hide();
        col->addWidget(tile);
        col->addSpacing(2);
        m_entries.append({item.key, tile, icon, label, marker, item.icon, item.activeIcon});
    }
    col->addStretch(1);
    markCurrent();

    m_scroll->setVisible(!keys.isEmpty());
    m_noMatch->setVisible(keys.isEmpty());
    // takeWidget releases the old list without deleting it; deleteLater then removes it on the
    // event loop, so its widgets stay valid until control returns there.
    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(list);
    if (old)
        old->deleteLater();
}

void SideBar::markCurrent()
{
    for (const Entry &e : std::as_const(m_entries)) {
        const bool current = e.key == m_key;
        e.tile->setSelected(current);
        e.icon->setName(current ? e.activeIconName : e.iconName);
        e.icon->setColor(QColor::fromRgba(current ? Lz::kBrand : kIdleIcon));
        if (e.label) {
            e.label->setWeight(current ? 600 : 400);
            e.label->setColor(QColor::fromRgba(current ? Lz::kBrand : Lz::kSecondaryText));
        }
        e.marker->setVisible(current);
    }
}

void SideBar::updateFooter()
{
    const GatewayState &g = GatewayState::I();
    // The dot is checked in the order busy, then ready, but the word is checked in the order
    // ready, then busy. A state that is both busy and ready therefore shows the warning dot beside
    // "已连接".
    m_dot->setColor(QColor::fromRgba(g.busy() ? Lz::kWarning : g.ready() ? Lz::kSuccess : Lz::kDanger));
    const QString word = g.ready() ? QStringLiteral("已连接") : g.busy() ? QStringLiteral("连接中") : QStringLiteral("未连接");
    m_footerText->setText(g.modeLabel() + QStringLiteral(" · ") + word);
}

bool SideBar::eventFilter(QObject *watched, QEvent *e)
{
    auto *tile = qobject_cast<LzHoverTile *>(watched);
    if (tile && m_collapsed) {
        switch (e->type()) {
        case QEvent::ToolTip:
            // Swallowing Qt's own tooltip event leaves only the timer below to show the tip.
            return true; // shown by our own, shorter delay
        case QEvent::Enter: {
            m_tipTile = tile;
            // The timer holds a QPointer, because relist may delete the tile before the timer
            // fires.
            QPointer<LzHoverTile> t(tile);
            QTimer::singleShot(350, this, [this, t] {
                // The tip shows only if this tile is still the last one entered and the mouse is
                // still over it. It is placed 6 px past the tile's right edge, 10 px above its
                // vertical middle.
                if (t && m_tipTile == t && t->underMouse())
                    QToolTip::showText(t->mapToGlobal(QPoint(t->width() + 6, t->height() / 2 - 10)), t->toolTip(), t);
            });
            break;
        }
        case QEvent::Leave:
            // The tracked tile is cleared only when it is the one being left, so leaving an older
            // tile does not cancel a newer pending tip.
            if (m_tipTile == tile)
                m_tipTile.clear();
            QToolTip::hideText();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void SideBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // This line fills the 1-pixel column that the layout's right margin keeps free.
    p.fillRect(QRect(width() - 1, 0, 1, height()), QColor::fromRgba(Lz::kLine));
}

QString SideBar::countText() const { return m_count->text(); }

// The order follows m_entries, which is the sideItems() order after filtering.
QStringList SideBar::shownKeys() const
{
    QStringList out;
    for (const Entry &e : m_entries)
        out << e.key;
    return out;
}

QStringList SideBar::groupTitles() const { return m_groupTitles; }

// Null for a key that is not shown, whether it is filtered out or unknown.
LzHoverTile *SideBar::entry(const QString &key) const
{
    for (const Entry &e : m_entries)
        if (e.key == key)
            return e.tile;
    return nullptr;
}

QString SideBar::footerText() const { return m_footerText->text(); }
QColor SideBar::footerDot() const { return m_dot->color(); }
QString SideBar::versionText() const { return m_version->text(); }
// isHidden reflects the setVisible call in relist, even while the bar itself is not shown.
bool SideBar::showingNoMatch() const { return !m_noMatch->isHidden(); }
