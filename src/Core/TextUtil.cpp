#include "Core/TextUtil.h"

#include <charconv>

namespace nerul {

std::string_view trim(std::string_view s, std::string_view chars) {
    const auto b = s.find_first_not_of(chars);
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(chars);
    return s.substr(b, e - b + 1);
}

std::string asciiLowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    if (text.empty()) return lines;
    if (text.ends_with('\n')) text.remove_suffix(1);
    forEachLine(text, [&](std::string_view line) { lines.push_back(line); });
    return lines;
}

std::optional<std::uint64_t> kilobyteField(std::string_view text, std::string_view key) {
    std::optional<std::uint64_t> bytes;
    forEachLine(text, [&](std::string_view line) {
        if (line.size() <= key.size() || !line.starts_with(key) || line[key.size()] != ':') return true;
        const auto fields = splitFields(line.substr(key.size() + 1));
        std::uint64_t kb = 0;
        if (!fields.empty() && parseNumber(fields.front(), kb)) bytes = kb * 1024;
        return false;
    });
    return bytes;
}

std::vector<std::string_view> splitFields(std::string_view line, std::string_view separators) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        pos = line.find_first_not_of(separators, pos);
        if (pos == std::string_view::npos) break;
        auto end = line.find_first_of(separators, pos);
        if (end == std::string_view::npos) end = line.size();
        fields.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return fields;
}

namespace {
template <class T>
std::optional<T> parseWhole(std::string_view text) {
    T v{};
    const auto* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v);
    if (text.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
    return v;
}
} // namespace

std::optional<std::uint64_t> parseUnsigned(std::string_view text) { return parseWhole<std::uint64_t>(text); }
std::optional<std::int64_t> parseSigned(std::string_view text) { return parseWhole<std::int64_t>(text); }
std::optional<double> parseDouble(std::string_view text) { return parseWhole<double>(text); }

} // namespace nerul
