#pragma once

#include "core/task_state.h"
#include "ui/lz_tag.h"

#include <QColor>
#include <QString>

// How a task state is drawn: the label of its tag, the tag's tone and the colour of its dot, icon
// and marks.
struct LzTaskLook
{
    QString label;
    LzTagTone tone;
    QColor color;
};
LzTaskLook lzTaskLook(const TaskState &state);
// The mark colour of a tone as task states use it (blue, green, red, orange and yellow, else grey).
QColor lzStateColor(LzTagTone tone);
