#pragma once
// Orders text the way the user's language sorts it.

#include <string>

namespace nerul {

/// Orders two names the way the user's language sorts them, ignoring case: negative, 0 or positive.
int localizedCaseInsensitiveCompare(const std::string& a, const std::string& b);

} // namespace nerul
