/*
 * Keeps a spinner view that belongs to host positioned over this slot's place in its own layout.
 * On each show the slot installs itself as event filter on itself and every ancestor up to host,
 * so any move or resize among them calls place(), which maps the slot's origin into host
 * coordinates. The spinner is shown and raised with the slot and hidden with it.
 */
#include "ui/lz_spinner_slot.h"

#include <QEvent>

LzSpinnerSlot::LzSpinnerSlot(const LzSpinnerLook &look, QWidget *host, QWidget *parent)
    : QWidget(parent), m_host(host), m_spinner(new LzSpinnerView(look, host))
{
    setFixedSize(m_spinner->size());
    m_spinner->hide();
}

void LzSpinnerSlot::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Filters from an earlier show are removed first, because the chain of ancestors may have
    // changed since.
    for (QWidget *w : std::as_const(m_watched))
        w->removeEventFilter(this);
    m_watched.clear();
    // Every move between this slot and the host moves the spinner.
    for (QWidget *w = this; w && w != m_host; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched << w;
    }
    place();
    m_spinner->show();
    m_spinner->raise();
}

void LzSpinnerSlot::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    m_spinner->hide();
}

bool LzSpinnerSlot::eventFilter(QObject *watched, QEvent *e)
{
    // The event is never consumed, so watched widgets still get their moves and resizes.
    if (e->type() == QEvent::Move || e->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, e);
}

void LzSpinnerSlot::place()
{
    // When host is not an ancestor of the slot, the spinner is left where it is.
    if (m_host && m_host->isAncestorOf(this))
        m_spinner->move(mapTo(m_host, QPoint(0, 0)));
}
