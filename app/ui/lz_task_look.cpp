/*
 * Turns a task state into its tag label, tone and mark colour. lzTaskLook picks a fixed label and
 * tone for each known kind and takes the mark colour from lzStateColor, so the tag and the marks
 * agree.
 */
#include "ui/lz_task_look.h"

#include "start/lz.h"

namespace {

// The blue of marks for work under way (dots, icons, spinners); the tag tone's text blue is darker.
constexpr QRgb kUnderWay = 0xFF2E90FA;

} // namespace

QColor lzStateColor(LzTagTone tone)
{
    switch (tone) {
    case LzTagTone::blue:
        return QColor::fromRgba(kUnderWay);
    case LzTagTone::green:
        return QColor::fromRgba(Lz::kSuccess);
    case LzTagTone::red:
        return QColor::fromRgba(Lz::kDanger);
    case LzTagTone::yellow:
    case LzTagTone::orange:
        return QColor::fromRgba(Lz::kWarning);
    // Gray and brand both land here and get the muted text colour.
    default:
        return QColor::fromRgba(Lz::kMutedText);
    }
}

LzTaskLook lzTaskLook(const TaskState &state)
{
    const auto look = [](const char *label, LzTagTone tone) {
        return LzTaskLook{QString::fromUtf8(label), tone, lzStateColor(tone)};
    };
    switch (state.kind()) {
    case TaskState::Kind::queued:
        return look("排队中", LzTagTone::blue);
    case TaskState::Kind::running:
        return look("进行中", LzTagTone::blue);
    case TaskState::Kind::success:
        return look("成功", LzTagTone::green);
    case TaskState::Kind::failed:
        return look("失败", LzTagTone::red);
    case TaskState::Kind::unknown:
        return look("结果未知", LzTagTone::yellow);
    case TaskState::Kind::interrupted:
        return look("已中断", LzTagTone::orange);
    // These kinds, and any kind the switch does not list, fall out to a gray tag that shows the
    // state's own text.
    case TaskState::Kind::missing:
    case TaskState::Kind::other:
        break;
    }
    return {state.text(), LzTagTone::gray, lzStateColor(LzTagTone::gray)};
}
