/*
 * A 1 px strip whose background is filled with the Line colour.
 */
#include "ui/lz_divider.h"

#include "start/lz.h"

LzDivider::LzDivider(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(Lz::kLine));
    setPalette(pal);
}
