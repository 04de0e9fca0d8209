#pragma once

#include <QAbstractButton>
#include <functional>

class QVariantAnimation;

// An on/off switch: a brand-coloured track when on, grey when off; the knob slides over 150 ms.
// Clicking it calls onToggle with the new value; the owner decides and sets it with setOn().
// The small form (36 by 20, for a heading or a card row) has a lighter grey track and a flat knob.
// With a label, the switch is a 34 x 20 track with the label at its right (its text), and a click
// anywhere on the row toggles.
struct LzSwitchOptions
{
    bool small = false;
};

class LzSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    LzSwitch(bool on, std::function<void(bool)> onToggle, LzSwitchOptions options = {}, QWidget *parent = nullptr);
    LzSwitch(const QString &label, bool on, std::function<void(bool)> onToggle, QWidget *parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);

    QSize sizeHint() const override;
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
    bool m_labelled = false;
};
