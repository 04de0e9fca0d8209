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

    bool running() const;
    QColor color() const { return m_color; }

protected:
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    qreal m_stroke;
    QColor m_color;
    LzSpinner *m_spinner;
};
