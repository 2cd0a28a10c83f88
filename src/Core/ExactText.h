#pragma once
// Texts kept in JSON files exactly. JSON holds only UTF-8, but a file name (and so a path, or a message
// that quotes one) may be any bytes: such a text is written readable, with replacement characters, and
// also exactly, in Base64 under the key with "Bytes" appended, which readers that do not know it pass over.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace nerul {

/// Puts `text` under `key`; when it is not valid UTF-8, its readable form there and its bytes under
/// "<key>Bytes".
void putExactText(nlohmann::json& object, const std::string& key, std::string_view text);

/// The bytes under "<key>Bytes" where the object has them as valid Base64, else the string under `key`,
/// which the caller has checked is a string.
std::string exactText(const nlohmann::json& object, const std::string& key);

} // namespace nerul
