#include "ui/lz_spinner_view.h"

#include "ui/lz.h"
#include "ui/lz_spinner.h"

#include <QPainter>

LzSpinnerView::LzSpinnerView(int side, qreal stroke, QColor color, QWidget *parent)
    : QWidget(parent), m_side(side), m_stroke(stroke), m_color(color.isValid() ? color : QColor::fromRgba(Lz::kBrand)),
      m_spinner(new LzSpinner(this))
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

LzSpinnerView *LzSpinnerView::area(int height, int side, qreal stroke, QColor color)
{
    auto *view = new LzSpinnerView(side, stroke, color);
    view->setMinimumWidth(side);
    view->setMaximumWidth(QWIDGETSIZE_MAX);
    view->setFixedHeight(height);
    view->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return view;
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
    m_spinner->paint(p, QRectF((width() - m_side) / 2.0, (height() - m_side) / 2.0, m_side, m_side), m_stroke, m_color);
}
