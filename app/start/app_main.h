#pragma once

#include "start_export.h"

#include "start/root_frame.h"

#include <QString>
#include <QStringList>

class QWidget;

// Loads the body module beside the host's data folder and builds the application from it.
LANZO_START_EXPORT RootFrame::Attach bodyModule();
// The entry without its C wrapper: parses the arguments, restores the session and builds the root,
// which builds the application with attach behind its first frame.
LANZO_START_EXPORT QWidget *appMain(const QStringList &arguments, RootFrame::Attach attach);
// Writes the two "ui" lines for an exception that escaped an event handler.
LANZO_START_EXPORT void reportUiException(const QString &what, const QString &where);
