#pragma once

// Qt-free wrapper around the Windows shell's start of a program.
#include <string>
#include <vector>

namespace shellstart {

// One command-line text in which each argument reads back as itself (CommandLineToArgvW's rules).
std::wstring joinArguments(const std::vector<std::wstring> &arguments);

// Starts file through the shell with the "open" verb, which asks for elevation when the program
// requires it; does not wait. False when the shell refuses or the user declines; errorCode is then set.
bool start(const std::wstring &file, const std::vector<std::wstring> &arguments, unsigned long &errorCode);

} // namespace shellstart
