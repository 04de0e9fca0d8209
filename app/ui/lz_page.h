#pragma once

#include <QWidget>

class QScrollArea;
class QHBoxLayout;
class QVBoxLayout;

// The frame of a screen: side insets 14 (12 under 760 wide), top 12, bottom 16, the child centred
// and at most maxWidth wide. With fill the child gets the height left and nothing scrolls, unless
// its content needs more: then it keeps its minimum height and the page scrolls. Without fill (or
// when no height is left) the page scrolls vertically.
class LzPage : public QWidget
{
    Q_OBJECT
public:
    LzPage(QWidget *child, int maxWidth = 1560, bool fill = false, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    QScrollArea *scrollArea() const { return m_scroll; }
    int sideInset() const;
    // True while the page shows the fill form (fixed height, no scrolling).
    bool filling() const { return m_filling; }

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void relayout();
    void centre();
    // The least height the child's content takes at the width it has.
    int neededHeight() const;

    QWidget *m_child;
    int m_maxWidth;
    bool m_fill;
    bool m_filling = false;
    QScrollArea *m_scroll;
    QWidget *m_host;
    QHBoxLayout *m_row;
    QVBoxLayout *m_column;
};
