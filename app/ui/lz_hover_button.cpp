#include "ui/lz_hover_button.h"

#include "ui/lz_focus.h"

LzHoverButton::LzHoverButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    LzFocus::install(this, LzFocus::kRound);
}

void LzHoverButton::enterEvent(QEnterEvent *e)
{
    QAbstractButton::enterEvent(e);
    update();
}

void LzHoverButton::leaveEvent(QEvent *e)
{
    QAbstractButton::leaveEvent(e);
    update();
}
