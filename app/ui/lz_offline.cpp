/*
 * Builds the panel shown when the engine is unreachable. From top to bottom it holds an icon tile,
 * title, message, numbered step cards from the options, three buttons in a flow layout, a divider
 * and two lines about features. The step cards sit in one box layout whose direction follows the
 * width of their container. Resize events on that container reach eventFilter, which calls
 * arrangeSteps to switch between a column and a row. paintEvent draws the panel's white rounded
 * outline.
 */
#include "ui/lz_offline.h"

#include "start/lz.h"
#include "ui/lz_btn.h"
#include "ui/lz_divider.h"
#include "ui/lz_flow_layout.h"
#include "ui/lz_icon_tile.h"
#include "ui/lz_text.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>

namespace {

// Fill of the icon tile at the top of the panel.
constexpr QRgb kTileFill = 0xFFFFF4E5;

// A step's card: a number badge and title in a row, with the step's text below. The badge's
// rounded background is painted by the card itself.
class StepCard : public QWidget
{
public:
    StepCard(int number, const QString &title, const QString &text)
    {
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(13, 12, 13, 13);
        col->setSpacing(0);
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        auto *num = new LzText(QString::number(number), {.size = 11, .weight = 700, .color = QColor::fromRgba(Lz::kBrand),
                                                          .align = Qt::AlignCenter});
        num->setFixedSize(20, 20);
        // No background of its own, so the tinted square the card paints behind it shows through.
        num->setAutoFillBackground(false);
        m_num = num;
        row->addWidget(num);
        row->addSpacing(8);
        auto *t = new LzText(title, {.size = 12.8, .weight = 600, .color = QColor::fromRgba(Lz::kText)});
        // The title may shrink below its text width, so a narrow card still fits in a row of
        // cards.
        t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(t, 1);
        col->addLayout(row);
        col->addSpacing(7);
        col->addWidget(new LzText(text, {.size = 11.8, .color = QColor::fromRgba(Lz::kMutedText), .maxLines = 0,
                                         .lineHeight = 1.6}));
        // The stretch takes the extra height when a card is stretched to the height of its
        // neighbours.
        col->addStretch(1); // cards of one row share the tallest height; the text stays at the top
        setAccessibleName(title);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(Lz::kLine), 1));
        p.setBrush(QColor::fromRgba(Lz::kPage));
        // The half-pixel inset keeps the 1-px pen inside the widget and on whole pixels.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(Lz::kBrandTint));
        // m_num is a child of the card, so its geometry is already in the card's coordinates.
        p.drawRoundedRect(QRectF(m_num->geometry()), 6, 6);
    }

private:
    QWidget *m_num;
};

} // namespace

QList<QPair<QString, QString>> LzOffline::standardSteps()
{
    // Three title and text pairs, in the order their cards are numbered.
    return {
        {QStringLiteral("启动引擎"), QStringLiteral("客户端目录里双击「启动网关.bat」，或让它随客户端自启")},
        {QStringLiteral("等它亮起来"), QStringLiteral("窗口出现 Uvicorn running 就算好了，大约 5 秒")},
        {QStringLiteral("回来重连"), QStringLiteral("点下面的「重新连接」，或者顶栏那个刷新按钮")},
    };
}

// With no features, only the prefix remains.
QString LzOffline::featuresLine(const QStringList &features)
{
    return QStringLiteral("这些功能要等引擎：") + features.join(QStringLiteral("、"));
}

LzOffline::LzOffline(LzOfflineOptions options, QWidget *parent)
    : QWidget(parent), m_opt(std::move(options)), m_steps(new QWidget)
{
    setObjectName(QStringLiteral("LzOffline"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 34, 20, 34);
    col->setSpacing(0);

    col->addWidget(new LzIconTile(QStringLiteral("cable"), 64, 20, QColor::fromRgba(kTileFill), 28,
                                  QColor::fromRgba(Lz::kWarning)),
                   0, Qt::AlignHCenter);
    col->addSpacing(16);
    col->addWidget(new LzText(m_opt.title, {.size = 17, .weight = 700, .color = QColor::fromRgba(Lz::kText),
                                            .maxLines = 0, .align = Qt::AlignHCenter}));
    col->addSpacing(8);
    auto *message = new LzText(m_opt.message, {.size = 12.8, .color = QColor::fromRgba(Lz::kSecondaryText),
                                               .maxLines = 0, .lineHeight = 1.75, .align = Qt::AlignHCenter});
    // In a row of its own, so that its height follows the width it gets (at most 520).
    message->setMaximumWidth(520);
    QSizePolicy messagePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    messagePolicy.setHeightForWidth(true);
    message->setSizePolicy(messagePolicy);
    auto *messageRow = new QHBoxLayout;
    messageRow->setContentsMargins(0, 0, 0, 0);
    messageRow->addStretch(0);
    messageRow->addWidget(message);
    messageRow->addStretch(0);
    col->addLayout(messageRow);
    col->addSpacing(22);

    m_stepsLayout = new QBoxLayout(QBoxLayout::TopToBottom, m_steps);
    m_stepsLayout->setContentsMargins(0, 0, 0, 0);
    m_stepsLayout->setSpacing(10);
    // Cards are numbered from 1 in the order of m_opt.steps.
    int n = 1;
    for (const auto &[title, text] : m_opt.steps) {
        auto *card = new StepCard(n++, title, text);
        m_cards << card;
        // Stretch factor 1 gives every card an equal share of the length in either direction.
        m_stepsLayout->addWidget(card, 1);
    }
    // The steps container's own width drives the arrangement, since that is the width its cards
    // share.
    m_steps->installEventFilter(this);
    col->addWidget(m_steps);
    col->addSpacing(22);

    m_start = new LzBtn(QStringLiteral("一键启动引擎"), m_opt.onStart,
                        {.icon = QStringLiteral("play_arrow"), .kind = LzBtnKind::primary, .loading = m_opt.starting});
    m_retry = new LzBtn(QStringLiteral("重新连接"), m_opt.onRetry, {.icon = QStringLiteral("refresh"), .kind = LzBtnKind::ghost});
    m_settings = new LzBtn(QStringLiteral("引擎设置"), m_opt.onSettings,
                           {.icon = QStringLiteral("settings"), .kind = LzBtnKind::ghost});
    auto *buttons = new QWidget;
    // The flow layout wraps the buttons onto further lines when the panel is narrow.
    auto *flow = new LzFlowLayout(10, 8, buttons);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(m_start);
    flow->addWidget(m_retry);
    flow->addWidget(m_settings);
    col->addWidget(buttons, 0, Qt::AlignHCenter);
    col->addSpacing(26);

    col->addWidget(new LzDivider);
    col->addSpacing(16);
    col->addWidget(new LzText(featuresLine(m_opt.features), {.size = 11.5, .color = QColor::fromRgba(Lz::kMutedText),
                                                             .maxLines = 0, .align = Qt::AlignHCenter}));
    col->addSpacing(6);
    col->addWidget(new LzText(QStringLiteral("社区交流、需求对接、岚舟坊、资源中心不依赖引擎，随时可以逛。"),
                              {.size = 11.5, .color = QColor::fromRgba(Lz::kMutedText), .maxLines = 0,
                               .align = Qt::AlignHCenter}));
}

bool LzOffline::stepsInRow() const
{
    // The layout's direction is the only record of the arrangement; the layout starts top to
    // bottom.
    return m_stepsLayout->direction() == QBoxLayout::LeftToRight;
}

void LzOffline::arrangeSteps(int width)
{
    // Example: a width of 721 puts the cards in a row, 720 keeps them in a column. The early
    // return skips relayout on every resize that keeps the same side.
    const bool row = width > 720;
    if (row == stepsInRow())
        return;
    m_stepsLayout->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_stepsLayout->setSpacing(row ? 12 : 10);
    for (QWidget *card : m_cards)
        card->setSizePolicy(row ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The panel's height changes with the arrangement.
    m_stepsLayout->invalidate();
    m_steps->updateGeometry();
    updateGeometry();
}

bool LzOffline::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_steps && e->type() == QEvent::Resize)
        arrangeSteps(static_cast<QResizeEvent *>(e)->size().width());
    return QWidget::eventFilter(watched, e);
}

void LzOffline::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(Lz::kLine), 1));
    p.setBrush(Qt::white);
    // The panel's white body with a 1-px line outline, drawn half a pixel inside its edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}
