/*
 * Implements the tools page. A ClubBoard lists ToolItem rows on the left, and rebuildPanel()
 * recreates the right-hand panel with the chosen tool's inputs, a run button, and either the last
 * output or usage tips. m_sel holds the chosen tool. select(), setMode(), each list reply and a
 * finished run all update state and then call rebuildPanel(). run() sends the typed text, the
 * length and the mode to runTool, using a ReplyGate ticket whose admit() decides whether the
 * answer is used. m_input and m_len are created once and moved from panel to panel, so their text
 * survives every rebuild.
 */
#include "pages/club/tools_page.h"

#include "start/core/log.h"
#include "start/core/session.h"
#include "pages/club/club_common.h"
#include "pages/club/club_parts.h"
#include "start/lz.h"
#include "ui/lz_body_state.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_chip.h"
#include "ui/lz_divider.h"
#include "ui/lz_empty.h"
#include "ui/lz_field.h"
#include "ui/lz_hover_tile.h"
#include "ui/lz_icon.h"
#include "ui/lz_icon_tile.h"
#include "ui/lz_input.h"
#include "ui/lz_page.h"
#include "ui/lz_page_head.h"
#include "ui/lz_section_title.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString kToolsTag = QStringLiteral("tools");

// Decodes a UTF-8 literal into a QString.
QString s(const char *text) { return QString::fromUtf8(text); }

} // namespace

QString ToolsPage::iconOf(const QString &endpoint)
{
    static const QHash<QString, QString> icons{{s("json"), s("data_object")},  {s("base64"), s("swap_horiz")},
                                               {s("uuid"), s("fingerprint")},  {s("password"), s("key")},
                                               {s("timestamp"), s("schedule")}, {s("md5"), s("tag")},
                                               {s("wordcount"), s("text_fields")}};
    // Unknown endpoints get the "build" icon.
    return icons.value(endpoint, s("build"));
}

QString ToolsPage::hintOf(const QString &endpoint)
{
    static const QHash<QString, QString> hints{{s("json"), s("把 JSON 粘进来，自动格式化并校验")},
                                               {s("base64"), s("要编码或解码的文本")},
                                               {s("md5"), s("要计算 MD5 的文本")},
                                               {s("wordcount"), s("要统计字数的文本")}};
    // Endpoints without their own hint, including the empty one used at construction, get the
    // default hint.
    return hints.value(endpoint, s("输入内容"));
}

QStringList ToolsPage::tipsOf(const QString &endpoint)
{
    if (endpoint == u"json")
        return {s("粘进来的 JSON 会先校验再格式化，报错会指出第几行"), s("大文件建议先压缩再粘"), s("格式化结果可以直接复制回代码里")};
    if (endpoint == u"base64")
        return {s("编码用 UTF-8，中文不会乱码"), s("解码失败通常是原文里混进了空格"), s("图片转 Base64 建议走「编码」再贴进接口")};
    if (endpoint == u"md5")
        return {s("MD5 只适合校验，不要用来存密码"), s("同一段文本永远得到同一个值"), s("对比两个值是否一致最快")};
    if (endpoint == u"wordcount")
        return {s("中文按字算，英文按词算"), s("会一起统计标点和空行"), s("写文案时先看一眼长度，避免平台截断")};
    // uuid, password, timestamp and any unknown endpoint share these default tips.
    return {s("填好输入点「运行」，结果会出现在这里"), s("结果可以一键复制"), s("同一页反复运行不会污染上一次结果")};
}

bool ToolsPage::needsNoInput(const QString &endpoint)
{
    // These three run without text. run() skips the empty-input check for them, and the panel
    // shows a note in place of the input.
    return endpoint == u"uuid" || endpoint == u"password" || endpoint == u"timestamp";
}

QString ToolsPage::typedText() const
{
    // The editor's own characters: no-break spaces stay (the plain-text form turns them into spaces),
    // paragraph and line separators become line feeds.
    QString text = m_input->textEdit()->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

qint64 ToolsPage::lengthOf(const QString &text)
{
    bool ok = false;
    // Parses after trimming, in base 10. Empty or non-numeric text falls back to 16, e.g. " 32 "
    // gives 32 and "abc" gives 16.
    const qint64 n = text.trimmed().toLongLong(&ok, 10);
    return ok ? n : 16;
}

ToolsPage::ToolsPage(QWidget *parent) : QWidget(parent), m_api(Session::I().origin())
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new LzPageHead(s("工具流广场"), s("开发与运营常用的小工具，直接在客户端跑"), s("handyman"),
                                     {ClubParts::refreshButton([this] { load(); })}));
    auto *split = new QHBoxLayout;
    split->setSpacing(12);
    column->addLayout(split, 1);

    auto *rows = new QWidget;
    auto *rowCol = new QVBoxLayout(rows);
    rowCol->setContentsMargins(0, 0, 0, 0);
    rowCol->setSpacing(2);
    rowCol->addStretch(1);
    m_board = std::make_unique<ClubBoard<ToolItem>>(
        this, ClubParts::scrolling(rows), rowCol, ClubBoardTexts{.tag = kToolsTag, .failedTitle = s("没拉到工具")},
        ClubBoard<ToolItem>::Rows{
            .make = [this](const ToolItem &t, bool) {
                // A row is built selected when its id matches m_sel at the time it is made.
                const bool sel = m_sel && m_sel->id == t.id;
                auto *icon =
                    new LzIcon(iconOf(t.endpoint), 18, QColor::fromRgba(sel ? Lz::kBrand : Lz::kMutedText));
                icon->setFixedSize(22, 22);
                return ClubParts::toolRow(icon, t.name, t.description, sel, [this, t] { select(t); });
            },
            .key = [](const ToolItem &t) { return QString::number(t.id); },
            .onReply = [this](const QList<ToolItem> &list) {
                // Each reply resets the choice to the first tool, or to none when the list is
                // empty, which makes m_sel->id in the loop below valid.
                m_sel = list.isEmpty() ? std::nullopt : std::optional<ToolItem>(list.first());
                // Kept rows show the new choice; the rows made next take it as they are made.
                for (const ToolItem &t : list)
                    markRow(QString::number(t.id), m_sel->id == t.id);
                // The panel is rebuilt for the new choice; it also clears any earlier output that
                // was held for a dropped tool.
                rebuildPanel();
            }},
        24, false);
    m_board->setRetry([this] { load(); });
    auto *listCard = new LzCard(m_board->body(), LzCardOptions{.padding = QMargins(8, 8, 8, 8)});
    listCard->setFixedWidth(268);
    split->addWidget(listCard);

    auto *panelHost = new QWidget;
    m_panelBox = new QVBoxLayout(panelHost);
    m_panelBox->setContentsMargins(0, 0, 0, 0);
    split->addWidget(panelHost, 1);

    LzInputOptions io;
    io.maxLines = 6;
    io.minLines = 3;
    io.keyboard = LzKeyboard::multiline;
    // Both inputs are parented to the page and hidden until a panel adopts them.
    m_input = new LzInput(hintOf({}), io, this);
    LzInputOptions lo;
    lo.keyboard = LzKeyboard::number;
    // The default length of 16 matches the fallback in lengthOf().
    lo.text = s("16");
    m_len = new LzInput(QString(), lo, this);
    m_len->setFixedWidth(140);
    m_input->hide();
    m_len->hide();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new LzPage(content, 1560, true));

    // Built before load(), so the "pick a tool" card shows until the first reply arrives.
    rebuildPanel();
    load();
}

ToolsPage::~ToolsPage() = default;

void ToolsPage::toast(const QString &text)
{
    lzQueuedToast(this, text);
}

void ToolsPage::select(const ToolItem &tool)
{
    // The previous key is read before m_sel changes, so its row can be unmarked.
    const QString was = m_sel ? keyOf(*m_sel) : QString();
    m_sel = tool;
    // Switching tools drops the old output and resets base64 to encode mode.
    m_output.clear();
    m_mode = s("encode");
    markRow(was, false);
    markRow(keyOf(tool), true);
    rebuildPanel();
}

void ToolsPage::markRow(const QString &key, bool selected)
{
    // row() may return null, e.g. for the empty key when nothing was chosen, and qobject_cast
    // returns null for rows of other types.
    auto *tile = qobject_cast<LzHoverTile *>(m_board->row(key));
    if (!tile)
        return;
    ClubParts::markToolRow(tile, selected);
    // The first LzIcon child is the row's icon, which is recolored to match the selection.
    if (auto *icon = tile->findChild<LzIcon *>())
        icon->setColor(QColor::fromRgba(selected ? Lz::kBrand : Lz::kMutedText));
}

void ToolsPage::setMode(const QString &mode)
{
    m_mode = mode;
    rebuildPanel();
}

QCoro::Task<> ToolsPage::load()
{
    const ClubApi api = m_api;
    return m_board->load([api] { return api.tools(); });
}

QCoro::Task<> ToolsPage::run()
{
    if (!m_sel)
        co_return;
    const QString endpoint = m_sel->endpoint;
    const QString input = typedText();
    // Whitespace-only input counts as empty.
    if (!needsNoInput(endpoint) && input.trimmed().isEmpty()) {
        toast(s("先填内容"));
        co_return;
    }
    const QString tool = keyOf(*m_sel);
    // One run per tool at a time; runs of different tools may overlap.
    if (m_runs.busy(tool))
        co_return;
    const ReplyGate::Ticket run = m_runs.start(this, tool);
    QPointer<ToolsPage> self(this);
    const ClubApi api = m_api;
    const QString mode = m_mode;
    // The length is read when the run starts; later edits do not affect it.
    const qint64 len = lengthOf(m_len->text());
    if (m_runBtn)
        m_runBtn->setLoading(true);
    // Whether the answer is for the tool shown: then the button leaves its busy state.
    const auto finish = [this, tool, run] {
        const bool latest = run.admit();
        const bool shown = latest && m_sel && keyOf(*m_sel) == tool;
        if (shown && m_runBtn)
            m_runBtn->setLoading(false);
        return shown;
    };
    try {
        const QString out = co_await api.runTool(endpoint, input, len, mode);
        // self is checked first because finish() touches members.
        if (!self || !finish())
            co_return; // the output of a tool no longer chosen
        // Storing the output and rebuilding makes the result card and the copy button appear.
        m_output = out;
        rebuildPanel();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        const QString text = clubFailure(e);
        Log::w(kToolsTag, text);
        // The error is toasted only for the tool still shown; otherwise it is only logged.
        if (finish())
            toast(text);
    }
}

void ToolsPage::rebuildPanel()
{
    // The inputs outlive the panel.
    m_input->hide();
    // Reparenting to the page before the delete below keeps the inputs alive; left in the old
    // panel, they would be destroyed with it.
    m_input->setParent(this);
    m_len->hide();
    m_len->setParent(this);
    // m_panel is null on the first call, where the delete does nothing.
    delete m_panel;
    // The old button dies with the old panel, so clearing the pointer keeps run() and finish()
    // from touching it before the new one exists.
    m_runBtn = nullptr;
    m_panel = new QWidget;
    auto *col = new QVBoxLayout(m_panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    m_panelBox->addWidget(m_panel);

    if (!m_sel) {
        col->addWidget(new LzCard(new LzEmpty(s("选一个工具"), s("左边挑一个，右边填内容就能跑"), s("handyman"))));
        col->addStretch(1);
        return;
    }
    const ToolItem t = *m_sel;

    auto *runInner = new QWidget;
    auto *run = new QVBoxLayout(runInner);
    run->setContentsMargins(0, 0, 0, 0);
    run->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(
        new LzIconTile(iconOf(t.endpoint), 30, 8, QColor::fromRgba(Lz::kBrandTint), 17, QColor::fromRgba(Lz::kBrand)));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(new LzText(t.name, {.size = 15, .weight = 600, .color = QColor::fromRgba(Lz::kText)}));
    names->addWidget(
        new LzText(t.category + s(" · ") + t.description, {.size = 12, .color = QColor::fromRgba(Lz::kMutedText)}));
    head->addLayout(names, 1);
    head->addWidget(new LzText(s("用过 %1 次").arg(t.uses), {.size = 12, .color = QColor::fromRgba(Lz::kMutedText)}));
    run->addLayout(head);

    // Only base64 gets mode chips, and the chip matching m_mode starts selected.
    if (t.endpoint == u"base64") {
        auto *chips = new QHBoxLayout;
        chips->setSpacing(6);
        chips->addWidget(new LzChip(s("编码"), m_mode == u"encode", [this] { setMode(s("encode")); }));
        chips->addWidget(new LzChip(s("解码"), m_mode == u"decode", [this] { setMode(s("decode")); }));
        chips->addStretch(1);
        run->addLayout(chips);
    }
    // Only the password tool shows the length field, which hosts m_len.
    if (t.endpoint == u"password") {
        m_len->show();
        auto *field = new LzField(s("长度（8-64）"), m_len);
        field->setFixedWidth(140);
        run->addWidget(field);
    }
    if (needsNoInput(t.endpoint)) {
        run->addWidget(new LzText(s("这个工具不需要输入，直接点运行"),
                                  {.size = 13, .color = QColor::fromRgba(Lz::kSecondaryText)}));
    } else {
        m_input->setHint(hintOf(t.endpoint));
        m_input->show();
        run->addWidget(m_input);
    }
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    LzBtnOptions ro;
    ro.icon = s("play_arrow");
    // The button starts busy when running() reports a run, so a rebuild during a run keeps it
    // busy.
    ro.loading = running();
    m_runBtn = new LzBtn(s("运行"), [this] { this->run(); }, ro);
    actions->addWidget(m_runBtn);
    // The copy button captures the output as it stands when the panel is built.
    if (!m_output.isEmpty())
        actions->addWidget(ClubParts::copyButton(this, s("复制结果"), m_output, s("已复制")));
    actions->addStretch(1);
    run->addLayout(actions);
    col->addWidget(new LzCard(runInner));

    if (!m_output.isEmpty()) {
        auto *resInner = new QWidget;
        auto *res = new QVBoxLayout(resInner);
        res->setContentsMargins(0, 0, 0, 0);
        res->setSpacing(10);
        res->addWidget(new LzSectionTitle(s("结果"), s("article")));
        QFont mono(s("Consolas"));
        // The monospace style hint picks a fallback when Consolas is missing.
        mono.setStyleHint(QFont::Monospace);
        mono.setPixelSize(13);
        res->addWidget(ClubParts::outputBox(m_output, mono), 1);
        col->addWidget(new LzCard(resInner), 1);
    } else {
        auto *tipsInner = new QWidget;
        auto *tips = new QVBoxLayout(tipsInner);
        tips->setContentsMargins(0, 0, 0, 0);
        tips->setSpacing(12);
        tips->addWidget(new LzSectionTitle(t.name + s(" · 怎么用"), s("lightbulb")));
        tips->addStretch(1);
        const QStringList list = tipsOf(t.endpoint);
        for (int i = 0; i < list.size(); ++i) {
            auto *row = new QHBoxLayout;
            row->setSpacing(10);
            // Stretches on both sides center each tip row.
            row->addStretch(1);
            auto *badge = new LzText(
                QString::number(i + 1),
                {.size = 12, .weight = 600, .color = QColor::fromRgba(Lz::kBrand), .align = Qt::AlignCenter});
            badge->setFixedSize(22, 22);
            badge->setAutoFillBackground(false);
            // The stylesheet, together with WA_StyledBackground, draws the badge background. A 22
            // px box with an 11 px radius makes it a circle.
            badge->setStyleSheet(s("background: #F1EDFF; border-radius: 11px;"));
            badge->setAttribute(Qt::WA_StyledBackground);
            row->addWidget(badge);
            row->addWidget(new LzText(list[i], {.size = 13, .color = QColor::fromRgba(Lz::kSecondaryText)}));
            row->addStretch(1);
            tips->addLayout(row);
        }
        tips->addStretch(1);
        tips->addWidget(new LzDivider);
        auto *foot = new QHBoxLayout;
        foot->setSpacing(6);
        foot->addWidget(new LzIcon(s("bolt"), 15, QColor::fromRgba(Lz::kBrand)));
        foot->addWidget(new LzText(s("这个工具跑在本地引擎里，不联网、不占额度"),
                                   {.size = 12, .color = QColor::fromRgba(Lz::kMutedText)}),
                        1);
        tips->addLayout(foot);
        auto *card = new LzCard(tipsInner);
        // Keeps the tips card from shrinking below 260 px.
        card->setMinimumHeight(260);
        col->addWidget(card, 1);
    }
}
