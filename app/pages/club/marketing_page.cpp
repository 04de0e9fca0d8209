/*
 * Builds the copy-writing tool page: a filterable tool list on the left, fed by a ClubBoard, and
 * on the right a header for the chosen tool, topic and extra inputs, a generate button with
 * example chips, and a result card. load() fetches the tools; each reply selects the first tool,
 * restyles the rows kept and rebuilds the header. select() switches tools, clears the result and
 * rebuilds header and result. generate() sends the topic for the selected key through a per-tool
 * ReplyGate and shows the reply only if its run is the latest and its tool is still selected. The
 * header, examples and result are deleted and rebuilt whole on each change.
 */
#include "pages/club/marketing_page.h"

#include "start/core/log.h"
#include "start/core/session.h"
#include "pages/club/club_common.h"
#include "pages/club/club_parts.h"
#include "start/lz.h"
#include "ui/lz_accessible.h"
#include "ui/lz_body_state.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_empty.h"
#include "ui/lz_field.h"
#include "ui/lz_flow_layout.h"
#include "ui/lz_hover_tile.h"
#include "ui/lz_icon_tile.h"
#include "ui/lz_input.h"
#include "ui/lz_page.h"
#include "ui/lz_page_head.h"
#include "ui/lz_search.h"
#include "ui/lz_section_title.h"
#include "ui/lz_press.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Used both as the board's tag and as the log tag for generate failures.
const QString kMarketingTag = QStringLiteral("marketing");

// A grey tag that runs onTap when tapped: the kit's press, so a Tab stop with the focus mark that
// Space and Return tap too, and a button to a reader.
class TapTag : public LzTag
{
public:
    TapTag(const QString &label, std::function<void()> onTap) : LzTag(label, LzTagTone::gray)
    {
        new LzPress(this, std::move(onTap));
        LzAccessible::setRole(this, QAccessible::Button);
    }
};

} // namespace

QColor MarketingPage::colour(const QString &text)
{
    static const QRegularExpression strict(QStringLiteral("^#(?:[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    if (!strict.match(text).hasMatch())
        return QColor::fromRgba(Lz::kBrand);
    // Six or eight hex digits after '#' are required; "#FF8800" becomes 0xFF8800 | 0xFF000000,
    // opaque. For "#80FF8800" the OR overwrites the alpha byte, so it also gives 0xFFFF8800.
    // "#fff" or "red" fail the match and get the brand colour.
    return QColor(QRgb(text.mid(1).toUInt(nullptr, 16) | 0xFF000000u));
}

MarketingPage::MarketingPage(QWidget *parent) : QWidget(parent), m_api(Session::I().origin())
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new LzPageHead(QStringLiteral("AI 营销工具箱"), QStringLiteral("选一个工具，填主题，直接出成品文案"),
                                     QStringLiteral("auto_awesome"), {ClubParts::refreshButton([this] { load(); })}));

    auto *split = new QHBoxLayout;
    split->setSpacing(14);
    column->addLayout(split, 1);

    // The tool list card.
    auto *listInner = new QWidget;
    auto *listCol = new QVBoxLayout(listInner);
    listCol->setContentsMargins(0, 0, 0, 0);
    listCol->setSpacing(10);
    LzSearchOptions fo;
    // m_filter is set before refresh() so the board's visible hook, which calls shown(), sees the
    // new text on every keystroke.
    fo.onChanged = [this](const QString &t) {
        m_filter = t.trimmed();
        m_board->refresh();
    };
    m_filterBox = new LzSearch(QStringLiteral("搜索工具…"), fo);
    listCol->addWidget(m_filterBox);
    auto *rows = new QWidget;
    auto *rowCol = new QVBoxLayout(rows);
    rowCol->setContentsMargins(0, 0, 0, 0);
    rowCol->setSpacing(2);
    rowCol->addStretch(1);
    QWidget *scroll = ClubParts::scrolling(rows);
    scroll->setMaximumHeight(560);
    m_board = std::make_unique<ClubBoard<MarketTool>>(
        this, scroll, rowCol,
        ClubBoardTexts{.tag = kMarketingTag, .failedTitle = QStringLiteral("没拉到工具")},
        ClubBoard<MarketTool>::Rows{
            .make = [this](const MarketTool &t, bool) {
                // Both tile colours come from the tool's own colour texts, falling back to the
                // brand colour when malformed.
                auto *tile = new LzIconTile(QStringLiteral("bolt"), 26, 7, colour(t.bg), 15, colour(t.color));
                // A row is made already marked when its key matches the current selection.
                const bool sel = m_sel && m_sel->k == t.k;
                return ClubParts::toolRow(tile, t.name, t.desc, sel, [this, t] { select(t); });
            },
            .key = [](const MarketTool &t) { return t.k; },
            .place = [rowCol, rows, scroll](const QList<QWidget *> &ws) {
                lzPlaceRows(rowCol, ws);
                // The list grows with its rows up to its limit and scrolls beyond it.
                scroll->setMinimumHeight(qMin(560, rows->sizeHint().height()));
            },
            .visible = [this](const QList<MarketTool> &) { return shown(); },
            .onReply = [this](const QList<MarketTool> &list) {
                // Each reply resets the selection to the first tool, or to none on an empty list.
                // The loop below runs only for a non-empty list, so m_sel is always set where it
                // is read there.
                m_sel = list.isEmpty() ? std::nullopt : std::optional<MarketTool>(list.first());
                // Kept rows show the new choice; the rows made next take it as they are made.
                for (const MarketTool &t : list)
                    if (auto *tile = qobject_cast<LzHoverTile *>(m_board->row(t.k)))
                        ClubParts::markToolRow(tile, t.k == m_sel->k);
                // Runs are tracked per tool, so the button's loading state is recomputed for the
                // newly selected key.
                m_gen->setLoading(generating());
                rebuildHeader();
            }},
        24, false);
    m_board->setRetry([this] { load(); });
    listCol->addWidget(m_board->body());
    listCol->addStretch(1);
    auto *listCard = new LzCard(listInner);
    listCard->setFixedWidth(300);
    split->addWidget(listCard, 0, Qt::AlignTop);

    // The work area: the input card and the result card.
    auto *work = new QVBoxLayout;
    work->setSpacing(14);
    split->addLayout(work, 1);

    auto *inputInner = new QWidget;
    auto *inputCol = new QVBoxLayout(inputInner);
    inputCol->setContentsMargins(0, 0, 0, 0);
    inputCol->setSpacing(12);
    // An empty holder; rebuildHeader() puts a fresh header widget into it each time.
    m_headBox = new QVBoxLayout;
    m_headBox->setContentsMargins(0, 0, 0, 0);
    inputCol->addLayout(m_headBox);
    m_topic = new LzInput(QStringLiteral("例如：独立开发者做的 Chrome 书签整理工具"));
    inputCol->addWidget(new LzField(QStringLiteral("主题 / 产品"), m_topic));
    LzInputOptions eo;
    eo.maxLines = 2;
    eo.minLines = 2;
    m_extra = new LzInput(QStringLiteral("比如：语气口语化一点，面向 25-35 岁上班族"), eo);
    inputCol->addWidget(new LzField(QStringLiteral("补充要求（可选）"), m_extra));
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    LzBtnOptions go;
    go.icon = QStringLiteral("auto_awesome");
    m_gen = new LzBtn(QStringLiteral("生成"), [this] { generate(); }, go);
    actions->addWidget(m_gen);
    // Holder for the example tags, which rebuildHeader() also replaces.
    m_exampleBox = new QVBoxLayout;
    m_exampleBox->setContentsMargins(0, 7, 0, 0);
    actions->addLayout(m_exampleBox, 1);
    inputCol->addLayout(actions);
    work->addWidget(new LzCard(inputInner));

    auto *resultInner = new QWidget;
    m_resultBox = new QVBoxLayout(resultInner);
    m_resultBox->setContentsMargins(0, 0, 0, 0);
    m_resultBox->setSpacing(10);
    auto *resultCard = new LzCard(resultInner);
    resultCard->setMinimumHeight(260);
    work->addWidget(resultCard, 1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new LzPage(content, 1560, true));

    // The rebuilds need the holders and m_topic created above; with no selection and no result
    // they show the placeholder name and the empty result, and load() then requests the tools.
    rebuildHeader();
    rebuildResult();
    load();
}

MarketingPage::~MarketingPage() = default;

QWidget *MarketingPage::toolList() const
{
    return m_board->body();
}

// Matching is a case-sensitive substring test on name, category or description; an empty filter
// returns every record.
QList<MarketTool> MarketingPage::shown() const
{
    if (m_filter.isEmpty())
        return m_board->records();
    QList<MarketTool> out;
    for (const MarketTool &t : m_board->records()) {
        if (t.name.contains(m_filter) || t.cat.contains(m_filter) || t.desc.contains(m_filter))
            out << t;
    }
    return out;
}

void MarketingPage::select(const MarketTool &tool)
{
    // The previous key is kept so both the old and the new row are restyled; a row that is not an
    // LzHoverTile, or a null one, is skipped by the cast.
    const QString was = m_sel ? m_sel->k : QString();
    m_sel = tool;
    // Any result belongs to the previous tool, so it is dropped.
    m_result.reset();
    m_gen->setLoading(generating());
    for (const QString &key : {was, tool.k})
        if (auto *tile = qobject_cast<LzHoverTile *>(m_board->row(key)))
            ClubParts::markToolRow(tile, key == tool.k);
    rebuildHeader();
    rebuildResult();
}

void MarketingPage::toast(const QString &text)
{
    lzQueuedToast(this, text);
}

QCoro::Task<> MarketingPage::load()
{
    const ClubApi api = m_api;
    return m_board->load([api] { return api.marketingTools(); });
}

QCoro::Task<> MarketingPage::generate()
{
    const QString topic = m_topic->text().trimmed();
    // The trimmed topic needs at least two characters: "a" only toasts, "ab" is sent.
    if (topic.size() < 2) {
        toast(QStringLiteral("先填主题或产品名"));
        co_return;
    }
    const QString tool = selectedKey();
    // One run per tool at a time: a second tap while that tool's request is out does nothing,
    // while other tools can still run.
    if (m_runs.busy(tool))
        co_return;
    const ReplyGate::Ticket run = m_runs.start(this, tool);
    // The page may be destroyed during the await, so every resumption checks self before touching
    // members.
    QPointer<MarketingPage> self(this);
    const ClubApi api = m_api;
    // Topic and extra are read before the await, so edits made while waiting do not change this
    // request.
    const QString extra = m_extra->text().trimmed();
    m_gen->setLoading(true);
    try {
        const MarketResult r = co_await api.marketingGenerate(tool, topic, extra);
        if (!self)
            co_return;
        // The ticket is consulted before the button state is recomputed, and its answer decides
        // whether the reply may be shown.
        const bool latest = run.admit();
        m_gen->setLoading(generating());
        if (!latest || selectedKey() != tool)
            co_return; // written for a tool no longer chosen
        m_result = r;
        rebuildResult();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // Failures always update the button and log a warning, but toast only for the latest run
        // of a tool still selected.
        const bool latest = run.admit();
        m_gen->setLoading(generating());
        const QString text = clubFailure(e);
        Log::w(kMarketingTag, text);
        if (latest && selectedKey() == tool)
            toast(text);
    }
}

QString MarketingPage::selectedKey() const
{
    return m_sel ? m_sel->k : QStringLiteral("advice");
}

void MarketingPage::rebuildHeader()
{
    // Deleting a null pointer on the first call does nothing; deleting the old widget also takes
    // it out of its layout before the new one is added. m_headName is replaced too, so
    // headerName() returns the current label.
    delete m_head;
    m_head = new QWidget;
    auto *row = new QHBoxLayout(m_head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    if (m_sel)
        row->addWidget(new LzIconTile(QStringLiteral("auto_awesome"), 30, 8, colour(m_sel->bg), 17, colour(m_sel->color)));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    m_headName = new LzText(m_sel ? m_sel->name : QStringLiteral("选一个工具"),
                            {.size = 15, .weight = 600, .color = QColor::fromRgba(Lz::kText)});
    names->addWidget(m_headName);
    if (m_sel)
        names->addWidget(new LzText(m_sel->cat + QStringLiteral(" · ") + m_sel->desc,
                                    {.size = 12, .color = QColor::fromRgba(Lz::kMutedText)}));
    row->addLayout(names, 1);
    // The category tag appears only when a tool is selected and its category is non-empty.
    if (m_sel && !m_sel->cat.isEmpty())
        row->addWidget(new LzTag(m_sel->cat, LzTagTone::brand));
    m_headBox->addWidget(m_head);

    delete m_examples;
    m_examples = new QWidget;
    auto *flow = new LzFlowLayout(6, 6, m_examples);
    flow->setContentsMargins(0, 0, 0, 0);
    if (m_sel) {
        // At most three examples; each tag copies its example (without the "试试：" prefix) into the
        // topic input.
        for (const QString &ex : m_sel->examples.mid(0, 3))
            flow->addWidget(new TapTag(QStringLiteral("试试：") + ex, [this, ex] { m_topic->setText(ex); }));
    }
    m_exampleBox->addWidget(m_examples);
}

void MarketingPage::rebuildResult()
{
    // Same delete-and-rebuild as the header, so the result card holds one widget at a time.
    delete m_resultWidget;
    m_resultWidget = new QWidget;
    auto *col = new QVBoxLayout(m_resultWidget);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    if (!m_result) {
        col->addStretch(1);
        col->addWidget(new LzEmpty(QStringLiteral("还没有生成内容"), QStringLiteral("左边选工具，上面填主题，点「生成」"),
                                   QStringLiteral("auto_awesome")));
        col->addStretch(1);
    } else {
        auto *trailing = new QWidget;
        auto *t = new QHBoxLayout(trailing);
        t->setContentsMargins(0, 0, 0, 0);
        t->setSpacing(8);
        if (m_result->fallback)
            t->addWidget(new LzTag(QStringLiteral("本地规则生成"), LzTagTone::orange));
        // One copy of the output feeds both the copy button and the output box.
        const QString output = m_result->output;
        t->addWidget(ClubParts::copyButton(this, QStringLiteral("复制"), output, QStringLiteral("已复制到剪贴板")));
        col->addWidget(new LzSectionTitle(QStringLiteral("生成结果"), QStringLiteral("article"), trailing));
        col->addWidget(ClubParts::outputBox(output, font()), 1);
    }
    m_resultBox->addWidget(m_resultWidget);
}
