#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>

class QPainter;
class QPainterPath;
class QVariantAnimation;
class QWidget;

// The ink ripple of a pressed control: a circle that spreads from the press and fades.
class LzRipple : public QObject
{
    Q_OBJECT
public:
    explicit LzRipple(QWidget *owner);

    void press(QPointF at);
    void release();
    bool active() const;
    // Paints the ripple clipped to shape in color (its alpha is scaled by the ripple).
    void paint(QPainter &p, const QPainterPath &shape, QColor color) const;

private:
    QWidget *m_owner;
    QVariantAnimation *m_spread;
    QVariantAnimation *m_fade;
    QPointF m_at;
    bool m_down = false;
};
