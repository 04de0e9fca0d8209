/*
 * Shows the tail of the client's log in a read-only dark text view, or a centred placeholder when
 * there is no log. A stacked widget holds both, and reload picks which one is current. reload runs
 * at construction, on the refresh button and on every GatewayState change, and it skips redrawing
 * when the lines are unchanged.
 */
#include "pages/settings/settings_log.h"

#include "core/gateway_state.h"
#include "start/core/log.h"
#include "pages/settings/settings_parts.h"
#include "ui/lz_card.h"
#include "start/lz.h"
#include "ui/lz_btn.h"
#include "ui/lz_section_title.h"
#include "ui/lz_text.h"
#include "ui/lz_tint_box.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

SettingsLog::SettingsLog(QWidget *parent)
    : QWidget(parent), m_box(new QStackedWidget), m_view(new QPlainTextEdit),
      m_empty(new LzText(QStringLiteral("还没有日志"), {.size = 12.5, .color = QColor::fromRgba(Lz::kMutedText),
                                                        .align = Qt::AlignCenter}))
{
    LzCard *card = SettingsParts::card();
    QVBoxLayout *col = card->body();
    auto *refresh = new LzBtn(QStringLiteral("刷新"), [this] { reload(); }, {.kind = LzBtnKind::ghost, .tiny = true});
    col->addWidget(new LzSectionTitle(QStringLiteral("最近日志"), QStringLiteral("receipt_long"), refresh,
                                      QStringLiteral("出问题时把这段贴给我们，比描述十句都准")));

    // A fixed 190 px dark panel: the text view scrolls inside it instead of making the card
    // taller.
    auto *dark = new LzTintBox(QColor::fromRgba(Lz::kDarkSurface), 10);
    dark->setFixedHeight(190);
    auto *darkCol = new QVBoxLayout(dark);
    darkCol->setContentsMargins(4, 6, 4, 6);
    darkCol->addWidget(m_box);
    m_view->setReadOnly(true);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_view->setAccessibleName(QStringLiteral("最近日志"));
    m_view->setFont(SettingsParts::mono(11));
    // The transparent base and the disabled auto-fill on the view and its viewport let the dark
    // tint box show through behind the light text.
    QPalette pal = m_view->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, QColor::fromRgba(0xFFD7DBE8));
    m_view->setPalette(pal);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setAutoFillBackground(false);
    m_box->addWidget(m_view);
    m_box->addWidget(m_empty);
    col->addWidget(dark);

    connect(&GatewayState::I(), &GatewayState::changed, this, [this] { reload(); });
    reload();
    SettingsParts::place(this, card, 5);
}

bool SettingsLog::showsEmpty() const
{
    return m_box->currentWidget() == m_empty;
}

void SettingsLog::reload()
{
    const QStringList lines = Log::tail();
    // When the lines are unchanged and not empty, the rewrite is skipped, so a GatewayState change
    // keeps the text and the reader's scroll position. An empty tail always falls through and
    // shows the placeholder.
    if (lines == m_lines && !m_lines.isEmpty())
        return;
    m_lines = lines;
    if (lines.isEmpty()) {
        m_view->clear();
        m_box->setCurrentWidget(m_empty);
        return;
    }
    m_view->setPlainText(lines.join(u'\n'));
    m_box->setCurrentWidget(m_view);
    // After the text is replaced, the view jumps to its end so the newest line is in sight.
    m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->maximum());
}
