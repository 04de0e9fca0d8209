/*
 * Builds the settings screen: a page head over a body row that holds a navigation and one scroll
 * area showing a single section at a time. The navigation is either a vertical card of tiles or a
 * horizontal strip of pills. Each of the six section widgets is wrapped in a holder kept hidden
 * under the page. setSection swaps the chosen holder into the scroll area and restyles both
 * navigations, so tiles and pills always agree. An event filter on the body calls applyWidth on
 * each resize, which flips the layout direction and shows one navigation or the other. Loading for
 * the start and phone sections waits for the first show.
 */
#include "pages/settings/settings_page.h"

#include "pages/settings/settings_account.h"
#include "pages/settings/settings_client.h"
#include "pages/settings/settings_engine.h"
#include "pages/settings/settings_log.h"
#include "pages/settings/settings_phone.h"
#include "pages/settings/settings_start.h"
#include "start/lz.h"
#include "ui/lz_card.h"
#include "ui/lz_focus_order.h"
#include "start/lz_style.h"
#include "ui/lz_hover_tile.h"
#include "ui/lz_icon.h"
#include "ui/lz_input.h"
#include "ui/lz_page.h"
#include "ui/lz_page_head.h"
#include "ui/lz_press.h"
#include "ui/lz_text.h"

#include <QBoxLayout>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// One navigation entry: the icon name, the title and the grey second line of a tile, all as UTF-8
// literals.
struct Section
{
    const char *icon;
    const char *title;
    const char *line;
};

// The position in this table is the section index used by setSection and by the holders list, and
// it matches the order of the help table in the settings parts. Index 5 is the log section.
const Section kSections[6] = {
    {"dns", "本地引擎", "地址、令牌、连通性"},
    {"power_settings_new", "启动与常驻", "开机自启、托盘"},
    {"people", "账号", "登出、清理登录态"},
    {"phone_iphone", "连接手机", "局域网配对"},
    {"info", "客户端", "版本、更新、命令行"},
    {"description", "运行日志", "排查用"},
};

// A pill of the narrow navigation strip.
class SectionPill : public QWidget
{
public:
    SectionPill(const QString &title, std::function<void()> onTap) : m_title(title)
    {
        new LzPress(this, std::move(onTap));
        LzStyle::setFocusRadius(this, LzStyle::kRound);
        setAccessibleName(title);
        setFixedHeight(32);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setSelected(bool selected)
    {
        // Selection changes the text weight that is painted. updateGeometry makes the strip's
        // layout ask for the size hint again.
        m_selected = selected;
        updateGeometry();
        update();
    }
    bool selected() const { return m_selected; }

    QSize sizeHint() const override
    {
        // The width is always measured with the semi-bold font, so selecting a pill never makes it
        // wider. The +28 gives 14 px on each side, e.g. a 52 px title gives an 80 × 32 pill.
        const QFontMetricsF fm(Lz::font(13, 600));
        return {int(std::ceil(fm.horizontalAdvance(m_title))) + 28, 32};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Insetting by half a pixel puts the 1 px outline on pixel centres. A corner radius of
        // half the height rounds both ends fully.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(QColor::fromRgba(m_selected ? Lz::kBrand : Lz::kCardOutline), 1));
        p.setBrush(m_selected ? QColor::fromRgba(Lz::kBrandTint) : QColor(Qt::white));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setFont(Lz::font(13, m_selected ? 600 : 400));
        p.setPen(QColor::fromRgba(m_selected ? Lz::kBrand : Lz::kSecondaryText));
        p.drawText(rect(), Qt::AlignCenter, m_title);
    }
private:
    QString m_title;
    bool m_selected = false;
};

// A section inside its holder, with room for the scroll bar beside the cards.
QWidget *holding(QWidget *content)
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    // The 10 px right margin keeps the cards clear of the scroll area's vertical bar.
    layout->setContentsMargins(0, 0, 10, 0);
    layout->addWidget(content);
    return holder;
}

} // namespace

QStringList SettingsPage::sectionTitles()
{
    QStringList out;
    for (const Section &s : kSections)
        out << QString::fromUtf8(s.title);
    return out;
}

SettingsPage::SettingsPage(QWidget *parent) : QWidget(parent)
{
    auto *frame = new QWidget;
    auto *col = new QVBoxLayout(frame);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new LzPageHead(QStringLiteral("设置"), QStringLiteral("本地引擎、启动方式与客户端信息"),
                                  QStringLiteral("settings")));
    col->addSpacing(14);

    m_body = new QWidget;
    m_body->installEventFilter(this);
    auto *bodyLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(14);

    // The engine section's link to the log selects section 5.
    m_engine = new SettingsEngine([this] { setSection(5); });
    m_start = new SettingsStart;
    m_account = new SettingsAccount;
    // A token adopted in the phone section is only typed into the engine's token input here. The
    // phone section does its own saving.
    m_phone = new SettingsPhone([this](const QString &token) { m_engine->tokenInput()->setText(token); });
    m_client = new SettingsClient;
    m_log = new SettingsLog;
    // One scroll area; the shown section's holder is put into it, so it is laid out afresh at the
    // width it is shown at.
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    // Each holder is parented to the page and hidden, so it stays alive while it is not inside the
    // scroll area.
    for (QWidget *w : QList<QWidget *>{m_engine, m_start, m_account, m_phone, m_client, m_log}) {
        QWidget *holder = holding(w);
        holder->setParent(this);
        holder->hide();
        m_holders << holder;
    }

    bodyLayout->addWidget(verticalNavigation(), 0, Qt::AlignTop);
    bodyLayout->addWidget(pillStrip());
    bodyLayout->addWidget(m_scroll, 1);
    col->addWidget(m_body, 1);

    auto *page = new LzPage(frame, 1320, true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);
    // At this point no layout pass has run yet. The body's resize events call applyWidth again
    // with the real width.
    applyWidth(m_body->width());
    setSection(0);
}

QWidget *SettingsPage::verticalNavigation()
{
    auto *card = new LzCard(nullptr, {.padding = QMargins(8, 8, 8, 8)});
    card->setFixedWidth(kNavWidth);
    card->body()->setSpacing(2);
    for (int i = 0; i < 6; ++i) {
        const Section &s = kSections[i];
        // Each tile captures its own index, so tapping it selects that section.
        auto *tile = new LzHoverTile([this, i] { setSection(i); }, 10, QColor::fromRgba(Lz::kGrayFill));
        tile->setAccessibleName(QString::fromUtf8(s.title));
        tile->row()->setContentsMargins(10, 9, 10, 9);
        tile->row()->setSpacing(9);
        auto *icon = new LzIcon(QString::fromUtf8(s.icon), 17, QColor::fromRgba(Lz::kSecondaryText));
        icon->setObjectName(QStringLiteral("navIcon"));
        tile->row()->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        // The kit's text keeps its weight: a plain and a semi-bold title, one of them shown.
        auto *title = new LzText(QString::fromUtf8(s.title), {.size = 13.5, .color = QColor::fromRgba(Lz::kText)});
        title->setObjectName(QStringLiteral("navTitle"));
        texts->addWidget(title);
        auto *bold = new LzText(QString::fromUtf8(s.title),
                                {.size = 13.5, .weight = 600, .color = QColor::fromRgba(Lz::kBrand)});
        bold->setObjectName(QStringLiteral("navTitleOn"));
        texts->addWidget(bold);
        auto *line = new LzText(QString::fromUtf8(s.line), {.size = 11.5, .color = QColor::fromRgba(Lz::kMutedText)});
        // An ignored horizontal size lets a long grey line be cut instead of widening the 196 px
        // card.
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(line);
        tile->row()->addLayout(texts, 1);
        card->body()->addWidget(tile);
        m_rows << tile;
    }
    m_vnav = card;
    return card;
}

QWidget *SettingsPage::pillStrip()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 3, 0, 3);
    layout->setSpacing(6);
    for (int i = 0; i < 6; ++i) {
        auto *pill = new SectionPill(QString::fromUtf8(kSections[i].title), [this, i] { setSection(i); });
        layout->addWidget(pill);
        m_pills << pill;
    }
    layout->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(row);
    // 38 px is a 32 px pill plus the row's 3 px top and bottom margins. The vertical bar is off,
    // and a horizontal bar appears when the pills overflow.
    scroll->setFixedHeight(38);
    m_strip = scroll;
    return scroll;
}

void SettingsPage::setSection(int index)
{
    // Out-of-range indices are clamped to 0..5, e.g. 9 selects the log section and -1 selects the
    // engine section.
    m_section = qBound(0, index, 5);
    QWidget *holder = m_holders[m_section];
    if (m_scroll->widget() != holder) {
        // Focus in the section that goes (a button that opened another section) moves to the new
        // section's entry in the navigation before the old section hides.
        LzFocusOrder::handOver(m_scroll->widget(),
                               verticalNav() ? static_cast<QWidget *>(m_rows[m_section]) : m_pills[m_section]);
        // takeWidget hands the old holder back without deleting it. Reparenting it to the page
        // keeps it owned until it is shown again.
        if (QWidget *old = m_scroll->takeWidget()) {
            old->hide();
            old->setParent(this);
            old->hide();
        }
        // setWidget moves the new holder into the scroll area, where it is laid out at the current
        // width.
        m_scroll->setWidget(holder);
        holder->show();
    }
    // Both navigations are restyled even though only one is visible, so a later width change shows
    // the right selection.
    for (int i = 0; i < m_rows.size(); ++i) {
        const bool on = i == m_section;
        m_rows[i]->setSelected(on);
        if (auto *icon = m_rows[i]->findChild<LzIcon *>(QStringLiteral("navIcon")))
            icon->setColor(QColor::fromRgba(on ? Lz::kBrand : Lz::kSecondaryText));
        if (auto *title = m_rows[i]->findChild<LzText *>(QStringLiteral("navTitle")))
            title->setVisible(!on);
        if (auto *bold = m_rows[i]->findChild<LzText *>(QStringLiteral("navTitleOn")))
            bold->setVisible(on);
    }
    for (int i = 0; i < m_pills.size(); ++i)
        static_cast<SectionPill *>(m_pills[i])->setSelected(i == m_section);
    // Opening the log section reads the log again, so it is current even between gateway changes.
    if (m_section == 5)
        m_log->reload();
}

bool SettingsPage::verticalNav() const
{
    return !m_vnav->isHidden();
}

void SettingsPage::applyWidth(int bodyWidth)
{
    // From 880 px up, the navigation card sits beside the section (e.g. 900 gives the vertical
    // card). Below that, the pill strip stacks above the section (e.g. 700 gives the strip).
    const bool vertical = bodyWidth >= kVerticalNavWidth;
    auto *layout = static_cast<QBoxLayout *>(m_body->layout());
    layout->setDirection(vertical ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    layout->setSpacing(vertical ? 14 : 12);
    m_vnav->setVisible(vertical);
    m_strip->setVisible(!vertical);
}

bool SettingsPage::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_body && e->type() == QEvent::Resize)
        applyWidth(m_body->width());
    return QWidget::eventFilter(watched, e);
}

void SettingsPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Only the first show loads the start settings and scans the LAN, which keeps that work out of
    // construction.
    if (m_shown)
        return;
    m_shown = true;
    m_start->load();
    m_phone->loadLan();
}
