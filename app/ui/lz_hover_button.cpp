#include "ui/lz_hover_button.h"

LzHoverButton::LzHoverButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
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
