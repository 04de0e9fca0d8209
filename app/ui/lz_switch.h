#pragma once

#include <QAbstractButton>
#include <functional>

class QVariantAnimation;

// An on/off switch: a brand-coloured track when on, grey when off; the knob slides over 150 ms.
// Clicking it calls onToggle with the new value; the owner decides and sets it with setOn().
// The small form (36 by 20, for a heading or a card row) has a lighter grey track and a flat knob.
struct LzSwitchOptions
{
    bool small = false;
};

class LzSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    LzSwitch(bool on, std::function<void(bool)> onToggle, LzSwitchOptions options = {}, QWidget *parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);

    QSize sizeHint() const override { return m_options.small ? QSize(36, 20) : QSize(40, 22); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void nextCheckState() override {}

private:
    LzSwitchOptions m_options;
    bool m_on;
    qreal m_pos;
    std::function<void(bool)> m_onToggle;
    QVariantAnimation *m_anim;
};
