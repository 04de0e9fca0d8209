#pragma once

#include <QColor>
#include <QWidget>

class LzSpinner;

// A small filled circle in one colour (status dots of rows).
class DotMark : public QWidget
{
    Q_OBJECT
public:
    explicit DotMark(QColor color = {}, int side = 6, QWidget *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(QColor color);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_color;
};

// A small spinning ring in one colour, running while shown.
class SmallSpinner : public QWidget
{
    Q_OBJECT
public:
    explicit SmallSpinner(QColor color, int side = 16, QWidget *parent = nullptr);
    bool running() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    QColor m_color;
    LzSpinner *m_spinner;
};
