#pragma once

#include <QString>
#include <QStringList>

// Splits typed topics at every run of ",", "，" and white space (as Unicode counts it: the
// ideographic and the no-break space too); empty pieces are dropped.
QStringList splitTopics(const QString &text);

// Topics as typed into a form: split as above, every "#" removed, each piece trimmed, empty pieces
// dropped.
QStringList topicTags(const QString &text);
