#pragma once

#include "start_export.h"

#include <QColor>
#include <QGraphicsEffect>

// A soft shadow under a rounded box, drawn outside the widget as box shadows are, plus an optional
// lift that draws the widget a few pixels higher without moving it in its layout.
class LANZO_START_EXPORT LzShadowEffect : public QGraphicsEffect
{
    Q_OBJECT
public:
    explicit LzShadowEffect(QObject *parent = nullptr);

    void setShadow(const QColor &color, qreal dy, qreal blur);
    void setRadius(qreal radius);
    void setLift(qreal lift);
    QColor color() const { return m_color; }
    qreal dy() const { return m_dy; }
    qreal blur() const { return m_blur; }
    qreal lift() const { return m_lift; }

    QRectF boundingRectFor(const QRectF &rect) const override;

    // Paints the shadow of a rounded box at box (as this effect draws it under its widget), for
    // places that draw a card's shadow themselves instead of rendering the card through an effect.
    static void paintShadow(QPainter *painter, const QRectF &box, qreal radius, const QColor &color, qreal dy,
                            qreal blur, qreal lift = 0);
    // The blurred shape alone (cached), as a box shadow with that blur would look; pad is its margin.
    static QImage shadowImage(QSize box, qreal radius, qreal blur, QRgb color, int *pad);

protected:
    void draw(QPainter *painter) override;

private:
    QColor m_color = Qt::transparent;
    qreal m_dy = 0;
    qreal m_blur = 0;
    qreal m_radius = 0;
    qreal m_lift = 0;
};
