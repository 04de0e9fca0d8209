#pragma once

#include <QString>
#include <QStringList>

// Topics as typed into a form: split at every run of ",", "，" and white space, every "#" removed,
// each piece trimmed, empty pieces dropped.
QStringList topicTags(const QString &text);
