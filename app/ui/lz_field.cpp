/*
 * Stacks a form field: a label row with a red " *" when required, an optional hint, then the
 * child. It also names the child for assistive tools, through the one LzInput it finds at or
 * inside the child, or else through the child's own accessible name.
 */
#include "ui/lz_field.h"

#include "start/lz.h"
#include "ui/lz_input.h"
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
    // The label names what takes the focus: the input's editor, or the child itself where it is the
    // stop (a select, a press box). The field's hint joins the input's own in its description.
    auto *input = qobject_cast<LzInput *>(child);
    // A wrapper counts only when it holds exactly one LzInput; with two or more none is chosen.
    if (!input && child) {
        const QList<LzInput *> inputs = child->findChildren<LzInput *>();
        if (inputs.size() == 1)
            input = inputs.first();
    }
    // The label becomes the child's name only where the child is a Tab stop whose name is still
    // empty, so a name set earlier is kept.
    if (!input && child && (child->focusPolicy() & Qt::TabFocus) && child->accessibleName().isEmpty())
        child->setAccessibleName(label);
    if (input) {
        if (input->label().isEmpty())
            input->setLabel(label);
        // A blank hint adds nothing; otherwise it follows the input's own hint after a full-width
        // semicolon.
        if (!hint.trimmed().isEmpty()) {
            const QString own = input->hint();
            input->editor()->setAccessibleDescription(own.isEmpty() ? hint : own + QStringLiteral("；") + hint);
        }
    }
}
