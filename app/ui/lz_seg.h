#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

class LzTextBtn;
class QVariantAnimation;

// A segmented switch: equal segments on a grey track; the selected one is a white pill with dark
// semi-bold text that slides over 150 ms. Each segment is a checkable button of its own, so it can be
// found and pressed by its text.
class LzSeg : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 42;

    LzSeg(QStringList labels, std::function<void(int)> onSelect, QWidget *parent = nullptr);

    int selected() const { return m_selected; }
    // Selects a segment; onSelect runs only when the selection changes.
    void select(int index);
    QStringList labels() const { return m_labels; }
    LzTextBtn *segment(int index) const { return m_buttons.value(index); }

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    QStringList m_labels;
    std::function<void(int)> m_onSelect;
    QVariantAnimation *m_anim;
    QList<LzTextBtn *> m_buttons;
    int m_selected = 0;
    qreal m_pos = 0;
};
