/*
 * Shows the scheduled-publish queue held by PlatformStore as cards, and builds new schedules in a
 * dialog. SchedulePage::onChange reads the store and GatewayState on each change. It shows the
 * offline body when there is no api, and otherwise redraws the banner and updates the cards
 * through m_cards, keyed by schedule id, so a kept card is rewritten in place. A card's toggle,
 * run and remove call back into the page, and each sends a PlatformApi request and then forces a
 * store reload. create opens a ScheduleDialog, which loads the uploaded assets after construction,
 * checks its fields, and sends createSchedule through lzSaveForm. The page-wide m_busy flag allows
 * only one run at a time and drives every card's run button.
 */
#include "pages/workspace/schedule_page.h"

#include "core/gateway_state.h"
#include "core/navigation.h"
#include "core/platform_api.h"
#include "core/platform_name.h"
#include "core/platform_store.h"
#include "pages/workspace/engine_offline.h"
#include "pages/shell/page_frame.h"
#include "ui/confirm_dialog.h"
#include "ui/lz_accessible.h"
#include "start/lz.h"
#include "ui/lz_banner.h"
#include "ui/lz_body_state.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_check_box.h"
#include "ui/lz_dialog.h"
#include "ui/lz_empty.h"
#include "ui/lz_field.h"
#include "ui/lz_icon.h"
#include "ui/lz_icon_tile.h"
#include "ui/lz_input.h"
#include "ui/lz_page.h"
#include "ui/lz_page_head.h"
#include "ui/lz_press.h"
#include "ui/lz_select.h"
#include "ui/lz_switch.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"
#include "ui/lz_tint_box.h"
#include "ui/lz_toast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A function-local static, so a clock set by ScheduleDialog::setClockForTest lasts for the whole
// process; while it is empty the real clock is used.
std::function<QDateTime()> &testClock()
{
    static std::function<QDateTime()> c;
    return c;
}

// The dialog's default run time and the calendar's date range both come from here, so a test clock
// fixes both.
QDateTime now()
{
    return testClock() ? testClock()() : QDateTime::currentDateTime();
}

// Compares id and every field the card's text is built from; the card keeper uses it to choose
// between a full setSchedule and only refreshing the platform names.
bool sameSchedule(const ScheduleInfo &a, const ScheduleInfo &b)
{
    return a.id == b.id && a.name == b.name && a.title == b.title && a.runAt == b.runAt && a.repeat == b.repeat &&
           a.lastRun == b.lastRun && a.lastResult == b.lastResult && a.targets == b.targets && a.enabled == b.enabled;
}

// One schedule's card, updated in place when its schedule changes, so that its controls keep the focus.
class ScheduleCard : public LzCard
{
public:
    // Callbacks from the page; each one receives the card's current m_s at click time, so a click
    // after an update acts on the latest copy of the schedule.
    struct Actions
    {
        std::function<void(const ScheduleInfo &, bool)> toggle;
        std::function<void(const ScheduleInfo &)> run;
        std::function<void(const ScheduleInfo &)> remove;
    };

    // busy is the page's m_busy at creation and sets the run button's first loading state;
    // onChange later updates it by finding the "runNow" child.
    ScheduleCard(Actions actions, bool busy) : LzCard(nullptr, {.padding = QMargins(14, 14, 14, 12)}),
                                              m_actions(std::move(actions))
    {
        QVBoxLayout *col = body();
        col->setSpacing(10);
        auto *top = new QHBoxLayout;
        top->setSpacing(12);
        m_tile = new LzIconTile(QStringLiteral("schedule"), 34, 10, QColor::fromRgba(Lz::kGrayFill), 18,
                                QColor::fromRgba(Lz::kMutedText));
        top->addWidget(m_tile);
        auto *mid = new QVBoxLayout;
        mid->setSpacing(4);
        auto *nameRow = new QHBoxLayout;
        nameRow->setSpacing(8);
        m_name = new LzText(QString(), {.size = 14, .weight = 700, .color = QColor::fromRgba(Lz::kText)});
        nameRow->addWidget(m_name, 0);
        m_repeat = new LzTag(QString());
        nameRow->addWidget(m_repeat);
        m_off = new LzTag(QStringLiteral("已停用"), LzTagTone::gray);
        nameRow->addWidget(m_off);
        nameRow->addStretch(1);
        mid->addLayout(nameRow);
        m_targets = new LzText(QString(), {.size = 12, .color = QColor::fromRgba(Lz::kMutedText)});
        mid->addWidget(m_targets);
        top->addLayout(mid, 1);
        // The switch shows the stored value until the reloaded list arrives.
        m_toggle = new LzSwitch(false, [this](bool on) { m_actions.toggle(m_s, on); }, {.small = true});
        LzAccessible::setName(m_toggle, QStringLiteral("启用"));
        top->addWidget(m_toggle);
        top->addSpacing(6);
        m_run = new LzBtn(QStringLiteral("立即执行"), [this] { m_actions.run(m_s); },
                          {.kind = LzBtnKind::ghost, .tiny = true, .loading = busy});
        // This object name is how SchedulePage::onChange finds the run button on every card to
        // mirror m_busy.
        m_run->setObjectName(QStringLiteral("runNow"));
        top->addWidget(m_run);
        m_remove = new LzBtn(QStringLiteral("删除"), [this] { m_actions.remove(m_s); },
                             {.kind = LzBtnKind::danger, .tiny = true});
        top->addWidget(m_remove);
        col->addLayout(top);

        auto *strip = new LzTintBox(QColor::fromRgba(Lz::kPage), 9);
        auto *stripRow = new QHBoxLayout(strip);
        stripRow->setContentsMargins(10, 7, 10, 7);
        stripRow->setSpacing(6);
        stripRow->addWidget(new LzIcon(QStringLiteral("description"), 14, QColor::fromRgba(Lz::kMutedText)));
        m_title = new LzText(QString(), {.size = 12.5, .color = QColor::fromRgba(Lz::kSecondaryText)});
        stripRow->addWidget(m_title, 1);
        m_last = new LzText(QString(), {.size = 12, .color = QColor::fromRgba(Lz::kMutedText)});
        stripRow->addWidget(m_last);
        m_result = new LzText(QString(), {.size = 12, .color = QColor::fromRgba(Lz::kSuccess)});
        // Caps the result text so a long engine message cannot push the strip wider than the card.
        m_result->setMaximumWidth(320);
        stripRow->addWidget(m_result);
        col->addWidget(strip);
    }

    // Keeps a copy in m_s for the buttons' callbacks, then restyles: an enabled schedule gets the
    // brand tile, and a disabled one gets gray colours plus the "已停用" tag.
    void setSchedule(const ScheduleInfo &s)
    {
        m_s = s;
        m_tile->setColors(QColor::fromRgba(s.enabled ? Lz::kBrandTint : Lz::kGrayFill),
                          QColor::fromRgba(s.enabled ? Lz::kBrand : Lz::kMutedText));
        m_name->setText(s.name);
        // repeatTag gives the label and whether it is gray: "once" is gray, while daily, weekly
        // and any unknown value are blue.
        const auto [tagText, gray] = SchedulePage::repeatTag(s.repeat);
        m_repeat->setText(tagText);
        m_repeat->setTone(gray ? LzTagTone::gray : LzTagTone::blue);
        m_off->setVisible(!s.enabled);
        followPlatforms();
        m_toggle->setOn(s.enabled);
        m_title->setText(s.title.isEmpty() ? QStringLiteral("（无标题）") : s.title);
        // lastRunText is empty for a schedule that never ran; then the time and the result are
        // both hidden, so a stored result without a last run is not shown.
        const QString last = SchedulePage::lastRunText(s.lastRun);
        m_last->setText(last);
        m_last->setVisible(!last.isEmpty());
        m_result->setText(s.lastResult);
        // The result is drawn red when ScheduleInfo::failed() says so, and green otherwise.
        m_result->setColor(QColor::fromRgba(s.failed() ? Lz::kDanger : Lz::kSuccess));
        m_result->setVisible(!last.isEmpty());
        // The row's buttons say which schedule they act on, and how it stands.
        const QString row =
            s.name + QStringLiteral("，") + (s.enabled ? QStringLiteral("已启用") : QStringLiteral("已停用"));
        LzAccessible::setDescription(m_toggle, row);
        LzAccessible::setDescription(m_run, row);
        LzAccessible::setDescription(m_remove, row);
    }

    // The platform names of the targets line, as the engine's platform list now gives them.
    void followPlatforms() { m_targets->setText(SchedulePage::targetLine(m_s)); }

private:
    Actions m_actions;
    ScheduleInfo m_s;
    LzIconTile *m_tile;
    LzText *m_name;
    LzTag *m_repeat;
    LzTag *m_off;
    LzText *m_targets;
    LzSwitch *m_toggle;
    LzBtn *m_run;
    LzBtn *m_remove;
    LzText *m_title;
    LzText *m_last;
    LzText *m_result;
};

} // namespace

// ---- the dialog ----

ScheduleDialog::ScheduleDialog(QWidget *parent)
    : QWidget(parent), m_name(lzInput(QStringLiteral("例如：每天 20:00 主号更新"))),
      m_title(lzInput(QStringLiteral("发布时用的标题"))), m_body(lzInput(QStringLiteral("写点正文"), {.maxLines = 3})),
      m_when(now().addSecs(3600))
{
    // The spinner box and the form below it take turns: refresh shows the spinner while m_loading
    // and the form otherwise.
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto *spinnerBox = new QWidget;
    auto *spinnerRow = new QHBoxLayout(spinnerBox);
    spinnerRow->addStretch(1);
    auto *spinner = new LzBtn(QString(), {}, {.kind = LzBtnKind::ghost, .loading = true});
    spinner->setAccessibleName(QStringLiteral("加载中"));
    spinnerRow->addWidget(spinner);
    spinnerRow->addStretch(1);
    m_spinner = spinnerBox;
    col->addWidget(m_spinner);

    m_form = new QWidget;
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);
    form->addWidget(new LzField(QStringLiteral("队列名称"), m_name, QStringLiteral("方便自己认，不填就用标题")));
    m_assetBox = new LzSelect;
    // The combo's index maps to m_assets by position, because load fills both in the same order;
    // an index outside the list is ignored.
    connect(m_assetBox, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i < m_assets.size())
            m_asset = m_assets[i];
    });
    // The field's hint shows only after loading has ended with no video or image assets; refresh
    // decides this.
    m_assetField = new LzField(QStringLiteral("素材"), m_assetBox, QStringLiteral("内容库里还没有素材，先去上传"), true);
    form->addWidget(m_assetField);
    m_titleField = new LzField(QStringLiteral("标题"), m_title, QString(), true);
    form->addWidget(m_titleField);
    form->addWidget(new LzField(QStringLiteral("正文 / 话题"), m_body, QStringLiteral("可选，抖音会拼在描述里")));

    auto *timeRow = new QHBoxLayout;
    timeRow->setSpacing(12);
    auto *timeBox = new LzTintBox(Qt::white, 9);
    timeBox->setOutline(QColor::fromRgba(Lz::kCardOutline)); // as the drop-downs' border
    m_timeBox = timeBox;
    m_timeBox->setMinimumHeight(38);
    // A press: a Tab stop that Space and Return open, as a click does.
    new LzPress(m_timeBox, [this] { pickTime(); }, LzPress::Cursor::always);
    auto *timeInner = new QHBoxLayout(m_timeBox);
    timeInner->setContentsMargins(10, 0, 10, 0);
    timeInner->setSpacing(8);
    timeInner->addWidget(new LzIcon(QStringLiteral("calendar_today"), 16, QColor::fromRgba(Lz::kSecondaryText)));
    // Starts from m_when, which the constructor set to one hour after now().
    m_timeText = new LzText(runAt(), {.size = 13, .color = QColor::fromRgba(Lz::kText)});
    timeInner->addWidget(m_timeText, 1);
    timeInner->addWidget(new LzIcon(QStringLiteral("arrow_drop_down"), 18, QColor::fromRgba(Lz::kMutedText)));
    timeRow->addWidget(new LzField(QStringLiteral("执行时间"), m_timeBox, QString(), true), 1);
    m_repeatBox = new LzSelect;
    // Each item's data is the value sent to the engine ("once", "daily", "weekly"), and its text
    // is the label; activating an item copies the data into m_repeat.
    for (const auto &[value, text] : repeatOptions())
        m_repeatBox->addItem(text, value);
    connect(m_repeatBox, &QComboBox::activated, this,
            [this](int i) { m_repeat = m_repeatBox->itemData(i).toString(); });
    timeRow->addWidget(new LzField(QStringLiteral("重复"), m_repeatBox), 1);
    form->addLayout(timeRow);

    // The accounts are read once, here; an account that logs in while the dialog is open does not
    // appear in the list.
    const QList<AccountInfo> &accounts = GatewayState::I().accounts();
    auto *targetBox = new QWidget;
    auto *targetCol = new QVBoxLayout(targetBox);
    targetCol->setContentsMargins(10, 8, 10, 8);
    targetCol->setSpacing(6);
    if (accounts.isEmpty()) {
        targetCol->addWidget(new LzText(QStringLiteral("去「账号矩阵」扫码登录至少一个账号"),
                                        {.size = 12.5, .color = QColor::fromRgba(Lz::kMutedText)}));
    }
    for (const AccountInfo &a : accounts) {
        // The target key is "platform|account"; save splits it on '|' back into a ScheduleTarget.
        const QString key = a.platform + u'|' + a.account;
        // An account without a nickname goes by its name.
        auto *check =
            new LzCheckBox(a.platform + QStringLiteral(" · ") + (a.nickname.isEmpty() ? a.account : a.nickname));
        check->setProperty("targetKey", key);
        // Checking and unchecking maintain m_targets through toggleTarget, so the list keeps the
        // order in which accounts were picked.
        connect(check, &QCheckBox::toggled, this, [this, key](bool on) { toggleTarget(key, on); });
        m_checks << check;
        targetCol->addWidget(check);
        // An account whose login may have lapsed can still be picked, but it gets a warning line
        // indented under its box.
        if (!a.valid) {
            auto *sub = new LzText(QStringLiteral("登录态可能已失效"), {.size = 11.5, .color = QColor::fromRgba(Lz::kWarning)});
            sub->setContentsMargins(24, 0, 0, 0);
            targetCol->addWidget(sub);
        }
    }
    targetCol->addStretch(1);
    auto *targetScroll = new QScrollArea;
    targetScroll->setWidget(targetBox);
    targetScroll->setWidgetResizable(true);
    // With many accounts the list scrolls instead of growing past 168 pixels.
    targetScroll->setMaximumHeight(168);
    targetScroll->setFrameShape(QFrame::NoFrame);
    targetScroll->setObjectName(QStringLiteral("scheduleTargets"));
    targetScroll->setStyleSheet(QStringLiteral("#scheduleTargets{border:1px solid #E7EAF2;border-radius:9px;background:white}"));
    m_targetField = new LzField(QStringLiteral("发布到"), targetScroll,
                                accounts.isEmpty() ? QStringLiteral("还没有登录任何账号")
                                                   : QStringLiteral("可多选，同一个素材发给多个账号"),
                                true);
    form->addWidget(m_targetField);
    m_errorText = new LzText(QString(), {.size = 12.5, .color = QColor::fromRgba(Lz::kDanger), .maxLines = 0});
    form->addWidget(m_errorText);
    col->addWidget(m_form);

    // The foot's buttons get no handlers here; refresh attaches save to m_save, and
    // SchedulePage::create passes form->takeFoot() as the dialog's actions.
    m_foot = new QHBoxLayout;
    m_foot->addStretch(1);
    m_cancel = new LzBtn(QStringLiteral("取消"), {}, {.kind = LzBtnKind::ghost, .small = true});
    m_save = new LzBtn(QStringLiteral("加入队列"), {}, {.kind = LzBtnKind::primary, .small = true});
    m_foot->addWidget(m_cancel);
    m_foot->addWidget(m_save);
    col->addLayout(m_foot);
    // Draws the first state before anything is loaded; load is deferred to the event loop so it
    // starts only after the constructor has returned.
    refresh();
    QTimer::singleShot(0, this, [this] { load(); });
}

// Passing an empty function restores the real clock, because now() tests whether the function is
// set.
void ScheduleDialog::setClockForTest(std::function<QDateTime()> c)
{
    testClock() = std::move(c);
}

// Pairs of engine value and label, in the order the repeat drop-down lists them.
QList<QPair<QString, QString>> ScheduleDialog::repeatOptions()
{
    return {{QStringLiteral("once"), QStringLiteral("只发一次")},
            {QStringLiteral("daily"), QStringLiteral("每天同一时间")},
            {QStringLiteral("weekly"), QStringLiteral("每周同一天")}};
}

// Formats in local time as year-month-day hour:minute, with two-digit padding, so month 3 and
// minute 5 become "03" and "05". The same string is sent to the engine as runAt.
QString ScheduleDialog::runAtText(const QDateTime &when)
{
    const QDateTime t = when.toLocalTime();
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return QString::number(t.date().year()) + u'-' + two(t.date().month()) + u'-' + two(t.date().day()) + u' ' +
           two(t.time().hour()) + u':' + two(t.time().minute());
}

QString ScheduleDialog::runAt() const
{
    return runAtText(m_when);
}

// Adds only when absent, so a repeated check never duplicates a target; removeAll drops the key
// wherever it is.
void ScheduleDialog::toggleTarget(const QString &key, bool on)
{
    if (on && !m_targets.contains(key))
        m_targets << key;
    if (!on)
        m_targets.removeAll(key);
}

void ScheduleDialog::refresh()
{
    // True only on the refresh where loading has just ended while the form was still hidden, so
    // the focus move below happens at most once.
    const bool formCame = !m_loading && m_form->isHidden();
    m_spinner->setVisible(m_loading);
    m_form->setVisible(!m_loading);
    // The dialog opened on its actions while the form loaded: the focus goes to the first input.
    if (QWidget *focus = QApplication::focusWidget();
        formCame && isVisible() && (!focus || (focus->window() == window() && !m_form->isAncestorOf(focus))))
        m_name->editor()->setFocus(Qt::OtherFocusReason);
    m_timeText->setText(runAt());
    LzAccessible::setDescription(m_timeBox, runAt());
    m_assetField->hintText()->setVisible(!m_loading && m_assets.isEmpty());
    // While assets load, the save button has no handler and a press does nothing.
    m_save->setOnPressed(m_loading ? std::function<void()>() : [this] { save(); });
    showFormFoot(this, m_errorText, m_error, m_cancel, m_save, QStringLiteral("加入队列"), m_saving);
}

QCoro::Task<> ScheduleDialog::load()
{
    // Each load takes a ticket from m_loads; after every await a stale ticket returns at once, so
    // a reply the gate has dropped never touches the widgets.
    const ReplyGate::Ticket ticket = m_loads.start(this);
    const PlatformApi api(GatewayState::I().api());
    try {
        const QList<AssetInfo> uploads = co_await api.assets();
        if (ticket.stale())
            co_return;
        m_assets.clear();
        // Only videos and images can be scheduled; any other upload is left out of both the list
        // and the combo.
        for (const AssetInfo &a : uploads)
            if (a.isVideo() || a.isImage())
                m_assets << a;
        // The first asset is preselected, matching the combo, which shows its first item after it
        // is filled.
        m_asset = m_assets.isEmpty() ? std::nullopt : std::optional<AssetInfo>(m_assets.first());
        m_assetBox->clear();
        for (const AssetInfo &a : m_assets)
            m_assetBox->addItem(a.displayName() + QStringLiteral("  ·  ") +
                                (a.isVideo() ? QStringLiteral("视频") : QStringLiteral("图片")));
        m_loading = false;
        refresh();
    } catch (const std::exception &e) {
        if (ticket.stale())
            co_return;
        // On failure loading still ends, so the form appears with the error text and whatever
        // asset list it already had.
        m_loading = false;
        m_error = failureText(e);
        refresh();
        // The uploads feed the asset field.
        revealError(m_assetField);
    }
}

QCoro::Task<> ScheduleDialog::pickTime()
{
    // Both pickers are modal awaits, and the dialog may be destroyed while one is open, so self is
    // checked after each await.
    QPointer<ScheduleDialog> self(this);
    const QDateTime start = now();
    auto *calendar = new QCalendarWidget;
    // Dates run from today to 31536000 seconds (365 days) ahead; the picker starts on the date
    // already chosen.
    calendar->setMinimumDate(start.date());
    calendar->setMaximumDate(start.addSecs(31536000).date());
    calendar->setSelectedDate(m_when.date());
    calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Both the OK button and activating a date (double-click or Enter) close the calendar's dialog
    // with a QDate.
    auto *pickDate = new LzBtn(QStringLiteral("确定"), [calendar] { LzDialog::finishFrom(calendar, calendar->selectedDate()); },
                               {.kind = LzBtnKind::primary, .small = true});
    connect(calendar, &QCalendarWidget::activated, calendar,
            [calendar](QDate d) { LzDialog::finishFrom(calendar, d); });
    LzDialogSpec dateSpec{.title = QStringLiteral("选择日期"), .child = calendar, .width = 360};
    // Cancel closes with an empty QVariant, which comes back as no date or an invalid one, and
    // then nothing changes.
    dateSpec.actions << LzDialog::action(QStringLiteral("取消"), QVariant(), {.kind = LzBtnKind::ghost, .small = true})
                     << pickDate;
    const std::optional<QDate> date = co_await showLzDialog<QDate>(this, std::move(dateSpec));
    if (!self || !date || !date->isValid())
        co_return;
    // The time editor starts at m_when's time of day.
    auto *edit = new QTimeEdit(m_when.time());
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edit->setAlignment(Qt::AlignCenter);
    edit->setStyleSheet(QStringLiteral("QTimeEdit{min-height:38px;font-size:18px;padding:0 10px;border:1px solid #E7EAF2;"
                                       "border-radius:9px}"));
    auto *pickClock = new LzBtn(QStringLiteral("确定"), [edit] { LzDialog::finishFrom(edit, edit->time()); },
                                {.kind = LzBtnKind::primary, .small = true});
    LzDialogSpec timeSpec{.title = QStringLiteral("选择时间"), .child = edit, .width = 300};
    timeSpec.actions << LzDialog::action(QStringLiteral("取消"), QVariant(), {.kind = LzBtnKind::ghost, .small = true})
                     << pickClock;
    const std::optional<QTime> time = co_await showLzDialog<QTime>(this, std::move(timeSpec));
    if (!self || !time || !time->isValid())
        co_return;
    // Seconds are dropped and local time is used; m_when changes only after both pickers are
    // confirmed, so cancelling the time keeps the old date too.
    m_when = QDateTime(*date, QTime(time->hour(), time->minute(), 0), Qt::LocalTime);
    refresh();
}

// The checks run in the same order as in problemField, so the message and the field it reveals
// always match; keep the two in step.
QString ScheduleDialog::saveProblem() const
{
    if (!m_asset)
        return QStringLiteral("先选一个素材");
    if (m_title->text().trimmed().isEmpty())
        return QStringLiteral("标题不能为空，发布平台都要求");
    if (m_targets.isEmpty())
        return QStringLiteral("至少选一个要发布的账号");
    return {};
}

QWidget *ScheduleDialog::problemField() const
{
    if (!m_asset)
        return m_assetField;
    if (m_title->text().trimmed().isEmpty())
        return m_titleField;
    if (m_targets.isEmpty())
        return m_targetField;
    return nullptr;
}

void ScheduleDialog::revealError(QWidget *field)
{
    // Only scrolls when the dialog is found and an error is actually shown; field may be null for
    // the engine's own refusals.
    if (LzDialog *dialog = LzDialog::of(this); dialog && !m_errorText->isHidden())
        dialog->reveal({field, m_errorText});
}

QCoro::Task<> ScheduleDialog::save()
{
    // formFootSave wires m_saving and m_error to the foot and redraws through refresh; the check
    // below stops the save with saveProblem's message.
    LzFormSave steps = formFootSave(m_saving, m_error, [this] { refresh(); });
    steps.check = [this] { return saveProblem(); };
    // A refusal is shown where the user looks, with the field it is about (none for the engine's).
    steps.fail = [this, show = steps.fail](const QString &why) {
        show(why);
        revealError(problemField());
    };
    return lzSaveForm(this, std::move(steps), [this]() -> QCoro::Task<> {
        // An empty queue name falls back to the trimmed title.
        const QString title = m_title->text().trimmed();
        const QString typedName = m_name->text().trimmed();
        QList<ScheduleTarget> targets;
        for (const QString &key : m_targets) {
            // value() yields an empty string if a part is missing, instead of failing.
            const QStringList parts = key.split(u'|');
            targets << ScheduleTarget{parts.value(0), parts.value(1)};
        }
        // The asset is copied before the request; a video is sent as "video" and any other asset
        // as "note".
        const AssetInfo asset = *m_asset;
        co_await PlatformApi(GatewayState::I().api())
            .createSchedule(typedName.isEmpty() ? title : typedName, asset.path, title, m_body->text().trimmed(),
                            asset.isVideo() ? QStringLiteral("video") : QStringLiteral("note"), targets, runAt(),
                            m_repeat);
    });
}

// ---- the screen ----

SchedulePage::SchedulePage(QWidget *parent)
    : QWidget(parent),
      m_cards({.key = [](const LzNumbered<ScheduleInfo> &s) { return s.key; },
               .make = [this](const LzNumbered<ScheduleInfo> &s) { return card(s.record); },
               .take = [](QWidget *row, const LzNumbered<ScheduleInfo> &was, const LzNumbered<ScheduleInfo> &now) {
                   // A kept card shows the schedule as it is now, and its platforms by their names now.
                   auto *card = static_cast<ScheduleCard *>(row);
                   // A card whose schedule did not change still refreshes its targets line, since
                   // platformName can give other names after the platform list reloads.
                   if (!sameSchedule(was.record, now.record))
                       card->setSchedule(now.record);
                   else
                       card->followPlatforms();
                   return true;
               }})
{
    setAccessibleName(QStringLiteral("定时队列"));
    m_refresh = new LzBtn(QStringLiteral("刷新"), [this] { refresh(); },
                          {.icon = QStringLiteral("refresh"), .kind = LzBtnKind::ghost, .small = true});
    m_create = new LzBtn(QStringLiteral("新建队列"), {}, {.icon = QStringLiteral("add"), .kind = LzBtnKind::primary});
    auto *head = new LzPageHead(QStringLiteral("定时队列"), QStringLiteral("到点自动提交，执行器在跑就不用守着电脑"),
                                QStringLiteral("schedule"), {m_refresh, m_create});

    auto *host = new QWidget;
    auto *col = new QVBoxLayout(host);
    col->setContentsMargins(0, 0, 0, 2);
    col->setSpacing(12);
    m_bannerSlot = new QVBoxLayout;
    m_bannerSlot->setContentsMargins(0, 0, 0, 0);
    col->addLayout(m_bannerSlot);
    auto *emptyCard = new LzCard;
    emptyCard->body()->addWidget(new LzEmpty(QStringLiteral("还没有定时队列"),
                                             QStringLiteral("把素材、文案和一个时间点存下来，到点自动发。\n适合每天固定时间更新的账号。"),
                                             QStringLiteral("schedule"),
                                             new LzBtn(QStringLiteral("新建第一条"), [this] { create(); },
                                                       {.icon = QStringLiteral("add"), .kind = LzBtnKind::primary})));
    m_empty = emptyCard;
    col->addWidget(m_empty);
    m_cardsColumn = new QVBoxLayout;
    m_cardsColumn->setContentsMargins(0, 0, 0, 0);
    m_cardsColumn->setSpacing(10);
    col->addLayout(m_cardsColumn);
    col->addStretch(1);
    // m_body switches between the offline view and the scrolled content in onChange.
    m_body = new LzBodyState(pageScroll(host));

    framePage(this, head, m_body);
    // Draws the store's current state at once; the subscription to the store's changes starts only
    // at the first show.
    onChange();
}

void SchedulePage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // m_started makes followStore subscribe only once, however often the page is shown.
    if (m_started)
        return;
    m_started = true;
    followStore(this, [this] { onChange(); });
}

QWidget *SchedulePage::cardFor(const QString &id) const
{
    return m_cards.row(id);
}

QList<QWidget *> SchedulePage::cards() const
{
    return m_cards.rows();
}

// The count is of accounts, while platform names are deduplicated in first-seen order. Example: no
// runAt and two accounts on one platform give "未设置时间 · 2 个账号（name）", with that platform's name
// once.
QString SchedulePage::targetLine(const ScheduleInfo &s)
{
    QString line = s.runAt.isEmpty() ? QStringLiteral("未设置时间") : s.runAt;
    line += QStringLiteral(" · ") + QString::number(s.targets.size()) + QStringLiteral(" 个账号");
    if (s.targets.isEmpty())
        return line;
    QStringList names;
    for (const ScheduleTarget &t : s.targets) {
        const QString name = platformName(t.platform);
        if (!names.contains(name))
            names << name;
    }
    return line + QStringLiteral("（") + names.join(QStringLiteral("、")) + QStringLiteral("）");
}

// A string of 16 or more characters keeps its 11 characters from index 5; for a "year-month-day
// hour:minute" value that drops the year and leaves "month-day hour:minute". Shorter strings are
// shown whole.
QString SchedulePage::lastRunText(const QString &lastRun)
{
    if (lastRun.isEmpty())
        return {};
    return QStringLiteral("上次 ") + (lastRun.size() >= 16 ? lastRun.mid(5, 11) : lastRun);
}

QPair<QString, bool> SchedulePage::repeatTag(const QString &repeat)
{
    if (repeat == QLatin1String("once"))
        return {QStringLiteral("一次性"), true};
    if (repeat == QLatin1String("daily"))
        return {QStringLiteral("每天"), false};
    if (repeat == QLatin1String("weekly"))
        return {QStringLiteral("每周"), false};
    // An unknown value is labelled one-time like "once", but not gray.
    return {QStringLiteral("一次性"), false};
}

// Forces a store reload; the page redraws through the followStore callback, not here.
QCoro::Task<> SchedulePage::refresh()
{
    co_await PlatformStore::I().load(std::nullopt, true);
}

void SchedulePage::onChange()
{
    PlatformStore &store = PlatformStore::I();
    // Online means the gateway currently has an api; without it the create button loses its
    // handler and the offline body is shown.
    const bool online = GatewayState::I().api().has_value();
    m_refresh->setLoading(store.loading());
    m_create->setOnPressed(online ? std::function<void()>([this] { create(); }) : std::function<void()>());
    if (!online) {
        m_offline = true;
        m_body->showOffline(engineOffline(
            QStringLiteral("定时队列要等引擎"),
            QStringLiteral("队列存在执行器上，由它到点提交 —— 客户端关掉也照跑。引擎没起，队列既看不到也管不了。"),
            {QStringLiteral("定时队列"), QStringLiteral("到点自动提交"), QStringLiteral("补跑")}, [this] { refresh(); },
            store.loading()));
        return;
    }
    // Switches back to content only when leaving the offline view or when the body shows something
    // else, so an ordinary change does not re-show it.
    if (m_offline || m_body->mode() != LzBodyMode::content) {
        m_offline = false;
        m_body->showContent();
    }
    const QList<ScheduleInfo> &list = store.schedules();
    // Each bool adds 0 or 1, giving the number of enabled schedules for the banner.
    int enabled = 0;
    for (const ScheduleInfo &s : list)
        enabled += s.enabled;
    // Example: 2 enabled out of 5 give "共 2 条启用、5 条队列。…"; with none enabled the gray text is used
    // whatever the list size.
    const QString bannerText =
        enabled == 0 ? QStringLiteral("当前没有启用的队列。建一条之后，到点会自动提交到已经登录的账号。")
                     : QStringLiteral("共 ") + QString::number(enabled) + QStringLiteral(" 条启用、") +
                           QString::number(list.size()) + QStringLiteral(" 条队列。执行器关闭时不会触发，重开会补跑错过的那一次。");
    // The banner is rebuilt only when its text changes; the old one is deleted later and the new
    // one takes its place in the slot.
    if (bannerText != m_bannerText) {
        m_bannerText = bannerText;
        if (m_banner)
            m_banner->deleteLater();
        m_banner = enabled == 0 ? new LzBanner(bannerText, QStringLiteral("info"), LzTagTone::gray)
                                : new LzBanner(bannerText, QStringLiteral("check_circle"), LzTagTone::green);
        m_bannerSlot->addWidget(m_banner);
    }
    m_empty->setVisible(list.isEmpty());

    // Each schedule keeps its card, which follows it.
    const QList<QWidget *> order = m_cards.update(lzNumbered(list, [](const ScheduleInfo &s) { return s.id; }), m_cardsColumn);
    // m_busy is page-wide, so every card's run button shows loading while any run is in progress.
    for (QWidget *c : order)
        if (auto *runBtn = c->findChild<LzBtn *>(QStringLiteral("runNow")))
            runBtn->setLoading(m_busy);
    lzPlaceRows(m_cardsColumn, order);
}

QWidget *SchedulePage::card(const ScheduleInfo &s)
{
    // The callbacks bind to this page and receive the card's current schedule, not the one it was
    // built with.
    auto *c = new ScheduleCard({.toggle = [this](const ScheduleInfo &s, bool on) { toggle(s, on); },
                                .run = [this](const ScheduleInfo &s) { run(s); },
                                .remove = [this](const ScheduleInfo &s) { remove(s); }},
                               m_busy);
    c->setSchedule(s);
    return c;
}

// The switch's new state is sent to the engine and the store is reloaded; a failure only toasts,
// and only if the page still exists.
QCoro::Task<> SchedulePage::toggle(ScheduleInfo s, bool enabled)
{
    QPointer<SchedulePage> self(this);
    try {
        co_await PlatformApi(GatewayState::I().api()).patchSchedule(s.id, enabled);
        co_await PlatformStore::I().load(std::nullopt, true);
    } catch (const std::exception &e) {
        if (self)
            lzToast(self, failureText(e), true);
    }
}

QCoro::Task<> SchedulePage::run(ScheduleInfo s)
{
    // Only one run at a time: a second press while m_busy is ignored.
    if (m_busy)
        co_return;
    QPointer<SchedulePage> self(this);
    m_busy = true;
    // Redraws at once so all run buttons show loading during the request.
    onChange();
    try {
        const QString result = co_await PlatformApi(GatewayState::I().api()).runSchedule(s.id);
        // The engine's reply is toasted as is; a reply starting with "失败" is shown as an error.
        if (self)
            lzToast(self, result, result.startsWith(QStringLiteral("失败")));
        co_await PlatformStore::I().load(std::nullopt, true);
    } catch (const std::exception &e) {
        if (self)
            lzToast(self, failureText(e), true);
    }
    // m_busy is reset only if the page still exists, after the reload or after the error.
    if (self) {
        m_busy = false;
        onChange();
    }
}

QCoro::Task<> SchedulePage::remove(ScheduleInfo s)
{
    ConfirmOptions confirm{.title = QStringLiteral("删除这条队列？"),
               .message = QStringLiteral("「") + s.name + QStringLiteral("」会被移除，已经发出去的内容不受影响。"),
               .confirm = QStringLiteral("确定"),
               .danger = true};
    // The delete request captures only the id, and removeThenReload receives the confirmation text
    // together with it.
    return removeThenReload(this, std::move(confirm), [id = s.id]() -> QCoro::Task<> {
        co_await PlatformApi(GatewayState::I().api()).deleteSchedule(id);
    });
}

QCoro::Task<> SchedulePage::create()
{
    QPointer<SchedulePage> self(this);
    auto *form = new ScheduleDialog;
    LzDialogSpec dialogSpec{.title = QStringLiteral("新建定时队列"),
                            .child = form,
                            .actions = form->takeFoot(),
                            .width = 520,
                            .closeOnBackdrop = false};
    const std::optional<bool> saved = co_await showLzDialog<bool>(this, std::move(dialogSpec));
    // Anything but a true result (cancel, close, or the page gone) ends without reloading.
    if (!self || !saved.value_or(false))
        co_return;
    // The page already redraws through its store subscription; the toast comes after the reload
    // and only if the page is still alive.
    co_await PlatformStore::I().load(std::nullopt, true);
    if (self)
        lzToast(self, QStringLiteral("已加入定时队列"));
}
