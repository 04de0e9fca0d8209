/*
 * Wraps LzSpinner in a widget that sizes itself from an LzSpinnerLook, runs the spinner while
 * shown and paints the ring centred in its area. ring() and area() are presets: ring() keeps the
 * arc off the square's edge by its stroke width, and area() yields a fixed-height strip whose
 * width the layout decides.
 */
#include "ui/lz_spinner_view.h"

#include "start/lz.h"
#include "ui/lz_spinner.h"

#include <QPainter>

LzSpinnerLook LzSpinnerLook::ring(int side, QColor color, QColor background)
{
    // Example: side 24 gives stroke 2.5 and margin 2.5, side 16 gives 2 and 2.
    const qreal stroke = side >= 24 ? 2.5 : 2;
    return {.side = side, .stroke = stroke, .color = color, .margin = stroke, .background = background};
}

LzSpinnerView::LzSpinnerView(int side, qreal stroke, QColor color, QWidget *parent)
    : LzSpinnerView(LzSpinnerLook{.side = side, .stroke = stroke, .color = color}, parent)
{
}

LzSpinnerView *LzSpinnerView::area(int height, int side, qreal stroke, QColor color)
{
    // A width of 0 in area means only the height is fixed; the minimum width keeps the ring from
    // being clipped.
    auto *view = new LzSpinnerView(LzSpinnerLook{.side = side, .stroke = stroke, .color = color, .area = QSize(0, height)});
    view->setMinimumWidth(side);
    view->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return view;
}

LzSpinnerView::LzSpinnerView(const LzSpinnerLook &look, QWidget *parent)
    : QWidget(parent), m_look(look), m_spinner(new LzSpinner(this))
{
    // An unset colour falls back to the brand colour.
    if (!m_look.color.isValid())
        m_look.color = QColor::fromRgba(Lz::kBrand);
    // A default QSize is invalid, so the view is a side × side square; QSize(0, h) is valid and
    // fixes only the height.
    const QSize area = m_look.area.isValid() ? m_look.area : QSize(m_look.side, m_look.side);
    if (area.width() > 0)
        setFixedSize(area);
    else
        setFixedHeight(area.height());
    // With a background the paint fills the whole view, so nothing beneath needs painting first.
    if (m_look.background.isValid())
        setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool LzSpinnerView::running() const
{
    return m_spinner->running();
}

void LzSpinnerView::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Showing and hiding are the only switches; setRunning still waits until the view is in sight.
    m_spinner->setRunning(true);
}

void LzSpinnerView::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    m_spinner->setRunning(false);
}

void LzSpinnerView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_look.background.isValid())
        p.fillRect(rect(), m_look.background);
    const qreal side = m_look.side;
    const qreal m = m_look.margin;
    // Example: side 22 in a 200 × 40 strip puts the square at (89, 9), then the margin trims each
    // edge.
    const QRectF square((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    m_spinner->paint(p, square.adjusted(m, m, -m, -m), m_look.stroke, m_look.color);
}
