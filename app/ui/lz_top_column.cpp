/*
 * Places the items at the height they want from the rect's top, whatever height the rect has.
 */
#include "ui/lz_top_column.h"

void LzTopColumn::setGeometry(const QRect &rect)
{
    const int need = hasHeightForWidth() ? heightForWidth(rect.width()) : sizeHint().height();
    QVBoxLayout::setGeometry(QRect(rect.topLeft(), QSize(rect.width(), need)));
}
