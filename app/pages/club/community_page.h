#pragma once

#include "core/club_api.h"
#include "core/club_records.h"
#include "core/reply_gate.h"
#include "pages/club/club_board.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class ClubChips;
class LzBtn;
class LzInput;
class LzPageHead;
class LzPill;
class LzSearch;
class LzText;
class QStackedWidget;
class QVBoxLayout;

// The community forum: a paged list of posts with sort, category and search, a side panel, and
// the detail view of an opened post with its replies.
class CommunityPage : public QWidget
{
    Q_OBJECT
public:
    explicit CommunityPage(QWidget *parent = nullptr);
    ~CommunityPage() override;

    static const QStringList &categories();
    static const QList<QPair<QString, QString>> &sorts(); // (key, label)
    // The layout for the width available to the content.
    enum class Width { narrow, medium, wide };
    static Width widthClass(int width);

    QCoro::Task<> load();
    QCoro::Task<> loadHot();
    QCoro::Task<> open(qint64 id);
    QCoro::Task<> reply();
    QCoro::Task<> like();
    QCoro::Task<> compose();
    void back();
    void pickSort(const QString &sort);
    void pickCategory(const QString &category);
    void pickTag(const QString &tag);
    void goPage(int page);

    int page() const { return m_page; }
    QString sort() const { return m_sort; }
    QString category() const { return m_cat; }
    const QList<ClubPost> &posts() const { return m_board->records(); }
    ClubBoardBase *board() const { return m_board.get(); }
    const QList<LzPill *> &categoryPills() const { return m_catPills; }
    // The width class the list is laid out for, and whether the detail is laid out narrow.
    std::optional<Width> shownWidth() const { return m_width; }
    bool detailNarrow() const { return m_detailNarrow; }
    QWidget *listFrame() const { return m_listFrame; }
    QWidget *detailFrame() const { return m_detailFrame; }
    const std::optional<ClubPostDetail> &detail() const { return m_detail; }
    bool showingDetail() const;
    LzSearch *search() const { return m_search; }
    LzInput *replyInput() const { return m_replyInput; }
    LzBtn *prevButton() const { return m_prev; }
    LzBtn *nextButton() const { return m_next; }
    QWidget *sidePanel() const { return m_side; }
    QWidget *fab() const { return m_fab; }
    LzBtn *composeButton() const { return m_composeBtn; }
    QWidget *listBox() const { return m_listBox; }
    QWidget *detailBox() const { return m_detailBox; }
    QString pagerText() const;
    // The title of the list's empty or error block, empty otherwise.
    QString listState() const { return m_board->stateTitle(); }

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void toast(const QString &text);
    void applyWidth(Width w);
    void refreshPager(bool hasPosts);
    void refreshSide();
    void refreshDetail();
    QWidget *detailTop(const ClubPostDetail &d, bool narrow) const;
    QWidget *detailReplies(const ClubPostDetail &d) const;
    QWidget *detailRelated(const ClubPostDetail &d);
    void showLikes(const ClubPostDetail &d);
    QWidget *toolbar();

    ClubApi m_api;
    std::unique_ptr<ClubBoard<ClubPost, ClubPostPage>> m_board;
    qint64 m_total = 0;
    int m_page = 1;
    QString m_sort = QStringLiteral("new");
    QString m_cat = QStringLiteral("全部");
    std::optional<ClubHot> m_hot;
    std::optional<ClubPostDetail> m_detail;
    bool m_opening = false;
    bool m_replying = false;
    bool m_started = false;
    std::optional<Width> m_width;

    QStackedWidget *m_views;
    LzPageHead *m_wideHead = nullptr;   // at medium and wide widths
    LzPageHead *m_narrowHead = nullptr;
    LzBtn *m_wideRefresh = nullptr;
    LzBtn *m_narrowRefresh = nullptr;
    QVBoxLayout *m_headBox;
    LzSearch *m_search;
    ClubChips *m_sortChips;
    QList<LzPill *> m_catPills;
    QWidget *m_listFrame;
    QWidget *m_detailFrame;
    bool m_detailNarrow = false;
    QWidget *m_listBox;
    QWidget *m_pager;
    LzText *m_pagerText;
    LzBtn *m_prev;
    LzBtn *m_next;
    QWidget *m_side;
    QVBoxLayout *m_sideCol;
    QWidget *m_fab;
    LzBtn *m_composeBtn = nullptr;
    QWidget *m_detailBox;
    QVBoxLayout *m_detailCol;
    QWidget *m_openSpinner;
    QWidget *m_replyBox;
    // The detail shown, and its parts updated in place while the same post is reloaded.
    std::optional<ClubPostDetail> m_shown;
    QPointer<QWidget> m_postTop;
    QPointer<LzBtn> m_likePill;
    QPointer<LzText> m_replyCount;
    QPointer<LzText> m_repliesTitle;
    QPointer<QWidget> m_repliesList;
    QPointer<QWidget> m_related;
    LzInput *m_replyInput;
    LzBtn *m_replyBtn;
    ReplyGate m_opens{ReplyGate::Mode::newest};
};
