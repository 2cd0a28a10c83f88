/*
 * Turns the bytes of a localized-strings file into a key-to-value table. parse() tries them as a
 * property list and, when that fails, decodes them to UTF-8 and gives the text to Parser, which
 * reads it in one pass through a shared cursor, i_, that never moves back. Malformed text gives no
 * table instead of a partial one: a failure at any level travels up as nullopt.
 */
#include "Applications/StringsFile.h"

#include "Core/PropertyList.h"
#include "Core/FileIO.h"
#include "Core/Utf8.h"

#include <cstdint>

namespace nerul::StringsFile {

namespace {

// The lead byte carries the length and the top bits: 0xE9 gives C3 A9. Callers must not pass a
// surrogate; fromUtf16() refuses unpaired ones and quoted() replaces them first.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The caller settles the byte order and strips any byte-order mark. An odd length or an unpaired
// surrogate fails the whole text.
std::optional<std::string> fromUtf16(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](size_t i) -> std::uint32_t {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8) | b : (b << 8) | a;
    };
    for (size_t i = 0; i < bytes.size(); i += 2) {
        std::uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 3 >= bytes.size()) return std::nullopt;
            const std::uint32_t lo = unit(i + 2);
            if (lo < 0xDC00 || lo > 0xDFFF) return std::nullopt;
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i keeps
            // the low half from being read again and refused as unpaired.
            u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return std::nullopt;
        }
        appendUtf8(out, u);
    }
    return out;
}

bool isBareChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '$' || c == ':' || c == '/' || c == '-' || u >= 0x80;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    // Reads entries until the text ends, so an empty or comment-only text gives an empty table,
    // not a failure. A repeated key keeps its last value.
    std::optional<Table> run() {
        Table table;
        for (;;) {
            if (!skipSpace()) return std::nullopt;
            if (i_ >= s_.size()) return table;
            auto key = token();
            if (!key || !skipSpace()) return std::nullopt;
            if (peek() == ';') {
                ++i_;
                table[*key] = *key;
                continue;
            }
            if (peek() != '=') return std::nullopt;
            ++i_;
            if (!skipSpace()) return std::nullopt;
            auto value = token();
            // The last entry needs its semicolon too: at the end of the text peek() gives '\0',
            // which fails here.
            if (!value || !skipSpace() || peek() != ';') return std::nullopt;
            ++i_;
            table[*key] = std::move(*value);
        }
    }

private:
    char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }

    /// Skips blanks and comments; false on an unterminated block comment.
    bool skipSpace() {
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
                ++i_;
            } else if (s_.substr(i_).starts_with("//")) {
                while (i_ < s_.size() && s_[i_] != '\n') ++i_;
            } else if (s_.substr(i_).starts_with("/*")) {
                const size_t end = s_.find("*/", i_ + 2);
                if (end == std::string_view::npos) return false;
                i_ = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    std::optional<std::string> token() {
        if (peek() == '"' || peek() == '\'') return quoted(s_[i_++]);
        std::string out;
        while (i_ < s_.size() && isBareChar(s_[i_])) out += s_[i_++];
        if (out.empty()) return std::nullopt;
        return out;
    }

    // Starts just after the opening quote and leaves i_ just after the closing one. The other kind
    // of quote is plain text inside.
    std::optional<std::string> quoted(char quote) {
        std::string out;
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == quote) return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) return std::nullopt;
            const char e = s_[i_++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'v': out += '\v'; break;
            case 'U':
            case 'u': {
                std::uint32_t cp = 0;
                for (int k = 0; k < 4; ++k) {
                    const int h = i_ < s_.size() ? hexValue(s_[i_]) : -1;
                    if (h < 0) return std::nullopt;
                    cp = cp * 16 + static_cast<std::uint32_t>(h);
                    ++i_;
                }
                // A surrogate pair written as two escapes.
                if (cp >= 0xD800 && cp <= 0xDBFF && s_.substr(i_).size() >= 6 && s_[i_] == '\\' &&
                    (s_[i_ + 1] == 'U' || s_[i_ + 1] == 'u')) {
                    // The second escape is read ahead without moving i_, so if it is no low
                    // surrogate the main loop still reads it as an escape of its own.
                    std::uint32_t lo = 0;
                    bool ok = true;
                    for (int k = 0; k < 4; ++k) {
                        const int h = hexValue(s_[i_ + 2 + k]);
                        if (h < 0) ok = false;
                        lo = lo * 16 + static_cast<std::uint32_t>(h < 0 ? 0 : h);
                    }
                    if (ok && lo >= 0xDC00 && lo <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                        i_ += 6;
                    }
                }
                // A surrogate left without its partner has no UTF-8 form, so U+FFFD takes its
                // place; fromUtf16() fails on the same case.
                if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
                appendUtf8(out, cp);
                break;
            }
            default:
                // Takes one to three octal digits: \101 is 64 + 0 + 1 = 65, 'A'. The value is a
                // code point, not a raw byte, so \351 becomes two bytes.
                if (e >= '0' && e <= '7') {
                    std::uint32_t v = static_cast<std::uint32_t>(e - '0');
                    for (int k = 0; k < 2 && i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '7'; ++k)
                        v = v * 8 + static_cast<std::uint32_t>(s_[i_++] - '0');
                    appendUtf8(out, v);
                } else {
                    out += e; // \" \' \\ and any other character stand for themselves
                }
            }
        }
        return std::nullopt;
    }

    std::string_view s_;
    size_t i_ = 0;
};

} // namespace

std::optional<std::string> decode(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) return fromUtf16(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return fromUtf16(bytes.substr(2), true);
    // With no mark, the first two bytes decide: 22 00 is a quote in little-endian order, 00 22 in
    // big-endian. This comes before the UTF-8 check because a zero byte is valid UTF-8 as well.
    if (bytes.size() >= 2 && bytes.size() % 2 == 0) {
        if (bytes[0] != '\0' && bytes[1] == '\0') return fromUtf16(bytes, false);
        if (bytes[0] == '\0' && bytes[1] != '\0') return fromUtf16(bytes, true);
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    if (!isValidUtf8(bytes)) return std::nullopt;
    return std::string(bytes);
}

std::optional<Table> parseText(std::string_view utf8) { return Parser(utf8).run(); }

std::optional<Table> parse(std::string_view bytes) {
    if (auto plist = PropertyList::parse(bytes)) {
        const auto* dict = plist->asDictionary();
        // A property list whose root is not a dictionary ends here and is not tried as text.
        // Below, entries that are not strings are left out without failing the rest.
        if (dict == nullptr) return std::nullopt;
        Table t;
        for (const auto& [k, v] : *dict)
            if (v.string()) t[k] = *v.string();
        return t;
    }
    auto text = decode(bytes);
    if (!text) return std::nullopt;
    return parseText(*text);
}

std::optional<Table> read(const std::string& path) {
    auto bytes = readSmallFile(path);
    if (!bytes) return std::nullopt;
    return parse(*bytes);
}

} // namespace nerul::StringsFile
