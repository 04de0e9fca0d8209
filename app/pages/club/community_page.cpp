/*
 * Implements the community posts screen as a two-view stack: a list view (toolbar, paged post
 * board, side column of hot figures) and a detail view of one post with its replies and a reply
 * box. Sort, category, search and page are held in members. Each picker sets them and calls load,
 * which copies them into the fetch, and the board applies only the newest answer. open fetches a
 * post through its own newest-wins gate, and refreshDetail then rebuilds the detail or patches it
 * in place. Resizes of the list frame pick a width class, and that class chooses the head, the
 * side column and the floating compose button.
 */
#include "pages/club/community_page.h"

#include "start/core/log.h"
#include "start/core/session.h"
#include "pages/club/club_board.h"
#include "pages/club/club_common.h"
#include "pages/club/community_parts.h"
#include "start/lz.h"
#include "ui/lz_avatar.h"
#include "ui/lz_body_state.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_dialog.h"
#include "ui/lz_divider.h"
#include "ui/lz_empty.h"
#include "ui/lz_flow_layout.h"
#include "ui/lz_focus_order.h"
#include "ui/lz_icon.h"
#include "ui/lz_input.h"
#include "ui/lz_page.h"
#include "ui/lz_page_head.h"
#include "ui/lz_pill.h"
#include "ui/lz_search.h"
#include "ui/lz_selectable_text.h"
#include "ui/lz_spinner_view.h"
#include "ui/lz_tag.h"
#include "ui/lz_tap.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kCommunityTag = QStringLiteral("community");

QColor communityMuted()
{
    return QColor::fromRgba(Lz::kMutedText);
}

LzCard *sideCard(const QString &title)
{
    auto *card = new LzCard;
    card->body()->setSpacing(10);
    card->body()->addWidget(new LzText(title, {.size = 14, .weight = 600, .color = QColor::fromRgba(Lz::kText)}));
    return card;
}

} // namespace

CommunityPage::CommunityPage(QWidget *parent) : QWidget(parent), m_api(Session::I().origin())
{
    m_views = new QStackedWidget;

    // List view.
    auto *listFrame = new QWidget;
    auto *listOuter = new QVBoxLayout(listFrame);
    listOuter->setContentsMargins(0, 0, 0, 0);
    listOuter->setSpacing(14);
    m_headBox = new QVBoxLayout;
    m_headBox->setContentsMargins(0, 0, 0, 0);
    listOuter->addLayout(m_headBox);
    auto *bodyRow = new QHBoxLayout;
    bodyRow->setSpacing(14);
    auto *mainCol = new QVBoxLayout;
    mainCol->setSpacing(12);
    mainCol->addWidget(toolbar());
    auto *listCard = new LzCard(nullptr, {.padding = {0, 4, 0, 4}});
    auto *rows = new QWidget;
    auto *rowCol = new QVBoxLayout(rows);
    rowCol->setContentsMargins(0, 0, 0, 0);
    rowCol->setSpacing(0);
    // Each answer is a page object rather than a bare list. listOf takes its posts, and onReply
    // records the total and updates the pager before the rows are placed.
    m_board = std::make_unique<ClubBoard<ClubPost, ClubPostPage>>(
        this, rows, rowCol,
        ClubBoardTexts{.tag = kCommunityTag,
                       .failedTitle = QStringLiteral("没能拉到帖子"),
                       .emptyTitle = QStringLiteral("这里还没有帖子"),
                       .emptyDesc = QStringLiteral("换个分类或关键词试试，也可以发第一篇"),
                       .emptyIcon = QStringLiteral("forum")},
        ClubBoard<ClubPost, ClubPostPage>::Rows{
            .make = [this](const ClubPost &p, bool last) {
                const qint64 id = p.id;
                // Only the id is captured, so a row's tap does not keep a copy of the whole post.
                return new ClubPostRow(p, last, [this, id] { open(id); });
            },
            .key = [](const ClubPost &p) { return clubRowKey(p.id); },
            .listOf = [](const ClubPostPage &page) { return page.list; },
            .onReply = [this](const ClubPostPage &page) {
                m_total = page.total;
                // The pager hides when the page came back with no posts.
                refreshPager(!page.list.isEmpty());
            }},
        40, false);
    // Retry calls load, which reads the filters as they are when the button is pressed.
    m_board->setRetry([this] { load(); });
    m_listBox = m_board->body();
    listCard->body()->addWidget(m_listBox);
    m_pager = new QWidget;
    auto *pagerRow = new QHBoxLayout(m_pager);
    pagerRow->setContentsMargins(14, 8, 14, 8);
    m_pagerText = new LzText(QString(), {.size = 12.5, .color = communityMuted()});
    m_prev = new LzBtn(QStringLiteral("上一页"), [this] { goPage(m_page - 1); }, {.kind = LzBtnKind::ghost, .small = true});
    m_next = new LzBtn(QStringLiteral("下一页"), [this] { goPage(m_page + 1); }, {.kind = LzBtnKind::ghost, .small = true});
    pagerRow->addWidget(m_pagerText, 1);
    pagerRow->addWidget(m_prev);
    pagerRow->addWidget(m_next);
    listCard->body()->addWidget(m_pager);
    mainCol->addWidget(listCard);
    mainCol->addStretch(1);
    bodyRow->addLayout(mainCol, 1);
    m_side = new QWidget;
    m_side->setFixedWidth(268);
    m_sideCol = new QVBoxLayout(m_side);
    m_sideCol->setContentsMargins(0, 0, 0, 0);
    m_sideCol->setSpacing(12);
    bodyRow->addWidget(m_side, 0, Qt::AlignTop);
    listOuter->addLayout(bodyRow, 1);
    m_views->addWidget(new LzPage(listFrame, 1560));
    m_listFrame = listFrame;
    // Resizes of the list frame drive the width class in eventFilter.
    listFrame->installEventFilter(this);

    // Detail view.
    auto *detailFrame = new QWidget;
    auto *detailOuter = new QVBoxLayout(detailFrame);
    detailOuter->setContentsMargins(0, 0, 0, 0);
    detailOuter->setSpacing(12);
    auto *topRow = new QHBoxLayout;
    topRow->addWidget(new LzBtn(QStringLiteral("返回列表"), [this] { back(); },
                                {.icon = QStringLiteral("arrow_back"), .kind = LzBtnKind::ghost, .small = true}));
    topRow->addStretch(1);
    m_openSpinner = new LzSpinnerView(16, 2, QColor::fromRgba(Lz::kBrand));
    m_openSpinner->hide();
    topRow->addWidget(m_openSpinner);
    detailOuter->addLayout(topRow);
    m_detailBox = new QWidget;
    m_detailCol = new QVBoxLayout(m_detailBox);
    m_detailCol->setContentsMargins(0, 0, 0, 0);
    m_detailCol->setSpacing(12);
    detailOuter->addWidget(m_detailBox);
    detailOuter->addStretch(1);
    m_views->addWidget(new LzPage(detailFrame, 1120));
    m_detailFrame = detailFrame;
    // Resizes of the detail frame can rebuild the detail when its width crosses 760.
    detailFrame->installEventFilter(this);

    // The reply box belongs to the screen: its text survives opening another post.
    m_replyBox = new QWidget;
    auto *replyRow = new QHBoxLayout(m_replyBox);
    replyRow->setContentsMargins(0, 6, 0, 0);
    m_replyInput = lzInput(QStringLiteral("写下你的回复…"), {.maxLines = 2, .minLines = 1});
    m_replyBtn = new LzBtn(QStringLiteral("回复"), [this] { reply(); });
    replyRow->addWidget(m_replyInput, 1);
    replyRow->addWidget(m_replyBtn, 0, Qt::AlignBottom);
    // While no post is shown, the reply box is parented to the page, outside the detail column.
    // clubClear on that column then cannot delete it, and its typed text survives.
    m_replyBox->setParent(this);
    m_replyBox->hide();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_views);
    // The button is a direct child of the page, not of a layout. resizeEvent places it by hand
    // over the views.
    m_fab = new ClubComposeFab([this] { compose(); }, this);
    m_fab->hide();

    // widthClass(0) is narrow. The real class follows from the list frame's first resize.
    applyWidth(widthClass(0));
    // The pager stays hidden until a page with posts arrives.
    refreshPager(false);
    // The side column is built at once with "-" figures and the "暂无" placeholders until postsHot
    // answers.
    refreshSide();
}

CommunityPage::~CommunityPage() = default;

const QStringList &CommunityPage::categories()
{
    static const QStringList list{QStringLiteral("全部"),     QStringLiteral("创业交流"), QStringLiteral("经验分享"),
                                  QStringLiteral("提问求助"), QStringLiteral("资源推荐"), QStringLiteral("市场运营")};
    return list;
}

const QList<QPair<QString, QString>> &CommunityPage::sorts()
{
    static const QList<QPair<QString, QString>> list{{QStringLiteral("new"), QStringLiteral("最新")},
                                                     {QStringLiteral("hot"), QStringLiteral("热门")},
                                                     {QStringLiteral("featured"), QStringLiteral("精华")},
                                                     {QStringLiteral("mine"), QStringLiteral("我的帖子")}};
    return list;
}

CommunityPage::Width CommunityPage::widthClass(int width)
{
    // Examples: 700 gives narrow, 760 gives medium, 1039 gives medium and 1040 gives wide.
    return width < 760 ? Width::narrow : width < 1040 ? Width::medium : Width::wide;
}

bool CommunityPage::showingDetail() const
{
    // The detail page was added second, so index 1 means the detail is showing.
    return m_views->currentIndex() == 1;
}

void CommunityPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The posts and hot data load on the first show only. Later shows keep what is on screen.
    if (!m_started) {
        m_started = true;
        load();
        loadHot();
    }
}

bool CommunityPage::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::Resize) {
        // The width the page frame leaves the content, whatever its insets and scroll bar take.
        if (watched == m_listFrame)
            applyWidth(widthClass(m_listFrame->width()));
        else if (watched == m_detailFrame && m_detail && showingDetail()
                 && (m_detailFrame->width() < 760) != m_detailNarrow)
            refreshDetail();
    }
    // The event is never consumed. Resizes still reach the watched frames.
    return QWidget::eventFilter(watched, e);
}

void CommunityPage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The button sits 18 px in from the bottom-right corner. raise keeps it above the stacked
    // views.
    m_fab->move(width() - 18 - m_fab->width(), height() - 18 - m_fab->height());
    m_fab->raise();
}

void CommunityPage::applyWidth(Width w)
{
    // Repeated resizes inside one class do nothing. Both heads are built on the first change of
    // class only.
    if (m_width == w)
        return;
    m_width = w;
    const bool narrow = w == Width::narrow;
    // Two heads, made once and shown by width: the narrow one has no subtitle or icon, a small 刷新 and
    // no 发帖 (the floating button has it).
    if (!m_wideHead) {
        // Only the wide head (small = false) makes the compose button, so m_composeBtn always
        // belongs to the wide head.
        const auto head = [this](bool small) {
            auto *refresh = new LzBtn(QStringLiteral("刷新"), [this] {
                load();
                loadHot();
            }, {.icon = small ? QString() : QStringLiteral("refresh"), .kind = LzBtnKind::ghost, .small = small});
            QList<QWidget *> actions{refresh};
            if (!small) {
                m_composeBtn = new LzBtn(QStringLiteral("发帖"), [this] { compose(); },
                                         {.icon = QStringLiteral("edit")});
                actions.append(m_composeBtn);
            }
            const QString subtitle = small ? QString() : QStringLiteral("真实创作者在这里聊 AI 工具、变现和踩过的坑");
            auto *h = new LzPageHead(QStringLiteral("社区交流"), subtitle, small ? QString() : QStringLiteral("forum"),
                                     actions);
            h->hide();
            m_headBox->addWidget(h);
            return std::pair(h, refresh);
        };
        // Both heads start hidden, and only the one for the current class is shown after this.
        std::tie(m_wideHead, m_wideRefresh) = head(false);
        std::tie(m_narrowHead, m_narrowRefresh) = head(true);
    }
    // from is the head being replaced, whose focus may need a new owner.
    LzPageHead *from = narrow ? m_wideHead : m_narrowHead;
    (narrow ? m_narrowHead : m_wideHead)->show();
    m_side->setVisible(w == Width::wide);
    // The floating button stands in for the compose button only in the narrow list view, never
    // over the detail.
    m_fab->setVisible(narrow && !showingDetail());
    // The focus in the head that hides goes to what takes its control's place before it hides.
    QWidget *heir = m_wideRefresh;
    if (narrow)
        heir = m_composeBtn->hasFocus() && m_fab->isVisible() ? m_fab : m_narrowRefresh;
    LzFocusOrder::handOver(from, heir);
    // The head hides only after the focus has moved, so the focus never falls to an arbitrary
    // widget.
    from->hide();
}

QWidget *CommunityPage::toolbar()
{
    auto *card = new LzCard(nullptr, {.padding = {14, 12, 14, 12}});
    card->body()->setSpacing(10);
    auto *first = new QHBoxLayout;
    // The chips start on m_sort. pickSort keeps them in step afterwards.
    m_sortChips = new ClubChips(sorts(), m_sort, [this](const QString &s) { pickSort(s); });
    first->addWidget(m_sortChips);
    first->addStretch(1);
    LzSearchOptions searchOptions;
    // Submitting the search restarts at page 1. load reads the search box's text itself.
    searchOptions.onSubmitted = [this](const QString &) { goPage(1); };
    searchOptions.width = 210;
    m_search = new LzSearch(QStringLiteral("搜索帖子…"), searchOptions);
    first->addWidget(m_search);
    card->body()->addLayout(first);
    auto *second = new QHBoxLayout;
    second->setSpacing(6);
    second->addWidget(new LzIcon(QStringLiteral("sell"), 14, communityMuted()));
    for (const QString &c : categories()) {
        // pickCategory later matches pills by their text, so a pill's text must equal its
        // category.
        auto *pill = new LzPill(c, c == m_cat, [this, c] { pickCategory(c); });
        m_catPills.append(pill);
        second->addWidget(pill);
    }
    second->addStretch(1);
    card->body()->addLayout(second);
    return card;
}

void CommunityPage::toast(const QString &text)
{
    lzQueuedToast(this, text);
}

void CommunityPage::pickSort(const QString &sort)
{
    m_sort = sort;
    m_sortChips->select(sort);
    // The page goes back to 1, since the old page number may lie past the end of the new list.
    m_page = 1;
    load();
}

void CommunityPage::pickCategory(const QString &category)
{
    m_cat = category;
    for (LzPill *pill : std::as_const(m_catPills))
        pill->setSelected(pill->text() == category);
    m_page = 1;
    load();
}

void CommunityPage::pickTag(const QString &tag)
{
    // A tag from the side column becomes the search keyword. Category and sort stay as they are.
    m_search->setText(tag);
    m_page = 1;
    load();
}

void CommunityPage::goPage(int page)
{
    // The prev and next buttons that call this are enabled by refreshPager only while page − 1 ≥ 1
    // or page + 1 ≤ page count.
    m_page = page;
    load();
}

QCoro::Task<> CommunityPage::load()
{
    // The pager follows the page asked for at once, with the last total, while the page loads.
    refreshPager(!posts().isEmpty());
    // The inputs are copied so the fetch holds values, not the page. A filter changed meanwhile
    // starts another load, and the board drops this one's answer.
    const ClubApi api = m_api;
    const QString cat = m_cat, kw = m_search->text().trimmed(), sort = m_sort;
    const int page = m_page;
    return m_board->load([api, cat, kw, page, sort] { return api.posts(cat, kw, page, sort); });
}

QCoro::Task<> CommunityPage::loadHot()
{
    // Hot data has no ticket. Each answer that arrives while the page is alive replaces m_hot and
    // redraws the side column.
    const QPointer<CommunityPage> self(this);
    const ClubApi api = m_api;
    try {
        ClubHot hot = co_await api.postsHot();
        if (!self)
            co_return;
        m_hot = std::move(hot);
        refreshSide();
    } catch (const std::exception &e) {
        // A failure is only logged. The side column keeps its previous figures or its
        // placeholders.
        if (self)
            Log::w(kCommunityTag, QStringLiteral("hot: ") + clubFailure(e));
    }
}

QString CommunityPage::pagerText() const
{
    // For a total of 45 on page 2, this reads "共 45 篇 · 第 2 / n 页", with n from
    // ClubPostPage::pageCount(45).
    return QStringLiteral("共 %1 篇 · 第 %2 / %3 页").arg(m_total).arg(m_page).arg(ClubPostPage::pageCount(m_total));
}

void CommunityPage::refreshPager(bool hasPosts)
{
    m_pager->setVisible(hasPosts);
    const int pages = ClubPostPage::pageCount(m_total);
    m_pagerText->setText(pagerText());
    m_prev->setEnabled(m_page > 1);
    // On the last page, next is disabled. On page 1, prev is disabled.
    m_next->setEnabled(m_page < pages);
}

void CommunityPage::refreshSide()
{
    // The side column is rebuilt from scratch on every call. clubClear deletes the previous cards.
    clubClear(m_sideCol);
    auto *figures = sideCard(QStringLiteral("社区数据"));
    auto *figRow = new QHBoxLayout;
    // Without hot data the counts are unused, and each figure shows "-".
    const QList<QPair<QString, qint64>> minis{{QStringLiteral("帖子"), m_hot ? m_hot->total : 0},
                                              {QStringLiteral("今日"), m_hot ? m_hot->today : 0},
                                              {QStringLiteral("作者"), m_hot ? m_hot->authors : 0}};
    for (const auto &[label, n] : minis) {
        auto *c = new QVBoxLayout;
        c->setSpacing(2);
        c->addWidget(
            new LzText(m_hot ? QString::number(n) : QStringLiteral("-"),
                       {.size = 20, .weight = 700, .color = QColor::fromRgba(Lz::kText), .align = Qt::AlignHCenter}));
        c->addWidget(new LzText(label, {.size = 11.5, .color = communityMuted(), .align = Qt::AlignHCenter}));
        figRow->addLayout(c, 1);
    }
    figures->body()->addLayout(figRow);
    m_sideCol->addWidget(figures);

    auto *top = sideCard(QStringLiteral("热门话题"));
    if (!m_hot || m_hot->top.isEmpty()) {
        top->body()->addWidget(new LzText(QStringLiteral("暂无"), {.size = 12.5, .color = communityMuted()}));
    } else {
        for (int i = 0; i < m_hot->top.size(); ++i) {
            const auto &[id, title] = m_hot->top[i];
            auto *line = new QWidget;
            auto *row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(8);
            row->addWidget(new LzText(
                QString::number(i + 1),
                {.size = 13, .weight = 700, .color = i < 3 ? QColor::fromRgba(Lz::kWarning) : communityMuted()}));
            row->addWidget(new LzText(title, {.size = 12.5, .color = QColor::fromRgba(Lz::kText)}), 1);
            const qint64 postId = id;
            top->body()->addWidget(new LzTap(line, [this, postId] { open(postId); }));
        }
    }
    m_sideCol->addWidget(top);

    auto *tags = sideCard(QStringLiteral("标签"));
    if (!m_hot || m_hot->tags.isEmpty()) {
        tags->body()->addWidget(new LzText(QStringLiteral("暂无标签"), {.size = 12.5, .color = communityMuted()}));
    } else {
        auto *box = new QWidget;
        auto *flow = new LzFlowLayout(6, 6, box);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const auto &[name, count] : m_hot->tags) {
            const QString tag = name;
            // Each tag reads as "#name count", and tapping it searches for the name.
            flow->addWidget(new LzTap(new LzTag(QStringLiteral("#%1 %2").arg(name).arg(count), LzTagTone::gray),
                                      [this, tag] { pickTag(tag); }));
        }
        tags->body()->addWidget(box);
    }
    m_sideCol->addWidget(tags);
}

QCoro::Task<> CommunityPage::open(qint64 id)
{
    // A later open, or back, makes this ticket stale. Only the detail asked for last is shown.
    const ReplyGate::Ticket ticket = m_opens.start(this);
    const ClubApi api = m_api;
    m_opening = true;
    m_openSpinner->setVisible(true);
    try {
        ClubPostDetail d = co_await api.postDetail(id);
        if (ticket.stale())
            co_return;
        m_opening = false;
        m_openSpinner->setVisible(false);
        m_detail = std::move(d);
        // refreshDetail runs before the switch to index 1. On a first open showingDetail is
        // therefore still false, and the list's width is used for the layout.
        refreshDetail();
        m_views->setCurrentIndex(1);
        m_fab->hide();
    } catch (const std::exception &e) {
        if (ticket.stale())
            co_return;
        m_opening = false;
        m_openSpinner->setVisible(false);
        // A failed open leaves the current view as it is and reports the reason in a toast.
        toast(QStringLiteral("打不开这个帖子：") + clubFailure(e));
    }
}

void CommunityPage::back()
{
    // A detail still on its way is dropped: the list stays.
    m_opens.invalidate();
    m_opening = false;
    m_openSpinner->setVisible(false);
    // Clearing m_detail stops a later detail-frame resize from rebuilding anything.
    m_detail.reset();
    m_views->setCurrentIndex(0);
    // The floating button returns only at narrow width, where the head has no compose button.
    m_fab->setVisible(m_width == Width::narrow);
}

namespace {

bool sameTop(const ClubPostDetail &a, const ClubPostDetail &b)
{
    // Likes and liked are left out on purpose here, because showLikes updates them in place.
    // Replies and related posts are compared separately.
    return a.title == b.title && a.content == b.content && a.category == b.category && a.author == b.author
           && a.avatar == b.avatar && a.time == b.time && a.views == b.views && a.tags == b.tags;
}

bool sameReplies(const QList<ClubReply> &a, const QList<ClubReply> &b)
{
    // The four-iterator std::equal returns false when the lists differ in length.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ClubReply &x, const ClubReply &y) {
        return x.content == y.content && x.author == y.author && x.avatar == y.avatar && x.time == y.time;
    });
}

// Puts now in was's place in its layout; was goes.
void replaceIn(QWidget *was, QWidget *now)
{
    QLayout *layout = was->parentWidget()->layout();
    for (int i = 0; i < layout->count(); ++i)
        if (auto *box = qobject_cast<QBoxLayout *>(layout); box && layout->itemAt(i)->widget() == was) {
            // now takes was's index in the box layout. Deleting was then removes it from the
            // layout.
            box->insertWidget(i, now);
            break;
        }
    delete was;
}

} // namespace

void CommunityPage::refreshDetail()
{
    // The previous class is kept to decide between patching in place and a full rebuild.
    const bool wasNarrow = m_detailNarrow;
    if (!m_detail) {
        // The reply box is moved out before clubClear, which deletes the column's widgets.
        m_replyBox->setParent(this);
        m_replyBox->hide();
        clubClear(m_detailCol);
        m_shown.reset();
        return;
    }
    const ClubPostDetail &d = *m_detail;
    // Before the detail view first shows, its frame has not been laid out: the list's width stands in.
    const int avail = showingDetail() ? m_detailFrame->width() : qMin(m_listFrame->width(), 1120);
    const bool narrow = avail < 760;
    m_detailNarrow = narrow;

    // The same post again (after a like or a reply): its parts change in place, so that the control
    // that acted keeps its focus.
    if (m_shown && m_shown->id == d.id && wasNarrow == narrow && m_postTop && m_likePill && m_repliesList) {
        // For example, after a like, only the likes differ. The top, the replies and the focused
        // like button all stay as they are.
        if (!sameTop(*m_shown, d)) {
            QWidget *top = detailTop(d, narrow);
            replaceIn(m_postTop, top);
            m_postTop = top;
        }
        showLikes(d);
        if (!sameReplies(m_shown->replies, d.replies)) {
            QWidget *list = detailReplies(d);
            replaceIn(m_repliesList, list);
            m_repliesList = list;
        }
        if (m_shown->related != d.related) {
            // m_related is a guarded pointer, so a card already deleted reads as null and is
            // skipped.
            if (m_related)
                delete m_related.data();
            m_related = detailRelated(d);
            if (m_related)
                m_detailCol->addWidget(m_related);
        }
        // m_shown is the baseline that the next refresh compares against.
        m_shown = d;
        return;
    }

    m_replyBox->setParent(this);
    m_replyBox->hide();
    // A full rebuild happens for another post, for a change between narrow and wide, or when the
    // first detail is shown.
    clubClear(m_detailCol);
    m_shown = d;

    auto *post = new LzCard(nullptr, {.padding = {18, 16, 18, 16}});
    QVBoxLayout *col = post->body();
    col->setSpacing(10);
    m_postTop = detailTop(d, narrow);
    col->addWidget(m_postTop);
    auto *likeRow = new QHBoxLayout;
    // The text and icon start empty. showLikes fills them once m_replyCount and m_repliesTitle
    // exist.
    m_likePill = new LzBtn(QString(), [this] { like(); }, {.kind = LzBtnKind::plain, .small = true});
    m_likePill->setObjectName(QStringLiteral("likePill"));
    likeRow->addWidget(m_likePill);
    m_replyCount = new LzText(QString(), {.size = 12.5, .color = communityMuted()});
    likeRow->addWidget(m_replyCount);
    likeRow->addStretch(1);
    col->addLayout(likeRow);
    m_detailCol->addWidget(post);

    auto *replies = new LzCard(nullptr, {.padding = {18, 14, 18, 14}});
    replies->body()->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(new LzIcon(QStringLiteral("chat_bubble_outline"), 16, QColor::fromRgba(Lz::kBrand)));
    m_repliesTitle = new LzText(QString(), {.size = 14, .weight = 600, .color = QColor::fromRgba(Lz::kText)});
    head->addWidget(m_repliesTitle);
    head->addStretch(1);
    replies->body()->addLayout(head);
    m_repliesList = detailReplies(d);
    replies->body()->addWidget(m_repliesList);
    // The same reply box moves into the new replies card, with its text as it was.
    m_replyBox->setParent(replies);
    replies->body()->addWidget(m_replyBox);
    m_replyBox->show();
    m_detailCol->addWidget(replies);
    // Runs after m_repliesTitle is made, because showLikes writes the reply count there too.
    showLikes(d);

    m_related = detailRelated(d);
    if (m_related)
        m_detailCol->addWidget(m_related);
}

void CommunityPage::showLikes(const ClubPostDetail &d)
{
    m_likePill->setText(QString::number(d.likes));
    m_likePill->setIcon(d.liked ? QStringLiteral("favorite") : QStringLiteral("favorite_border"));
    // A liked post shows the filled heart on a soft button, and an unliked one shows the outline
    // on a plain one.
    m_likePill->setKind(d.liked ? LzBtnKind::soft : LzBtnKind::plain);
    m_likePill->updateGeometry();
    m_replyCount->setText(QStringLiteral("%1 条回复").arg(d.replies.size()));
    m_repliesTitle->setText(QStringLiteral("回复（%1）").arg(d.replies.size()));
}

QWidget *CommunityPage::detailTop(const ClubPostDetail &d, bool narrow) const
{
    auto *top = new QWidget;
    auto *col = new QVBoxLayout(top);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    // At wide width, the category and time share the first row. At narrow width, the time moves to
    // the end of the author row.
    if (!narrow) {
        auto *first = new QHBoxLayout;
        first->addWidget(new LzTag(d.category, LzTagTone::brand, true));
        first->addStretch(1);
        first->addWidget(new LzText(d.time, {.size = 12, .color = communityMuted()}));
        col->addLayout(first);
    }
    // The title is 17 pt at narrow width and 19 pt otherwise. Like the body, it is selectable.
    auto *title = new LzSelectableText(d.title, narrow ? 17.0 : 19.0, 700, QColor::fromRgba(Lz::kText));
    title->setObjectName(QStringLiteral("postTitle"));
    col->addWidget(title);
    auto *author = new QHBoxLayout;
    author->setSpacing(8);
    author->addWidget(new LzAvatar(d.author, clubAvatarUrl(d.avatar), 26));
    author->addWidget(new LzText(d.author, {.size = 13, .color = QColor::fromRgba(Lz::kText)}));
    author->addWidget(new LzText(QStringLiteral("%1 阅读").arg(d.views), {.size = 12, .color = communityMuted()}));
    author->addStretch(1);
    if (narrow)
        author->addWidget(new LzText(d.time, {.size = 12, .color = communityMuted()}));
    col->addLayout(author);
    col->addWidget(new LzDivider);
    auto *content = new LzSelectableText(d.plainContent(), 14, 400, QColor::fromRgba(Lz::kText));
    content->setObjectName(QStringLiteral("postContent"));
    col->addWidget(content);
    if (!d.tags.isEmpty()) {
        auto *box = new QWidget;
        auto *flow = new LzFlowLayout(6, 6, box);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString &t : d.tags)
            flow->addWidget(new LzTag(QStringLiteral("#") + t, LzTagTone::gray));
        col->addWidget(box);
    }
    return top;
}

QWidget *CommunityPage::detailReplies(const ClubPostDetail &d) const
{
    auto *list = new QWidget;
    auto *col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    // A post without replies shows one invitation line instead of rows.
    if (d.replies.isEmpty())
        col->addWidget(new LzText(QStringLiteral("还没有人回复，来说两句"), {.size = 12.5, .color = communityMuted()}));
    for (const ClubReply &r : d.replies) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new LzAvatar(r.author, clubAvatarUrl(r.avatar), 26), 0, Qt::AlignTop);
        auto *rc = new QVBoxLayout;
        rc->setSpacing(4);
        auto *meta = new QHBoxLayout;
        meta->setSpacing(8);
        meta->addWidget(new LzText(r.author, {.size = 12.5, .weight = 600, .color = QColor::fromRgba(Lz::kText)}));
        meta->addWidget(new LzText(r.time, {.size = 11.5, .color = communityMuted()}));
        meta->addStretch(1);
        rc->addLayout(meta);
        auto *text = new LzSelectableText(r.plainContent(), 13, 400, QColor::fromRgba(Lz::kText));
        text->setObjectName(QStringLiteral("replyText"));
        rc->addWidget(text);
        row->addLayout(rc, 1);
        col->addLayout(row);
    }
    return list;
}

QWidget *CommunityPage::detailRelated(const ClubPostDetail &d)
{
    // No related posts give null. Callers then add no card.
    if (d.related.isEmpty())
        return nullptr;
    auto *rel = new LzCard(nullptr, {.padding = {18, 14, 18, 14}});
    rel->body()->setSpacing(8);
    auto *rh = new QHBoxLayout;
    rh->setSpacing(6);
    rh->addWidget(new LzIcon(QStringLiteral("link"), 16, QColor::fromRgba(Lz::kBrand)));
    rh->addWidget(
        new LzText(QStringLiteral("相关推荐"), {.size = 14, .weight = 600, .color = QColor::fromRgba(Lz::kText)}));
    rh->addStretch(1);
    rel->body()->addLayout(rh);
    for (const auto &[id, t] : d.related) {
        const qint64 postId = id;
        rel->body()->addWidget(new LzTap(new LzText(t, {.size = 13, .color = QColor::fromRgba(Lz::kBrand)}),
                                         [this, postId] { open(postId); }));
    }
    return rel;
}

QCoro::Task<> CommunityPage::like()
{
    if (!m_detail)
        co_return;
    const QPointer<CommunityPage> self(this);
    const ClubApi api = m_api;
    // The id is kept so the result applies only if the same post is still shown after the await.
    const qint64 id = m_detail->id;
    try {
        const ClubLike got = co_await api.likePost(id);
        if (!self)
            co_return;
        // The post is refreshed by reopening it, not by using the like's answer. The reopen goes
        // through the patch path, so the like button keeps its focus.
        if (m_detail && m_detail->id == id)
            open(id);
        // The toast reports the state and count from the like call's own answer.
        toast(got.liked ? QStringLiteral("已点赞（%1）").arg(got.likes) : QStringLiteral("已取消点赞（%1）").arg(got.likes));
    } catch (const std::exception &e) {
        if (self)
            toast(clubFailure(e));
    }
}

QCoro::Task<> CommunityPage::reply()
{
    // While a reply is being sent, another press does nothing.
    if (!m_detail || m_replying)
        co_return;
    const QString text = m_replyInput->text().trimmed();
    // The length is counted after trimming. A single character such as "好" counts as too short.
    if (text.size() < 2) {
        toast(QStringLiteral("回复内容太短"));
        co_return;
    }
    const QPointer<CommunityPage> self(this);
    const ClubApi api = m_api;
    const qint64 id = m_detail->id;
    m_replying = true;
    m_replyBtn->setLoading(true);
    try {
        co_await api.replyPost(id, text);
        if (!self)
            co_return;
        // The input is cleared only after success. A failure keeps the text so the reply can be
        // sent again.
        m_replyInput->setText(QString());
        m_replying = false;
        m_replyBtn->setLoading(false);
        // Back in the list meanwhile: the list stays.
        if (m_detail && m_detail->id == id)
            co_await open(id);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_replying = false;
        m_replyBtn->setLoading(false);
        toast(clubFailure(e));
    }
}

QCoro::Task<> CommunityPage::compose()
{
    const QPointer<CommunityPage> self(this);
    auto *form = new ClubComposeForm(m_api, this);
    QPointer<ClubComposeForm> formRef(form);
    // Cancel finishes the dialog with false, which leaves the list untouched.
    form->cancel = new LzBtn(QStringLiteral("取消"), [form] { LzDialog::finishFrom(form, false); },
                             {.kind = LzBtnKind::plain});
    form->send = new LzBtn(QStringLiteral("发布"), [form] { form->submit(); });
    LzDialogSpec dialogSpec;
    dialogSpec.title = QStringLiteral("发布帖子");
    dialogSpec.child = form;
    dialogSpec.actions = {form->cancel, form->send};
    dialogSpec.width = 520 + 48;
    // Clicking outside the dialog does not close the form.
    dialogSpec.closeOnBackdrop = false;
    const std::optional<bool> posted = co_await showLzDialog<bool>(this, dialogSpec);
    // Nothing happens if the page is gone, if the dialog closed without a result, or if it
    // finished with false.
    if (!self || !posted || !*posted)
        co_return;
    // After posting, the list switches to newest order from page 1. The category and search are
    // kept.
    m_page = 1;
    m_sort = QStringLiteral("new");
    m_sortChips->select(m_sort);
    load();
    toast(QStringLiteral("发布成功"));
}
