#pragma once

#include <QColor>
#include <QObject>

class QAbstractScrollArea;
class QWidget;

// Fades the top and bottom edge of a scroll area's view into its background while there is more
// to scroll to past that edge, so a list that does not fit shows that it scrolls. The fades let
// the pointer through and lie under the area's scroll bars.
class LzEdgeFade : public QObject
{
    Q_OBJECT
public:
    LzEdgeFade(QAbstractScrollArea *area, QColor background, int depth = 28);

    // Whether each fade is shown now.
    bool top() const;
    bool bottom() const;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void sync();

    QAbstractScrollArea *m_area;
    QWidget *m_view;
    QWidget *m_top;
    QWidget *m_bottom;
    int m_depth;
};
