/*
 * Lays out a heading row: a brand-coloured icon, a 14 px semi-bold title, an optional muted note,
 * a stretch, and an optional trailing widget pushed to the right end.
 */
#include "ui/lz_section_title.h"

#include "start/lz.h"
#include "ui/lz_icon.h"
#include "ui/lz_text.h"

#include <QHBoxLayout>

LzSectionTitle::LzSectionTitle(const QString &title, const QString &icon, QWidget *trailing, const QString &sub,
                               QWidget *parent)
    : QWidget(parent), m_title(new LzText(title, {.size = 14, .weight = 600, .color = QColor::fromRgba(Lz::kText)}))
{
    auto *row = new QHBoxLayout(this);
    // The 12 px bottom margin spaces the heading from the content below it.
    row->setContentsMargins(0, 0, 0, 12);
    row->setSpacing(0);
    row->addWidget(new LzIcon(icon, 15, QColor::fromRgba(Lz::kBrand)), 0, Qt::AlignVCenter);
    row->addSpacing(7);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    // Only a null string omits the note; an empty but non-null string still adds an empty label
    // and its 8 px gap, and m_sub stays null only when omitted.
    if (!sub.isNull()) {
        m_sub = new LzText(sub, {.size = 12, .color = QColor::fromRgba(Lz::kMutedText)});
        row->addSpacing(8);
        row->addWidget(m_sub, 0, Qt::AlignVCenter);
    }
    // The stretch holds the icon, title and note at the left whatever the row's width.
    row->addStretch(1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
}
