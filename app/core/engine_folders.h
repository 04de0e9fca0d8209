#pragma once

#include <QString>

// Whether the engine found on disk may run as this user: nobody else may have put it there or changed it.
namespace EngineFolders {

// Judges the engine folder and each folder below it down to the interpreter, the interpreter, the working
// folder and its gateway package; a link is judged by what it leads to and by the folders that hold that.
// The first that another user owns or may change, named with the reason for the user; empty when none.
QString problem(const QString &engineFolder, const QString &interpreter, const QString &workDir);

} // namespace EngineFolders
