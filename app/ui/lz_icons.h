#pragma once

#include <QFont>
#include <QString>

class QPainter;
class QRectF;
class QColor;

// The Material Icons fonts compiled into the application: regular, outlined and round. An icon is
// its ligature name in the regular family ("search"), with "_outlined" for the outlined family
// ("send_outlined") or "_rounded" for the round one ("send_rounded"). Each family is loaded on its
// first use.
class LzIcons
{
public:
    enum class Family { regular, outlined, round };

    struct Glyph
    {
        Family family;
        QString ligature;
    };
    // The family and ligature that a name stands for.
    static Glyph parse(const QString &name);

    // False when the family's font could not be loaded; its icons then draw nothing and keep their space.
    static bool available(Family family = Family::regular);
    // The family name the font registered under, empty when it did not load.
    static QString familyName(Family family);
    static QFont font(qreal px, Family family = Family::regular);
    // Draws the icon centred in rect at size px.
    static void paint(QPainter &p, const QRectF &rect, const QString &name, qreal px, const QColor &color);
};
