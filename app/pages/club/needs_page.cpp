/*
 * Builds the needs page: a head with a search box and a refresh button, a row of category chips,
 * and a ClubBoard of NeedItem rows. Every load copies the current category and the trimmed search
 * text, so the request sees the filters as they stood when it started. Chip clicks go through
 * pick(), which updates m_cat and the chips before reloading. row() turns one need into a flat
 * card using statusTag(), tagsOf() and footer().
 */
#include "pages/club/needs_page.h"

#include "start/core/session.h"
#include "pages/club/club_common.h"
#include "pages/club/club_parts.h"
#include "start/lz.h"
#include "ui/lz_avatar.h"
#include "ui/lz_body_state.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_flow_layout.h"
#include "ui/lz_page.h"
#include "ui/lz_page_head.h"
#include "ui/lz_search.h"
#include "ui/lz_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

NeedsPage::NeedsPage(QWidget *parent) : QWidget(parent), m_api(Session::I().origin())
{
    auto *box = new QWidget;
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    // The board fills the rows layout inside box. The make callback ignores its bool argument, and
    // the trailing 40 is passed to ClubBoard as given.
    m_board = std::make_unique<ClubBoard<NeedItem>>(
        this, box, rows,
        ClubBoardTexts{.tag = QStringLiteral("needs"),
                       .failedTitle = QStringLiteral("没拉到需求"),
                       .emptyTitle = QStringLiteral("暂时没有需求"),
                       .emptyDesc = QStringLiteral("换个分类看看，或去社区发一条「我在找…」")},
        ClubBoard<NeedItem>::Rows{.make = [](const NeedItem &n, bool) { return row(n); }}, 40);
    // Retry reloads with whatever category and keyword are current when it fires.
    m_board->setRetry([this] { load(); });
    // The constructor starts no fetch; the first one waits until the page is first shown.
    m_board->loadOnFirstShow();

    LzSearchOptions searchOptions;
    searchOptions.onSubmitted = [this](const QString &) { load(); };
    searchOptions.width = 220;
    m_search = new LzSearch(QStringLiteral("搜需求…"), searchOptions);
    auto *head = new LzPageHead(QStringLiteral("需求对接"), QStringLiteral("发布你在找的人，或者接你能做的活"),
                                QStringLiteral("campaign"),
                                {m_search, ClubParts::refreshButton([this] { load(); })});
    // The chips start with m_cat selected, and a click goes through pick() so m_cat, the chips and
    // the list stay in step.
    m_chips = new ClubChips(clubLabels(categories()), m_cat, [this](const QString &c) { pick(c); });

    auto *frame = new QWidget;
    auto *col = new QVBoxLayout(frame);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addWidget(head);
    col->addWidget(m_chips, 0, Qt::AlignLeft);
    col->addWidget(m_board->body());
    col->addStretch(1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new LzPage(frame, 1560));
    // Puts the body in its loading state straight away, so the page does not look empty before the
    // first fetch.
    m_board->body()->showLoading();
}

NeedsPage::~NeedsPage() = default;

const QStringList &NeedsPage::categories()
{
    // A function-local static built once on first call and returned by reference. Its first entry
    // equals the default of m_cat.
    static const QStringList list{QStringLiteral("全部"), QStringLiteral("产品技术"), QStringLiteral("内容创作"),
                                  QStringLiteral("市场运营"), QStringLiteral("设计"), QStringLiteral("其他")};
    return list;
}

QPair<QString, LzTagTone> NeedsPage::statusTag(const QString &status)
{
    // For example, "进行中" stays "进行中" in green, while an empty or any other status becomes "已结束" in
    // grey.
    if (status.contains(QStringLiteral("进行")))
        return {status, LzTagTone::green};
    return {QStringLiteral("已结束"), LzTagTone::gray};
}

QList<QPair<QString, LzTagTone>> NeedsPage::tagsOf(const NeedItem &need)
{
    // The category tag always comes first, even when empty. For budget "5k", people 2 and tags
    // {"Qt"}, the result is [category, "预算 5k", "缺 2 人", "#Qt"].
    QList<QPair<QString, LzTagTone>> out{{need.category, LzTagTone::brand}};
    if (!need.budget.isEmpty())
        out.append({QStringLiteral("预算 ") + need.budget, LzTagTone::orange});
    // A head count of zero or less adds no tag.
    if (need.people > 0)
        out.append({QStringLiteral("缺 %1 人").arg(need.people), LzTagTone::blue});
    for (const QString &t : need.tags)
        out.append({QStringLiteral("#") + t, LzTagTone::gray});
    return out;
}

QString NeedsPage::footer(const NeedItem &need)
{
    // Author and time are always included, even when empty; only an empty city is skipped. For
    // example, "A", "", "3天前" gives "A · 3天前".
    QStringList parts{need.author};
    if (!need.city.isEmpty())
        parts << need.city;
    parts << need.time;
    return parts.join(QStringLiteral(" · "));
}

void NeedsPage::pick(const QString &category)
{
    // m_cat is set before load() so the fetch reads the new category. select() also keeps the
    // chips right when pick() is called from code.
    m_cat = category;
    m_chips->select(category);
    load();
}

QCoro::Task<> NeedsPage::load()
{
    // The closure captures copies rather than this, so the fetch does not read the page or the
    // search box after it starts.
    const ClubApi api = m_api;
    const QString cat = m_cat, kw = m_search->text().trimmed();
    return m_board->load([api, cat, kw] { return api.needs(cat, kw); });
}

QWidget *NeedsPage::row(const NeedItem &need)
{
    // The card starts without a parent; it gets one when the board puts it into its layout.
    auto *card = new LzCard(nullptr, {.flat = true});
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new LzAvatar(need.author, clubAvatarUrl(need.avatar), 34), 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(7);

    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    first->addWidget(new LzText(need.title, {.size = 14.5, .weight = 600, .color = QColor::fromRgba(Lz::kText)}), 1);
    const auto [statusText, statusTone] = statusTag(need.status);
    first->addWidget(new LzTag(statusText, statusTone, true));
    col->addLayout(first);
    // The description row is left out when empty and otherwise clipped to two lines.
    if (!need.desc.isEmpty())
        col->addWidget(
            new LzText(need.desc, {.size = 12.5, .color = QColor::fromRgba(Lz::kSecondaryText), .maxLines = 2}));

    auto *tags = new QWidget;
    auto *flow = new LzFlowLayout(8, 6, tags);
    flow->setContentsMargins(0, 0, 0, 0);
    // The flow layout wraps the tags onto more lines when the card is narrow.
    for (const auto &[text, tone] : tagsOf(need))
        flow->addWidget(new LzTag(text, tone));
    col->addWidget(tags);

    auto *foot = new QHBoxLayout;
    foot->addWidget(new LzText(footer(need), {.size = 12, .color = QColor::fromRgba(Lz::kMutedText)}), 1);
    foot->addWidget(
        new LzText(QStringLiteral("%1 浏览").arg(need.views), {.size = 12, .color = QColor::fromRgba(Lz::kMutedText)}));
    col->addLayout(foot);

    row->addLayout(col, 1);
    card->body()->addLayout(row);
    return card;
}
