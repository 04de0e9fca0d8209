/*
 * Keeps two gradient bands over a scroll area's viewport, one at each end of one orientation. Each
 * band shows only while the scroll bar can move further towards its edge. sync places both bands
 * from the viewport geometry and sets which one shows. It runs at construction, when the bar's
 * value or range changes, and when the viewport moves or resizes, which the event filter catches.
 * The bands are children of the area and are deleted with it.
 */
#include "ui/lz_edge_fade.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>

namespace {

// One band: the colour at the edge, clear towards the middle of the view.
class Band : public QWidget
{
public:
    Band(QWidget *parent, QColor color, Qt::Orientation orientation, bool start)
        : QWidget(parent), m_color(color), m_orientation(orientation), m_start(start)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const bool across = m_orientation == Qt::Horizontal;
        const int length = across ? width() : height();
        // The gradient runs from the outer edge inwards: the start band fades from its left or
        // top, the end band from its right or bottom.
        const int edge = m_start ? 0 : length;
        const int inner = m_start ? length : 0;
        QLinearGradient g(across ? QPointF(edge, 0) : QPointF(0, edge), across ? QPointF(inner, 0) : QPointF(0, inner));
        QColor clear = m_color;
        clear.setAlpha(0);
        g.setColorAt(0, m_color);
        g.setColorAt(1, clear);
        p.fillRect(rect(), g);
    }

private:
    QColor m_color;
    Qt::Orientation m_orientation;
    bool m_start;
};

} // namespace

LzEdgeFade::LzEdgeFade(QAbstractScrollArea *area, Qt::Orientation orientation, QColor color)
    : QObject(area), m_area(area), m_view(area->viewport()), m_orientation(orientation),
      m_start(new Band(area, color, orientation, true)), m_end(new Band(area, color, orientation, false))
{
    QScrollBar *b = bar();
    connect(b, &QScrollBar::valueChanged, this, &LzEdgeFade::sync);
    connect(b, &QScrollBar::rangeChanged, this, &LzEdgeFade::sync);
    m_view->installEventFilter(this);
    // Over the view, under the bars.
    for (QScrollBar *each : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
        if (QWidget *box = each->parentWidget(); box && box != area)
            box->raise();
    }
    sync();
}

QScrollBar *LzEdgeFade::bar() const
{
    return m_orientation == Qt::Horizontal ? m_area->horizontalScrollBar() : m_area->verticalScrollBar();
}

bool LzEdgeFade::fadesStart() const
{
    return m_start->isVisibleTo(m_area);
}

bool LzEdgeFade::fadesEnd() const
{
    return m_end->isVisibleTo(m_area);
}

bool LzEdgeFade::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_view && (e->type() == QEvent::Resize || e->type() == QEvent::Move))
        sync();
    return QObject::eventFilter(watched, e);
}

void LzEdgeFade::sync()
{
    const QScrollBar *b = bar();
    const QRect view = m_view->geometry();
    if (m_orientation == Qt::Horizontal) {
        // At most kBand and at most a third of the view, so the bands never meet: a 60 px wide
        // view gets 20 px bands.
        const int band = qMin(kBand, view.width() / 3);
        m_start->setGeometry(view.left(), view.top(), band, view.height());
        // right() is left + width − 1, hence the +1 to end flush with the view.
        m_end->setGeometry(view.right() + 1 - band, view.top(), band, view.height());
    } else {
        const int band = qMin(kBand, view.height() / 3);
        m_start->setGeometry(view.left(), view.top(), view.width(), band);
        m_end->setGeometry(view.left(), view.bottom() + 1 - band, view.width(), band);
    }
    // At the minimum nothing lies before the start, and at the maximum nothing lies past the end;
    // an empty range hides both.
    m_start->setVisible(b->value() > b->minimum());
    m_end->setVisible(b->value() < b->maximum());
}
