/*
 * Sets a pointing cursor, Tab focus and a round focus ring, and repaints on enter and leave so
 * paintEvent can follow underMouse().
 */
#include "ui/lz_hover_button.h"

#include "start/lz_style.h"

LzHoverButton::LzHoverButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    LzStyle::setFocusRadius(this, LzStyle::kRound);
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
