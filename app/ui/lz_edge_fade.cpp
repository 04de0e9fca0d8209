#include "ui/lz_edge_fade.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>

namespace {

// One edge: the background at the edge, clear towards the middle of the view.
class Fade : public QWidget
{
public:
    Fade(QWidget *parent, QColor background, bool top) : QWidget(parent), m_background(background), m_top(top)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, m_top ? 0 : height(), 0, m_top ? height() : 0);
        QColor clear = m_background;
        clear.setAlpha(0);
        g.setColorAt(0, m_background);
        g.setColorAt(1, clear);
        p.fillRect(rect(), g);
    }

private:
    QColor m_background;
    bool m_top;
};

} // namespace

LzEdgeFade::LzEdgeFade(QAbstractScrollArea *area, QColor background, int depth)
    : QObject(area), m_area(area), m_view(area->viewport()), m_top(new Fade(area, background, true)),
      m_bottom(new Fade(area, background, false)), m_depth(depth)
{
    QScrollBar *bar = area->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &LzEdgeFade::sync);
    connect(bar, &QScrollBar::rangeChanged, this, &LzEdgeFade::sync);
    m_view->installEventFilter(this);
    // Over the view, under the bar.
    if (QWidget *box = bar->parentWidget(); box && box != area)
        box->raise();
    sync();
}

bool LzEdgeFade::top() const
{
    return m_top->isVisibleTo(m_area);
}

bool LzEdgeFade::bottom() const
{
    return m_bottom->isVisibleTo(m_area);
}

bool LzEdgeFade::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_view && (e->type() == QEvent::Resize || e->type() == QEvent::Move))
        sync();
    return QObject::eventFilter(watched, e);
}

void LzEdgeFade::sync()
{
    const QScrollBar *bar = m_area->verticalScrollBar();
    const QRect view = m_view->geometry();
    const int depth = qMin(m_depth, view.height() / 3);
    m_top->setGeometry(view.left(), view.top(), view.width(), depth);
    m_bottom->setGeometry(view.left(), view.bottom() + 1 - depth, view.width(), depth);
    m_top->setVisible(bar->value() > bar->minimum());
    m_bottom->setVisible(bar->value() < bar->maximum());
}
