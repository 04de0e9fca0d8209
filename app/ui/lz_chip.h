#pragma once

#include <QAbstractButton>
#include <functional>
#include <optional>

class LzPress;
class LzRipple;
class LzShadowEffect;

// A filter chip: a pill with a label and an optional count. Its label is text(); a cut label is
// its tooltip.
class LzChip : public QAbstractButton
{
    Q_OBJECT
public:
    LzChip(const QString &label, bool selected, std::function<void()> onTap = {}, std::optional<int> count = {},
           QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    std::optional<int> count() const { return m_count; }
    void setCount(std::optional<int> count);
    // The count as shown, empty without one.
    QString countText() const { return m_count ? QString::number(*m_count) : QString(); }

    QSize sizeHint() const override;
    // The label elides down to a few characters; the count stays whole.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void refresh();
    void followCut();

    bool m_selected;
    std::optional<int> m_count;
    LzPress *m_press;
    LzRipple *m_ripple;
    LzShadowEffect *m_shadow;
};
