#pragma once

#include <QColor>
#include <QObject>

class QAbstractScrollArea;
class QScrollBar;
class QWidget;

// Shows that a scroll area holds more than it shows: over each edge beyond which content lies, a
// band fading into the colour behind the area. The bands let the pointer through and lie over the
// view, under the area's scroll bars.
class LzEdgeFade : public QObject
{
    Q_OBJECT
public:
    static constexpr int kBand = 28;

    LzEdgeFade(QAbstractScrollArea *area, Qt::Orientation orientation, QColor color);

    // Whether content lies beyond the start (left or top) and the end (right or bottom) edge, and
    // so whether that edge's band is shown.
    bool fadesStart() const;
    bool fadesEnd() const;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QScrollBar *bar() const;
    void sync();

    QAbstractScrollArea *m_area;
    QWidget *m_view; // the viewport it was made for: compared while the area goes
    Qt::Orientation m_orientation;
    QWidget *m_start;
    QWidget *m_end;
};
