/*
 * Cleans topic text into tags by taking splitTopics' pieces and stripping every "#".
 */
#include "core/publish/topic_tags.h"

#include "start/core/json_read.h"

QStringList topicTags(const QString &text)
{
    QStringList out;
    for (QString piece : splitTopics(text)) {
        piece.remove(QLatin1Char('#'));
        piece = piece.trimmed();
        if (!piece.isEmpty())
            out << piece;
    }
    return out;
}
