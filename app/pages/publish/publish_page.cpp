/*
 * Composes one publish draft (m_state) from the page's inputs, chips, media zone, advanced section
 * and target column, and refresh pushes that draft, together with a snapshot of the engine's
 * platforms and accounts, back into every part. The child widgets report user actions through
 * their Actions callbacks to member methods; each of these changes m_state and then calls refresh.
 * Text inputs write into the draft through bindText. While m_quiet is set, page-driven setText
 * calls cause no refresh of their own, and one refresh follows at the end. The file pickers, the
 * account dialog and the submission are coroutines that check a QPointer or a ReplyGate ticket
 * after each await, because the page may be destroyed while they wait.
 */
#include "pages/publish/publish_page.h"

#include "core/gateway_state.h"
#include "start/core/log.h"
#include "core/navigation.h"
#include "core/platform_name.h"
#include "core/platform_store.h"
#include "pages/publish/publish_advanced.h"
#include "pages/publish/publish_controls.h"
#include "pages/publish/publish_media.h"
#include "pages/publish/publish_targets.h"
#include "ui/file_picker.h"
#include "ui/lz_accessible.h"
#include "start/lz.h"
#include "ui/lz_banner.h"
#include "ui/lz_body_state.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_card_shadows.h"
#include "ui/lz_chip.h"
#include "ui/lz_dialog.h"
#include "ui/lz_field.h"
#include "ui/lz_flow_layout.h"
#include "ui/lz_input.h"
#include "ui/lz_page.h"
#include "ui/lz_page_head.h"
#include "ui/lz_section_title.h"
#include "ui/lz_switch.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Log tag under which each submission's result is written, whether it succeeded or failed.
const QString kPublishTag = QStringLiteral("publish");

// Muted helper text at the given size, used for field hints, the schedule format note and the
// lines of the warnings dialog.
LzText *pageGrey(const QString &t, qreal size = 12, int maxLines = 0)
{
    return new LzText(t, {.size = size, .color = QColor::fromRgba(Lz::kMutedText), .maxLines = maxLines, .lineHeight = 1.5});
}

// A small dialog button. The bool is handed to LzDialog::action with it; pickAccounts passes false
// for cancel and true for confirm, and treats only a true result as confirmation.
LzBtn *actionButton(const QString &label, bool value, LzBtnKind kind)
{
    LzBtnOptions options;
    options.kind = kind;
    options.small = true;
    return LzDialog::action(label, value, options);
}

} // namespace

// The template chips are keyed by the numbered key that refreshTemplates builds from template ids.
// Setup order matters: the content is built first so the inputs exist for bindText, then the
// signals are connected, then one refresh runs and any values left pending before the page existed
// are taken.
PublishPage::PublishPage(QWidget *parent)
    : QWidget(parent),
      m_templateChips({.key = [](const LzNumbered<TemplateInfo> &t) { return t.key; },
                       .make = [this](const LzNumbered<TemplateInfo> &t) -> QWidget * {
                           // The record is copied into the click handler, so a chip applies the
                           // template it was made for even after the store's list changes.
                           const TemplateInfo info = t.record;
                           return new LzChip(info.name, false, [this, info] { applyTemplate(info); });
                       }})
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_body = new LzBodyState(new LzPage(buildContent(), 1560));
    col->addWidget(m_body);
    m_body->showContent();

    // Only inputs bound with true refresh the page on every keystroke. Description, tags and
    // schedule only write into the draft, and the next refresh from another cause reads them from
    // there.
    bindText(m_title, &PublishDraft::title, true);
    bindText(m_desc, &PublishDraft::desc, false);
    bindText(m_tags, &PublishDraft::tags, false);
    bindText(m_schedule, &PublishDraft::schedule, false);
    bindText(m_advanced->collectionInput(), &PublishDraft::collection, true);
    bindText(m_advanced->categoryInput(), &PublishDraft::category, true);
    bindText(m_advanced->biliTidInput(), &PublishDraft::biliTid, true);
    bindText(m_advanced->shortTitleInput(), &PublishDraft::shortTitle, true);

    // An engine change refreshes the whole page, while a store change only rebuilds the template
    // chips. Values handed over from other pages are taken as soon as they are set.
    connect(&GatewayState::I(), &GatewayState::changed, this, [this] { refresh(); });
    connect(&PlatformStore::I(), &PlatformStore::changed, this, [this] { refreshTemplates(); });
    connect(&pendingPublishFile(), &ValueSignalBase::changed, this, [this] { takePending(); });
    connect(&pendingTemplate(), &ValueSignalBase::changed, this, [this] { takeTemplate(); });

    // The same handlers run once here, so a file or template set before the page was built is not
    // lost.
    refreshTemplates();
    refresh();
    takePending();
    takeTemplate();

    // After the first frame: the templates for the chips.
    QTimer::singleShot(0, this, [] {
        if (GatewayState::I().api())
            PlatformStore::I().load(std::nullopt, true);
    });
}

PublishPage::~PublishPage() = default;

// Snapshot of the gateway's platforms and accounts. Every draft query that depends on the engine
// receives one of these.
PublishDraft::Engine PublishPage::engineState()
{
    const GatewayState &g = GatewayState::I();
    return {g.platforms(), g.accounts()};
}

LzInput *PublishPage::collectionInput() const { return m_advanced->collectionInput(); }
LzInput *PublishPage::categoryInput() const { return m_advanced->categoryInput(); }
LzInput *PublishPage::biliTidInput() const { return m_advanced->biliTidInput(); }
LzInput *PublishPage::shortTitleInput() const { return m_advanced->shortTitleInput(); }

QWidget *PublishPage::buildContent()
{
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Header action that switches the shell to the content library page.
    auto *toContent = new LzBtn(QStringLiteral("去内容库"), [] { shellNavigate().set(QStringLiteral("content")); },
                                {.icon = QStringLiteral("video_library"), .kind = LzBtnKind::ghost, .small = true});
    col->addWidget(new LzPageHead(QStringLiteral("发布与分发"),
                                  QStringLiteral("一次勾选，多个平台同时发。素材从你本机经过，不落第三方服务器"),
                                  QStringLiteral("rocket_launch"), {toContent}));

    // Banner shown by refresh while the engine is not ready. Its button switches the shell to the
    // settings page.
    m_banner = new LzBanner(QString(), QStringLiteral("cable"), LzTagTone::orange,
                            new LzBtn(QStringLiteral("去设置"), [] { shellNavigate().set(QStringLiteral("settings")); },
                                      {.kind = LzBtnKind::ghost, .tiny = true}));
    col->addWidget(m_banner);
    col->addSpacing(10);

    // Four numbered step labels. refresh marks only indexes 0 to 2 as done, for media, title and
    // platforms.
    auto *steps = new QWidget;
    auto *flow = new LzFlowLayout(8, 8, steps);
    flow->setContentsMargins(0, 0, 0, 12);
    const char *names[] = {"选素材", "填文案", "勾平台", "发布"};
    for (int i = 0; i < 4; ++i) {
        auto *step = new PublishStep(QString::number(i + 1) + u' ' + QString::fromUtf8(names[i]));
        flow->addWidget(step);
        m_steps.append(step);
    }
    col->addWidget(steps);

    // The cards are flat and their shadows drawn here, so typing does not redraw a whole card.
    m_columns = new LzCardShadows;
    // Starts side by side, which matches m_wide's initial true. placeColumns switches the
    // direction on resize.
    m_columnsLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_columns);
    m_columnsLayout->setContentsMargins(0, 0, 0, 16);
    m_columnsLayout->setSpacing(14);
    // Each target action leads back to a member of this page, which updates the draft and
    // refreshes.
    m_targets = new PublishTargets({
        .togglePlat = [this](const QString &key) { togglePlat(key); },
        .pickAccounts = [this](const QString &key) { pickAccounts(key); },
        .toggleAll = [this] { toggleAll(); },
        .pickAllWithAccounts = [this] { pickAllWithAccounts(); },
        .submit = [this] { submit(); },
    });
    // The editor column takes 7 parts of the spare width and the targets take 4, as long as the
    // layout is wide.
    m_columnsLayout->addWidget(editorColumn(), 7, Qt::AlignTop);
    m_columnsLayout->addWidget(m_targets, 4, Qt::AlignTop);
    // The page watches the columns' resizes to choose between side by side and stacked.
    m_columns->installEventFilter(this);
    // Each card is registered so that m_columns draws its shadow.
    m_columns->addCard(m_editorCard);
    for (QWidget *card : m_targets->cards())
        m_columns->addCard(card);
    col->addWidget(m_columns);
    col->addStretch(1);
    return content;
}

QWidget *PublishPage::editorColumn()
{
    // A flat card, so that its shadow comes from m_columns; the pointer is kept for that
    // registration.
    auto *card = new LzCard(nullptr, {.flat = true});
    m_editorCard = card;
    auto *body = card->body();
    body->setSpacing(0);
    body->addWidget(new LzSectionTitle(QStringLiteral("内容"), QStringLiteral("edit"), nullptr, QStringLiteral("第 1 步")));

    m_templateRow = new QWidget;
    // Holds the label followed by the template chips, which refreshTemplates places into this flow
    // layout.
    auto *tflow = new LzFlowLayout(8, 8, m_templateRow);
    tflow->setContentsMargins(0, 0, 0, 12);
    tflow->addWidget(pageGrey(QStringLiteral("套模板"), 12.5, 1));
    body->addWidget(m_templateRow);

    // The zone reports image indexes in strip order, which is also the order of m_state.images.
    m_media = new PublishMediaZone({
        .pickFile = [this] { pickFile(); },
        .pickImages = [this] { pickImages(); },
        .removeImage = [this](int index) { removeImage(index); },
        .moveImage = [this](int from, int to) { moveImage(from, to); },
    });
    body->addWidget(m_media);
    body->addSpacing(14);

    auto *kinds = new QWidget;
    auto *kindRow = new QHBoxLayout(kinds);
    kindRow->setContentsMargins(0, 0, 0, 0);
    kindRow->setSpacing(8);
    // Video starts selected. refresh keeps both chips in step with m_state.isNote.
    m_kindVideo = new LzChip(QStringLiteral("视频"), true, [this] { switchKind(false); });
    m_kindNote = new LzChip(QStringLiteral("图文"), false, [this] { switchKind(true); });
    kindRow->addWidget(m_kindVideo);
    kindRow->addWidget(m_kindNote);
    kindRow->addStretch(1);
    body->addWidget(new LzField(QStringLiteral("内容类型"), kinds));

    m_counter = new LzText(QString(), {.size = 12, .color = QColor::fromRgba(Lz::kMutedText), .align = Qt::AlignCenter});
    // A fixed size: its text changes with every keystroke, and a fixed widget relayouts nothing.
    m_counter->setFixedSize(QFontMetrics(Lz::font(12)).horizontalAdvance(QStringLiteral("0000/000")) + 4, 20);
    m_title = lzInput(QStringLiteral("一句话说清这条内容讲什么"), {.suffix = m_counter});
    // The hint argument is a single space. refreshTitleLimits later writes the platform limits
    // into this field's hintText() and shows or hides it.
    m_titleField = new LzField(QStringLiteral("标题"), m_title, QStringLiteral(" "), true);
    body->addWidget(m_titleField);

    m_desc = lzInput(QStringLiteral("视频描述（可留空）"), {.maxLines = 4});
    body->addWidget(new LzField(QStringLiteral("简介 / 文案"), m_desc));

    m_tags = lzInput(QStringLiteral("AI视频 效率工具"));
    body->addWidget(new LzField(QStringLiteral("话题标签"), m_tags, QStringLiteral("用逗号或空格分隔，发布时自动带上 #")));

    // toggleOpen flips whatever state the draft holds. Removing the cover passes nullopt to
    // setCover.
    m_advanced = new PublishAdvanced({
        .toggleOpen = [this] { setAdvancedOpen(!m_state.advancedOpen); },
        .removeCover = [this] { setCover(std::nullopt); },
        .pickCover = [this] { pickCover(); },
        .setBiliTid = [this](const QString &id) { setBiliTid(id); },
        .setCategory = [this](const QString &value) { setCategory(value); },
        .setDraft = [this](bool on) { setDraft(on); },
        .setOriginality = [this](const QString &value) { setOriginality(value); },
    });
    body->addWidget(m_advanced);

    // The schedule input box starts hidden; refresh shows it whenever m_state.scheduled is true.
    m_scheduleSwitch = new LzSwitch(QStringLiteral("定时发布"), false, [this](bool on) { setScheduled(on); });
    body->addWidget(m_scheduleSwitch);
    m_scheduleBox = new QWidget;
    auto *sched = new QVBoxLayout(m_scheduleBox);
    sched->setContentsMargins(0, 8, 0, 0);
    sched->setSpacing(6);
    // The placeholder shows the expected date and time format; the note below states it.
    m_schedule = lzInput(QStringLiteral("2026-11-05 18:30"));
    sched->addWidget(m_schedule);
    sched->addWidget(pageGrey(QStringLiteral("格式 YYYY-MM-DD HH:MM。微博、百家号不支持定时，会立即发出。")));
    body->addWidget(m_scheduleBox);
    m_scheduleBox->hide();
    return card;
}

// field is a pointer to a QString member of the draft, so one handler serves every text input.
// Each change is written into the draft first. A refresh follows only when rebuilds is true and
// the page is not setting inputs itself.
void PublishPage::bindText(LzInput *input, QString PublishDraft::*field, bool rebuilds)
{
    connect(input, &LzInput::textChanged, this, [this, field, rebuilds](const QString &text) {
        m_state.*field = text;
        if (rebuilds && !m_quiet)
            refresh();
    });
}

// Reacts only to resizes of the columns container; every event is still passed on to the base
// filter.
bool PublishPage::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_columns && e->type() == QEvent::Resize)
        placeColumns(m_columns->width());
    return QWidget::eventFilter(watched, e);
}

// Acts only when the width crosses kWideFrom (1000). For example, going from 1200 to 900 makes
// wide false, so the columns stack and both stretches drop to 0. A further resize to 800 returns
// early, because m_wide already matches.
void PublishPage::placeColumns(int width)
{
    const bool wide = width >= kWideFrom;
    if (wide == m_wide)
        return;
    m_wide = wide;
    // Deferred: a layout must not change its direction inside its own geometry pass.
    QTimer::singleShot(0, this, [this] {
        m_columnsLayout->setDirection(m_wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        // The stretches are cleared while stacked, so that neither card claims extra height.
        m_columnsLayout->setStretch(0, m_wide ? 7 : 0);
        m_columnsLayout->setStretch(1, m_wide ? 4 : 0);
    });
}

// Recomputes every part of the page in a fixed order: banner, steps, kind chips, title limits,
// media zone, advanced section, schedule, targets. Most widgets are updated only where their state
// differs, because this runs on many keystrokes.
void PublishPage::refresh()
{
    const GatewayState &g = GatewayState::I();
    const PublishDraft::Engine engine = engineState();
    // The banner text includes the gateway's current status text and is set only while the engine
    // is not ready.
    publishSetShown(m_banner, !g.ready());
    if (!g.ready())
        m_banner->textLabel()->setText(QStringLiteral("本地引擎未连接（") + g.statusText()
                                       + QStringLiteral("）。发布需要引擎在跑，到「设置 → 本地引擎」接通后回来。"));

    m_steps[0]->setDone(m_state.hasMedia());
    m_steps[1]->setDone(!m_state.trimmedTitle().isEmpty());
    m_steps[2]->setDone(!m_state.plats.isEmpty());

    // Acts only when the chips disagree with the draft. For example, with the video chip selected
    // and isNote true, it swaps the selection and changes the description hint to the note
    // wording.
    if (m_kindVideo->isSelected() == m_state.isNote) {
        m_kindVideo->setSelected(!m_state.isNote);
        m_kindNote->setSelected(m_state.isNote);
        m_desc->setHint(m_state.isNote ? QStringLiteral("图文正文") : QStringLiteral("视频描述（可留空）"));
    }
    refreshTitleLimits(engine);
    m_media->sync(m_state, engine);
    m_advanced->sync(m_state, engine);
    // The switch is set only when its state differs from the draft's.
    if (m_scheduleSwitch->isOn() != m_state.scheduled)
        m_scheduleSwitch->setOn(m_state.scheduled);
    publishSetShown(m_scheduleBox, m_state.scheduled);
    m_targets->sync(m_state, engine);
}

// A max below 1 means the picked platforms set no title limit. In that case the counter and hint
// are hidden, and the input's accessible description falls back to its placeholder hint.
void PublishPage::refreshTitleLimits(const PublishDraft::Engine &engine)
{
    const qint64 max = m_state.titleMax(engine);
    const qint64 min = m_state.titleMin(engine);
    const qsizetype len = m_state.titleLength();
    publishSetShown(m_counter, max >= 1);
    LzText *hint = m_titleField->hintText();
    publishSetShown(hint, max >= 1);
    if (max < 1) {
        LzAccessible::setDescription(m_title->editor(), m_title->hint());
        return;
    }
    m_counter->setText(QStringLiteral("%1/%2").arg(len).arg(max));
    // A length over max is flagged, and so is a non-empty title below a positive min. Example: len
    // 5, max 30, min 10 gives "5/30" in the danger colour and the hint "所选平台最多 30 字，最少 10 字". An
    // empty title is never flagged by the minimum.
    const bool bad = len > max || (min > 0 && len > 0 && len < min);
    publishSetColor(m_counter, QColor::fromRgba(bad ? Lz::kDanger : Lz::kMutedText));
    QString h = QStringLiteral("所选平台最多 %1 字").arg(max);
    if (min >= 1)
        h += QStringLiteral("，最少 %1 字").arg(min);
    hint->setText(h);
    // Screen readers get the count and the limits together, since the counter and the hint sit
    // apart visually.
    LzAccessible::setDescription(m_title->editor(), QStringLiteral("%1/%2 字；").arg(len).arg(max) + h);
}

// Only the first four templates become chips. The row is hidden when there are none.
void PublishPage::refreshTemplates()
{
    const QList<TemplateInfo> &all = PlatformStore::I().templates();
    const QList<TemplateInfo> first = all.mid(0, 4);
    QLayout *flow = m_templateRow->layout();
    // The chips are keyed by template id, so an existing chip is kept while its template is still
    // among the first four.
    lzPlaceRows(flow, m_templateChips.update(lzNumbered(first, [](const TemplateInfo &t) { return t.id; }), flow));
    publishSetShown(m_templateRow, !first.isEmpty());
}

// Handles a file path handed over from another page. Absent or empty values are ignored.
void PublishPage::takePending()
{
    const std::optional<QString> &value = pendingPublishFile().value();
    if (!value || value->isEmpty())
        return;
    const QString path = *pendingPublishFile().take();
    // Quiet, because applyTitleRule may set the title input, which would otherwise refresh before
    // the draft is complete.
    m_quiet = true;
    m_state.takeFile(path);
    applyTitleRule(path);
    m_quiet = false;
    refresh();
}

// A set but null template pointer is taken and then ignored.
void PublishPage::takeTemplate()
{
    if (pendingTemplate().isNull())
        return;
    const std::shared_ptr<const TemplateInfo> t = *pendingTemplate().take();
    if (t)
        applyTemplate(*t);
}

// Only the non-empty parts of a template overwrite the inputs, and the tags are joined with
// spaces. The three setText calls trigger a single refresh at the end. Media and accounts are left
// as they are, as the toast tells the user.
void PublishPage::applyTemplate(const TemplateInfo &t)
{
    m_quiet = true;
    if (!t.title.isEmpty())
        m_title->setText(t.title);
    if (!t.description.isEmpty())
        m_desc->setText(t.description);
    if (!t.tags.isEmpty())
        m_tags->setText(t.tags.join(u' '));
    m_quiet = false;
    refresh();
    lzToast(this, QStringLiteral("已套用模板「") + t.name + QStringLiteral("」，素材和账号还得自己选"));
}

// Fills the title from the file path only when the title is empty, so a title the user typed is
// never replaced.
void PublishPage::applyTitleRule(const QString &path)
{
    if (m_title->text().isEmpty())
        m_title->setText(PublishDraft::titleFromPath(path));
}

// The draft decides whether the switch is allowed or changes anything; the page refreshes only
// when it reports true.
void PublishPage::switchKind(bool isNote)
{
    if (m_state.switchKind(isNote, engineState()))
        refresh();
}

// In note mode the file button picks images instead. For a video, only the first picked file is
// used, and the page's survival is checked after the dialog.
QCoro::Task<> PublishPage::pickFile()
{
    if (m_state.isNote) {
        co_await pickImages();
        co_return;
    }
    QPointer<PublishPage> self(this);
    const QList<PickedFile> files = co_await FilePicker::pick(this, FilePickRequest::videos());
    if (!self || files.isEmpty())
        co_return;
    m_quiet = true;
    m_state.video = files.first().path;
    m_state.videoSize = files.first().size;
    applyTitleRule(files.first().path);
    m_quiet = false;
    refresh();
}

QCoro::Task<> PublishPage::pickImages()
{
    // Refuses before opening the dialog when the strip is full. For example, with a max of 9 and 9
    // images, 9 − 9 = 0, so only the toast shows.
    const qint64 max = m_state.imageMax(engineState());
    if (max - m_state.images.size() <= 0) {
        lzToast(this, QStringLiteral("这条最多 %1 张图，先删几张再加").arg(max), true);
        co_return;
    }
    QPointer<PublishPage> self(this);
    const QList<PickedFile> files = co_await FilePicker::pick(this, FilePickRequest::images(true));
    if (!self || files.isEmpty())
        co_return;
    // The limit as it stands now: the platforms may have changed while the dialog was open.
    QStringList paths;
    for (const PickedFile &f : files)
        paths.append(f.path);
    // The draft applies the limit and reports the limit used and how many picked files did not
    // fit.
    const PublishDraft::ImagesAdded added = m_state.addImages(paths, engineState());
    m_quiet = true;
    // The title is derived from the first image of the strip, which may be an earlier image rather
    // than one just picked.
    if (!m_state.images.isEmpty())
        applyTitleRule(m_state.images.first());
    m_quiet = false;
    refresh();
    if (added.leftOver > 0)
        lzToast(this, QStringLiteral("最多 %1 张，多出来的 %2 张没加进去").arg(added.limit).arg(added.leftOver));
}

// A single-image pick; a cancelled dialog or a closed page leaves the cover unchanged.
QCoro::Task<> PublishPage::pickCover()
{
    QPointer<PublishPage> self(this);
    const QList<PickedFile> files = co_await FilePicker::pick(this, FilePickRequest::images(false));
    if (!self || files.isEmpty())
        co_return;
    setCover(files.first().path);
}

void PublishPage::setCover(std::optional<QString> path)
{
    m_state.cover = std::move(path);
    refresh();
}

// Both indexes must lie inside the current strip; otherwise nothing changes. QList::move takes the
// item out of from and puts it at to.
void PublishPage::moveImage(int from, int to)
{
    if (from < 0 || from >= m_state.images.size() || to < 0 || to >= m_state.images.size())
        return;
    m_state.images.move(from, to);
    refresh();
}

// The removed path is also dropped from libraryImages, so the two collections do not keep a path
// the strip no longer shows.
void PublishPage::removeImage(int index)
{
    if (index < 0 || index >= m_state.images.size())
        return;
    m_state.libraryImages.remove(m_state.images.takeAt(index));
    refresh();
}

// Picking appends, so m_state.plats keeps the order of clicks, and the summary tags follow that
// order.
void PublishPage::togglePlat(const QString &key)
{
    if (m_state.plats.contains(key))
        m_state.plats.removeAll(key);
    else
        m_state.plats.append(key);
    refresh();
}

// Compares only counts. When as many platforms are picked as are offered, all are cleared;
// otherwise it picks every offered platform that has accounts, without removing any.
void PublishPage::toggleAll()
{
    if (m_state.plats.size() == m_state.offered(engineState()).size()) {
        m_state.plats.clear();
        refresh();
        return;
    }
    pickAllWithAccounts();
}

// Appends in the engine's offered order and skips platforms already picked or without accounts.
// Existing picks are never removed.
void PublishPage::pickAllWithAccounts()
{
    const PublishDraft::Engine engine = engineState();
    for (const PlatformInfo &p : m_state.offered(engine))
        if (!m_state.plats.contains(p.key) && !engine.accountsOf(p.key).isEmpty())
            m_state.plats.append(p.key);
    refresh();
}

// The dialog rows edit a shared working copy of the current choice. It is written back only on
// confirm, and only if the page still exists.
QCoro::Task<> PublishPage::pickAccounts(QString key)
{
    const PublishDraft::Engine engine = engineState();
    const QList<AccountInfo> accounts = engine.accountsOf(key);
    auto working = std::make_shared<QStringList>(m_state.accountsFor(engine, key));
    QPointer<PublishPage> self(this);
    LzDialogSpec dialogSpec;
    dialogSpec.title = platformName(key) + QStringLiteral(" · 选择要发布的账号");
    dialogSpec.child = publishAccountChoice(accounts, working);
    dialogSpec.actions = {actionButton(QStringLiteral("取消"), false, LzBtnKind::plain),
                    actionButton(QStringLiteral("确定"), true, LzBtnKind::primary)};
    dialogSpec.width = 404;
    const std::optional<bool> ok = co_await showLzDialog<bool>(this, std::move(dialogSpec));
    if (!self || !ok.value_or(false))
        co_return;
    m_state.accSel[key] = *working;
    // A non-empty choice also picks the platform. An empty choice leaves the platform's pick
    // unchanged.
    if (!working->isEmpty() && !m_state.plats.contains(key))
        m_state.plats.append(key);
    refresh();
}

void PublishPage::setAdvancedOpen(bool open)
{
    m_state.advancedOpen = open;
    refresh();
}

void PublishPage::setOriginality(const QString &value)
{
    m_state.originality = value;
    refresh();
}

void PublishPage::setDraft(bool on)
{
    m_state.draft = on;
    refresh();
}

void PublishPage::setScheduled(bool on)
{
    m_state.scheduled = on;
    refresh();
}

// Goes through the input, so the bindText handler writes the draft and refreshes, just as typing
// would.
void PublishPage::setBiliTid(const QString &text) { m_advanced->biliTidInput()->setText(text); }

void PublishPage::setCategory(const QString &text) { m_advanced->categoryInput()->setText(text); }

// Syncs only the target column, where the button label and loading state live, instead of running
// a full refresh.
void PublishPage::setBusy(bool busy, const QString &progress)
{
    m_state.busy = busy;
    m_state.progress = progress;
    m_targets->sync(m_state, engineState());
}

// Clears the media, platforms, the cover and every text input. The kind, the per-platform account
// choices, originality and the advanced-open state are kept. Quiet, so eight setText calls yield
// one refresh.
void PublishPage::clearForm()
{
    m_quiet = true;
    m_state.plats.clear();
    m_state.video.reset();
    m_state.videoSize.reset();
    m_state.cover.reset();
    m_state.images.clear();
    m_state.libraryImages.clear();
    for (LzInput *input : {m_title, m_desc, m_tags, collectionInput(), categoryInput(), biliTidInput(), shortTitleInput(),
                           m_schedule})
        input->setText(QString());
    m_state.scheduled = false;
    m_state.draft = false;
    m_quiet = false;
    refresh();
}

// Ignored while busy. If the draft refuses, its text is toasted and the advanced section is opened
// when the refusal asks for it. Nothing starts in that case.
QCoro::Task<> PublishPage::submit()
{
    if (m_state.busy)
        co_return;
    const std::optional<Api> client = GatewayState::I().api();
    const PublishDraft::Engine engine = engineState();
    if (const std::optional<PublishDraft::Refusal> r = m_state.refusal(engine, client.has_value())) {
        if (r->openAdvanced)
            setAdvancedOpen(true);
        lzToast(this, r->text, true);
        co_return;
    }
    // Everything the work needs lives in this frame from here on; the page may go away meanwhile.
    const ReplyGate::Ticket ticket = m_submits.start(this);
    // The plan is built from the draft before anything awaits, so later edits or clearForm do not
    // affect the upload.
    const PublishPlan plan = m_state.plan(engine);
    setBusy(true, QStringLiteral("正在上传素材…"));
    QPointer<PublishPage> self(this);
    // Progress texts reach the button only while the page exists.
    auto progress = [self](const QString &text) {
        if (self)
            self->setBusy(true, text);
    };

    std::optional<PublishReceipt> receipt;
    QString failure;
    // Any std::exception from the run becomes the failure text that is logged and toasted.
    try {
        receipt = co_await PublishSubmission::run(*client, plan, progress);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // Logging happens before the owner check, so the result is recorded even when the page is
    // gone.
    if (receipt)
        Log::i(kPublishTag, QStringLiteral("已提交 %1 个发布任务").arg(receipt->taskCount));
    else
        Log::w(kPublishTag, QStringLiteral("发布失败：") + failure);
    if (ticket.ownerGone())
        co_return;

    // On failure the draft stays as it was, so the user can correct it and retry.
    if (!receipt) {
        setBusy(false);
        lzToast(this, failure, true);
        co_return;
    }
    // The form is cleared before the warnings dialog, so the draft is empty whether or not the
    // dialog is confirmed.
    clearForm();
    if (!receipt->warnings.isEmpty()) {
        auto *box = new QWidget;
        auto *col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(4);
        col->addWidget(new LzText(QStringLiteral("下面这些设置部分平台不支持，已自动跳过："),
                                  {.size = 13.5, .color = QColor::fromRgba(Lz::kSecondaryText), .maxLines = 0, .lineHeight = 1.7}));
        for (const QString &w : receipt->warnings)
            col->addWidget(pageGrey(QStringLiteral("· ") + w, 12.5));
        LzDialogSpec dialogSpec;
        dialogSpec.title = QStringLiteral("已提交 %1 个任务").arg(receipt->taskCount);
        dialogSpec.child = box;
        dialogSpec.actions = {actionButton(QStringLiteral("知道了"), true, LzBtnKind::primary)};
        dialogSpec.width = 420;
        co_await showLzDialog<bool>(this, std::move(dialogSpec));
        // The dialog may outlive the page, so the check is repeated before navigating.
        if (ticket.ownerGone())
            co_return;
    } else {
        lzToast(this, QStringLiteral("已提交 %1 个发布任务").arg(receipt->taskCount));
    }
    // Switched while the busy button still holds the focus, so that the focus goes on to the task centre.
    shellNavigate().set(QStringLiteral("tasks"));
    setBusy(false);
}
