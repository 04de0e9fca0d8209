#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The entry without its C wrapper: parses the arguments, restores the session and builds the root.
QWidget *appMain(const QStringList &arguments);
// Writes the two "ui" lines for an exception that escaped an event handler.
void reportUiException(const QString &what, const QString &where);
