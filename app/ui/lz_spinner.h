#pragma once

#include <QObject>

class QPainter;
class QRectF;
class QColor;
class QVariantAnimation;
class QWidget;

// An indeterminate circular spinner that an owner widget paints; runs only while started. It turns
// only while its owner can be seen: shown, in an exposed window and inside every widget around it
// (a scroll area's viewport among them). Out of sight it waits, and turns again at the owner's next
// paint, which scrolling it into view or exposing its window brings.
class LzSpinner : public QObject
{
    Q_OBJECT
public:
    explicit LzSpinner(QWidget *owner);

    void setRunning(bool running);
    // Started and in sight, so turning.
    bool running() const;
    void paint(QPainter &p, const QRectF &rect, qreal stroke, const QColor &color) const;

private:
    bool inSight() const;
    void frame();
    void resume() const;

    QWidget *m_owner;
    QVariantAnimation *m_anim;
    bool m_wanted = false;
};
