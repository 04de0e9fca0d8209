/*
 * Keeps a screen's content and loading placeholder in a stacked layout for good, and swaps one
 * short-lived state widget (offline, error or empty) in and out beside them. Every show call goes
 * through showTransient, which records the mode and discards the previous state widget; content
 * and loading are only switched to, never deleted here. errorText reports the stored message only
 * while the mode is error.
 */
#include "ui/lz_body_state.h"

#include "start/lz.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_empty.h"
#include "ui/lz_skeleton.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

QWidget *defaultSkeleton()
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    // Three skeleton rows of height 64, with a stretch below them.
    for (int i = 0; i < 3; ++i)
        col->addWidget(new LzSkeleton(64));
    col->addStretch(1);
    return box;
}

// A state widget sits at the top of the body, as wide as it is.
QWidget *topAligned(QWidget *w)
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(w);
    // The stretch takes the leftover height, so the widget keeps its natural height at the top.
    col->addStretch(1);
    return box;
}

} // namespace

LzBodyState::LzBodyState(QWidget *content, QWidget *loading, QWidget *parent)
    : QWidget(parent), m_stack(new QStackedLayout(this)), m_content(content),
      m_loading(loading ? loading : defaultSkeleton())
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_content);
    // Added once and kept; showLoading only switches to it.
    m_stack->addWidget(m_loading);
    m_stack->setCurrentWidget(m_content);
}

QWidget *LzBodyState::current() const
{
    return m_stack->currentWidget();
}

void LzBodyState::showContent()
{
    m_mode = LzBodyMode::content;
    // Switching first means removing the transient widget never leaves the stack showing some
    // other page.
    m_stack->setCurrentWidget(m_content);
    // Null removes any transient state widget without adding another.
    showTransient(nullptr, LzBodyMode::content);
}

void LzBodyState::showLoading()
{
    m_stack->setCurrentWidget(m_loading);
    showTransient(nullptr, LzBodyMode::loading);
}

void LzBodyState::showOffline(LzOfflineOptions options)
{
    showTransient(topAligned(new LzOffline(std::move(options))), LzBodyMode::offline);
}

void LzBodyState::showError(const QString &message, std::function<void()> onRetry)
{
    // Stored for errorText, which returns it only while the mode stays error.
    m_errorText = message;
    auto *retry = new LzBtn(QStringLiteral("重试"), std::move(onRetry),
                            {.icon = QStringLiteral("refresh"), .kind = LzBtnKind::ghost});
    showTransient(topAligned(new LzEmpty(message, QString(), QStringLiteral("error_outline"), retry)),
                  LzBodyMode::error);
}

void LzBodyState::showFailure(const QString &title, const QString &message, const QString &icon, LzBtn *action)
{
    m_errorText = message;
    showTransient(topAligned(block(new LzEmpty(title, message, icon, action))), LzBodyMode::error);
}

void LzBodyState::showEmpty(const QString &title, const QString &desc, const QString &icon, LzBtn *action)
{
    showTransient(topAligned(block(new LzEmpty(title, desc, icon, action))), LzBodyMode::empty);
}

QWidget *LzBodyState::block(QWidget *empty) const
{
    // Without the state card, the block is used bare.
    if (!m_stateCard)
        return empty;
    return new LzCard(empty, {.padding = {14, 30, 14, 30}, .flat = true});
}

void LzBodyState::showTransient(QWidget *w, LzBodyMode mode)
{
    m_mode = mode;
    if (m_transient) {
        // A state widget may be the sender of the click that replaces it: delete it later.
        m_stack->removeWidget(m_transient);
        // Hidden at once, because deleteLater waits for the event loop.
        m_transient->hide();
        m_transient->deleteLater();
        m_transient = nullptr;
    }
    if (w) {
        m_transient = w;
        // The new widget joins the stack and becomes the page shown.
        m_stack->addWidget(w);
        m_stack->setCurrentWidget(w);
    }
}
