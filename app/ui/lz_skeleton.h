#pragma once

#include <QWidget>

class QVariantAnimation;

// A loading placeholder with a highlight that sweeps across it every 1200 ms while it is shown.
class LzSkeleton : public QWidget
{
    Q_OBJECT
public:
    // width 0 fills the available width.
    explicit LzSkeleton(int height, int width = 0, qreal radius = 8, QWidget *parent = nullptr);

    bool animating() const;
    // The animation's value v (0..1), 0 when not running.
    qreal phase() const;

    static constexpr int kPeriodMs = 1200;

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    qreal m_radius;
    QVariantAnimation *m_anim = nullptr;
};
