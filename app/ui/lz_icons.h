#pragma once

#include <QFont>
#include <QString>

class QPainter;
class QRectF;
class QColor;

// The Material Icons font, loaded from the system on first use. Icons are ligature names ("search").
class LzIcons
{
public:
    // False when the font could not be found; icons then draw nothing and keep their space.
    static bool available();
    static QFont font(qreal px);
    // Draws the icon centred in rect at size px.
    static void paint(QPainter &p, const QRectF &rect, const QString &name, qreal px, const QColor &color);

    // Where the font is looked for, first match wins.
    static QStringList searchPaths();
};
