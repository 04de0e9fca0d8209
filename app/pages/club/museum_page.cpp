/*
 * Builds the failure-case page: a notice strip, a header, category chips and a scrolling grid of
 * case cards fed by a ClubBoard. The board's place hook hands the built cards to the page, which
 * keeps them in m_cards and grids them itself in placeCards(), choosing one, two or three columns
 * from the body's width. resizeEvent calls placeCards() again, and it re-grids only when the
 * column count changes or new cards arrive. pick() sets the category, reselects the chip and
 * reloads; load() requests the cases for a copy of that category.
 */
#include "pages/club/museum_page.h"

#include "start/core/log.h"
#include "start/core/session.h"
#include "pages/club/club_common.h"
#include "pages/club/club_parts.h"
#include "start/lz.h"
#include "ui/lz_avatar.h"
#include "ui/lz_body_state.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_icon.h"
#include "ui/lz_page.h"
#include "ui/lz_page_head.h"
#include "start/lz_scroll_area.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A flat grey strip with an icon and a two-line note; it has no parent until it is placed.
QWidget *notice()
{
    auto *strip = new LzCard(nullptr, {.padding = {12, 9, 12, 9},
                                       .flat = true,
                                       .color = QColor::fromRgba(Lz::kGrayFill),
                                       .border = QColor::fromRgba(Lz::kGrayFill),
                                       .radius = 10});
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new LzIcon(QStringLiteral("museum"), 16, QColor::fromRgba(Lz::kSecondaryText)));
    row->addWidget(new LzText(QStringLiteral("这里每一条都是真人真事。看别人怎么栽的，比自己栽一遍便宜得多。"),
                              {.size = 12.5, .color = QColor::fromRgba(Lz::kSecondaryText), .maxLines = 2}),
                   1);
    strip->body()->addLayout(row);
    return strip;
}

} // namespace

MuseumPage::MuseumPage(QWidget *parent) : QWidget(parent), m_api(Session::I().origin())
{
    auto *scroll = new LzScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the grid fills its background, so the page's background shows
    // through.
    scroll->viewport()->setAutoFillBackground(false);
    m_grid = new QWidget;
    m_grid->setAutoFillBackground(false);
    auto *grid = new QGridLayout(m_grid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    scroll->setWidget(m_grid);
    m_board = std::make_unique<ClubBoard<CaseItem>>(
        this, scroll, grid,
        ClubBoardTexts{.tag = QStringLiteral("museum"),
                       .failedTitle = QStringLiteral("没拉到案例"),
                       .emptyTitle = QStringLiteral("这个分类还没有案例"),
                       .emptyDesc = QStringLiteral("换个分类看看")},
        ClubBoard<CaseItem>::Rows{.make = [this](const CaseItem &c, bool) { return card(c); },
                                  .place = [this](const QList<QWidget *> &cards) {
                                      m_cards = cards;
                                      // columns() never returns 0, so this reset forces the next
                                      // placeCards() to re-grid the new cards even when the width
                                      // gives the same count.
                                      m_columns = 0;
                                      placeCards();
                                  }},
        40);
    m_board->setRetry([this] { load(); });
    m_board->loadOnFirstShow();

    auto *head = new LzPageHead(QStringLiteral("失败博物馆"), QStringLiteral("真实失败案例库"),
                                QStringLiteral("account_balance"),
                                {ClubParts::refreshButton([this] { load(); })});
    m_chips = new ClubChips(clubLabels(categories()), m_cat, [this](const QString &c) { pick(c); });

    auto *frame = new QWidget;
    auto *col = new QVBoxLayout(frame);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addWidget(notice());
    col->addWidget(head);
    col->addWidget(m_chips, 0, Qt::AlignLeft);
    col->addWidget(m_board->body(), 1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new LzPage(frame, 1560, true));
    m_board->body()->showLoading();
}

MuseumPage::~MuseumPage() = default;

const QStringList &MuseumPage::categories()
{
    static const QStringList list{QStringLiteral("全部"), QStringLiteral("产品"), QStringLiteral("市场"),
                                  QStringLiteral("技术"), QStringLiteral("团队"), QStringLiteral("变现")};
    return list;
}

int MuseumPage::columns(int width)
{
    // For example 1300 gives 3 columns, 1000 gives 2 and 819 gives 1.
    return width >= 1240 ? 3 : width >= 820 ? 2 : 1;
}

void MuseumPage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The column count depends on the board body's width, so each resize re-checks it.
    placeCards();
}

void MuseumPage::pick(const QString &category)
{
    m_cat = category;
    m_chips->select(category);
    load();
}

QCoro::Task<> MuseumPage::load()
{
    const ClubApi api = m_api;
    const QString cat = m_cat;
    return m_board->load([api, cat] { return api.cases(cat); });
}

void MuseumPage::placeCards()
{
    const int cols = columns(m_board->body()->width());
    // Resizes that keep the same count leave the grid untouched.
    if (cols == m_columns)
        return;
    m_columns = cols;
    auto *grid = static_cast<QGridLayout *>(m_grid->layout());
    // Deleting a layout item leaves its widget alive, so the cards survive and are re-added below.
    while (QLayoutItem *item = grid->takeAt(0))
        delete item;
    // A grid keeps its old row and column counts after items are taken out, so stretch factors
    // from the previous shape are cleared.
    for (int i = 0; i < grid->columnCount(); ++i)
        grid->setColumnStretch(i, 0);
    for (int i = 0; i < grid->rowCount(); ++i)
        grid->setRowStretch(i, 0);
    // Cards fill rows left to right: with 3 columns, index 4 lands in row 1, column 1.
    for (int i = 0; i < m_cards.size(); ++i)
        grid->addWidget(m_cards[i], i / cols, i % cols);
    for (int i = 0; i < cols; ++i)
        grid->setColumnStretch(i, 1);
    // The row after the last one takes the spare height so cards stay at the top: 7 cards in 3
    // columns give (7 + 2) / 3 = 3; with no cards it is row 0.
    grid->setRowStretch(int((m_cards.size() + cols - 1) / cols), 1);
}

QWidget *MuseumPage::card(const CaseItem &c) const
{
    auto *card = new LzCard(nullptr, {.flat = true});
    // An ignored horizontal size hint lets the grid column set the card's width, so long text
    // cannot widen a column.
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QVBoxLayout *col = card->body();
    col->setSpacing(8);

    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    first->addWidget(new LzTag(c.category, LzTagTone::gray));
    // At most two tags are shown, each prefixed with '#'.
    for (const QString &t : c.tags.mid(0, 2))
        first->addWidget(new LzTag(QStringLiteral("#") + t, LzTagTone::gray));
    first->addStretch(1);
    first->addWidget(new LzText(c.date, {.size = 12, .color = QColor::fromRgba(Lz::kMutedText)}));
    col->addLayout(first);

    col->addWidget(
        new LzText(c.title, {.size = 15, .weight = 600, .color = QColor::fromRgba(Lz::kText), .maxLines = 2}));

    auto *quote = new QWidget;
    quote->setObjectName(QStringLiteral("caseSummary"));
    // A plain QWidget paints a style-sheet background only with this attribute; the selector by
    // object name keeps the style off its children.
    quote->setAttribute(Qt::WA_StyledBackground);
    quote->setStyleSheet(QStringLiteral("#caseSummary { background: #f7f8fc; border-left: 3px solid #8b7bf5; }"));
    auto *q = new QVBoxLayout(quote);
    q->setContentsMargins(10, 7, 10, 7);
    auto *summary = new LzText(c.summary, {.size = 12.5, .color = QColor::fromRgba(Lz::kSecondaryText), .maxLines = 2});
    // The summary takes an italic copy of its own font.
    QFont f = summary->font();
    f.setItalic(true);
    summary->setFont(f);
    q->addWidget(summary);
    col->addWidget(quote);

    auto *foot = new QHBoxLayout;
    foot->setSpacing(6);
    foot->addWidget(new LzAvatar(c.author, QString(), 20));
    foot->addWidget(new LzText(c.author, {.size = 12.5, .color = QColor::fromRgba(Lz::kText)}));
    // With an author title, that label takes the stretch; without one, a stretch spacer does, so
    // the view and like counts stay on the right either way.
    if (!c.authorTitle.isEmpty())
        foot->addWidget(new LzText(c.authorTitle, {.size = 11.5, .color = QColor::fromRgba(Lz::kMutedText)}), 1);
    foot->addStretch(c.authorTitle.isEmpty() ? 1 : 0);
    foot->addWidget(new LzIcon(QStringLiteral("visibility"), 14, QColor::fromRgba(Lz::kMutedText)));
    foot->addWidget(new LzText(QString::number(c.views), {.size = 12, .color = QColor::fromRgba(Lz::kMutedText)}));
    foot->addSpacing(6);
    foot->addWidget(new LzIcon(QStringLiteral("favorite_border"), 14, QColor::fromRgba(Lz::kMutedText)));
    foot->addWidget(new LzText(QString::number(c.likes), {.size = 12, .color = QColor::fromRgba(Lz::kMutedText)}));
    col->addLayout(foot);
    return card;
}
