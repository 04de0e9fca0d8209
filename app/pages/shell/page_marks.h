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

// A small spinning ring in one colour, running while shown; with a background colour it fills its
// square with it and repaints nothing beneath.
class SmallSpinner : public QWidget
{
    Q_OBJECT
public:
    explicit SmallSpinner(QColor color, int side = 16, QWidget *parent = nullptr, QColor background = {});
    bool running() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    QColor m_color;
    QColor m_background;
    LzSpinner *m_spinner;
};

// Holds the place of a spinner in a layout inside a card, while the spinner itself sits on host, the
// card's parent, over that place. Its frames then repaint only the spinner: a card with a shadow
// effect is not rendered again for each one. The spinner shows while the slot does.
class SpinnerSlot : public QWidget
{
    Q_OBJECT
public:
    SpinnerSlot(QColor color, QColor background, int side, QWidget *host, QWidget *parent = nullptr);
    SmallSpinner *spinner() const { return m_spinner; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void place();

    QWidget *m_host;
    SmallSpinner *m_spinner;
    QList<QWidget *> m_watched;
};
