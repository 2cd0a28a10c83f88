#pragma once
// Property lists (XML or binary, keyed archives with UIDs included) as plain values, read with libplist.

#include "Core/Date.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nerul {

class PlistValue {
public:
    struct Uid {
        std::uint64_t value = 0;
        friend bool operator==(const Uid&, const Uid&) = default;
    };
    using Array = std::vector<PlistValue>;
    using Dictionary = std::map<std::string, PlistValue, std::less<>>;
    using Data = std::vector<std::uint8_t>;
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, Date, Data, Uid,
                                 std::shared_ptr<const Array>, std::shared_ptr<const Dictionary>>;

    PlistValue() = default;
    explicit PlistValue(Storage s) : v_(std::move(s)) {}
    static PlistValue array(Array a) { return PlistValue(std::make_shared<const Array>(std::move(a))); }
    static PlistValue dictionary(Dictionary d) {
        return PlistValue(std::make_shared<const Dictionary>(std::move(d)));
    }

    const std::string* string() const { return std::get_if<std::string>(&v_); }
    const bool* boolean() const { return std::get_if<bool>(&v_); }
    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&v_); }
    const Uid* uid() const { return std::get_if<Uid>(&v_); }
    const Array* asArray() const;
    const Dictionary* asDictionary() const;

    /// The value under `key` when this is a dictionary holding it.
    const PlistValue* operator[](std::string_view key) const;
    /// The string under `key`; none when absent or not a string.
    std::optional<std::string> stringFor(std::string_view key) const;
    /// The array under `key` when every element is a string; none otherwise.
    std::optional<std::vector<std::string>> stringArrayFor(std::string_view key) const;

private:
    Storage v_;
};

namespace PropertyList {

/// Parses XML or binary property-list bytes; none (with `error` set when given) when they are neither.
std::optional<PlistValue> parse(std::string_view bytes, std::string* error = nullptr);
/// Reads and parses a file; none when it cannot be read or parsed.
std::optional<PlistValue> read(const std::string& path, std::string* error = nullptr);
/// A file whose top level is a dictionary; none otherwise.
std::optional<PlistValue> readDictionary(const std::string& path);

enum class Format { xml, binary };
/// The value encoded as a property list (an empty value encodes as an empty string).
std::string serialize(const PlistValue& value, Format format);

} // namespace PropertyList

} // namespace nerul
