#pragma once

#include <QObject>

class QPainter;
class QRectF;
class QColor;
class QVariantAnimation;
class QWidget;

// An indeterminate circular spinner that an owner widget paints; runs only while started.
class LzSpinner : public QObject
{
    Q_OBJECT
public:
    explicit LzSpinner(QWidget *owner);

    void setRunning(bool running);
    bool running() const;
    void paint(QPainter &p, const QRectF &rect, qreal stroke, const QColor &color) const;

private:
    QVariantAnimation *m_anim;
};
