#pragma once

#include <QColor>
#include <QWidget>

class LzSpinner;

// A circular spinner as a widget of its own: side × side, running while it is shown.
class LzSpinnerView : public QWidget
{
    Q_OBJECT
public:
    explicit LzSpinnerView(int side = 30, qreal stroke = 2.4, QColor color = {}, QWidget *parent = nullptr);
    // A spinner of side × side centred in a strip of the given height, as wide as its layout makes it.
    static LzSpinnerView *area(int height, int side = 22, qreal stroke = 2.4, QColor color = {});

    bool running() const;
    QColor color() const { return m_color; }

protected:
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    int m_side;
    qreal m_stroke;
    QColor m_color;
    LzSpinner *m_spinner;
};
