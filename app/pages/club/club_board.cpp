/*
 * Implements the board state that does not depend on the record type. The constructor wraps the
 * content and a top-aligned spinner in a body state. loadOnFirstShow runs the retry callback once,
 * at the owner's first show. begin takes a newest-wins ticket, clears the state texts and shows
 * the spinner. After that, either fail shows the error with a retry button, or the caller clears
 * m_loading and m_failed and calls settle. settle then picks between the empty block and the
 * content.
 */
#include "pages/club/club_board.h"

#include "pages/club/club_common.h"
#include "start/lz.h"
#include "ui/lz_body_state.h"
#include "ui/lz_btn.h"
#include "ui/lz_spinner_view.h"

#include <QEvent>
#include <QLayout>
#include <QVBoxLayout>

#include <utility>

namespace {

// The spinner at the top of the body: a reload over a long list shows it where the list began.
QWidget *loadingSpinner(int margin)
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    // The same margin goes above and below the spinner, so it sits clear of the card edges.
    col->setContentsMargins(0, margin, 0, margin);
    col->addWidget(new LzSpinnerView(28, 2.6, QColor::fromRgba(Lz::kBrand)), 0, Qt::AlignHCenter | Qt::AlignTop);
    // The stretch keeps the spinner at the top instead of centring it. Over a tall body it stays
    // where the list began.
    col->addStretch(1);
    return box;
}

// Calls onShown once, at the first show of the widget it watches.
class FirstShow : public QObject
{
public:
    // Parented to the watched widget, so the filter object is deleted along with that widget.
    FirstShow(QWidget *watched, std::function<void()> onShown) : QObject(watched), m_onShown(std::move(onShown))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Show && m_onShown) {
            // The filter is removed and m_onShown is emptied before run() is called. A Show event
            // that arrives during run, or any later one, then finds m_onShown empty and does
            // nothing.
            watched->removeEventFilter(this);
            const std::function<void()> run = std::exchange(m_onShown, {});
            run();
        }
        // Returning false lets the Show event reach the widget as usual; the filter only observes.
        return false;
    }

private:
    std::function<void()> m_onShown;
};

} // namespace

ClubBoardBase::ClubBoardBase(QWidget *owner, QWidget *content, ClubBoardTexts texts, int spinnerMargin, bool stateCard)
    : m_owner(owner), m_texts(std::move(texts)), m_body(new LzBodyState(content, loadingSpinner(spinnerMargin)))
{
    m_body->setStateCard(stateCard);
}

void ClubBoardBase::loadOnFirstShow()
{
    // m_retry is read when the show happens, not now. setRetry may therefore be called after this,
    // and nothing runs if no retry is set by then.
    new FirstShow(m_owner, [this] {
        if (m_retry)
            m_retry();
    });
}

ReplyGate::Ticket ClubBoardBase::begin()
{
    // A newer start makes older tickets stale, so only the answer of the last begin is applied.
    const ReplyGate::Ticket ticket = m_loads.start(m_owner);
    m_loading = true;
    // The state texts are cleared so that stateTitle and stateDesc read empty while the spinner
    // shows.
    m_stateTitle.clear();
    m_stateDesc.clear();
    m_body->showLoading();
    return ticket;
}

void ClubBoardBase::fail(const std::exception &e)
{
    m_loading = false;
    m_failed = true;
    m_error = clubFailure(e);
    Log::w(m_texts.tag, m_error);
    m_stateTitle = m_texts.failedTitle;
    m_stateDesc = m_error;
    // Each failure makes a new button. It calls whatever m_retry holds when pressed, so it reloads
    // with the page's inputs at that moment.
    auto *retry = new LzBtn(QStringLiteral("重试"), [this] {
        if (m_retry)
            m_retry();
    }, {.kind = LzBtnKind::soft});
    m_body->showFailure(m_texts.failedTitle, m_error, QStringLiteral("cloud_off"), retry);
}

void ClubBoardBase::settle(bool empty)
{
    // settle does nothing while a load is running or after a failure. The spinner or the error
    // block stays in place.
    if (m_loading || m_failed)
        return;
    // An empty list with no emptyTitle falls through to showContent, which shows zero rows with no
    // empty block.
    if (empty && !m_texts.emptyTitle.isEmpty()) {
        m_stateTitle = m_texts.emptyTitle;
        m_stateDesc = m_texts.emptyDesc;
        m_body->showEmpty(m_texts.emptyTitle, m_texts.emptyDesc, m_texts.emptyIcon);
        return;
    }
    m_stateTitle.clear();
    m_stateDesc.clear();
    m_body->showContent();
}
