#pragma once

#include <QAbstractButton>
#include <functional>

class LzPress;
class QVariantAnimation;

// A category pill: the selected one on the light brand tint with semi-bold brand text, the others
// transparent with grey text; the highlight moves over 130 ms. Its label is text().
class LzPill : public QAbstractButton
{
    Q_OBJECT
public:
    LzPill(const QString &label, bool selected, std::function<void()> onTap = {}, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // 0 unselected .. 1 selected; between them while the highlight moves.
    qreal highlight() const { return m_highlight; }

    static constexpr int kAnimationMs = 130;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_selected;
    qreal m_highlight;
    LzPress *m_press;
    QVariantAnimation *m_anim;
};
