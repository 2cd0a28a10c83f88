/*
 * Turns the loosely typed JSON values of a SettingsStore into typed settings and back. Handles add
 * themselves to one registry as they are constructed, and Settings::all and byName read that
 * registry. Reading goes through readSetting, which picks a store conversion by the key's type and
 * reading rule and falls back to the key's default; lists take a further step through
 * parseTextList or textArray. Writing runs the other way: storedForm builds the JSON form and
 * writeSetting hands it to the store, unless the value does not fit the key. No value is cached
 * here, so a read sees the store's current state.
 */
#include "Core/SettingsKeys.h"


#include <algorithm>

namespace nerul {

// The name, property and none members are views, so the text behind them must outlive the key, as
// string literals do. Inside the parentheses the names mean the parameters, not the members.
SettingKey::SettingKey(std::string_view name, std::string_view property, SettingType type,
                       SettingValue defaultValue, SettingRead read, std::vector<std::string> choices,
                       std::string_view none)
    : name(name), property(property), type(type), defaultValue(std::move(defaultValue)), read(read),
      choices(std::move(choices)), none(none) {}

std::optional<nlohmann::json> SettingKey::storedValue(const SettingsStore& store) const {
    return store.objectValue(std::string(name));
}
void SettingKey::storeValue(SettingsStore& store, nlohmann::json value) const {
    store.set(std::string(name), std::move(value));
}
// The store also looks at launch arguments, so this can be true for a key that was never saved,
// and can stay true after reset.
bool SettingKey::isStored(const SettingsStore& store) const {
    return store.contains(std::string(name));
}
void SettingKey::reset(SettingsStore& store) const {
    store.remove(std::string(name));
}

namespace {
// A function-local static is built on first use, so handles constructed during static
// initialization find a ready vector whatever order the source files are initialized in.
std::vector<const SettingKey*>& registry() {
    static std::vector<const SettingKey*> keys;
    return keys;
}
} // namespace

// Only the address is kept and nothing takes it out again, so a registered key must live as long
// as the registry is used.
void detail::registerSetting(const SettingKey* key) {
    registry().push_back(key);
}

namespace Settings {

const std::vector<const SettingKey*>& all() {
    return registry();
}

const SettingKey* byName(std::string_view name) {
    for (const auto* k : all())
        if (k->name == name) return k;
    return nullptr;
}

} // namespace Settings

namespace {

bool isChoice(const SettingKey& key, std::string_view text) {
    return std::find(key.choices.begin(), key.choices.end(), text) != key.choices.end();
}

// Nothing is escaped: "cpu" and "gpu" become "cpu,gpu", and parseTextList splits at every comma,
// so the texts must not contain one.
std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ',';
        out += texts[i];
    }
    return out;
}

} // namespace

// With the choices cpu, gpu and off, and off as none, "cpu,,xyz,gpu" gives cpu and gpu, "cpu,off"
// gives cpu, "off" gives an empty list, and "xyz" or an empty text gives the default.
std::vector<std::string> parseTextList(const SettingKey& key, const std::optional<std::string>& stored) {
    // Null when the default is no list of texts, for example when the key has none; the result is
    // then an empty list instead.
    const auto* fallback = std::get_if<std::vector<std::string>>(&key.defaultValue);
    const std::vector<std::string> empty;
    if (!stored) return fallback ? *fallback : empty;
    std::vector<std::string> matched;
    const std::string& text = *stored;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string piece =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!piece.empty() && isChoice(key, piece)) matched.push_back(piece);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // This test must come before the erase: a lone none choice did match and means an empty list
    // on purpose, while no match at all means the default.
    if (matched.empty()) return fallback ? *fallback : empty;
    if (!key.none.empty()) std::erase(matched, std::string(key.none));
    return matched;
}

namespace {

// A JSON array of texts; anything else (an element that is no text included) gives no texts.
std::vector<std::string> textArray(const nlohmann::json& j) {
    std::vector<std::string> out;
    if (!j.is_array()) return out;
    for (const auto& e : j) {
        if (!e.is_string()) return {};
        out.push_back(e.get<std::string>());
    }
    return out;
}

std::vector<std::string> textArray(std::string_view text) {
    // The last argument turns exceptions off, so malformed text comes back as a discarded value
    // and ends as an empty list, not as the setting's default.
    auto j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return {};
    return textArray(j);
}

} // namespace

SettingValue readSetting(const SettingsStore& store, const SettingKey& key) {
    const std::string name(key.name);
    const bool present = store.contains(name);
    // Works on the raw JSON kind, so the text "1" does not count as a Boolean here. List, JSON and
    // data types have no exact form and go on to the general rules below.
    if (key.read == SettingRead::exact) {
        const auto stored = store.objectValue(name);
        if (!stored) return key.defaultValue;
        switch (key.type) {
        case SettingType::boolean:
            return stored->is_boolean() ? SettingValue(stored->get<bool>()) : key.defaultValue;
        case SettingType::number:
            return stored->is_number() ? SettingValue(stored->get<double>()) : key.defaultValue;
        case SettingType::integer:
            return stored->is_number_integer() ? SettingValue(stored->get<std::int64_t>()) : key.defaultValue;
        case SettingType::text:
            return stored->is_string() ? SettingValue(stored->get<std::string>()) : key.defaultValue;
        default:
            break;
        }
    }
    switch (key.type) {
    case SettingType::boolean:
        return present ? SettingValue(store.boolValue(name)) : key.defaultValue;
    case SettingType::integer: {
        if (key.read == SettingRead::zeroIsDefault) {
            // The test comes after the store's conversion, so a stored 0.5 is cut to 0 and also
            // gives the default.
            const auto v = store.integerValue(name);
            return v == 0 ? key.defaultValue : SettingValue(v);
        }
        return present ? SettingValue(store.integerValue(name)) : key.defaultValue;
    }
    case SettingType::number: {
        if (key.read == SettingRead::zeroIsDefault) {
            const auto v = store.doubleValue(name);
            return v == 0 ? key.defaultValue : SettingValue(v);
        }
        return present ? SettingValue(store.doubleValue(name)) : key.defaultValue;
    }
    case SettingType::text: {
        auto text = store.stringValue(name);
        // No text comes back for an absent key, nor for a stored null, array or object; numbers
        // and Booleans do arrive as text.
        if (!text) return key.defaultValue;
        if (key.read == SettingRead::oneOf && !isChoice(key, *text)) return key.defaultValue;
        return SettingValue(std::move(*text));
    }
    case SettingType::textList:
        return parseTextList(key, store.stringValue(name));
    case SettingType::json: {
        auto value = store.objectValue(name);
        return value ? SettingValue(std::move(*value)) : key.defaultValue;
    }
    case SettingType::data: {
        auto bytes = store.dataValue(name);
        return bytes ? SettingValue(std::move(*bytes)) : key.defaultValue;
    }
    case SettingType::textArray: {
        if (!present) return key.defaultValue;
        // The data form is tried first because it is a JSON object, which the array reader would
        // turn into an empty list.
        if (auto bytes = store.dataValue(name))
            return textArray(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        auto value = store.objectValue(name);
        // The store locks separately for each call, so another thread may have removed the key
        // since it was found present.
        if (!value) return key.defaultValue;
        if (value->is_string()) return textArray(std::string_view(value->get_ref<const std::string&>()));
        return textArray(*value);
    }
    }
    return key.defaultValue;
}

// Each case checks that the variant holds the key's own type, without converting: an integer given
// to a number key ends in the null at the bottom.
nlohmann::json storedForm(const SettingKey& key, const SettingValue& value) {
    switch (key.type) {
    case SettingType::boolean:
        if (const auto* b = std::get_if<bool>(&value)) return *b;
        break;
    case SettingType::integer:
        if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
        break;
    case SettingType::number:
        if (const auto* d = std::get_if<double>(&value)) return *d;
        break;
    case SettingType::text:
        if (const auto* t = std::get_if<std::string>(&value)) return *t;
        break;
    case SettingType::textList:
        if (const auto* l = std::get_if<std::vector<std::string>>(&value)) {
            // An empty choice is kept as the choice that stands for nothing: an empty text would read back as
            // the default list at the next start.
            if (l->empty() && key.read == SettingRead::listOf && !key.none.empty()) return std::string(key.none);
            return joined(*l);
        }
        break;
    case SettingType::json:
        if (const auto* j = std::get_if<nlohmann::json>(&value)) return *j;
        break;
    case SettingType::data:
        if (const auto* b = std::get_if<SettingBytes>(&value)) return SettingsStore::dataForm(*b);
        break;
    case SettingType::textArray:
        if (const auto* l = std::get_if<std::vector<std::string>>(&value)) return nlohmann::json(*l);
        break;
    }
    return nullptr;
}

bool writeSetting(SettingsStore& store, const SettingKey& key, const SettingValue& value) {
    auto stored = storedForm(key, value);
    // Null is the mark for a mismatch, so it is never stored through this function and the old
    // value stays.
    if (stored.is_null()) return false;
    store.set(std::string(key.name), std::move(stored));
    return true;
}

} // namespace nerul
