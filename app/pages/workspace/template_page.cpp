/*
 * Builds the template library page and its new-template form on top of PlatformStore. The page
 * redraws in onChange, first from the constructor and then on every store change once it has been
 * shown. onChange rebuilds the card grid from the store's templates and picks the offline, empty
 * or grid view. Each card's apply button stores the template as pending and opens the publish
 * page; its delete button confirms, then reloads. The form checks the title and asks the API to
 * create the template, and a saved dialog triggers a store reload.
 */
#include "pages/workspace/template_page.h"

#include "core/gateway_state.h"
#include "start/core/log.h"
#include "core/navigation.h"
#include "core/platform_store.h"
#include "pages/workspace/engine_offline.h"
#include "pages/shell/page_frame.h"
#include "core/publish/topic_tags.h"
#include "ui/confirm_dialog.h"
#include "start/lz.h"
#include "ui/lz_accessible.h"
#include "ui/lz_body_state.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_column_grid.h"
#include "ui/lz_dialog.h"
#include "ui/lz_empty.h"
#include "ui/lz_field.h"
#include "ui/lz_flow_layout.h"
#include "ui/lz_icon_tile.h"
#include "ui/lz_input.h"
#include "ui/lz_page.h"
#include "ui/lz_page_head.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kGap = 12;

} // namespace

// Thresholds are inclusive: a width of 1000 gives 3 columns, 999 and 660 give 2, and 659 gives 1.
int templateColumns(int width)
{
    if (width >= 1000)
        return 3;
    if (width >= 660)
        return 2;
    return 1;
}

TemplateForm::TemplateForm(QWidget *parent)
    : QWidget(parent), m_name(lzInput(QStringLiteral("例如：开箱视频 · 通用"))), m_title(lzInput(QStringLiteral("发布标题"))),
      m_desc(lzInput(QStringLiteral("视频描述 / 图文正文"), {.maxLines = 4})),
      m_tags(lzInput(QStringLiteral("日常 好物 城市漫步")))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addWidget(new LzField(QStringLiteral("模板名称"), m_name, QStringLiteral("不填就用标题")));
    col->addWidget(new LzField(QStringLiteral("标题"), m_title, QString(), true));
    col->addWidget(new LzField(QStringLiteral("正文"), m_desc));
    col->addWidget(new LzField(QStringLiteral("话题"), m_tags, QStringLiteral("空格分隔，# 可省略")));
    m_errorText = new LzText(QString(), {.size = 12.5, .color = QColor::fromRgba(Lz::kDanger), .maxLines = 0});
    m_errorText->hide();
    col->addWidget(m_errorText);
    // The buttons sit in their own row so that takeFoot can move them into the dialog's action
    // row.
    m_foot = new QHBoxLayout;
    m_foot->addStretch(1);
    // Cancel ends the surrounding dialog with false, which create treats as not saved.
    m_cancel = new LzBtn(QStringLiteral("取消"), [this] { LzDialog::finishFrom(this, false); },
                         {.kind = LzBtnKind::plain, .small = true});
    m_save = new LzBtn(QStringLiteral("保存模板"), [this] { save(); }, {.kind = LzBtnKind::primary, .small = true});
    m_foot->addWidget(m_cancel);
    m_foot->addWidget(m_save);
    col->addLayout(m_foot);
}

void TemplateForm::refresh()
{
    showFormFoot(this, m_errorText, m_error, m_cancel, m_save, QStringLiteral("保存模板"), m_saving);
}

QCoro::Task<> TemplateForm::save()
{
    // formFootSave is handed m_saving, m_error and refresh, which ties the form's state and its
    // redraw to the shared save flow.
    LzFormSave steps = formFootSave(m_saving, m_error, [this] { refresh(); });
    // A title of only spaces counts as empty. A non-empty result is the error to show, and an
    // empty one lets the save go on.
    steps.check = [this] { return m_title->text().trimmed().isEmpty() ? QStringLiteral("标题不能为空") : QString(); };
    return lzSaveForm(this, std::move(steps), [this]() -> QCoro::Task<> {
        // The inputs are read and trimmed again inside the job. An empty name falls back to the
        // title, so a name of "  " with a title of "A" is saved with the name "A".
        const QString title = m_title->text().trimmed();
        const QString typedName = m_name->text().trimmed();
        // topicTags parses the topics field, whose hint asks for space-separated words with an
        // optional #.
        co_await PlatformStore::I().api().createTemplate(typedName.isEmpty() ? title : typedName, title,
                                                         m_desc->text().trimmed(), topicTags(m_tags->text()));
    });
}

// Cards are keyed by the numbered record's key and built by card, so the keeper can reuse a card
// across refreshes.
TemplatePage::TemplatePage(QWidget *parent)
    : QWidget(parent),
      m_cards({.key = [](const LzNumbered<TemplateInfo> &t) { return t.key; },
               .make = [this](const LzNumbered<TemplateInfo> &t) { return card(t.record); }})
{
    setAccessibleName(QStringLiteral("模板库"));
    m_create = new LzBtn(QStringLiteral("新建模板"), {}, {.icon = QStringLiteral("add"), .kind = LzBtnKind::primary});
    auto *head = new LzPageHead(QStringLiteral("模板库"), QStringLiteral("标题、正文、话题存成模板，发布时不用重新敲"),
                                QStringLiteral("style"), {m_create});
    m_grid = new LzColumnGrid(templateColumns, kGap);
    auto *host = new QWidget;
    auto *hostCol = new QVBoxLayout(host);
    hostCol->setContentsMargins(0, 0, 0, 2);
    hostCol->addWidget(m_grid);
    hostCol->addStretch(1);
    m_scroll = pageScroll(host);
    m_body = new LzBodyState(m_scroll);
    m_body->setStateCard(true); // "还没有模板" in a card

    framePage(this, head, m_body);
    // This first run comes before any store subscription, so the page reflects the store's current
    // state even before it is shown.
    onChange();
}

void TemplatePage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The store is followed only from the first show on, and only once. Later shows return here.
    if (m_started)
        return;
    m_started = true;
    followStore(this, [this] { onChange(); });
}

QWidget *TemplatePage::cardFor(const QString &id) const
{
    return m_cards.row(id);
}

void TemplatePage::onChange()
{
    PlatformStore &store = PlatformStore::I();
    const bool connected = store.connected();
    // While offline, the create button is given an empty function in place of create.
    m_create->setOnPressed(connected ? std::function<void()>([this] { create(); }) : std::function<void()>());
    QString key;
    // The key names the view to show. Offline keys carry the loading flag, so "offline:1" turning
    // into "offline:0" redraws the offline view when loading ends.
    if (!connected)
        key = QStringLiteral("offline:") + (store.loading() ? u'1' : u'0');
    else if (store.templates().isEmpty())
        key = QStringLiteral("empty");
    else
        key = QStringLiteral("grid");

    // The grid is refreshed on every connected change, even when the key stays "grid", because
    // template contents can change without the key changing.
    if (connected) {
        // Cards whose template did not change are kept.
        const QList<QWidget *> cards =
            m_cards.update(lzNumbered(store.templates(), [](const TemplateInfo &t) { return t.id; }), nullptr);
        m_grid->setCells(cards);
    }
    // The body view is swapped only when the key changes. An update with the same key leaves the
    // current view in place.
    if (key == m_stateKey)
        return;
    m_stateKey = key;
    if (!connected) {
        // The offline view's retry action reloads the store.
        m_body->showOffline(engineOffline(QStringLiteral("模板库要等引擎"),
                                          QStringLiteral("模板存在执行器上，换台电脑用同一套文案。引擎没起就读不到。"),
                                          {QStringLiteral("模板库"), QStringLiteral("套用到发布"), QStringLiteral("套用到定时队列")},
                                          [] { PlatformStore::I().load(std::nullopt, true); }, store.loading()));
    } else if (key == QLatin1String("empty")) {
        // This empty state has its own create button. It always works, because this branch is
        // reached only when connected.
        m_body->showEmpty(QStringLiteral("还没有模板"),
                          QStringLiteral("比如「每天 20:00 主号更新」：标题一行、正文一段、话题三个。\n建好之后，发布和定时队列都能直接套。"),
                          QStringLiteral("style"),
                          new LzBtn(QStringLiteral("建一个"), [this] { create(); },
                                    {.icon = QStringLiteral("add"), .kind = LzBtnKind::primary}));
    } else {
        m_body->showContent();
    }
}

QWidget *TemplatePage::card(const TemplateInfo &t)
{
    auto *c = new LzCard(nullptr, {.padding = QMargins(16, 14, 16, 14)});
    QVBoxLayout *col = c->body();
    col->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new LzIconTile(QStringLiteral("style"), 30, 9, QColor::fromRgba(Lz::kBrandTint), 16,
                                   QColor::fromRgba(Lz::kBrand)));
    head->addWidget(new LzText(t.name, {.size = 14, .weight = 700, .color = QColor::fromRgba(Lz::kText)}), 1);
    // The use count appears only once the template has been used.
    if (t.useCount > 0)
        head->addWidget(new LzText(QStringLiteral("用 %1 次").arg(t.useCount),
                                   {.size = 11.5, .color = QColor::fromRgba(Lz::kMutedText)}));
    col->addLayout(head);
    // An empty title shows a placeholder, and long titles are capped at two lines.
    col->addWidget(new LzText(t.title.isEmpty() ? QStringLiteral("（无标题）") : t.title,
                              {.size = 13, .weight = 500, .color = QColor::fromRgba(Lz::kText), .maxLines = 2}));
    if (!t.description.isEmpty())
        col->addWidget(new LzText(t.description, {.size = 12.5, .color = QColor::fromRgba(Lz::kSecondaryText),
                                                  .maxLines = 3, .lineHeight = 1.5}));
    if (!t.tags.isEmpty()) {
        auto *tags = new QWidget;
        auto *flow = new LzFlowLayout(6, 6, tags);
        flow->setContentsMargins(0, 0, 0, 0);
        // At most the first five tags are shown, each prefixed with #. With fewer than five, mid
        // returns them all.
        for (const QString &tag : t.tags.mid(0, 5))
            flow->addWidget(new LzTag(QStringLiteral("#") + tag, LzTagTone::blue));
        col->addWidget(tags);
    }
    col->addStretch(1);
    auto *actions = new QHBoxLayout;
    // Both buttons capture the template by value, so they act on the record the card was built
    // from.
    auto *applyBtn = new LzBtn(QStringLiteral("套用到发布"), [this, t] { apply(t); },
                               {.icon = QStringLiteral("bolt"), .kind = LzBtnKind::soft, .tiny = true});
    auto *removeBtn =
        new LzBtn(QStringLiteral("删除"), [this, t] { remove(t); }, {.kind = LzBtnKind::ghost, .tiny = true});
    // The card's buttons say which template they act on.
    LzAccessible::setDescription(applyBtn, t.name);
    LzAccessible::setDescription(removeBtn, t.name);
    actions->addWidget(applyBtn);
    actions->addStretch(1);
    actions->addWidget(removeBtn);
    col->addLayout(actions);
    return c;
}

QCoro::Task<> TemplatePage::create()
{
    QPointer<TemplatePage> self(this);
    auto *form = new TemplateForm;
    LzDialogSpec dialogSpec{.title = QStringLiteral("新建模板"),
               .subtitle = QStringLiteral("把常发的文案存下来，发布页一键套用"),
               .child = form,
               .actions = form->takeFoot(),
               .width = 480};
    // A dialog closed without a value counts as not saved. Only true reloads the store, which
    // makes the new card appear.
    const std::optional<bool> saved = co_await showLzDialog<bool>(this, std::move(dialogSpec));
    if (saved.value_or(false))
        PlatformStore::I().load(std::nullopt, true);
}

QCoro::Task<> TemplatePage::remove(TemplateInfo t)
{
    ConfirmOptions confirm{.title = QStringLiteral("删除模板"),
               .message = QStringLiteral("「") + t.name + QStringLiteral("」会被删掉，已经发出去的内容不受影响。"),
               .confirm = QStringLiteral("删除"),
               .danger = true};
    // The job captures only the id. The API delete runs inside it, behind the confirmation.
    return removeThenReload(this, std::move(confirm), [id = t.id]() -> QCoro::Task<> {
        co_await PlatformStore::I().api().deleteTemplate(id);
    });
}

QCoro::Task<> TemplatePage::apply(TemplateInfo t)
{
    QPointer<TemplatePage> self(this);
    // The template is made pending before the API call, so it reaches the editor even if recording
    // the use fails.
    pendingTemplate().set(std::make_shared<const TemplateInfo>(t));
    try {
        co_await PlatformStore::I().api().useTemplate(t.id);
    } catch (const std::exception &e) {
        // The template stays pending; the editor takes it the next time it opens.
        Log::w(QStringLiteral("template"), QStringLiteral("记录模板使用失败：") + failureText(e));
        co_return;
    }
    // The page may be gone after the await. Navigation to publish happens only if the page still
    // exists and the use was recorded.
    if (self)
        shellNavigate().set(QStringLiteral("publish"));
}
