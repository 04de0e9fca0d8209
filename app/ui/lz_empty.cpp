/*
 * Builds an empty-state panel as one centred column: a 54 px icon tile, the title, then the
 * description and the action button only when given. Both texts wrap without a line limit.
 */
#include "ui/lz_empty.h"

#include "start/lz.h"
#include "ui/lz_btn.h"
#include "ui/lz_icon_tile.h"
#include "ui/lz_text.h"

#include <QVBoxLayout>

LzEmpty::LzEmpty(const QString &title, const QString &desc, const QString &icon, LzBtn *action, QWidget *parent)
    : QWidget(parent), m_title(new LzText(title, {.size = 14.5, .weight = 500,
                                                  .color = QColor::fromRgba(Lz::kSecondaryText), .maxLines = 0,
                                                  .align = Qt::AlignHCenter}))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 26, 20, 26);
    col->setSpacing(0);
    col->addWidget(new LzIconTile(icon, 54, 16.2, QColor::fromRgba(Lz::kBrandTint), 22.68, QColor::fromRgba(Lz::kBrand)),
                   0, Qt::AlignHCenter);
    col->addSpacing(13);
    col->addWidget(m_title);
    // Only a null desc leaves the description out and descLabel null; an empty but non-null string
    // still makes an empty label with its 5 px gap.
    if (!desc.isNull()) {
        m_desc = new LzText(desc, {.size = 12, .color = QColor::fromRgba(Lz::kMutedText), .maxLines = 0,
                                   .lineHeight = 1.7, .align = Qt::AlignHCenter});
        col->addSpacing(5);
        col->addWidget(m_desc);
    }
    if (action) {
        col->addSpacing(16);
        col->addWidget(action, 0, Qt::AlignHCenter);
    }
}
