/*
 * Writes a text into a JSON object and reads it back byte for byte, using a Base64 copy where
 * UTF-8 cannot hold it.
 */
#include "Core/ExactText.h"

#include "Core/Base64.h"
#include "Core/Utf8.h"

namespace nerul {

void putExactText(nlohmann::json& object, const std::string& key, std::string_view text) {
    if (isValidUtf8(text)) {
        object[key] = std::string(text);
        return;
    }
    object[key] = utf8Replacing(text);
    object[key + "Bytes"] = base64Encode(text);
}

std::string exactText(const nlohmann::json& object, const std::string& key) {
    if (const auto bytes = object.find(key + "Bytes"); bytes != object.end() && bytes->is_string())
        if (auto decoded = base64Decode(bytes->get_ref<const std::string&>())) return std::move(*decoded);
    // Also reached when the Base64 does not decode; at throws if the key is missing.
    return object.at(key).get<std::string>();
}

} // namespace nerul
