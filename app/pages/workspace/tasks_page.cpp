/*
 * Shows the engine's tasks as one card per batch, each holding one row per task, with filter
 * chips, an auto-refresh switch and a log dialog. The first show starts a load and the refresh
 * timer; each load fetches the task list, lets the gate drop replies it no longer admits, and
 * calls rebuild, which refreshes the chips and regroups the filtered tasks into batches. Cards are
 * kept by batch id and rows by task id, so a refresh refills the widgets already on screen instead
 * of recreating them. Row buttons reach the page through guarded callbacks. The log dialog's view
 * polls the engine from a running offset and appends only new lines.
 */
#include "pages/workspace/tasks_page.h"

#include "ui/lz_accessible.h"
#include "ui/lz_dot.h"
#include "ui/lz_spinner_slot.h"

#include "core/api.h"
#include "core/engine_api.h"
#include "core/gateway_state.h"
#include "core/platform_name.h"
#include "core/task_batches.h"
#include "start/lz.h"
#include "start/lz_style.h"
#include "ui/lz_banner.h"
#include "ui/lz_body_state.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_card_shadows.h"
#include "ui/lz_chip.h"
#include "ui/lz_dialog.h"
#include "ui/lz_empty.h"
#include "ui/lz_flow_layout.h"
#include "ui/lz_hover_tile.h"
#include "ui/lz_icon_tile.h"
#include "ui/lz_page.h"
#include "ui/lz_page_head.h"
#include "ui/lz_skeleton.h"
#include "ui/lz_switch.h"
#include "ui/lz_task_look.h"
#include "ui/lz_text.h"
#include "ui/lz_tint_box.h"
#include "ui/lz_toast.h"
#include "ui/lz_top_column.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

#include <algorithm>

namespace {

// Shared by every page and log view; the page's timer reads the refresh interval once in the
// constructor, and each log poll loop reads its pause once when it starts, so changes made through
// setTimingsForTest reach only pages and loops created afterwards.
TasksPage::Timings g_tasksTimings;

// Four 56-high skeleton bars in a card, with a stretch below so the card keeps its height when the
// body is taller.
QWidget *loadingCard()
{
    auto *card = new LzCard;
    card->body()->setSpacing(10);
    for (int i = 0; i < 4; ++i)
        card->body()->addWidget(new LzSkeleton(56));
    auto *host = new QWidget;
    auto *col = new QVBoxLayout(host);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(card);
    col->addStretch(1);
    return host;
}

// The dialog of a task's log: titled with its platform and account, closed by its one button.
LzDialogSpec logDialogSpec(const TaskInfo &task, QWidget *view)
{
    // The single ghost, tiny "关闭" action is the dialog's only button; the title joins the prefix,
    // the platform's display name, a space and the account.
    return {.title = QStringLiteral("日志 · ") + platformName(task.platform) + u' ' + task.account,
            .child = view,
            .actions = {LzDialog::action(QStringLiteral("关闭"), {}, {.kind = LzBtnKind::ghost, .tiny = true})},
            .width = 680,
            .titleIcon = QStringLiteral("terminal")};
}

// The tone of a batch's tile and tag, and the tag's text: none for a settled batch.
std::pair<LzTagTone, QString> standingLook(TaskBatchSummary::Standing standing)
{
    // A settled batch falls through to gray with an empty text, which setTasks takes as the signal
    // to hide the tag.
    switch (standing) {
    case TaskBatchSummary::Standing::failed:
        return {LzTagTone::red, QStringLiteral("有失败")};
    case TaskBatchSummary::Standing::running:
        return {LzTagTone::blue, QStringLiteral("进行中")};
    case TaskBatchSummary::Standing::succeeded:
        return {LzTagTone::green, QStringLiteral("全部成功")};
    case TaskBatchSummary::Standing::settled:
        break;
    }
    return {LzTagTone::gray, QString()};
}

} // namespace


const TasksPage::Timings &TasksPage::timings() { return g_tasksTimings; }
void TasksPage::setTimingsForTest(Timings timings) { g_tasksTimings = timings; }

TasksPage::TasksPage(QWidget *parent)
    : QWidget(parent),
      // One group per batch id, "" included: the tasks without a batch share a card, kept as the others.
      m_cards({.key = [](const QList<TaskInfo> &batch) { return u'#' + batch.first().batchId; },
               .make = [this](const QList<TaskInfo> &batch) {
                   // Each card's callbacks hold a guarded pointer, so a click that lands after the
                   // page is destroyed does nothing.
                   QPointer<TasksPage> self(this);
                   auto *card = new TaskBatchCard({.retry = [self](const TaskInfo &t) { if (self) self->retry(t); },
                                                   .log = [self](const TaskInfo &t) { if (self) self->showLog(t); }});
                   card->setTasks(batch);
                   return card;
               },
               .take = [](QWidget *card, const QList<TaskInfo> &, const QList<TaskInfo> &batch) {
                   // A batch whose key is already shown keeps its card; returning true reuses it,
                   // and setTasks skips the work when the tasks are unchanged.
                   static_cast<TaskBatchCard *>(card)->setTasks(batch);
                   return true;
               }})
{
    auto *column = new QWidget;
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);

    auto *switchBox = new QWidget;
    auto *sw = new QHBoxLayout(switchBox);
    sw->setContentsMargins(0, 0, 0, 0);
    sw->setSpacing(8);
    sw->addWidget(
        new LzText(QStringLiteral("自动刷新"), {.size = 12.5, .color = QColor::fromRgba(Lz::kSecondaryText)}));
    // The switch starts from m_auto; its callback goes through setAutoRefresh, which also sets the
    // switch, so outside callers and the switch stay in step.
    m_switch = new LzSwitch(m_auto, [this](bool on) { setAutoRefresh(on); }, {.small = true});
    m_switch->setAccessibleName(QStringLiteral("自动刷新"));
    sw->addWidget(m_switch);
    // The load coroutine is started and not awaited; its reply goes through the same gate as a
    // timer tick.
    auto *refresh = new LzBtn(QStringLiteral("刷新"), [this] { load(); },
                              {.icon = QStringLiteral("refresh"), .kind = LzBtnKind::ghost, .small = true});
    col->addWidget(new LzPageHead(QStringLiteral("任务中心"),
                                  QStringLiteral("每条发布、登录、巡检都在这里留下记录和日志"),
                                  QStringLiteral("task_alt"), {switchBox, refresh}));

    auto *chipsBox = new QWidget;
    auto *chips = new LzFlowLayout(8, 8, chipsBox);
    chips->setContentsMargins(0, 0, 0, 0);
    const QList<QPair<QString, QString>> filters{{QStringLiteral("全部"), QStringLiteral("all")},
                                                 {QStringLiteral("进行中"), QStringLiteral("running")},
                                                 {QStringLiteral("成功"), QStringLiteral("success")},
                                                 {QStringLiteral("失败"), QStringLiteral("failed")}};
    for (const auto &[label, key] : filters) {
        // Each chip starts selected only when its key is the current filter and with a count of 0;
        // rebuild sets the real selection and counts.
        auto *chip = new LzChip(label, key == m_filter, [this, key = key] { setFilter(key); }, 0);
        // rebuild and handFocusOn read this key back to match a chip to the filter.
        chip->setProperty("filterKey", key);
        chips->addWidget(chip);
        m_chips << chip;
    }
    col->addWidget(chipsBox);

    auto *content = new QWidget;
    auto *contentCol = new QVBoxLayout(content);
    contentCol->setContentsMargins(0, 0, 0, 0);
    contentCol->setSpacing(0);
    // Its title and description are set by rebuild each time no batch is shown, depending on
    // whether the engine is connected.
    m_empty = new LzEmpty(QString(), QStringLiteral(" "), QStringLiteral("inbox"));
    m_emptyCard = new LzCard;
    m_emptyCard->body()->addWidget(m_empty);
    contentCol->addWidget(m_emptyCard);
    // The batch cards are flat and their shadows drawn here: a refresh that changes one row then
    // repaints that row, not its whole card.
    m_cardsHost = new LzCardShadows;
    auto *cardsHost = m_cardsHost;
    m_cardsCol = new LzTopColumn(cardsHost);
    m_cardsCol->setContentsMargins(0, 0, 0, 0);
    m_cardsCol->setSpacing(12);
    contentCol->addWidget(cardsHost);
    // The body shows the skeleton until the first successful load (or a load with no engine)
    // clears m_loading.
    m_loadingView = loadingCard();
    m_body = new LzBodyState(content, m_loadingView);
    m_body->showLoading();
    col->addWidget(m_body);

    col->addWidget(new LzBanner(
        QStringLiteral("失败先看日志：常见原因是登录态过期、平台要求短信验证、或者视频规格不符合该平台要求。"
                       "日志里会写清楚卡在哪一步。"),
        QStringLiteral("help_outline"), LzTagTone::gray));
    col->addStretch(1);

    m_page = new LzPage(column);
    // None of the boxes between the page and the cards paints anything: when one grows, only what
    // it newly covers needs painting, and what moved inside it repaints (or is copied) by itself.
    const QList<QWidget *> boxes{m_page->scrollArea()->widget(), column, m_body, content, cardsHost};
    for (QWidget *box : boxes)
        box->setAttribute(Qt::WA_StaticContents);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_page);

    // The timer keeps ticking while auto refresh is off; each tick just skips the load.
    m_timer.setInterval(g_tasksTimings.refresh);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_auto)
            load();
    });
}

// Stopping first keeps a tick from starting a load while the page is being torn down.
TasksPage::~TasksPage()
{
    m_timer.stop();
    // The log dialog sits on the window, not on the page: it closes with the page, and its loop ends.
    if (m_logDialog)
        QMetaObject::invokeMethod(m_logDialog.data(), &QDialog::reject, Qt::QueuedConnection);
}

// Only the first show starts loading and the timer; later shows do nothing, and hiding the page
// never stops the timer.
void TasksPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (m_started)
        return;
    m_started = true;
    load();
    m_timer.start();
}

void TasksPage::setAutoRefresh(bool on)
{
    m_auto = on;
    m_switch->setOn(on);
}

// Refilters the tasks already held, without asking the engine.
void TasksPage::setFilter(const QString &filter)
{
    m_filter = filter;
    rebuild();
}

QList<TaskInfo> TasksPage::shown() const { return tasksShown(m_tasks, m_filter); }

// Walks the column in its display order and skips any layout item that is not a batch card.
QList<TaskBatchCard *> TasksPage::batchCards() const
{
    QList<TaskBatchCard *> out;
    for (int i = 0; i < m_cardsCol->count(); ++i)
        if (auto *c = qobject_cast<TaskBatchCard *>(m_cardsCol->itemAt(i)->widget()))
            out << c;
    return out;
}

// With no engine the page leaves the loading state and rebuilds, so the empty card says the engine
// is not connected.
QCoro::Task<> TasksPage::load()
{
    const std::optional<Api> client = GatewayState::I().api();
    if (!client) {
        m_loading = false;
        rebuild();
        co_return;
    }
    // A reply whose ticket the gate no longer admits is dropped unapplied, so a slow answer cannot
    // overwrite a newer one.
    const ReplyGate::Ticket ticket = m_loads.start(this);
    try {
        QList<TaskInfo> list = co_await EngineApi(*client).tasks();
        if (!ticket.admit())
            co_return;
        m_tasks = std::move(list);
        m_loading = false;
        rebuild();
    } catch (const std::exception &) {
        // A failed load changes nothing; the next tick tries again.
    }
}

// Chip counts come from all tasks held, not only the filtered ones, so every chip always shows how
// many tasks its filter would show.
void TasksPage::rebuild()
{
    for (LzChip *chip : m_chips) {
        const QString key = chip->property("filterKey").toString();
        chip->setSelected(key == m_filter);
        chip->setCount(tasksCounted(m_tasks, key));
    }

    // The body is as high as the state it shows, not as its highest one.
    m_loadingView->setSizePolicy(QSizePolicy::Preferred, m_loading ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    if (m_loading) {
        m_body->showLoading();
        return;
    }
    // applyGroups runs even for an empty list, so cards of batches that vanished are removed
    // before the empty card shows.
    const QList<QList<TaskInfo>> groups = taskBatches(shown());
    applyGroups(groups);
    if (groups.isEmpty()) {
        const bool connected = GatewayState::I().api().has_value();
        m_empty->titleLabel()->setText(connected ? QStringLiteral("还没有任务") : QStringLiteral("本地引擎未连接"));
        m_empty->descLabel()->setText(connected ? QStringLiteral("去「发布与分发」提交第一条内容试试")
                                                : QStringLiteral("接通引擎后，发布记录会出现在这里"));
    }
    m_emptyCard->setVisible(groups.isEmpty());
    m_body->showContent();
}

// Focus is moved first, while the focused row still exists; the keeper then returns the cards in
// order, reused or new.
void TasksPage::applyGroups(const QList<QList<TaskInfo>> &groups)
{
    handFocusOn(groups);
    const QList<QWidget *> cards = m_cards.update(groups, m_cardsCol);
    QList<QWidget *> added;
    // A card not yet in the column is new; it is collected now, because after lzPlaceRows every
    // card is in the column.
    for (QWidget *card : cards)
        if (m_cardsCol->indexOf(card) < 0)
            added << card;
    lzPlaceRows(m_cardsCol, cards);
    // New cards are handed to the shadow host only after lzPlaceRows has placed them.
    for (QWidget *card : std::as_const(added))
        m_cardsHost->addCard(card);
}

// Acts only when the keyboard focus is inside one of the task rows; a focus elsewhere, or on a
// card's head, is left alone.
void TasksPage::handFocusOn(const QList<QList<TaskInfo>> &groups)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !m_cardsHost->isAncestorOf(focus))
        return;
    // All rows of all cards in display order, so "after" and "before" follow what the user sees
    // across cards.
    QList<TaskRow *> rows;
    for (TaskBatchCard *card : batchCards())
        rows += card->rows();
    const auto at = std::find_if(rows.begin(), rows.end(), [focus](TaskRow *r) { return r->isAncestorOf(focus); });
    if (at == rows.end())
        return;
    // The ids of every task that will still be shown after this update.
    QSet<QString> staying;
    for (const QList<TaskInfo> &batch : groups)
        for (const TaskInfo &t : batch)
            staying.insert(t.id);
    if (staying.contains((*at)->task().id))
        return;
    // The focused row leaves the list: before it goes, the focus moves to the row after it that
    // stays, else to the one before it, else to the chip of the filter shown.
    QWidget *to = nullptr;
    // For example, with rows A, B, C and focus in B: if B leaves and C stays, the focus goes to
    // C's log button; if C leaves too, to A's. The log button is used because it is never hidden.
    for (auto it = at + 1; !to && it != rows.end(); ++it)
        if (staying.contains((*it)->task().id))
            to = (*it)->logButton();
    // Walks backwards from the focused row, decrementing before each test, so the focused row
    // itself is never chosen.
    for (auto it = at; !to && it != rows.begin();)
        if (staying.contains((*--it)->task().id))
            to = (*it)->logButton();
    // With no row left, the focus goes to the chip of the current filter.
    for (LzChip *chip : std::as_const(m_chips))
        if (!to && chip->property("filterKey").toString() == m_filter)
            to = chip;
    if (to)
        to->setFocus(Qt::OtherFocusReason);
}

// The page can be destroyed while the request is out, so after the await only the guard decides
// whether the toast and reload happen.
QCoro::Task<> TasksPage::retry(TaskInfo task)
{
    QPointer<TasksPage> self(this);
    const std::optional<Api> client = GatewayState::I().api();
    QString failure;
    try {
        // A missing engine is thrown as an error so it reaches the user through the same toast
        // path as a failed request.
        if (!client)
            throw EngineError(QStringLiteral("本地引擎未连接，没法重发"));
        co_await EngineApi(*client).retryTask(task.id);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        lzToast(this, failure, true);
        co_return;
    }
    // On success the list is reloaded, so the row shows its new state without waiting for a timer
    // tick.
    lzToast(this, QStringLiteral("已重新提交，稍等几秒看结果"));
    co_await load();
}

// The view is the dialog's child; the outcome is shared so it can still be read after the dialog
// is gone.
QCoro::Task<> TasksPage::showLog(TaskInfo task)
{
    auto *view = new TaskLogView(task.id);
    auto *dialog = new LzDialog(this, logDialogSpec(task, view));
    const std::shared_ptr<LzDialogOutcome> outcome = dialog->outcome();
    QPointer<TaskLogView> guard(view);
    // Finishing the dialog stops the view's polling right away, even before this coroutine
    // resumes.
    connect(dialog, &QDialog::finished, view, &TaskLogView::stop);
    // Kept so the page's destructor can reject a dialog still open.
    m_logDialog = dialog;
    dialog->open();
    // Not awaited: the poll loop runs alongside while this coroutine waits for the dialog to be
    // done.
    view->run();
    // A dialog already closed by then would never emit done, so the wait is skipped.
    if (!outcome->closed)
        co_await qCoro(outcome.get(), &LzDialogOutcome::done);
    if (guard)
        guard->stop();
    // The dialog is deleted later only when it still exists; deleting it also deletes the view.
    if (!outcome->dialogGone)
        dialog->deleteLater();
}

// ---- batch card ----

TaskBatchCard::TaskBatchCard(Actions actions, QWidget *parent)
    : LzBoundary(parent), m_actions(std::move(actions)), m_card(new LzCard(nullptr, {.flat = true})),
      m_title(new LzText(QString(), {.size = 14.5, .weight = 600, .color = QColor::fromRgba(Lz::kText)})),
      m_sub(new LzText(QString(), {.size = 12, .color = QColor::fromRgba(Lz::kMutedText)})),
      m_spinner(new LzSpinnerSlot(LzSpinnerLook::ring(16, lzStateColor(LzTagTone::blue), Qt::white), this)),
      m_tag(new LzTag(QString(), LzTagTone::gray, true)),
      m_note(new LzText(QStringLiteral("点「日志」看卡在哪一步；失败的平台可以单独重发。"),
                        {.size = 12, .color = QColor::fromRgba(Lz::kDanger), .maxLines = 0})),
      m_rows({.key = [](const TaskInfo &t) { return t.id; },
              .make = [this](const TaskInfo &t) { return new TaskRow(t, m_actions); },
              .take = [](QWidget *row, const TaskInfo &, const TaskInfo &t) {
                  // A row for the same task id is reused and refilled; setTask returns early when
                  // nothing changed.
                  static_cast<TaskRow *>(row)->setTask(t);
                  return true;
              }})
{
    // Opaque: a card moved by a change above it is then copied on the screen, not painted again.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The card is flat; its shadow and the page behind its corners come from paintEvent.
    setChild(m_card);
    m_card->body()->setSpacing(10);

    auto *head = new QWidget;
    m_headRow = new QHBoxLayout(head);
    m_headRow->setContentsMargins(0, 0, 0, 0);
    m_headRow->setSpacing(10);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(m_title);
    titles->addWidget(m_sub);
    m_headRow->addLayout(titles, 1);
    m_headRow->addWidget(m_spinner);
    m_headRow->addWidget(m_tag);
    m_card->body()->addWidget(head);

    auto *rowsHost = new QWidget;
    m_rowsCol = new QVBoxLayout(rowsHost);
    m_rowsCol->setContentsMargins(0, 0, 0, 0);
    m_rowsCol->setSpacing(2);
    m_card->body()->addWidget(rowsHost);
    m_card->body()->addWidget(m_note);
    // Spinner, tag and failure note stay hidden until setTasks decides from the batch summary.
    m_spinner->hide();
    m_tag->hide();
    m_note->hide();
}

// Compares only the icon and the color: a call with a new tint but the same color keeps the old
// tile.
void TaskBatchCard::setTone(const QString &icon, QRgb tint, QRgb color)
{
    if (m_tile && icon == m_iconName && color == m_toneColor)
        return;
    auto *tile = new LzIconTile(icon, 32, 9, QColor::fromRgba(tint), 18, QColor::fromRgba(color));
    if (m_tile) {
        // replaceWidget hands back the layout item that held the old tile; the item and the old
        // tile are both deleted.
        delete m_headRow->replaceWidget(m_tile, tile);
        delete m_tile;
    } else {
        // The first tile goes in front of the titles, at the top of the head.
        m_headRow->insertWidget(0, tile, 0, Qt::AlignTop);
    }
    m_tile = tile;
    m_iconName = icon;
    m_toneColor = color;
}

void TaskBatchCard::setTasks(const QList<TaskInfo> &tasks)
{
    // Equal tasks skip all updates, so an unchanged batch causes no repaint.
    if (tasks == m_tasks)
        return;
    m_tasks = tasks;
    const TaskBatchSummary s = TaskBatchSummary::of(tasks);

    const QString icon = s.kind == QLatin1String("login")   ? QStringLiteral("qr_code_scanner")
                         : s.kind == QLatin1String("check") ? QStringLiteral("health_and_safety")
                                                            : QStringLiteral("rocket_launch");
    const auto [tone, tag] = standingLook(s.standing);
    setTone(icon, lzTone(tone).tint.rgba(), lzStateColor(tone).rgba());

    m_title->setText(s.title);
    const QString dot = QStringLiteral("　·　");
    // For example, 2 of 3 tasks done gives the creation time, the separator and "2/3 完成"; a batch
    // of one task also gets its platform name.
    QString sub =
        s.createdAt + dot + QString::number(s.done) + u'/' + QString::number(s.total) + QStringLiteral(" 完成");
    if (s.total == 1)
        sub += dot + platformName(s.platform);
    m_sub->setText(sub);

    // The spinner shows while the summary says the batch is under way, apart from the tag's
    // standing.
    m_spinner->setVisible(s.underWay);
    if (!tag.isEmpty()) {
        m_tag->setText(tag);
        m_tag->setTone(tone);
        m_tag->show();
    } else {
        m_tag->hide();
    }
    m_note->setVisible(s.standing == TaskBatchSummary::Standing::failed);

    // Rows are kept by task id: reused rows are refilled, new ones made, and all placed in the
    // tasks' order.
    lzPlaceRows(m_rowsCol, m_rows.update(tasks, m_rowsCol));
}

// The card is opaque, so it must paint every pixel: the page color first, then the shadow host's
// part under this card, when the parent is that host.
void TaskBatchCard::paintEvent(QPaintEvent *e)
{
    // What the page shows beneath the card's corners: its background and the shadows.
    QPainter p(this);
    p.fillRect(e->rect(), QColor::fromRgba(Lz::kPage));
    if (auto *shadows = qobject_cast<LzCardShadows *>(parentWidget()))
        shadows->paintUnder(p, this);
}

QString TaskBatchCard::title() const { return m_title->text(); }
QString TaskBatchCard::subtitle() const { return m_sub->text(); }
// Empty while the tag is hidden, as for a settled batch.
QString TaskBatchCard::tagText() const { return m_tag->isHidden() ? QString() : m_tag->text(); }
LzTagTone TaskBatchCard::tagTone() const { return m_tag->tone(); }
bool TaskBatchCard::spinning() const { return !m_spinner->isHidden(); }
bool TaskBatchCard::noteShown() const { return !m_note->isHidden(); }

TaskRow *TaskBatchCard::row(const QString &taskId) const
{
    return static_cast<TaskRow *>(m_rows.row(taskId));
}

// Rows in the column's display order, skipping items that are not rows.
QList<TaskRow *> TaskBatchCard::rows() const
{
    QList<TaskRow *> out;
    for (int i = 0; i < m_rowsCol->count(); ++i)
        if (auto *r = qobject_cast<TaskRow *>(m_rowsCol->itemAt(i)->widget()))
            out << r;
    return out;
}

// ---- task row ----

TaskRow::TaskRow(const TaskInfo &task, TaskBatchCard::Actions actions, QWidget *parent)
    : LzBoundary(parent), m_task(task), m_tile(new LzHoverTile({}, 8, QColor::fromRgba(Lz::kPage))), m_dot(new LzDot),
      m_who(new LzText(QString(), {.size = 13, .color = QColor::fromRgba(Lz::kText)})),
      m_status(new LzTag(QString(), LzTagTone::gray)),
      m_message(new LzText(QString(), {.size = 12, .color = QColor::fromRgba(Lz::kMutedText)}))
{
    setChild(m_tile);
    QHBoxLayout *row = m_tile->row();
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_who->setMinimumWidth(60);
    row->addWidget(m_who, 0);
    row->addWidget(m_status, 0);
    m_message->setMinimumWidth(0);
    row->addWidget(m_message, 1);
    row->addStretch(0);
    // Reads the row's task at click time, so after setTask the buttons act on the updated task,
    // not the one the row was made with.
    auto id = [this] { return m_task; };
    m_retry = new LzBtn(QStringLiteral("重发"), [id, a = actions.retry] { a(id()); },
                        {.kind = LzBtnKind::soft, .tiny = true});
    m_log =
        new LzBtn(QStringLiteral("日志"), [id, a = actions.log] { a(id()); }, {.kind = LzBtnKind::ghost, .tiny = true});
    row->addWidget(m_retry);
    row->addWidget(m_log);
    fill();
}

void TaskRow::setTask(const TaskInfo &task)
{
    if (task == m_task)
        return;
    m_task = task;
    fill();
}

void TaskRow::fill()
{
    // Dot color, status label and tone all come from one look derived from the status.
    const TaskState state(m_task.status);
    const LzTaskLook look = lzTaskLook(state);
    m_dot->setColor(look.color);
    m_who->setText(platformName(m_task.platform) + QStringLiteral(" · ") + m_task.account);
    m_status->setText(look.label);
    m_status->setTone(look.tone);
    m_message->setText(m_task.message);
    m_message->setVisible(!m_task.message.isEmpty());
    // Retry shows only for failed tasks that are not logins; the log button always shows.
    m_retry->setVisible(state.failed() && m_task.kind != QLatin1String("login"));
    // The row's buttons say which task they act on, and how it stands.
    const QString row = m_who->text() + QStringLiteral("，") + look.label;
    // Both buttons get the same description, the platform and account joined with the status
    // label.
    LzAccessible::setDescription(m_retry, row);
    LzAccessible::setDescription(m_log, row);
}

QString TaskRow::who() const { return m_who->text(); }
QColor TaskRow::dotColor() const { return m_dot->color(); }

// ---- log view ----

TaskLogView::TaskLogView(QString taskId, QWidget *parent)
    : QWidget(parent), m_taskId(std::move(taskId)), m_text(new QTextEdit)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    // A dark rounded panel; the text edit's own background is made transparent so the panel shows
    // through.
    auto *panel = new LzTintBox(QColor::fromRgba(0xFF1C2030), 10);
    auto *pc = new QVBoxLayout(panel);
    pc->setContentsMargins(12, 10, 4, 10);
    m_text->setReadOnly(true);
    m_text->setAccessibleName(QStringLiteral("日志"));
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setAcceptRichText(false);
    m_text->viewport()->setAutoFillBackground(false);
    m_text->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; color: #C6CFE4; }"));
    QFont mono(QStringLiteral("Consolas"));
    mono.setStyleHint(QFont::Monospace);
    Lz::setPixelSizeF(mono, 11.5);
    m_text->setFont(mono);
    m_text->setFixedHeight(400);
    // A placeholder: append clears it on the first lines, because the held lines are still empty
    // then.
    m_text->setPlainText(QStringLiteral("（暂无输出）"));
    // The panel is the box the log shows in: its ring goes round the panel, clear of the text.
    LzStyle::setFocusShape(m_text, panel, 10);
    pc->addWidget(m_text);
    col->addWidget(panel);
}

TaskLogView::~TaskLogView() { m_open = false; }

QString TaskLogView::shownText() const { return m_text->toPlainText(); }

// The list must not be empty, since the first call reads lines.first(); run only passes non-empty
// lists.
void TaskLogView::append(const QStringList &lines, qint64 offset)
{
    QScrollBar *bar = m_text->verticalScrollBar();
    // Within 2 pixels of the bottom counts as at the end; only then does the view follow new
    // lines.
    const bool atEnd = bar->value() >= bar->maximum() - 2;
    QTextCursor cursor(m_text->document());
    QTextBlockFormat format;
    format.setLineHeight(160, QTextBlockFormat::ProportionalHeight);
    // The first lines replace the placeholder; the first goes into the document's existing block
    // with the 160% line height, and each later line starts a new block.
    if (m_lines.isEmpty()) {
        m_text->clear();
        cursor = QTextCursor(m_text->document());
        cursor.setBlockFormat(format);
        cursor.insertText(lines.first());
        for (qsizetype i = 1; i < lines.size(); ++i) {
            cursor.insertBlock(format);
            cursor.insertText(lines[i]);
        }
    } else {
        // Later lines are added after what is shown, each in a new block with the same line
        // height.
        cursor.movePosition(QTextCursor::End);
        for (const QString &line : lines) {
            cursor.insertBlock(format);
            cursor.insertText(line);
        }
    }
    m_lines += lines;
    // The next poll asks from the offset the engine returned with these lines.
    m_offset = offset;
    if (atEnd)
        bar->setValue(bar->maximum());
}

QCoro::Task<> TaskLogView::run()
{
    // A second call while a loop runs returns at once, so one view never polls twice.
    if (m_running)
        co_return;
    m_running = true;
    QPointer<TaskLogView> self(this);
    // The id and pause are copied before the first await, so the loop does not read them from the
    // view afterwards.
    const QString id = m_taskId;
    const auto pause = TasksPage::timings().logPoll;
    // The loop ends when the view is destroyed, when m_open is cleared, or when no engine is
    // connected.
    while (self && self->m_open) {
        const std::optional<Api> client = GatewayState::I().api();
        if (!client)
            break;
        // The offset is taken before the request; lines are appended only when the view is still
        // at it, so a stale reply cannot append the same lines twice.
        const qint64 from = self->m_offset;
        try {
            const TaskLog log = co_await EngineApi(*client).taskLog(id, from);
            // Applied only to the dialog that asked, while it is open and still at that offset.
            if (!self || !self->m_open)
                break;
            if (!log.lines.isEmpty() && self->m_offset == from)
                self->append(log.lines, log.offset);
        } catch (const std::exception &) {
            // Tried again after the pause, from the same offset.
        }
        // Checked again so a view closed during the request does not wait out another pause.
        if (!self || !self->m_open)
            break;
        co_await QCoro::sleepFor(pause);
    }
    // Cleared only on a living view, so a later run can start a new loop.
    if (self)
        self->m_running = false;
}
