#include "pages/shell/app_shell.h"

#include "core/gateway_state.h"
#include "start/core/log.h"
#include "core/navigation.h"
#include "core/update_watcher.h"
#include "pages/shell/lz_nav_item.h"
#include "pages/shell/side_bar.h"
#include "pages/shell/top_bar.h"
#include "start/lz.h"
#include "ui/lz_accessible.h"
#include "ui/lz_focus_order.h"
#include "ui/lz_hover_tile.h"
#include "ui/lz_page.h"
#include "ui/lz_page_head.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QShortcut>
#include <QApplication>
#include <QVBoxLayout>

namespace {

// A page whose screen is not built yet: its heading alone.
QWidget *placeholderPage(const LzNavItem &item)
{
    auto *head = new LzPageHead(item.title, QString(), item.activeIcon);
    auto *page = new LzPage(head);
    return page;
}

} // namespace

AppShell::AppShell(const QString &initialKey, QWidget *parent)
    : QWidget(parent), m_initialKey(initialKey),
      m_key(initialKey.isEmpty() ? QStringLiteral("overview") : initialKey)
{
    setObjectName(QStringLiteral("AppShell"));
    // The frame is no Tab stop; the first focus goes to the entry of the page shown, which names it
    // (no input of the bars starts focused).
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(Lz::kPage));
    setPalette(pal);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const int w = width();
    auto go = [this](const QString &key) { goTo(key); };
    m_top = new TopBar(w >= kBrandWidth, w >= kLabelsWidth, m_key, go);
    col->addWidget(m_top);
    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_side = new SideBar(m_key, go, w < kCollapseBelow, m_query, [this](const QString &q) { m_query = q; });
    m_row->addWidget(m_side);
    col->addLayout(m_row, 1);
    rebuildBody();
    for (const bool next : {true, false}) {
        auto *keys = new QShortcut(next ? QKeySequence(Qt::Key_F6) : QKeySequence(Qt::SHIFT | Qt::Key_F6), this);
        keys->setContext(Qt::WidgetWithChildrenShortcut);
        connect(keys, &QShortcut::activated, this, [this, next] { stepRegion(next); });
    }

    // Set up whether or not the window is ever shown: a start in the tray connects too.
    Log::i(QStringLiteral("nav"), QStringLiteral("进入 ") + m_key);
    connect(&shellNavigate(), &ValueSignalBase::changed, this, &AppShell::onShellNav);
    GatewayState::I().load();
    UpdateWatcher::I().maybeAutoCheck();
}

AppShell::~AppShell()
{
    disconnect(&shellNavigate(), nullptr, this, nullptr);
}

QWidget *AppShell::buildPage(const QString &key)
{
    const LzNavItem *item = LzNavItem::find(key);
    if (!item)
        item = LzNavItem::find(QStringLiteral("overview"));
    QWidget *page = item->factory ? item->factory() : placeholderPage(*item);
    page->setProperty("pageKey", item->key);
    return page;
}

void AppShell::rebuildBody()
{
    QWidget *old = m_page;
    QWidget *focus = QApplication::focusWidget();
    const bool inPage = focus && old && old->isAncestorOf(focus) && isVisible();
    QWidget *page = buildPage(m_key);
    page->setParent(this);
    if (old)
        m_row->removeWidget(old);
    m_row->addWidget(page, 1);
    m_page = page;
    // Focus on the page that goes moves to the new page's first control, or to the page itself until
    // it has one, before the old page hides: it passes nowhere in between.
    if (inPage) {
        page->show();
        if (!LzFocusOrder::step(page, true))
            page->setFocus(Qt::OtherFocusReason);
    }
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

void AppShell::goTo(const QString &key)
{
    if (key == m_key)
        return;
    Log::i(QStringLiteral("nav"), QStringLiteral("切换到 ") + key);
    m_key = key;
    m_top->setCurrentKey(key);
    m_side->setCurrentKey(key);
    // A pressed entry keeps its focus; a reader hears which page now shows.
    rebuildBody();
    const LzNavItem *item = LzNavItem::find(key);
    LzAccessible::notify(this, (item ? item : LzNavItem::find(QStringLiteral("overview")))->title);
}

QWidget *AppShell::shownEntry() const
{
    const QString key = LzNavItem::find(m_key) ? m_key : QStringLiteral("overview");
    for (QWidget *e : {static_cast<QWidget *>(m_side->entry(key)), static_cast<QWidget *>(m_top->entry(key))})
        if (e && e->isVisibleTo(const_cast<AppShell *>(this)))
            return e;
    return nullptr;
}

bool AppShell::enterRegion(QWidget *region)
{
    if (!region || !region->isVisible())
        return false;
    // A bar at the entry of the page shown, where it has it; otherwise at its first stop.
    QWidget *entry = shownEntry();
    if (region != m_page && entry && region->isAncestorOf(entry)) {
        entry->setFocus(Qt::TabFocusReason);
        return true;
    }
    return LzFocusOrder::step(region, true);
}

void AppShell::stepRegion(bool next)
{
    const QList<QWidget *> regions{m_side, m_top, m_page};
    QWidget *focus = QApplication::focusWidget();
    qsizetype at = -1;
    for (qsizetype i = 0; i < regions.size(); ++i)
        if (focus && regions[i] && (regions[i] == focus || regions[i]->isAncestorOf(focus)))
            at = i;
    const qsizetype n = regions.size();
    for (qsizetype k = 1; k <= n; ++k) {
        const qsizetype to = at < 0 ? (next ? k - 1 : n - k) : (at + (next ? k : n - k)) % n;
        if (to != at && enterRegion(regions[to]))
            return;
    }
}

void AppShell::onShellNav()
{
    const std::optional<QString> key = shellNavigate().take();
    if (key)
        goTo(*key);
}

void AppShell::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    applyWidth();
    if (m_entered)
        return;
    m_entered = true;
    if (!focusWidget()) {
        if (QWidget *entry = shownEntry())
            entry->setFocus(Qt::OtherFocusReason);
        else
            setFocus(Qt::OtherFocusReason);
    }
}

bool AppShell::focusNextPrevChild(bool next)
{
    // From the page itself (a page that came without a control): into the page first.
    if (m_page && QApplication::focusWidget() == m_page.data() && LzFocusOrder::step(m_page, next))
        return true;
    return LzFocusOrder::step(this, next) || QWidget::focusNextPrevChild(next);
}

void AppShell::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    applyWidth();
}

void AppShell::applyWidth()
{
    const int w = width();
    m_top->setFlags(w >= kBrandWidth, w >= kLabelsWidth);
    m_side->setCollapsed(w < kCollapseBelow);
}
