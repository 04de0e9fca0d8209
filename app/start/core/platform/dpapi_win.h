#pragma once

// Qt-free wrappers around the Windows per-user data protection.
#include <string>

namespace dpapi {

// Both answer false when the system refuses; out is then left empty.
bool protect(const std::string &plain, std::string &out);
bool unprotect(const std::string &sealed, std::string &out);

} // namespace dpapi
