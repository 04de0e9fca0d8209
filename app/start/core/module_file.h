#pragma once

#include "start_export.h"

#include <QString>

// Why a module file cannot be loaded safely, or an empty text when it can. An ELF file whose headers or
// loaded segments reach past its end (an update cut short) would be mapped anyway, and the first touch of
// the missing pages kills the process: such a file is refused before it is mapped. Other formats are left
// to the platform's loader, which refuses a cut-short file by itself.
LANZO_START_EXPORT QString moduleFileProblem(const QString &path);

// Why a module file is not the one the build wrote its digest for, or an empty text when it is. The build
// writes the SHA-512 of each module beside it (`<file>.sha512`, as `sha512sum` writes it) after every
// link. A copy or an update that set the size first and left zeros in the tail or the middle has the
// right length and headers, and the loader dies on the zeros: such a file, or one without its digest, is
// refused before it is mapped.
LANZO_START_EXPORT QString moduleDigestProblem(const QString &path);

// Both checks, the cheap one first: why the module at `path` cannot be loaded safely, or an empty text.
LANZO_START_EXPORT QString moduleProblem(const QString &path);

// The program's own file from what the system tells of it: the link /proc/self/exe when it is readable,
// otherwise the path that started the program, taken relative to the folder it was started in. Empty when
// neither gives an absolute path.
LANZO_START_EXPORT QString programFileFrom(const QString &procExe, const QString &execPath, const QString &startDir);

// The folder of the running program, always absolute; empty when it cannot be found. On Linux it does not
// depend on /proc being mounted.
LANZO_START_EXPORT QString programDir();
