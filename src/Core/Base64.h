#pragma once
// The standard Base64 alphabet with "=" padding (RFC 4648), for bytes kept inside JSON text.

#include <optional>
#include <string>
#include <string_view>

namespace nerul {

std::string base64Encode(std::string_view bytes);
/// The bytes, reading up to the first "="; none when a character is outside the alphabet.
std::optional<std::string> base64Decode(std::string_view text);

} // namespace nerul
