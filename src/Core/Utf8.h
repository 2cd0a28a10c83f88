#pragma once

#include <string>
#include <string_view>

namespace nerul {

/// True when `s` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view s);

/// `s` with every ill-formed sequence replaced by U+FFFD (one replacement per invalid byte).
std::string utf8Replacing(std::string_view s);

} // namespace nerul
