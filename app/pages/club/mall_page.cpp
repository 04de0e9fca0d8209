/*
 * Builds the points marketplace page: a header with search and refresh, category and sort chips,
 * and a flowing grid of fixed-width product cards. Each control ends in load(), which copies the
 * current category, trimmed search text and sort key and hands a request for them to the
 * ClubBoard. The board turns each returned MallItem into a card through the static card(). m_cat
 * and m_sort hold the state the chips show; the pick methods set them and reselect the chip before
 * reloading, so the chips and the request agree.
 */
#include "pages/club/mall_page.h"

#include "start/core/session.h"
#include "pages/club/club_common.h"
#include "pages/club/club_parts.h"
#include "start/lz.h"
#include "ui/lz_body_state.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_divider.h"
#include "ui/lz_flow_layout.h"
#include "ui/lz_icon.h"
#include "ui/lz_page.h"
#include "ui/lz_page_head.h"
#include "ui/lz_search.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

MallPage::MallPage(QWidget *parent) : QWidget(parent), m_api(Session::I().origin())
{
    auto *list = new QWidget;
    auto *flow = new LzFlowLayout(10, 10, list);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setLineAlignment(Qt::AlignTop); // cards of a line share their top
    // The row maker ignores its bool argument, so every item gets the same kind of card; card() is
    // static, so the lambda captures nothing.
    m_board = std::make_unique<ClubBoard<MallItem>>(
        this, list, flow,
        ClubBoardTexts{.tag = QStringLiteral("mall"),
                       .failedTitle = QStringLiteral("没拉到商品"),
                       .emptyTitle = QStringLiteral("这个分类下还没上架商品"),
                       .emptyDesc = QStringLiteral("换个分类看看")},
        ClubBoard<MallItem>::Rows{.make = [](const MallItem &item, bool) { return card(item); }}, 40);
    m_board->setRetry([this] { load(); });
    m_board->loadOnFirstShow();

    LzSearchOptions searchOptions;
    // Searching reloads only on submit, not on each keystroke, and the submitted text is ignored
    // because load() reads the box itself.
    searchOptions.onSubmitted = [this](const QString &) { load(); };
    searchOptions.width = 220;
    m_search = new LzSearch(QStringLiteral("搜商品…"), searchOptions);
    auto *head = new LzPageHead(QStringLiteral("岚舟坊"), QStringLiteral("技能包、模板、服务，用积分交易"),
                                QStringLiteral("storefront"),
                                {m_search, ClubParts::refreshButton([this] { load(); })});
    // Both chip rows start on the current m_cat and m_sort, so the first request and the shown
    // selection match.
    m_catChips = new ClubChips(clubLabels(categories()), m_cat, [this](const QString &c) { pickCategory(c); });
    m_sortChips = new ClubChips(sorts(), m_sort, [this](const QString &s) { pickSort(s); });
    auto *chipRow = new QHBoxLayout;
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->addWidget(m_catChips);
    chipRow->addStretch(1);
    chipRow->addWidget(m_sortChips);

    auto *frame = new QWidget;
    auto *col = new QVBoxLayout(frame);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addWidget(head);
    col->addLayout(chipRow);
    col->addWidget(m_board->body());
    col->addStretch(1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new LzPage(frame, 1560));
    m_board->body()->showLoading();
}

MallPage::~MallPage() = default;

const QStringList &MallPage::categories()
{
    // The first entry is the unfiltered choice and matches m_cat's default; the list order is the
    // chip order.
    static const QStringList list{QStringLiteral("全部"), QStringLiteral("数字产品"), QStringLiteral("服务"),
                                  QStringLiteral("技能包"), QStringLiteral("模板")};
    return list;
}

const QList<QPair<QString, QString>> &MallPage::sorts()
{
    // The first string of each pair is the key sent with the request, the second the chip label;
    // "new" matches m_sort's default.
    static const QList<QPair<QString, QString>> list{{QStringLiteral("new"), QStringLiteral("最新")},
                                                     {QStringLiteral("hot"), QStringLiteral("最热")},
                                                     {QStringLiteral("price"), QStringLiteral("价格")}};
    return list;
}

QString MallPage::priceText(qint64 points)
{
    // Only exactly zero reads as free; for example 120 gives "120 积分".
    return points == 0 ? QStringLiteral("免费") : QString::number(points) + QStringLiteral(" 积分");
}

QString MallPage::ratingText(double rating)
{
    // Through the shortest decimal form, so that 4.25 (and 4.35, stored a hair below) round up.
    const double tenths = std::floor(QString::number(rating * 10, 'g', 12).toDouble() + 0.5);
    return QString::number(tenths / 10, 'f', 1);
}

void MallPage::pickCategory(const QString &category)
{
    // The state is set before load() so its copy picks up the new category; select() keeps the
    // chip right when this is called from code rather than a tap.
    m_cat = category;
    m_catChips->select(category);
    load();
}

void MallPage::pickSort(const QString &sort)
{
    m_sort = sort;
    m_sortChips->select(sort);
    load();
}

QCoro::Task<> MallPage::load()
{
    // Values are copied into the lambda so the request does not read the page's members when it
    // runs.
    const ClubApi api = m_api;
    const QString cat = m_cat, kw = m_search->text().trimmed(), sort = m_sort;
    return m_board->load([api, cat, kw, sort] { return api.mallProducts(cat, kw, sort); });
}

QWidget *MallPage::card(const MallItem &item)
{
    // The fixed width makes the flow layout wrap whole cards; the card has no parent until it is
    // placed.
    auto *card = new LzCard(nullptr, {.flat = true});
    card->setFixedWidth(380);
    QVBoxLayout *col = card->body();
    col->setSpacing(8);

    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    first->addWidget(new LzTag(item.category, LzTagTone::brand));
    // The hot tag appears only when flagged, and a rating of zero or less hides both the star and
    // the figure.
    if (item.isHot)
        first->addWidget(new LzTag(QStringLiteral("热卖"), LzTagTone::orange));
    first->addStretch(1);
    if (item.rating > 0) {
        first->addWidget(new LzIcon(QStringLiteral("star"), 15, QColor::fromRgba(Lz::kWarning)));
        first->addWidget(new LzText(ratingText(item.rating),
                                    {.size = 12.5, .weight = 600, .color = QColor::fromRgba(Lz::kWarning)}));
    }
    col->addLayout(first);
    col->addWidget(
        new LzText(item.name, {.size = 15, .weight = 600, .color = QColor::fromRgba(Lz::kText), .maxLines = 2}));
    col->addWidget(new LzText(item.desc, {.size = 12.5, .color = QColor::fromRgba(Lz::kSecondaryText), .maxLines = 2}));
    // At most two highlights are shown; a shorter list shows what it has.
    for (const QString &h : item.highlights.mid(0, 2)) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(new LzIcon(QStringLiteral("check"), 14, QColor::fromRgba(Lz::kSuccess)));
        row->addWidget(new LzText(h, {.size = 12.5, .color = QColor::fromRgba(Lz::kSecondaryText)}), 1);
        col->addLayout(row);
    }
    col->addWidget(new LzDivider);
    auto *foot = new QHBoxLayout;
    foot->setSpacing(10);
    // The price colour uses the same zero test as priceText, so free items are green-toned and
    // priced ones warning-toned.
    auto *price =
        new LzText(priceText(item.price),
                   {.size = 15, .weight = 700, .color = QColor::fromRgba(item.price == 0 ? Lz::kSuccess : Lz::kWarning)});
    price->setObjectName(QStringLiteral("price"));
    // The figures keep their width; a long seller's name gives way and elides.
    price->setMinimumWidth(price->sizeHint().width());
    foot->addWidget(price);
    auto *sales = new LzText(QStringLiteral("已售 ") + QString::number(item.sales),
                             {.size = 12, .color = QColor::fromRgba(Lz::kMutedText)});
    // The sales count keeps its width as well, so only the seller's name shrinks.
    sales->setMinimumWidth(sales->sizeHint().width());
    foot->addWidget(sales);
    foot->addStretch(1);
    auto *seller =
        new LzText(QStringLiteral("by ") + item.seller, {.size = 12, .color = QColor::fromRgba(Lz::kMutedText)});
    seller->setObjectName(QStringLiteral("seller"));
    foot->addWidget(seller);
    col->addLayout(foot);
    return card;
}
