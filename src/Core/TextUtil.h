#pragma once
// Small text helpers for parsing tool output and system files.

#include <charconv>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace nerul {

inline constexpr std::string_view kBlanks = " \t\r\n\v\f";

/// `s` without leading and trailing characters of `chars`.
std::string_view trim(std::string_view s, std::string_view chars = kBlanks);
/// ASCII letters lowered, every other byte kept: folder names of applications and code folders are
/// compared this way.
std::string asciiLowercase(std::string_view text);
/// Splits text into lines (without the line breaks); a final line break ends the last line.
std::vector<std::string_view> splitLines(std::string_view text);
/// Calls `f` with each line of `text` (without the line break), the empty last one included. When `f`
/// returns a bool, false stops the walk.
template <class F> void forEachLine(std::string_view text, F f) {
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const auto eol = text.find('\n', pos);
        const auto line = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
        if constexpr (std::is_same_v<std::invoke_result_t<F&, std::string_view>, bool>) {
            if (!f(line)) break;
        } else {
            f(line);
        }
        if (eol == std::string_view::npos) break;
        pos = eol + 1;
    }
}
/// Splits on runs of `separators` (by default blanks: spaces, tabs, carriage returns, vertical tabs, form
/// feeds), so no field is empty: "a::b:" at ":" gives "a" and "b".
std::vector<std::string_view> splitFields(std::string_view line, std::string_view separators = " \t\r\v\f");
/// The value of the first "Key:   1234 kB" line of a procfs text (meminfo, status), in bytes; nothing
/// when there is no such line or its value is not a number.
std::optional<std::uint64_t> kilobyteField(std::string_view text, std::string_view key);
/// A whole decimal number of type T starting with a digit (no sign, blanks or trailing text).
template <std::integral T> bool parseNumber(std::string_view s, T& out) {
    if (s.empty() || s.front() < '0' || s.front() > '9') return false;
    const auto* end = s.data() + s.size();
    const auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}
/// A file name or path as a page shows it: each control character written out visibly, so a name with a
/// line break reads whole on one line ("new\nline" shows a backslash and an n). Line feed, tab and carriage
/// return read "\n", "\t", "\r"; every other C0 character and DEL "\x1b", "\x7f"; a C1 character
/// "\u0085". Everything else, invalid UTF-8 included, stays as it is. Only for display: never for the
/// path an action works on.
std::string escapedName(std::string_view name);
/// `text` without the marks that set a text's direction (U+200E, U+200F, U+061C, U+202A … U+202E,
/// U+2066 … U+2069): a window's title, which a window manager or task bar draws as plain text, where such
/// a mark may show as a stray glyph.
std::string withoutDirectionMarks(std::string_view text);
/// A whole decimal number; nothing for anything else (no sign, blanks or trailing text).
std::optional<std::uint64_t> parseUnsigned(std::string_view text);
std::optional<std::int64_t> parseSigned(std::string_view text);
/// A decimal number in the "C" notation, whatever the process locale.
std::optional<double> parseDouble(std::string_view text);

} // namespace nerul
