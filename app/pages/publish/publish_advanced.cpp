/*
 * Builds the collapsible advanced-settings section of the publish form. A header toggles a body
 * that holds the cover, collection, Bilibili partition with preset chips, a category input or a
 * Zhihu drop-down, the short title, the draft switch, the originality chips, warning lines and an
 * empty note. The constructor makes every widget once; the controls only forward to m_actions
 * callbacks. sync then reads a PublishDraft for one engine and shows, hides and updates those
 * widgets in place. warningLines reads back the warnings currently shown.
 */
#include "pages/publish/publish_advanced.h"

#include "core/api.h"
#include "pages/publish/publish_controls.h"
#include "core/publish/publish_draft.h"
#include "start/lz.h"
#include "ui/lz_accessible.h"
#include "ui/lz_btn.h"
#include "ui/lz_chip.h"
#include "ui/lz_field.h"
#include "ui/lz_flow_layout.h"
#include "ui/lz_icon.h"
#include "ui/lz_input.h"
#include "ui/lz_select.h"
#include "ui/lz_switch.h"
#include "ui/lz_tap.h"
#include "ui/lz_text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// A muted-colour label, one line unless maxLines is given.
LzText *advancedGrey(const QString &t, qreal size = 12, int maxLines = 1)
{
    return new LzText(t, {.size = size, .color = QColor::fromRgba(Lz::kMutedText), .maxLines = maxLines});
}

} // namespace

PublishAdvanced::PublishAdvanced(Actions actions, QWidget *parent) : QWidget(parent), m_actions(std::move(actions))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 14);
    col->setSpacing(0);

    // Header: the whole row toggles the section.
    auto *headRow = new QWidget;
    auto *head = new QHBoxLayout(headRow);
    head->setContentsMargins(12, 10, 12, 10);
    head->setSpacing(8);
    head->addWidget(new LzIcon(QStringLiteral("tune"), 16, QColor::fromRgba(Lz::kBrand)));
    head->addWidget(new LzText(QStringLiteral("进阶设置"), {.size = 13.5, .weight = 600, .color = QColor::fromRgba(Lz::kText)}));
    m_summary = advancedGrey(QStringLiteral("封面 / 合集 / 分区"));
    head->addWidget(m_summary);
    head->addStretch(1);
    m_arrow = new LzIcon(QStringLiteral("expand_more"), 18, QColor::fromRgba(Lz::kMutedText));
    head->addWidget(m_arrow);
    auto *headBox = new PublishBox(QColor::fromRgba(Lz::kPage), QColor::fromRgba(Lz::kLine), 1, 10);
    auto *headBoxLayout = new QVBoxLayout(headBox);
    headBoxLayout->setContentsMargins(0, 0, 0, 0);
    headBoxLayout->addWidget(headRow);
    // The tap only calls toggleOpen; the arrow and the body change on the next sync, which reads
    // s.advancedOpen.
    m_header = new LzTap(headBox, [this] { m_actions.toggleOpen(); });
    m_header->setAccessibleName(QStringLiteral("进阶设置"));
    col->addWidget(m_header);

    m_body = new QWidget;
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(4, 12, 4, 0);
    body->setSpacing(0);
    col->addWidget(m_body);

    // Cover.
    m_coverRow = new QWidget;
    auto *coverRow = new QHBoxLayout(m_coverRow);
    coverRow->setContentsMargins(0, 0, 0, 14);
    coverRow->setSpacing(8);
    m_coverText = new LzText(QString(), {.size = 12.5, .color = QColor::fromRgba(Lz::kSecondaryText), .maxLines = 2});
    coverRow->addWidget(m_coverText, 1);
    // Both cover buttons only forward; sync sets the cover text and button labels from the draft.
    m_coverRemove = new LzBtn(QStringLiteral("去掉"), [this] { m_actions.removeCover(); },
                              {.kind = LzBtnKind::ghost, .tiny = true});
    coverRow->addWidget(m_coverRemove);
    m_coverPick = new LzBtn(QStringLiteral("选封面"), [this] { m_actions.pickCover(); },
                            {.kind = LzBtnKind::soft, .tiny = true});
    coverRow->addWidget(m_coverPick);
    body->addWidget(m_coverRow);

    // Collection.
    m_collection = lzInput(QStringLiteral("例如「AI 工具实测」"));
    m_collectionField = new LzField(QStringLiteral("加入合集"), m_collection, QStringLiteral("合集得先在平台上建好，填名字，不是 id"));
    body->addWidget(m_collectionField);

    // Bilibili partition.
    auto *biliBox = new QWidget;
    auto *biliCol = new QVBoxLayout(biliBox);
    biliCol->setContentsMargins(0, 0, 0, 0);
    biliCol->setSpacing(8);
    m_biliTid = lzInput(QStringLiteral("21"), {.keyboard = LzKeyboard::number});
    biliCol->addWidget(m_biliTid);
    auto *chips = new QWidget;
    auto *flow = new LzFlowLayout(8, 8, chips);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const PublishDraft::Preset &p : PublishDraft::biliPresets()) {
        const QString id = QString::number(p.id);
        // Each chip is labelled with the preset's name and id, and a tap sends that id as text
        // through setBiliTid.
        auto *chip = new LzChip(QString::fromUtf8(p.name) + u' ' + id, false, [this, id] { m_actions.setBiliTid(id); });
        flow->addWidget(chip);
        // m_presets keeps the order of biliPresets(), and sync indexes both with the same i.
        m_presets.append(chip);
    }
    biliCol->addWidget(chips);
    m_biliField = new LzField(QStringLiteral("B 站分区"), biliBox, QStringLiteral("必填：填数字分区 ID，填分区名会发布失败"), true);
    body->addWidget(m_biliField);

    // Category: an input, or Zhihu's drop-down of its own values.
    m_category = lzInput(QStringLiteral("科技"));
    m_categoryField = new LzField(QStringLiteral("分类"), m_category, QStringLiteral("视频号的原创分类，可留空"));
    body->addWidget(m_categoryField);
    m_zhihuBox = new LzSelect;
    // activated fires only on a user's choice. An index outside m_zhihuValues sends nothing.
    connect(m_zhihuBox, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < m_zhihuValues.size())
            m_actions.setCategory(m_zhihuValues[index]);
    });
    m_zhihuField = new LzField(QStringLiteral("领域"), m_zhihuBox, QStringLiteral("只能选平台给定的领域，可留空"));
    body->addWidget(m_zhihuField);

    // Short title.
    m_shortTitle = lzInput(QStringLiteral("可留空"));
    m_shortTitleField = new LzField(QStringLiteral("短标题"), m_shortTitle, QStringLiteral("视频号专有，列表里显示的那一行"));
    body->addWidget(m_shortTitleField);

    // Draft.
    m_draft = new LzSwitch(QStringLiteral("存为草稿（不直接发出去）"), false, [this](bool on) { m_actions.setDraft(on); });
    m_draftRow = new QWidget;
    auto *draftRow = new QHBoxLayout(m_draftRow);
    draftRow->setContentsMargins(0, 0, 0, 14);
    draftRow->addWidget(m_draft);
    draftRow->addStretch(1);
    body->addWidget(m_draftRow);

    // Originality.
    m_originalityRow = new QWidget;
    auto *orig = new QHBoxLayout(m_originalityRow);
    orig->setContentsMargins(0, 0, 0, 14);
    orig->setSpacing(8);
    orig->addWidget(new LzText(QStringLiteral("原创声明"), {.size = 12.5, .weight = 500, .color = QColor::fromRgba(Lz::kSecondaryText)}));
    // The two chips send the fixed values "original" and "reprint"; sync sets which one is
    // selected.
    m_original = new LzChip(QStringLiteral("原创"), true, [this] { m_actions.setOriginality(QStringLiteral("original")); });
    m_reprint = new LzChip(QStringLiteral("转载"), false, [this] { m_actions.setOriginality(QStringLiteral("reprint")); });
    orig->addWidget(m_original);
    orig->addWidget(m_reprint);
    orig->addWidget(advancedGrey(QStringLiteral("知乎必填")));
    orig->addStretch(1);
    body->addWidget(m_originalityRow);

    // The holder starts empty; sync adds warning labels to it as needed.
    auto *warnHolder = new QWidget;
    m_warningBox = new QVBoxLayout(warnHolder);
    m_warningBox->setContentsMargins(0, 0, 0, 0);
    m_warningBox->setSpacing(4);
    body->addWidget(warnHolder);
    m_emptyNote = advancedGrey(QStringLiteral("不填也能发，这些参数各平台都有默认值。"), 12, 0);
    body->addWidget(m_emptyNote);
}

// Counts only labels visible relative to m_body, so leftover hidden labels from an earlier, longer
// list are skipped.
QStringList PublishAdvanced::warningLines() const
{
    QStringList out;
    for (LzText *t : m_warnings)
        if (t->isVisibleTo(m_body))
            out.append(t->text());
    return out;
}

// The whole section hides when the engine has no advanced fields. The summary, arrow and expanded
// state update even while closed, but the body's parts update only while open, so a closed body
// keeps what it was last given.
void PublishAdvanced::sync(const PublishDraft &s, const PublishDraft::Engine &engine)
{
    const PublishDraft::Advanced a = s.advanced(engine);
    publishSetShown(this, a.any());
    if (!a.any())
        return;
    const int filled = s.filledCount(engine);
    const QStringList warnings = s.warnings(engine);
    // With nothing filled the default summary shows; with 2 filled it reads "已填 2 项".
    m_summary->setText(filled == 0 ? QStringLiteral("封面 / 合集 / 分区") : QStringLiteral("已填 %1 项").arg(filled));
    const QString arrow = s.advancedOpen ? QStringLiteral("expand_less") : QStringLiteral("expand_more");
    if (m_arrow->name() != arrow)
        m_arrow->setName(arrow);
    LzAccessible::setExpanded(m_header, s.advancedOpen);
    publishSetShown(m_body, s.advancedOpen);
    if (!s.advancedOpen)
        return;

    publishSetShown(m_coverRow, a.cover);
    m_coverText->setText(s.cover ? QStringLiteral("封面：") + Api::fileNameOf(*s.cover)
                                 : QStringLiteral("封面：默认从视频里截一帧"));
    publishSetShown(m_coverRemove, s.cover.has_value());
    m_coverPick->setText(s.cover ? QStringLiteral("换一张") : QStringLiteral("选封面"));
    publishSetShown(m_collectionField, a.collection);
    publishSetShown(m_biliField, a.partition);
    // A preset chip is selected only when the trimmed text parses to a value equal to that
    // preset's id; every other chip is cleared.
    const std::optional<qint64> tid = PublishDraft::parseTid(s.biliTid.trimmed());
    for (int i = 0; i < m_presets.size(); ++i) {
        const bool on = tid && *tid == PublishDraft::biliPresets()[i].id;
        if (m_presets[i]->isSelected() != on)
            m_presets[i]->setSelected(on);
    }
    // The plain category input shows only when the engine has a category and no Zhihu data; the
    // Zhihu drop-down shows only when it has both.
    publishSetShown(m_categoryField, a.category && !a.zhihu);
    publishSetShown(m_zhihuField, a.category && a.zhihu.has_value());
    if (a.zhihu) {
        // The drop-down is rebuilt only when its values change. Signals are blocked, so clearing
        // and refilling emit nothing from the combo.
        if (a.zhihu->categoryValues != m_zhihuValues) {
            m_zhihuValues = a.zhihu->categoryValues;
            const QSignalBlocker block(m_zhihuBox);
            m_zhihuBox->clear();
            m_zhihuBox->addItems(m_zhihuValues);
        }
        if (a.zhihu->name != m_zhihuName) {
            m_zhihuName = a.zhihu->name;
            m_zhihuField->labelText()->setText(m_zhihuName + QStringLiteral("领域"));
        }
        // at is -1 when the category is not among the values, and setting -1 leaves the drop-down
        // with no selection.
        const int at = int(m_zhihuValues.indexOf(s.category));
        if (m_zhihuBox->currentIndex() != at) {
            const QSignalBlocker block(m_zhihuBox);
            m_zhihuBox->setCurrentIndex(at);
        }
    }
    publishSetShown(m_shortTitleField, a.shortTitle);
    publishSetShown(m_draftRow, a.draft);
    m_draft->setOn(s.draft);
    publishSetShown(m_originalityRow, a.originality);
    // Exactly one chip ends up selected; reprint is chosen for any originality other than
    // "original", including an empty one.
    const bool original = s.originality == QLatin1String("original");
    if (m_original->isSelected() != original)
        m_original->setSelected(original);
    if (m_reprint->isSelected() == original)
        m_reprint->setSelected(!original);

    // Warning lines, reused in place.
    while (m_warnings.size() < warnings.size()) {
        // Labels are added only while there are fewer labels than warnings and are never removed,
        // so extra labels are hidden rather than deleted.
        auto *line = new LzText(QString(), {.size = 12, .color = QColor::fromRgba(Lz::kWarning), .maxLines = 0});
        m_warningBox->addWidget(line);
        m_warnings.append(line);
        publishRelayout(m_body);
    }
    // With 3 labels and 1 warning, the first label gets "· " plus the text, and the other two are
    // hidden with their old text.
    for (int i = 0; i < m_warnings.size(); ++i) {
        if (i < warnings.size())
            m_warnings[i]->setText(QStringLiteral("· ") + warnings[i]);
        publishSetShown(m_warnings[i], i < warnings.size());
    }
    // The note shows only when nothing is filled and there are no warnings.
    publishSetShown(m_emptyNote, filled == 0 && warnings.isEmpty());
}
