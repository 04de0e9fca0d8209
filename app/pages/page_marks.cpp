/*
 * Paints two small marks. The spinner has a fixed size, draws through LzSpinner and runs only
 * while shown. The dot has a fixed size and repaints only when its colour actually changes.
 */
#include "pages/page_marks.h"

#include "ui/lz_spinner.h"

#include <QPainter>

SmallSpinner::SmallSpinner(QColor color, int side, QWidget *parent)
    : QWidget(parent), m_color(color), m_spinner(new LzSpinner(this))
{
    setFixedSize(side, side);
}

bool SmallSpinner::running() const { return m_spinner->running(); }

void SmallSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke is 2.5 for sides of 24 or more and 2 otherwise. The rect is inset by the stroke,
    // so a side of 16 draws the ring within 2 to 14.
    const qreal stroke = width() >= 24 ? 2.5 : 2;
    m_spinner->paint(p, QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke), stroke, m_color);
}

void SmallSpinner::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The animation follows visibility, starting on show and stopping on hide.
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
