/*
 * Builds the recent-jobs card: a header with its own refresh button, a muted placeholder shown
 * while there are no jobs, and a column of JobRow widgets below it. sync() grows or shrinks the
 * row list to the job count, then rewrites every row in place, so rows are reused across refreshes
 * instead of rebuilt. jobLook turns a job's status string into the label and colour a row uses for
 * both its dot and its status text.
 */
#include "pages/workspace/distribute_recent.h"

#include "ui/lz_accessible.h"
#include "ui/lz_dot.h"
#include "start/lz.h"
#include "ui/lz_btn.h"
#include "ui/lz_section_title.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Muted-colour text of the given size, used for the empty-list placeholder and for the time column
// of each row.
LzText *recentGrey(const QString &text, qreal size)
{
    return new LzText(text, {.size = size, .color = QColor::fromRgba(Lz::kMutedText)});
}

// Text and colour of a job status in the recent list.
struct JobLook
{
    QString text;
    QRgb color;
};

// Only "done", "failed" and "running" have their own looks; any other value, an empty one
// included, falls through to 排队中, which shares its colour with running.
JobLook jobLook(const QString &status)
{
    if (status == QLatin1String("done"))
        return {QStringLiteral("已完成"), 0xFF12B76A};
    if (status == QLatin1String("failed"))
        return {QStringLiteral("失败"), 0xFFF04438};
    if (status == QLatin1String("running"))
        return {QStringLiteral("发布中"), 0xFFF79009};
    return {QStringLiteral("排队中"), 0xFFF79009};
}

} // namespace

namespace distribute {

// One recent job: status dot, title, where it runs, status and creation time. Updated in place.
class JobRow : public QWidget
{
public:
    // All five parts start empty and set() fills them; the title alone takes the stretch, so tag,
    // status and time keep their natural widths, and its minimum width of 60 stops it vanishing on
    // a narrow row.
    explicit JobRow(QWidget *parent = nullptr)
        : QWidget(parent), m_dot(new LzDot({}, 7)),
          m_title(new LzText(QString(), {.size = 13, .weight = 500, .color = QColor::fromRgba(Lz::kText)})),
          m_where(new LzTag(QString(), LzTagTone::gray)), m_status(new LzText(QString(), {.size = 12.5, .weight = 500})),
          m_time(recentGrey(QString(), 12))
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(2, 8, 2, 8);
        row->setSpacing(10);
        row->addWidget(m_dot, 0, Qt::AlignVCenter);
        row->addWidget(m_title, 1, Qt::AlignVCenter);
        row->addWidget(m_where, 0, Qt::AlignVCenter);
        row->addWidget(m_status, 0, Qt::AlignVCenter);
        row->addWidget(m_time, 0, Qt::AlignVCenter);
        m_title->setMinimumWidth(60);
    }

    // Every part is rewritten from the one job, so a reused row keeps nothing from the job it
    // showed before; an empty title reads 未命名素材, and any mode other than "local" is labelled 云端.
    void set(const PublishJob &job)
    {
        const JobLook look = jobLook(job.status);
        m_dot->setColor(QColor::fromRgba(look.color));
        m_title->setText(job.title.isEmpty() ? QStringLiteral("未命名素材") : job.title);
        m_where->setText(job.mode == QLatin1String("local") ? QStringLiteral("本地") : QStringLiteral("云端"));
        m_status->setText(look.text);
        m_status->setColor(QColor::fromRgba(look.color));
        m_time->setText(DistributeRecent::jobTime(job.createdAt));
    }

private:
    LzDot *m_dot;
    LzText *m_title;
    LzTag *m_where;
    LzText *m_status;
    LzText *m_time;
};

} // namespace distribute

using distribute::JobRow;

// The refresh callback is handed straight to the header button; the card itself never calls it.
DistributeRecent::DistributeRecent(std::function<void()> onRefresh, QWidget *parent)
    : LzCard(nullptr, {.padding = QMargins(18, 16, 18, 12)}, parent)
{
    QVBoxLayout *col = body();
    col->setSpacing(0);
    auto *refresh = new LzBtn(QStringLiteral("刷新"), std::move(onRefresh), {.kind = LzBtnKind::ghost, .tiny = true});
    LzAccessible::setDescription(refresh, QStringLiteral("最近提交"));
    col->addWidget(new LzSectionTitle(QStringLiteral("最近提交"), QStringLiteral("history"), refresh,
                                      QStringLiteral("网页和客户端发起的都在这里")));
    m_none = recentGrey(QStringLiteral("还没有提交过发布任务"), 12.5);
    col->addWidget(m_none);
    // Rows live in their own layout under the placeholder, so sync() can append them without
    // touching the header.
    m_list = new QVBoxLayout;
    m_list->setSpacing(0);
    col->addLayout(m_list);
}

QString DistributeRecent::jobTime(const QString &createdAt)
{
    // Shorter strings pass through unchanged, so an empty or already short time is shown as given.
    return createdAt.size() > 16 ? createdAt.mid(5, 11) : createdAt;
}

// Extra rows are deleted from the end and missing ones appended, then row i takes job i; with
// three rows and five jobs, two rows are added and all five rewritten, and with jobs empty every
// row is deleted and only the placeholder shows.
void DistributeRecent::sync(const QList<PublishJob> &jobs)
{
    m_none->setVisible(jobs.isEmpty());
    while (m_rows.size() > jobs.size())
        delete m_rows.takeLast();
    while (m_rows.size() < jobs.size()) {
        auto *row = new JobRow;
        m_list->addWidget(row);
        m_rows << row;
    }
    for (int i = 0; i < jobs.size(); ++i)
        m_rows[i]->set(jobs[i]);
}
