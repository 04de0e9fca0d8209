#pragma once

#include <QColor>
#include <QWidget>

// A rounded box filled with one colour; content may go in a layout on it.
class LzTintBox : public QWidget
{
    Q_OBJECT
public:
    LzTintBox(QColor fill, qreal radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_fill;
    qreal m_radius;
};
