#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

class LzPress;
class QHBoxLayout;
class QVariantAnimation;

// A tile that highlights itself under the pointer: the selected colour while selected, else the hover
// colour while hovered, else transparent; the change fades over 130 ms. A click anywhere in it runs
// onTap; without onTap the pointer stays the arrow.
class LzHoverTile : public QWidget
{
    Q_OBJECT
public:
    LzHoverTile(std::function<void()> onTap, qreal radius, QColor hoverColor, bool selected = false,
                QColor selectedColor = {}, QWidget *parent = nullptr);
    ~LzHoverTile() override;

    // The content goes here.
    QHBoxLayout *row() const { return m_row; }
    bool hovered() const { return m_hovered; }
    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    void setOnTap(std::function<void()> onTap);
    bool tappable() const;
    // The background the tile is heading for (the animation's end).
    QColor targetColor() const;

signals:
    void hoveredChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void fadeTo(QColor target);
    void setHovered(bool hovered);

    LzPress *m_press;
    qreal m_radius;
    QColor m_hoverColor;
    QColor m_selectedColor;
    bool m_selected;
    bool m_hovered = false;
    QColor m_shown;
    QHBoxLayout *m_row;
    QVariantAnimation *m_fade;
};
