/*
 * Draws the small marks that rows use: a spinning ring that runs only while it is shown, a filled
 * dot, and a slot that holds a spinner's place in a layout while the spinner itself is a child of
 * a host further up. The slot filters move and resize events on every widget from itself up to
 * (not including) the host. On each one it moves the spinner to the slot's own position in host
 * coordinates, and it shows and hides the spinner together with itself.
 */
#include "pages/shell/page_marks.h"

#include "ui/lz_spinner.h"

#include <QEvent>
#include <QPainter>

SmallSpinner::SmallSpinner(QColor color, int side, QWidget *parent, QColor background)
    : QWidget(parent), m_color(color), m_background(background), m_spinner(new LzSpinner(this))
{
    setFixedSize(side, side);
    // A valid background means paintEvent fills the whole square, so Qt may skip painting what
    // lies beneath.
    if (m_background.isValid())
        setAttribute(Qt::WA_OpaquePaintEvent);
}

bool SmallSpinner::running() const { return m_spinner->running(); }

void SmallSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_background.isValid())
        p.fillRect(rect(), m_background);
    p.setRenderHint(QPainter::Antialiasing);
    // The ring is inset by its own stroke so the pen stays inside the square: at side 16 the
    // stroke is 2 and the ring spans 2..14; at side 24 or more the stroke is 2.5.
    const qreal stroke = width() >= 24 ? 2.5 : 2;
    m_spinner->paint(p, QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke), stroke, m_color);
}

void SmallSpinner::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The ring animates only between show and hide, so a hidden spinner produces no frames.
    m_spinner->setRunning(true);
}

void SmallSpinner::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    m_spinner->setRunning(false);
}

DotMark::DotMark(QColor color, int side, QWidget *parent) : QWidget(parent), m_color(color)
{
    setFixedSize(side, side);
}

void DotMark::setColor(QColor color)
{
    // An unchanged colour skips the repaint.
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void DotMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    p.drawEllipse(QRectF(rect()));
}

SpinnerSlot::SpinnerSlot(QColor color, QColor background, int side, QWidget *host, QWidget *parent)
    : QWidget(parent), m_host(host), m_spinner(new SmallSpinner(color, side, host, background))
{
    setFixedSize(side, side);
    m_spinner->hide();
}

void SpinnerSlot::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Filters from an earlier show are dropped first, so a second show adds no duplicates and a
    // reparented slot stops watching its old ancestors.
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

void SpinnerSlot::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    m_spinner->hide();
}

bool SpinnerSlot::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::Move || e->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, e);
}

void SpinnerSlot::place()
{
    // mapTo needs host to be an ancestor; otherwise the spinner stays where it was.
    if (m_host && m_host->isAncestorOf(this))
        m_spinner->move(mapTo(m_host, QPoint(0, 0)));
}
