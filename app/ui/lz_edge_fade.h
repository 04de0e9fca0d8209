#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class QAbstractScrollArea;
class QScrollBar;

// Shows that a scroll area holds more than it shows: over each edge beyond which content lies, a
// band fading into the colour behind the area. It lies over the viewport and lets the pointer through.
class LzEdgeFade : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kBand = 28;

    LzEdgeFade(QAbstractScrollArea *area, Qt::Orientation orientation, QColor color);

    // Whether content lies beyond the start (left or top) and the end (right or bottom) edge.
    bool fadesStart() const;
    bool fadesEnd() const;

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QScrollBar *bar() const;
    void follow();

    QPointer<QAbstractScrollArea> m_area;
    const QObject *m_viewport; // compared only: it may be half destroyed when its last events come
    Qt::Orientation m_orientation;
    QColor m_color;
};
