#pragma once

#include <QString>
#include <QStringList>

// Starts a downloaded installer as a new process with the given arguments and does not wait for it.
// No shell reads the arguments. On Windows the start may ask the user for elevation.
// False with a short message when it could not be started.
bool startInstaller(const QString &path, const QStringList &arguments, QString *error);
