#include "ui/lz_field.h"

#include "start/lz.h"
#include "ui/lz_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

LzField::LzField(const QString &label, QWidget *child, const QString &hint, bool required, QWidget *parent)
    : QWidget(parent),
      m_label(new LzText(label, {.size = 12.5, .weight = 500, .color = QColor::fromRgba(Lz::kSecondaryText)})),
      m_child(child)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 14);
    col->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_label);
    if (required) {
        m_mark = new LzText(QStringLiteral(" *"), {.size = 12.5, .color = QColor::fromRgba(Lz::kDanger)});
        row->addWidget(m_mark);
    }
    row->addStretch(1);
    col->addLayout(row);
    if (!hint.isNull()) {
        m_hint = new LzText(hint, {.size = 11.5, .color = QColor::fromRgba(Lz::kMutedText), .maxLines = 0});
        col->addSpacing(2);
        col->addWidget(m_hint);
    }
    col->addSpacing(6);
    if (child)
        col->addWidget(child);
}
