/*
 * Fills an LzCard's body column with an icon tile, a large value, a muted label and, when given, a
 * success-coloured hint, keeping the three labels for later updates.
 */
#include "ui/lz_stat_card.h"

#include "start/lz.h"
#include "ui/lz_icon_tile.h"
#include "ui/lz_text.h"

#include <QVBoxLayout>

LzStatCard::LzStatCard(const QString &icon, const QString &value, const QString &label, const QString &hint,
                       QColor iconBg, QColor iconColor, QWidget *parent)
    : LzCard(nullptr, {.padding = QMargins(16, 14, 16, 14)}, parent),
      m_value(new LzText(value, {.size = 25, .weight = 700, .color = QColor::fromRgba(Lz::kText),
                                 .letterSpacing = -0.5})),
      m_label(new LzText(label, {.size = 12.5, .color = QColor::fromRgba(Lz::kMutedText)}))
{
    // body() is the card's column layout, already carrying the 16/14 padding given above.
    QVBoxLayout *col = body();
    col->addWidget(new LzIconTile(icon, 38, 11, iconBg, 18, iconColor), 0, Qt::AlignLeft);
    col->addSpacing(12);
    col->addWidget(m_value);
    col->addSpacing(2);
    col->addWidget(m_label);
    // Only a null hint is left out; an empty non-null one adds its label and 6 px gap, and m_hint
    // stays null otherwise.
    if (!hint.isNull()) {
        m_hint = new LzText(hint, {.size = 12, .color = QColor::fromRgba(Lz::kSuccess)});
        col->addSpacing(6);
        col->addWidget(m_hint);
    }
    col->addStretch(1); // a taller card keeps its content at the top
}
