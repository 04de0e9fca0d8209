#pragma once

#include <QColor>
#include <QWidget>

// A small filled circle in one colour (the status dots of rows).
class LzDot : public QWidget
{
    Q_OBJECT
public:
    explicit LzDot(QColor color = {}, int side = 6, QWidget *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(QColor color);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_color;
};
