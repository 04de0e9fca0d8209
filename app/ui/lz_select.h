#pragma once

#include <QComboBox>

// The kit's select control: a drop-down in the theme's input outline, 38 high, its value on one
// line with the drop-down arrow at the right. The keys and the list are the combo box's own (Up and
// Down step through the values, Space or Alt+Down opens the list).
class LzSelect : public QComboBox
{
    Q_OBJECT
public:
    static constexpr int kHeight = 38;

    explicit LzSelect(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
};
