#include "core/publish/topic_tags.h"

QStringList splitTopics(const QString &text)
{
    QStringList out;
    QString piece;
    for (const QChar c : text) {
        if (c == u',' || c == u'，' || c.isSpace()) {
            if (!piece.isEmpty())
                out << piece;
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.isEmpty())
        out << piece;
    return out;
}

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
