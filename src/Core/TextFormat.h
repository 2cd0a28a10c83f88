#pragma once
// The type-checked formatter for localized format texts.
//
// Understands "%@" (text), "%d", "%i", "%ld", "%lld", "%u", "%lu", "%llu" (integers), "%f", "%.Nf" (decimals),
// "%%" and positional forms such as "%1$@" and "%2$d", with optional flags and width. Argument texts are
// inserted as they are and never read as formats. A placeholder without an argument stays in the output as
// written; an argument of another kind than its placeholder is converted (a number for "%@" prints as a
// number, a decimal for "%d" is truncated, a text for "%d" is inserted unchanged), so a bad table entry
// can never crash the program or read memory it should not.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace nerul {

class FormatArg {
public:
    using Value = std::variant<std::string, std::int64_t, double>;

    FormatArg(std::string s) : v_(std::move(s)) {}
    FormatArg(std::string_view s) : v_(std::string(s)) {}
    FormatArg(const char* s) : v_(std::string(s ? s : "")) {}
    FormatArg(double d) : v_(d) {}
    FormatArg(float d) : v_(static_cast<double>(d)) {}
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
    FormatArg(I i) : v_(static_cast<std::int64_t>(i)) {}

    const Value& value() const { return v_; }

private:
    Value v_;
};

/// Fills `format` with `args`. Never fails.
std::string formatText(std::string_view format, std::span<const FormatArg> args);
inline std::string formatText(std::string_view format, std::initializer_list<FormatArg> args) {
    return formatText(format, std::span<const FormatArg>(args.begin(), args.size()));
}

/// Counts the arguments a format asks for, and whether each is a text ('@'), integer ('d') or decimal ('f').
/// Used by tests that hold translations to the placeholders of their English text.
std::string placeholderSignature(std::string_view format);

} // namespace nerul
