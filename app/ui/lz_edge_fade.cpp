#include "ui/lz_edge_fade.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>

LzEdgeFade::LzEdgeFade(QAbstractScrollArea *area, Qt::Orientation orientation, QColor color)
    : QWidget(area), m_area(area), m_viewport(area->viewport()), m_orientation(orientation), m_color(color)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    QScrollBar *b = bar();
    connect(b, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    connect(b, &QScrollBar::rangeChanged, this, qOverload<>(&QWidget::update));
    area->viewport()->installEventFilter(this);
    follow();
}

QScrollBar *LzEdgeFade::bar() const
{
    return m_orientation == Qt::Horizontal ? m_area->horizontalScrollBar() : m_area->verticalScrollBar();
}

bool LzEdgeFade::fadesStart() const
{
    return m_area && bar()->value() > bar()->minimum();
}

bool LzEdgeFade::fadesEnd() const
{
    return m_area && bar()->value() < bar()->maximum();
}

void LzEdgeFade::follow()
{
    setGeometry(m_area->viewport()->geometry());
    raise();
    update();
}

bool LzEdgeFade::eventFilter(QObject *watched, QEvent *e)
{
    if ((e->type() == QEvent::Resize || e->type() == QEvent::Move) && watched == m_viewport)
        follow();
    return QWidget::eventFilter(watched, e);
}

void LzEdgeFade::paintEvent(QPaintEvent *)
{
    const bool start = fadesStart();
    const bool end = fadesEnd();
    if (!start && !end)
        return;
    QPainter p(this);
    QColor clear = m_color;
    clear.setAlpha(0);
    const bool across = m_orientation == Qt::Horizontal;
    const int length = across ? width() : height();
    const int band = std::min(kBand, length / 2);
    auto fade = [&](int from, int to) {
        const int at = std::min(from, to);
        const QRect r = across ? QRect(at, 0, band, height()) : QRect(0, at, width(), band);
        QLinearGradient g(across ? QPointF(from, 0) : QPointF(0, from), across ? QPointF(to, 0) : QPointF(0, to));
        g.setColorAt(0, m_color);
        g.setColorAt(1, clear);
        p.fillRect(r, g);
    };
    if (start)
        fade(0, band);
    if (end)
        fade(length, length - band);
}
