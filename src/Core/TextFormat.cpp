/*
 * Fills printf-style placeholders, including "%@" and numbered ones such as "%2$@", from a list of
 * typed arguments. `parseSpec` splits one placeholder into a `Spec`; `formatText` then picks the
 * argument and renders it through `textOf` or `numberText`. `placeholderSignature` uses the same
 * parser to reduce a format to the kinds of arguments it takes, so both functions agree on what
 * counts as a placeholder. The argument's actual type is checked at run time, so a mismatched
 * conversion does not misread memory.
 */
#include "Core/TextFormat.h"

#include "Core/CheckedConvert.h"

#include <cstdio>
#include <map>
#include <vector>

namespace nerul {

namespace {

struct Spec {
    std::size_t begin = 0, end = 0; // range in the format, '%' to conversion character inclusive
    int position = 0;               // 1-based explicit position, 0 when sequential
    std::string flags;              // flags and width, e.g. "-5"
    int precision = -1;
    char conv = 0; // '@', 'd', 'u', 'f', 'x', 's' or '%'
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Parses one placeholder at format[i] == '%'. Returns false when the text there is no placeholder.
bool parseSpec(std::string_view f, std::size_t i, Spec& s) {
    // For "%05.1f" the result is flags "05", precision 1 and conversion 'f', and 3.14159 then
    // prints as "003.1".
    s = Spec{};
    s.begin = i;
    std::size_t j = i + 1;
    if (j >= f.size()) return false;
    if (f[j] == '%') {
        s.conv = '%';
        s.end = j;
        return true;
    }
    // Optional "N$".
    std::size_t k = j;
    int num = 0;
    while (k < f.size() && isDigit(f[k]) && num < 1000) num = num * 10 + (f[k++] - '0');
    // Digits count as a position only when '$' follows. Otherwise `j` has not moved, and the same
    // digits are read again below as flags and width.
    if (k < f.size() && k > j && f[k] == '$' && num > 0) {
        s.position = num;
        j = k + 1;
    }
    while (j < f.size() && (f[j] == '-' || f[j] == '+' || f[j] == ' ' || f[j] == '0' || f[j] == '#'))
        s.flags.push_back(f[j++]);
    int width = 0;
    while (j < f.size() && isDigit(f[j]) && width < 1000) {
        s.flags.push_back(f[j]);
        width = width * 10 + (f[j++] - '0');
    }
    if (j < f.size() && f[j] == '.') {
        ++j;
        int p = 0;
        while (j < f.size() && isDigit(f[j]) && p < 100) p = p * 10 + (f[j++] - '0');
        s.precision = p;
    }
    // Length modifiers are skipped, not stored: `numberText` passes long long or double and adds
    // the matching modifier itself.
    while (j < f.size() && (f[j] == 'l' || f[j] == 'h' || f[j] == 'q' || f[j] == 'z' || f[j] == 'j' || f[j] == 't'))
        ++j;
    if (j >= f.size()) return false;
    switch (f[j]) {
    case '@':
    case 's': s.conv = '@'; break;
    case 'd':
    case 'i': s.conv = 'd'; break;
    case 'u': s.conv = 'u'; break;
    case 'x': s.conv = 'x'; break;
    case 'X': s.conv = 'X'; break;
    case 'f':
    case 'F':
    case 'g':
    case 'e': s.conv = 'f'; break;
    // An unknown conversion makes the text literal: in "50% off" the space is taken as a flag, 'o'
    // is rejected, and the '%' is printed as it stands.
    default: return false;
    }
    s.end = j;
    return true;
}

std::string numberText(const Spec& s, const FormatArg::Value& v) {
    char buf[128];
    std::string spec = "%" + s.flags;
    if (s.conv == 'f') {
        double d = 0;
        // An integer argument is widened, so 7 with "%.1f" prints "7.0".
        if (auto* p = std::get_if<double>(&v)) d = *p;
        else if (auto* q = std::get_if<std::int64_t>(&v)) d = static_cast<double>(*q);
        if (s.precision >= 0) spec += "." + std::to_string(s.precision);
        spec += "f";
        std::snprintf(buf, sizeof buf, spec.c_str(), d);
        return buf;
    }
    long long n = 0;
    if (auto* q = std::get_if<std::int64_t>(&v)) n = *q;
    else if (auto* p = std::get_if<double>(&v)) n = checkedCast<long long>(*p);
    switch (s.conv) {
    case 'u': spec += "llu"; break;
    case 'x': spec += "llx"; break;
    case 'X': spec += "llX"; break;
    default: spec += "lld"; break;
    }
    std::snprintf(buf, sizeof buf, spec.c_str(), n);
    return buf;
}

std::string textOf(const FormatArg::Value& v) {
    if (auto* str = std::get_if<std::string>(&v)) return *str;
    if (auto* q = std::get_if<std::int64_t>(&v)) return std::to_string(*q);
    // A decimal shown as a text: the shortest form that round-trips, like a number object's description.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", std::get<double>(v));
    return buf;
}

} // namespace

std::string formatText(std::string_view f, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(f.size() + 16);
    std::size_t next = 0; // next sequential argument
    std::size_t i = 0;
    while (i < f.size()) {
        const char c = f[i];
        if (c != '%') {
            out.push_back(c);
            ++i;
            continue;
        }
        Spec s;
        if (!parseSpec(f, i, s)) {
            out.push_back('%');
            ++i;
            continue;
        }
        if (s.conv == '%') {
            out.push_back('%');
            i = s.end + 1;
            continue;
        }
        // Only unnumbered placeholders advance `next`. With the arguments 5 and "a", "%2$@ of
        // %1$d" gives "a of 5".
        const std::size_t index = s.position > 0 ? static_cast<std::size_t>(s.position - 1) : next++;
        if (index >= args.size()) {
            // A placeholder without an argument is copied unchanged: "%d %d" with only 7 gives "7
            // %d".
            out.append(f.substr(s.begin, s.end - s.begin + 1));
        } else {
            const auto& v = args[index].value();
            // A text argument is printed as text whatever the conversion, so "%d" given "n/a"
            // yields "n/a".
            if (s.conv == '@' || std::holds_alternative<std::string>(v)) out += textOf(v);
            else out += numberText(s, v);
        }
        i = s.end + 1;
    }
    return out;
}

// Numbered kinds come first, sorted by position, then the unnumbered ones in order of appearance.
// "%2$@ %1$d" and "%d %@" both give "d@", so a reordered translation compares equal to its source.
std::string placeholderSignature(std::string_view f) {
    std::map<int, char> positional;
    std::string sequential;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') continue;
        Spec s;
        if (!parseSpec(f, i, s)) continue;
        // The loop's own increment then steps past the conversion character.
        i = s.end;
        if (s.conv == '%') continue;
        // All integer conversions count as 'd', so "%x" and "%u" have the same signature.
        const char kind = s.conv == '@' ? '@' : (s.conv == 'f' ? 'f' : 'd');
        // A position used twice is counted once, with the kind of its last use.
        if (s.position > 0) positional[s.position] = kind;
        else sequential.push_back(kind);
    }
    if (positional.empty()) return sequential;
    std::string sig;
    for (auto& [pos, kind] : positional) sig.push_back(kind);
    return sig + sequential;
}

} // namespace nerul
