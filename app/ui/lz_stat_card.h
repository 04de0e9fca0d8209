#pragma once

#include "ui/lz_card.h"

class LzText;

// A statistic tile: icon tile, value, label and an optional hint, in a card.
class LzStatCard : public LzCard
{
    Q_OBJECT
public:
    LzStatCard(const QString &icon, const QString &value, const QString &label, const QString &hint, QColor iconBg,
               QColor iconColor, QWidget *parent = nullptr);

    LzText *valueLabel() const { return m_value; }
    LzText *labelLabel() const { return m_label; }
    LzText *hintLabel() const { return m_hint; }

private:
    LzText *m_value;
    LzText *m_label;
    LzText *m_hint = nullptr;
};
