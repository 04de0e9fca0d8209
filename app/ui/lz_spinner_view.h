#pragma once

#include <QColor>
#include <QSize>
#include <QWidget>

class LzSpinner;

// How a spinner view looks: its ring, and the area the ring sits centred in.
struct LzSpinnerLook
{
    int side = 30;       // the ring's square
    qreal stroke = 2.4;
    QColor color{};      // the brand colour when unset
    qreal margin = 0;    // between the square's edge and the ring
    QColor background{}; // when set it fills the view, which then paints nothing beneath it
    QSize area{};        // the view's size when larger than the square; a width of 0 leaves the width to the layout

    // A small ring kept off its square's edge by its own stroke: 2 below 24 px, 2.5 from there.
    static LzSpinnerLook ring(int side, QColor color, QColor background = {});
};

// A circular spinner as a widget of its own, running while it is shown.
class LzSpinnerView : public QWidget
{
    Q_OBJECT
public:
    explicit LzSpinnerView(int side = 30, qreal stroke = 2.4, QColor color = {}, QWidget *parent = nullptr);
    explicit LzSpinnerView(const LzSpinnerLook &look, QWidget *parent = nullptr);
    // A spinner of side × side centred in a strip of the given height, as wide as its layout makes it.
    static LzSpinnerView *area(int height, int side = 22, qreal stroke = 2.4, QColor color = {});

    bool running() const;
    QColor color() const { return m_look.color; }
    const LzSpinnerLook &look() const { return m_look; }

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    LzSpinnerLook m_look;
    LzSpinner *m_spinner;
};
