/*
 * Cuts text into trimmed pieces, lines and fields, reads numbers out of it and rewrites names for
 * display. trim, splitLines and splitFields return views into the caller's buffer, which must
 * outlive them; the functions returning std::string hand back copies. kilobyteField combines
 * forEachLine, splitFields and parseNumber, while the three parse functions share parseWhole.
 */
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
    // forEachLine also reports what follows the last break, so "a\nb\n" would otherwise end in an
    // extra empty line. One break goes, not all: "a\n\n" still gives "a" and "".
    if (text.ends_with('\n')) text.remove_suffix(1);
    forEachLine(text, [&](std::string_view line) { lines.push_back(line); });
    return lines;
}

std::optional<std::uint64_t> kilobyteField(std::string_view text, std::string_view key) {
    std::optional<std::uint64_t> bytes;
    forEachLine(text, [&](std::string_view line) {
        // The colon must follow the key directly, so "Mem" does not match "MemTotal: 5 kB". The
        // size test keeps line[key.size()] in range.
        if (line.size() <= key.size() || !line.starts_with(key) || line[key.size()] != ':') return true;
        const auto fields = splitFields(line.substr(key.size() + 1));
        std::uint64_t kb = 0;
        if (!fields.empty() && parseNumber(fields.front(), kb)) bytes = kb * 1024;
        // The first matching line ends the walk even when its value does not parse; a later line
        // with the same key is not tried.
        return false;
    });
    return bytes;
}

std::vector<std::string_view> splitFields(std::string_view line, std::string_view separators) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        pos = line.find_first_not_of(separators, pos);
        // Only separators were left, as after the last field of "a b ", so no empty field is
        // added.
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
    // from_chars stops at the first character it cannot use: "12kB" yields 12 with r.ptr at the
    // "k", and the comparison with end rejects it. A value too large for T is reported in ec.
    if (text.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
    return v;
}
} // namespace

std::optional<std::uint64_t> parseUnsigned(std::string_view text) { return parseWhole<std::uint64_t>(text); }
std::optional<std::int64_t> parseSigned(std::string_view text) { return parseWhole<std::int64_t>(text); }
std::optional<double> parseDouble(std::string_view text) { return parseWhole<double>(text); }

std::string escapedName(std::string_view name) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xf];
        } else if (c == 0xc2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(name[i + 1]) <= 0x9f) {
            // U+0080 … U+009F: two bytes, C2 80 … C2 9F.
            const auto code = static_cast<unsigned char>(name[++i]);
            out += "\\u00";
            out += hex[code >> 4];
            out += hex[code & 0xf];
        } else {
            out += name[i];
        }
    }
    return out;
}

std::string withoutDirectionMarks(std::string_view text) {
    static constexpr std::string_view marks[] = {"\u200E", "\u200F", "\u061C", "\u202A", "\u202B", "\u202C",
                                                 "\u202D", "\u202E", "\u2066", "\u2067", "\u2068", "\u2069"};
    std::string out(text);
    // Each search resumes at the erased position, not behind it, because the following text has
    // moved up and may begin with the same mark.
    for (const std::string_view mark : marks)
        for (auto at = out.find(mark); at != std::string::npos; at = out.find(mark, at))
            out.erase(at, mark.size());
    return out;
}

} // namespace nerul
