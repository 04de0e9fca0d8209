#pragma once

#include <QList>
#include <QPointF>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class LzTextBtn;
class QPainter;
class QVariantAnimation;

// The pill form of the segmented switch: fixed-width segments on a round track, an icon before each
// label, the raised segment a round white pill with its label in the brand colour. The owner says
// which segment is raised, or none; a tap only reports the segment.
struct LzSegPill
{
    QStringList icons; // one per label
    int segmentWidth = 76;
    int height = 36;
};

// A segmented switch: equal segments on a grey track; the selected one is a white pill with dark
// semi-bold text that slides over 150 ms. Each segment is a checkable button of its own, so it can be
// found and pressed by its text.
class LzSeg : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 42;

    LzSeg(QStringList labels, std::function<void(int)> onSelect, QWidget *parent = nullptr);
    // The pill form; onTap hears the tapped segment while taps are enabled.
    LzSeg(QStringList labels, LzSegPill pill, std::function<void(int)> onTap, QWidget *parent = nullptr);

    int selected() const { return m_selected; }
    // Selects a segment; onSelect runs only when the selection changes.
    void select(int index);
    QStringList labels() const { return m_labels; }
    LzTextBtn *segment(int index) const { return m_buttons.value(index); }

    // Pill form: raises a segment (-1: none, the pill fades out) over 150 ms, at once while hidden.
    void raise(int index);
    int raised() const { return m_raised; }
    // Pill form: while off, taps do nothing and the pointer stays the arrow.
    void setTapsEnabled(bool enabled);

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    // The animation and one button per segment.
    void setUp();
    void paintPill(QPainter &p);

    QStringList m_labels;
    std::function<void(int)> m_onSelect;
    QVariantAnimation *m_anim;
    QList<LzTextBtn *> m_buttons;
    int m_selected = 0;
    qreal m_pos = 0;
    std::optional<LzSegPill> m_pill;
    int m_raised = -1;
    bool m_tapsEnabled = true;
    QPointF m_pillAt{0, 0}; // x: the segment under the pill, y: the pill's opacity
};
