#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <stdexcept>

// A helper could not start the program it needed.
class LaunchError : public std::runtime_error
{
public:
    explicit LaunchError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Opens an http or https address in the user's browser. True when a launcher started; false when
// the address was put on the clipboard instead (also for any other kind of address, which is never
// handed to a program). Never throws.
QCoro::Task<bool> openInBrowser(QString url);

// Shows a file in the file manager with the file selected (or at least its folder).
// Throws LaunchError when nothing could be started.
QCoro::Task<> revealInExplorer(QString path);
