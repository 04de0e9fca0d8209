/*
 * Turns the engine's status text into a Kind by exact lookup in a fixed table; any other text,
 * empty included, gives other, never missing.
 */
#include "core/task_state.h"

#include <QHash>

TaskState::TaskState(const QString &text) : m_text(text)
{
    static const QHash<QString, Kind> kinds{
        {QStringLiteral("queued"), Kind::queued},   {QStringLiteral("running"), Kind::running},
        {QStringLiteral("success"), Kind::success}, {QStringLiteral("failed"), Kind::failed},
        {QStringLiteral("unknown"), Kind::unknown}, {QStringLiteral("interrupted"), Kind::interrupted},
    };
    m_kind = kinds.value(text, Kind::other);
}
