#include "ui/lz_page_head.h"

#include "start/lz.h"
#include "ui/lz_flow_layout.h"
#include "ui/lz_icon.h"
#include "ui/lz_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

LzPageHead::LzPageHead(const QString &title, const QString &subtitle, const QString &icon, QList<QWidget *> actions,
                       QWidget *parent)
    : QWidget(parent),
      m_title(new LzText(title, {.size = 18, .weight = 700, .color = QColor::fromRgba(Lz::kText), .letterSpacing = 0.3}))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 10);
    row->setSpacing(0);

    auto *left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    auto *titleBox = new QWidget;
    auto *titleRow = new QHBoxLayout(titleBox);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    if (!icon.isEmpty())
        titleRow->addWidget(new LzIcon(icon, 17, QColor::fromRgba(Lz::kBrand)), 0, Qt::AlignVCenter);
    titleRow->addWidget(m_title, 1, Qt::AlignVCenter);
    left->addWidget(titleBox);
    if (!subtitle.isEmpty()) {
        m_subtitle = new LzText(subtitle, {.size = 12.5, .color = QColor::fromRgba(Lz::kMutedText), .maxLines = 0});
        left->addSpacing(4);
        left->addWidget(m_subtitle);
    }
    // The column takes the row's height and keeps its lines at the top: a layout aligned in a row
    // gets the height of its one-line hint, which would cut a wrapping subtitle.
    left->addStretch(1);
    row->addLayout(left, 1);

    if (!actions.isEmpty()) {
        m_actions = new QWidget;
        auto *flow = new LzFlowLayout(10, 8, m_actions);
        int lineHeight = 0;
        for (QWidget *a : actions) {
            flow->addWidget(a);
            lineHeight = std::max(lineHeight, a->sizeHint().height());
        }
        // The title line is as tall as a line of actions, so the title sits in the middle of the
        // buttons beside it rather than level with their tops. A set minimum replaces the box's
        // own, so it is never below what the title needs.
        titleBox->setMinimumHeight(std::max(lineHeight, titleBox->minimumSizeHint().height()));
        row->addSpacing(14);
        row->addWidget(m_actions, 0, Qt::AlignTop);
    }
}
