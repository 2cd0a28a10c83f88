#pragma once
// Text lookup by dotted key, in nine compiled-in languages.
//
// The language is the setting "appLanguage" or, when that is "system" or absent, the first of the
// system's preferred languages. A key missing from the chosen table falls back to English, and a key
// missing from English is returned as it is, so a lookup always yields a text.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nerul::L10n {

struct Entry {
    std::string_view key;
    std::string_view text;
};
using Table = std::unordered_map<std::string_view, std::string_view>;

/// The text of `key` in the current language. In a language written from right to left, a text without a
/// letter written so (English, where the language's table lacks the key) comes wrapped in U+2066 … U+2069,
/// so it keeps its left-to-right order, full stop last, in a mirrored view.
std::string tr(std::string_view key);
/// A figure with its unit ("11.7 MB", "1.2 MB/s") as it is joined into a sentence of the current language.
/// In a language written from right to left it comes set apart as left-to-right (U+2066 … U+2069), so it
/// reads "11.7 MB" among the words around it and not "MB 11.7"; elsewhere, and when it holds a letter
/// written from right to left, it comes as it is.
std::string figure(std::string_view text);
/// The current language code: "en", "zh-Hans", "ja", "fr", "de", "es", "ru", "ko", "ar" or whatever
/// other text the setting holds.
std::string language();
/// The locale identifier matching `language()` ("en_US", "zh-CN", "ja_JP", …).
std::string localeIdentifier();

/// The table selected by a language code (English for any code that is not one of the other eight).
const Table& table(const std::string& code);

const Table& en();
const Table& zhHans();
const Table& ja();
const Table& fr();
const Table& de();
const Table& es();
const Table& ru();
const Table& ko();
const Table& ar();

/// The system's preferred languages, most preferred first, as language tags ("zh-TW", "pt-BR").
/// Read from LANGUAGE, LC_ALL, LC_MESSAGES and LANG.
std::vector<std::string> preferredLanguages();
/// Replaces the system's preferred languages (tests). An empty optional restores them.
void overridePreferredLanguages(std::optional<std::vector<std::string>> languages);

/// The raw lists, one per language source file.
namespace tables {
std::span<const Entry> en();
std::span<const Entry> zhHans();
std::span<const Entry> ja();
std::span<const Entry> fr();
std::span<const Entry> de();
std::span<const Entry> es();
std::span<const Entry> ru();
std::span<const Entry> ko();
std::span<const Entry> ar();
} // namespace tables

} // namespace nerul::L10n
