/*
 * Runs the engine settings page: an address and token form, a self-check box with start and probe
 * buttons, and a diagnostics grid, all filled from the GatewayState singleton. sync repaints every
 * part from that state; it runs once at construction and again on each changed signal. syncTest
 * repaints only the test line and the button spinners. Both cards are watched for resizes, which
 * switch the form between side by side and stacked, and the grid between one and two columns.
 * saveAndTest stores the form through GatewayState::save, keeps its message until the next test,
 * and drops a result whose ticket went stale.
 */
#include "pages/settings/settings_engine.h"

#include "core/gateway_state.h"
#include "pages/settings/settings_parts.h"
#include "start/lz.h"
#include "ui/lz_accessible.h"
#include "ui/lz_banner.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_field.h"
#include "ui/lz_flow_layout.h"
#include "ui/lz_icon.h"
#include "ui/lz_input.h"
#include "ui/lz_section_title.h"
#include "ui/lz_status_dot.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"
#include "ui/lz_tint_box.h"
#include "ui/lz_toast.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// A Latin-1 copy of the gateway's default address, used both to fill the field and in the spoken
// notice of useDefault.
const QString kDefaultUrl = QString::fromLatin1(GatewayState::kDefaultUrl);

// The mode as the engine card and the self-check name it.
QString connectedLabel(const GatewayState &g)
{
    // busy is checked first, so a state that is both busy and ready reads "连接中".
    if (g.busy())
        return QStringLiteral("连接中");
    if (g.ready())
        return QStringLiteral("已连接 · ") + g.modeLabel();
    return QStringLiteral("未连接");
}

} // namespace

// Both inputs start from the gateway's stored URL and token, so reopening the page shows the saved
// values, not the placeholders.
SettingsEngine::SettingsEngine(std::function<void()> openLog, QWidget *parent)
    : QWidget(parent),
      m_url(lzInput(QStringLiteral("http://127.0.0.1:8765"), {.keyboard = LzKeyboard::url,
                                                             .text = GatewayState::I().url()})),
      m_tok(lzInput(QStringLiteral("云托管才有"), {.text = GatewayState::I().token()})),
      m_openLog(std::move(openLog))
{
    m_url->setLabel(QStringLiteral("引擎地址"));
    m_tok->setLabel(QStringLiteral("访问令牌"));
    // The token is masked; if lineEdit returns null, the field stays plain.
    if (QLineEdit *edit = m_tok->lineEdit())
        edit->setEchoMode(QLineEdit::Password);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addWidget(engineCard());
    col->addWidget(SettingsParts::helpCard(0, selfCheckBox()));
    col->addWidget(diagCard());
    col->addStretch(1);

    // Every gateway change repaints the page; the direct call fills it before the first signal
    // arrives.
    connect(&GatewayState::I(), &GatewayState::changed, this, [this] { sync(); });
    sync();
}

QWidget *SettingsEngine::engineCard()
{
    LzCard *card = SettingsParts::card();
    m_engineCard = card;
    // Resize events of this card reach eventFilter, which reflows the address and token fields.
    card->installEventFilter(this);
    QVBoxLayout *col = card->body();
    col->setSpacing(0);
    m_dot = new LzStatusDot(false, QStringLiteral("未连接"));
    col->addWidget(new LzSectionTitle(QStringLiteral("本地引擎"), QStringLiteral("dns"), m_dot,
                                      QStringLiteral("跑自动化发布的服务")));
    col->addWidget(new LzBanner(QStringLiteral("本地模式填 127.0.0.1:8765；云托管填给你的那台主机的地址，并填令牌。"
                                               "两种模式用的都是同一个客户端，切换只改这一行。"),
                                QStringLiteral("info"), LzTagTone::gray));
    col->addSpacing(14);

    // Starts side by side with spacing 14; layoutFields flips it once a resize reports less than
    // kSideBySideWidth.
    m_fields = new QBoxLayout(QBoxLayout::LeftToRight);
    m_fields->setSpacing(14);
    m_fields->addWidget(new LzField(QStringLiteral("引擎地址"), m_url, QStringLiteral("默认 http://127.0.0.1:8765")), 1);
    m_fields->addWidget(new LzField(QStringLiteral("访问令牌"), m_tok, QStringLiteral("本地模式留空；云托管必填")), 1);
    col->addLayout(m_fields);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_saveBtn = new LzBtn(QStringLiteral("保存并测试"), [this] { saveAndTest(); },
                          {.icon = QStringLiteral("cable"), .kind = LzBtnKind::primary, .small = true});
    row->addWidget(m_saveBtn, 0, Qt::AlignVCenter);
    row->addWidget(new LzBtn(QStringLiteral("用默认地址"), [this] { useDefault(); },
                             {.kind = LzBtnKind::ghost, .small = true}),
                   0, Qt::AlignVCenter);
    // Holds either the last test message or the last sync time; syncTest chooses which.
    m_line = new LzText(QString(),
                        {.size = 12.5, .color = QColor::fromRgba(Lz::kMutedText), .maxLines = 2, .lineHeight = 1.4});
    row->addSpacing(4);
    row->addWidget(m_line, 1, Qt::AlignVCenter);
    col->addLayout(row);

    m_tagBox = new QWidget;
    // The tags sit in a flow layout with a 14 px top margin; sync hides the whole box when there
    // are no platforms, and the gap goes with it.
    m_tags = new LzFlowLayout(6, 6, m_tagBox);
    m_tags->setContentsMargins(0, 14, 0, 0);
    col->addWidget(m_tagBox);
    return card;
}

QWidget *SettingsEngine::selfCheckBox()
{
    auto *box = new LzTintBox(QColor::fromRgba(Lz::kBrandTint), 12);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(10);
    auto *state = new QHBoxLayout;
    state->setSpacing(7);
    m_checkIcon = new LzIcon(QStringLiteral("build"), 16, QColor::fromRgba(Lz::kWarning));
    state->addWidget(m_checkIcon, 0, Qt::AlignVCenter);
    m_checkLine = new LzText(QString(), {.size = 13, .weight = 600, .color = QColor::fromRgba(Lz::kText)});
    state->addWidget(m_checkLine, 1, Qt::AlignVCenter);
    col->addLayout(state);

    auto *buttons = new QWidget;
    auto *flow = new LzFlowLayout(8, 8, buttons);
    flow->setContentsMargins(0, 0, 0, 0);
    // Created without a handler; sync sets startEngine, or no handler while the gateway is
    // starting.
    m_startBtn = new LzBtn(QStringLiteral("一键启动引擎"), nullptr,
                           {.icon = QStringLiteral("play_arrow"), .kind = LzBtnKind::primary, .tiny = true});
    // Runs the same action as "保存并测试", so both buttons show the spinner during a test.
    m_probeBtn = new LzBtn(QStringLiteral("测一次连通"), [this] { saveAndTest(); },
                           {.icon = QStringLiteral("cable"), .kind = LzBtnKind::soft, .tiny = true});
    flow->addWidget(m_startBtn);
    flow->addWidget(m_probeBtn);
    // The callback given to the constructor may be empty; then the button does nothing.
    flow->addWidget(new LzBtn(QStringLiteral("打开日志"), [this] { if (m_openLog) m_openLog(); },
                              {.icon = QStringLiteral("description"), .kind = LzBtnKind::ghost, .tiny = true}));
    col->addWidget(buttons);
    m_checkHint = new LzText(QString(), {.size = 12, .color = QColor::fromRgba(Lz::kSecondaryText), .maxLines = 0,
                                         .lineHeight = 1.5});
    col->addWidget(m_checkHint);
    return box;
}

QWidget *SettingsEngine::diagCard()
{
    LzCard *card = SettingsParts::card();
    m_diagCard = card;
    card->installEventFilter(this);
    QVBoxLayout *col = card->body();
    col->setSpacing(0);
    col->addWidget(new LzSectionTitle(QStringLiteral("运行状态"), QStringLiteral("monitor")));
    m_diag = new QGridLayout;
    m_diag->setHorizontalSpacing(18);
    m_diag->setVerticalSpacing(12);
    // These labels are also the keys of m_diagValues; sync looks values up by the same strings and
    // uses the result without a null check, so a label changed here must change there too.
    const QStringList labels{QStringLiteral("连接状态"), QStringLiteral("运行模式"), QStringLiteral("引擎地址"),
                             QStringLiteral("上次同步"), QStringLiteral("平台 / 账号"), QStringLiteral("客户端版本")};
    for (const QString &label : labels) {
        auto *cell = new QWidget;
        auto *row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *l = new LzText(label, {.size = 12, .color = QColor::fromRgba(Lz::kMutedText)});
        l->setFixedWidth(88);
        row->addWidget(l);
        auto *v = new LzText(QString(), {.size = 13, .weight = 500, .color = QColor::fromRgba(Lz::kText)});
        v->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(v, 1);
        m_diagValues.insert(label, v);
        m_cells << cell;
    }
    col->addLayout(m_diag);
    // Traced: the first call finds no cells in the grid and lays all six in one column; with
    // m_twoColumns false, the second call lays them out again in two columns, with cell i at row
    // i/2 and column i%2. This holds until a resize of the card reports its real width.
    layoutDiag(0);
    m_twoColumns = false;
    layoutDiag(kTwoColumnWidth);
    return card;
}

bool SettingsEngine::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::Resize) {
        auto *w = static_cast<QWidget *>(watched);
        // The inner width is the card's width less 36; the same figure feeds both thresholds.
        const int inner = w->width() - 36;
        if (watched == m_engineCard)
            layoutFields(inner);
        else if (watched == m_diagCard)
            layoutDiag(inner);
    }
    // The event is passed on, so the cards still handle their own resize.
    return QWidget::eventFilter(watched, e);
}

void SettingsEngine::layoutFields(int innerWidth)
{
    const auto direction = innerWidth >= kSideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Only a change of direction touches the layout, so repeated resizes on the same side of the
    // threshold do nothing.
    if (m_fields->direction() != direction) {
        m_fields->setDirection(direction);
        // A field keeps room under itself; stacked ones need no more.
        m_fields->setSpacing(direction == QBoxLayout::LeftToRight ? 14 : 0);
    }
}

void SettingsEngine::layoutDiag(int innerWidth)
{
    const bool two = innerWidth >= kTwoColumnWidth;
    // Skips the rebuild when the mode is unchanged and every cell is already in the grid; the
    // count check makes the first call place the cells.
    if (two == m_twoColumns && m_diag->count() == m_cells.size())
        return;
    m_twoColumns = two;
    // Cells are taken out before being added again, so none sits in two grid positions.
    for (QWidget *cell : std::as_const(m_cells))
        m_diag->removeWidget(cell);
    for (int i = 0; i < m_cells.size(); ++i) {
        if (two)
            m_diag->addWidget(m_cells[i], i / 2, i % 2);
        else
            m_diag->addWidget(m_cells[i], i, 0);
    }
    m_diag->setColumnStretch(0, 1);
    // In one column the empty second column gets no stretch, so the first column takes the full
    // width.
    m_diag->setColumnStretch(1, two ? 1 : 0);
}

bool SettingsEngine::fieldsSideBySide() const
{
    return m_fields->direction() == QBoxLayout::LeftToRight;
}

bool SettingsEngine::diagTwoColumns() const
{
    return m_twoColumns;
}

void SettingsEngine::useDefault()
{
    // Only the inputs change; nothing is saved until "保存并测试" runs.
    m_url->setText(kDefaultUrl);
    m_tok->setText(QString());
    // The focus stays on the button: a reader hears what changed.
    LzAccessible::notify(this, QStringLiteral("已填默认地址 ") + kDefaultUrl + QStringLiteral("，令牌已清空；保存并测试后生效"));
}

QCoro::Task<> SettingsEngine::saveAndTest()
{
    // A second press during a test is ignored.
    if (m_testing)
        co_return;
    // The ticket lets a later start mark this run stale, so an outdated reply does not overwrite
    // newer results.
    const ReplyGate::Ticket ticket = m_tests.start(this);
    m_testing = true;
    // Clearing the message makes syncTest show the last sync time while the spinners run.
    m_testMessage.reset();
    syncTest();

    QString url = m_url->text().trimmed();
    while (url.endsWith(u'/'))
        url.chop(1);
    const QString token = m_tok->text().trimmed();
    GatewayState &g = GatewayState::I();
    std::optional<QString> failure;
    try {
        co_await g.save(url, token);
    } catch (const std::exception &e) {
        // The error is only recorded here; it is reported after the stale check, along with the
        // other outcomes.
        failure = QString::fromUtf8(e.what());
    }
    if (ticket.stale())
        co_return;
    // Outcomes are checked in order: a thrown save, a ready gateway with its platform and account
    // counts, a failed gateway, and otherwise a reply that is not ready. Only the ready case
    // counts as success.
    if (failure) {
        m_testOk = false;
        m_testMessage = QStringLiteral("连不上：") + *failure;
    } else if (g.ready()) {
        m_testOk = true;
        m_testMessage = QStringLiteral("连接成功：%1 个平台，%2 个账号").arg(g.platforms().size()).arg(g.accounts().size());
    } else if (g.failed()) {
        // Nothing answered: not a connection at all.
        m_testOk = false;
        m_testMessage = QStringLiteral("连不上：") + g.statusText();
    } else {
        m_testOk = false;
        m_testMessage = QStringLiteral("连上了，但引擎没就绪（") + g.statusText() + QStringLiteral("）");
    }
    // m_testing is cleared before sync, so syncTest turns the spinners off.
    m_testing = false;
    sync();
    // The focus stays on the button that ran the test: the result is said.
    LzAccessible::notify(this, *m_testMessage);
}

QCoro::Task<> SettingsEngine::startEngine()
{
    QPointer<SettingsEngine> self(this);
    GatewayState &g = GatewayState::I();
    // The start result decides only which toast appears; the gateway is refreshed either way, so
    // the page shows the real state.
    const bool ok = co_await g.startEngine();
    // Each await may outlive the page; self guards every use of this afterwards.
    if (!self)
        co_return;
    co_await g.refresh(true);
    if (!self)
        co_return;
    if (ok)
        lzToast(this, QStringLiteral("引擎已启动"));
    else
        lzToast(this, QStringLiteral("没起来，看下面的排查顺序"), true);
}

QString SettingsEngine::testLine() const
{
    return m_line->text();
}

QString SettingsEngine::diagValue(const QString &label) const
{
    const LzText *v = m_diagValues.value(label);
    return v ? v->text() : QString();
}

QStringList SettingsEngine::platformTags() const
{
    QStringList out;
    // Takes direct LzTag children only, in the order the flow layout holds them.
    for (const LzTag *t : m_tagBox->findChildren<LzTag *>(Qt::FindDirectChildrenOnly))
        out << t->text();
    return out;
}

void SettingsEngine::syncTest()
{
    const GatewayState &g = GatewayState::I();
    m_saveBtn->setLoading(m_testing);
    m_probeBtn->setLoading(m_testing);
    // A test message, once set, wins over the sync time until the next test clears it.
    if (m_testMessage) {
        m_line->setText(*m_testMessage);
        m_line->setColor(QColor::fromRgba(m_testOk ? Lz::kSuccess : Lz::kDanger));
    } else if (g.refreshedAt()) {
        m_line->setText(QStringLiteral("上次同步 ") + SettingsParts::clock(*g.refreshedAt()));
        m_line->setColor(QColor::fromRgba(Lz::kMutedText));
    } else {
        m_line->setText(QString());
    }
}

void SettingsEngine::sync()
{
    const GatewayState &g = GatewayState::I();
    m_dot->setState(g.ready(), connectedLabel(g), g.busy());
    syncTest();

    // Platform tags, in list order; the row is kept when nothing changed.
    QList<QPair<QString, bool>> wanted;
    // A platform counts as valid when any account with its key is valid; that picks the green or
    // grey tone.
    for (const PlatformInfo &p : g.platforms()) {
        const bool valid = std::any_of(g.accounts().cbegin(), g.accounts().cend(), [&](const AccountInfo &a) {
            return a.platform == p.key && a.valid;
        });
        wanted.append({p.name, valid});
    }
    const QList<LzTag *> shown = m_tagBox->findChildren<LzTag *>(Qt::FindDirectChildrenOnly);
    // Tags are rebuilt only when their names or their count differ; a change of validity alone
    // just changes the tone of the existing tags below.
    bool same = shown.size() == wanted.size();
    for (int i = 0; same && i < wanted.size(); ++i)
        same = shown[i]->text() == wanted[i].first;
    if (!same) {
        // The rebuild deletes every tag and adds one per platform, in list order.
        for (LzTag *t : shown)
            delete t;
        for (const auto &[name, valid] : std::as_const(wanted))
            m_tags->addWidget(new LzTag(name, valid ? LzTagTone::green : LzTagTone::gray));
    }
    // Read again after a rebuild, so the tone loop below covers the new tags.
    const QList<LzTag *> tags = m_tagBox->findChildren<LzTag *>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < tags.size() && i < wanted.size(); ++i)
        tags[i]->setTone(wanted[i].second ? LzTagTone::green : LzTagTone::gray);
    m_tagBox->setVisible(!wanted.isEmpty());

    // Self-check.
    m_checkIcon->setName(g.ready() ? QStringLiteral("check_circle") : QStringLiteral("build"));
    m_checkIcon->setColor(QColor::fromRgba(g.ready() ? Lz::kSuccess : Lz::kWarning));
    m_checkLine->setText(g.ready() ? QStringLiteral("引擎正在运行，可以直接发布")
                                   : QStringLiteral("引擎没在跑，先从这里排查"));
    // While starting, the button has no handler, so a second start cannot be sent from here.
    if (g.starting()) {
        m_startBtn->setText(QStringLiteral("正在启动…"));
        m_startBtn->setOnPressed(nullptr);
    } else {
        m_startBtn->setText(QStringLiteral("一键启动引擎"));
        m_startBtn->setOnPressed([this] { startEngine(); });
    }
    m_checkHint->setText(g.ready() ? QStringLiteral("当前 ") + g.modeLabel() + QStringLiteral(" · ") + g.url()
                                   : QStringLiteral("顺序：地址对不对 → 端口有没有被占 → 代理有没有拦回环 → 手动跑一次 bat 看报错"));

    // Status card.
    LzText *state = m_diagValues.value(QStringLiteral("连接状态"));
    // Unlike connectedLabel, this cell shows no mode; the mode has its own cell.
    state->setText(g.ready() ? QStringLiteral("已连接") : g.busy() ? QStringLiteral("连接中") : QStringLiteral("未连接"));
    // Ready gets one colour; busy and not connected share the other.
    state->setColor(QColor::fromRgba(g.ready() ? 0xFF12B76A : 0xFFF79009));
    m_diagValues.value(QStringLiteral("运行模式"))->setText(g.modeLabel());
    m_diagValues.value(QStringLiteral("引擎地址"))->setText(g.url());
    m_diagValues.value(QStringLiteral("上次同步"))
        ->setText(g.refreshedAt() ? SettingsParts::clock(*g.refreshedAt()) : QStringLiteral("还没同步过"));
    m_diagValues.value(QStringLiteral("平台 / 账号"))
        ->setText(QStringLiteral("%1 / %2 个").arg(g.platforms().size()).arg(g.accounts().size()));
    m_diagValues.value(QStringLiteral("客户端版本"))->setText(SettingsParts::version());
}
