#include "start/lz_scroll_area.h"

#include <QEvent>
#include <QScrollBar>
#include <QStyle>

LzScrollArea::LzScrollArea(QWidget *parent) : QScrollArea(parent)
{
    // The bars sit in containers of the area; their showing and hiding moves the viewport's edge.
    for (QScrollBar *bar : {verticalScrollBar(), horizontalScrollBar()})
        if (QWidget *box = bar->parentWidget(); box && box != this)
            box->installEventFilter(this);
}

void LzScrollArea::fit()
{
    // Only bars that the style lays over the content (the kit's) are reached under.
    auto shown = [this](QScrollBar *bar) {
        QWidget *box = bar->parentWidget();
        return box && box != this && !box->isHidden() && bar->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar);
    };
    const int right = shown(verticalScrollBar()) ? -verticalScrollBar()->sizeHint().width() : 0;
    const int bottom = shown(horizontalScrollBar()) ? -horizontalScrollBar()->sizeHint().height() : 0;
    const QMargins margins(0, 0, right, bottom);
    if (viewportMargins() == margins)
        return;
    setViewportMargins(margins);
    // The widget was sized against the edge the viewport had: reaching under a bar that is now gone
    // made it as much wider than the viewport. It is sized again for the viewport it has.
    QEvent sized(QEvent::LayoutRequest);
    QScrollArea::event(&sized);
}

bool LzScrollArea::event(QEvent *e)
{
    const bool done = QScrollArea::event(e);
    if (e->type() == QEvent::Show || e->type() == QEvent::LayoutRequest || e->type() == QEvent::StyleChange)
        fit();
    return done;
}

bool LzScrollArea::eventFilter(QObject *watched, QEvent *e)
{
    if ((e->type() == QEvent::Show || e->type() == QEvent::Hide) && watched->isWidgetType()
        && (watched == verticalScrollBar()->parentWidget() || watched == horizontalScrollBar()->parentWidget()))
        fit();
    return QScrollArea::eventFilter(watched, e);
}
