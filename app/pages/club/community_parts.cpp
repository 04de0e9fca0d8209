/*
 * Builds the pieces the community page places around its list: a tappable post row, a round
 * floating compose button, and the form that checks and sends a new post. Rows and the button hand
 * their tap callback to an LzPress attached to themselves. A row's hover state drives both its
 * title color and a faint background tint. The form validates its trimmed title and body, keeps
 * its buttons in a busy state while the request runs, and reports failures as toasts on a separate
 * context widget.
 */
#include "pages/club/community_parts.h"

#include "pages/club/club_common.h"
#include "pages/club/community_page.h"
#include "start/lz.h"
#include "ui/lz_avatar.h"
#include "ui/lz_btn.h"
#include "ui/lz_divider.h"
#include "ui/lz_form_save.h"
#include "start/lz_style.h"
#include "ui/lz_icon.h"
#include "ui/lz_input.h"
#include "ui/lz_press.h"
#include "ui/lz_select.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QColor muted()
{
    // Shared color for a row's footer text, separator dot and metric icons and counts.
    return QColor::fromRgba(Lz::kMutedText);
}

} // namespace

ClubPostRow::ClubPostRow(const ClubPost &p, bool last, std::function<void()> onTap)
{
    // The press handler covers the whole row, so a tap anywhere on it opens the post.
    new LzPress(this, std::move(onTap));
    // Hover attribute so the widget gets hover events; setHover then switches the tint and title
    // color.
    setAttribute(Qt::WA_Hover);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new LzAvatar(p.author, clubAvatarUrl(p.avatar), 34), 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(6);
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    if (p.isTop)
        first->addWidget(new LzTag(QStringLiteral("置顶"), LzTagTone::red));
    if (p.isFeatured)
        first->addWidget(new LzTag(QStringLiteral("精华"), LzTagTone::orange));
    m_title = new LzText(p.title, {.size = 14.5, .weight = 600, .color = QColor::fromRgba(Lz::kText)});
    first->addWidget(m_title, 1);
    col->addLayout(first);
    QString excerpt = p.excerpt;
    // Line breaks are flattened so the two-line clamp shows wrapped text rather than stopping at
    // the excerpt's own breaks.
    excerpt.replace(QLatin1Char('\n'), QLatin1Char(' '));
    col->addWidget(new LzText(
        excerpt, {.size = 12.5, .color = QColor::fromRgba(Lz::kSecondaryText), .maxLines = 2, .lineHeight = 1.6}));
    auto *foot = new QHBoxLayout;
    foot->setSpacing(6);
    foot->addWidget(new LzTag(p.category, LzTagTone::gray));
    foot->addWidget(new LzText(p.author, {.size = 12, .color = muted()}));
    foot->addWidget(new LzText(QStringLiteral("·"), {.size = 12, .color = muted()}));
    foot->addWidget(new LzText(p.time, {.size = 12, .color = muted()}));
    foot->addStretch(1);
    // Fixed order of views, replies, likes; each gets a small gap, a 14px icon and its count.
    const QList<QPair<QString, qint64>> metrics{{QStringLiteral("visibility"), p.views},
                                                {QStringLiteral("chat_bubble_outline"), p.replies},
                                                {QStringLiteral("favorite_border"), p.likes}};
    for (const auto &[icon, n] : metrics) {
        foot->addSpacing(6);
        foot->addWidget(new LzIcon(icon, 14, muted()));
        foot->addWidget(new LzText(QString::number(n), {.size = 12, .color = muted()}));
    }
    col->addLayout(foot);
    row->addLayout(col, 1);
    outer->addLayout(row);
    // The last row gets no divider, so the list does not end with a line.
    if (!last)
        outer->addWidget(new LzDivider);
}

void ClubPostRow::paintEvent(QPaintEvent *)
{
    // With no hover nothing is painted, leaving the parent's background.
    if (!m_hover)
        return;
    QPainter p(this);
    // Brand-purple tint at alpha 10 of 255, so only a faint wash.
    p.fillRect(rect(), QColor(0x6d, 0x5c, 0xe8, 10));
}

void ClubPostRow::setHover(bool on)
{
    m_hover = on;
    m_title->setColor(on ? QColor::fromRgba(Lz::kBrand) : QColor::fromRgba(Lz::kText));
    update();
}

ClubComposeFab::ClubComposeFab(std::function<void()> onTap, QWidget *parent) : QWidget(parent)
{
    setFixedSize(52, 52);
    new LzPress(this, std::move(onTap));
    LzStyle::setFocusRadius(this, LzStyle::kRound);
    setAccessibleName(QStringLiteral("发帖"));
    auto *icon = new LzIcon(QStringLiteral("edit"), 22, Qt::white, this);
    // A 22px icon in the 52px button: (52 − 22) / 2 = 15 on each side centers it.
    icon->setGeometry(15, 15, 22, 22);
    // Clicks pass through the icon to the button's own press handler.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ClubComposeFab::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Lz::brandGradient(QRectF(rect())));
    p.drawEllipse(QRectF(rect()));
}

ClubComposeForm::ClubComposeForm(ClubApi api, QWidget *toastContext)
    : m_api(std::move(api)), m_toastContext(toastContext)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    title = lzInput(QStringLiteral("标题（至少 3 个字）"));
    // No field around the boxes: their labels are given here, the hints stay their descriptions.
    title->setLabel(QStringLiteral("标题"));
    col->addWidget(title);
    auto *catRow = new QHBoxLayout;
    catRow->addWidget(new LzText(QStringLiteral("分类"), {.size = 13, .color = QColor::fromRgba(Lz::kSecondaryText)}));
    cat = new LzSelect;
    // mid(1) skips the first entry of the page's category list, so that entry can never be chosen
    // for a post.
    cat->addItems(CommunityPage::categories().mid(1));
    catRow->addWidget(cat, 1);
    col->addLayout(catRow);
    body = lzInput(QStringLiteral("正文（至少 5 个字）。写清楚背景、做了什么、结果如何，别人才接得住。"),
                   {.maxLines = 8, .minLines = 5});
    body->setLabel(QStringLiteral("正文"));
    col->addWidget(body);
}

QCoro::Task<> ClubComposeForm::submit()
{
    return lzSaveForm(this,
                      {.check =
                           [this] {
                               // Both fields are trimmed before the check, so whitespace alone
                               // does not count toward the minimum lengths.
                               return ClubPost::composeCheck(title->text().trimmed(), body->text().trimmed());
                           },
                       .busy = [this](bool on) { setPosting(on); },
                       .fail = [this](const QString &why) { lzQueuedToast(m_toastContext, why); },
                       .failureText = clubFailure},
                      [this]() -> QCoro::Task<> {
                          const ClubApi api = m_api;
                          // Arguments go as category, body, title, trimmed the same way as in the
                          // check.
                          co_await api.createPost(cat->currentText(), body->text().trimmed(), title->text().trimmed());
                      });
}

void ClubComposeForm::setPosting(bool on)
{
    posting = on;
    send->setLoading(on);
    // Cancel is disabled while posting, so the form cannot be dismissed mid-request.
    cancel->setEnabled(!on);
}
