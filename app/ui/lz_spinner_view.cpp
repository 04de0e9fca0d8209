#include "ui/lz_spinner_view.h"

#include "ui/lz.h"
#include "ui/lz_spinner.h"

#include <QPainter>

LzSpinnerView::LzSpinnerView(int side, qreal stroke, QColor color, QWidget *parent)
    : QWidget(parent), m_stroke(stroke), m_color(color.isValid() ? color : QColor::fromRgba(Lz::kBrand)),
      m_spinner(new LzSpinner(this))
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool LzSpinnerView::running() const
{
    return m_spinner->running();
}

void LzSpinnerView::showEvent(QShowEvent *)
{
    m_spinner->setRunning(true);
}

void LzSpinnerView::hideEvent(QHideEvent *)
{
    m_spinner->setRunning(false);
}

void LzSpinnerView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    m_spinner->paint(p, QRectF(rect()), m_stroke, m_color);
}
