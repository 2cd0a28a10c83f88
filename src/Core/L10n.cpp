#include "Core/L10n.h"

#include "Core/SettingsKeys.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace nerul::L10n {

namespace {

Table build(std::span<const Entry> entries) {
    Table t;
    t.reserve(entries.size());
    for (const auto& e : entries) t.emplace(e.key, e.text);
    return t;
}

std::mutex overrideMutex;
std::optional<std::vector<std::string>>& overrideSlot() {
    static std::optional<std::vector<std::string>> o;
    return o;
}

// "zh_TW.UTF-8@euro" → "zh-TW"; "C" and "POSIX" → "en".
std::string tagFromLocale(std::string s) {
    if (auto at = s.find('@'); at != std::string::npos) s.erase(at);
    if (auto dot = s.find('.'); dot != std::string::npos) s.erase(dot);
    if (s == "C" || s == "POSIX") return "en";
    for (auto& c : s)
        if (c == '_') c = '-';
    return s;
}

} // namespace

const Table& en() { static const Table t = build(tables::en()); return t; }
const Table& zhHans() { static const Table t = build(tables::zhHans()); return t; }
const Table& ja() { static const Table t = build(tables::ja()); return t; }
const Table& fr() { static const Table t = build(tables::fr()); return t; }
const Table& de() { static const Table t = build(tables::de()); return t; }
const Table& es() { static const Table t = build(tables::es()); return t; }
const Table& ru() { static const Table t = build(tables::ru()); return t; }
const Table& ko() { static const Table t = build(tables::ko()); return t; }
const Table& ar() { static const Table t = build(tables::ar()); return t; }

std::vector<std::string> preferredLanguages() {
    {
        std::lock_guard g(overrideMutex);
        if (overrideSlot()) return *overrideSlot();
    }
    std::vector<std::string> out;
    // LANGUAGE is a priority list and is honoured only when a locale is set at all, as gettext does.
    const char* lcAll = std::getenv("LC_ALL");
    const char* lcMessages = std::getenv("LC_MESSAGES");
    const char* lang = std::getenv("LANG");
    const char* primary = (lcAll && *lcAll) ? lcAll : (lcMessages && *lcMessages) ? lcMessages : lang;
    const bool localeSet = primary && *primary && std::string_view(primary) != "C" &&
                           std::string_view(primary) != "POSIX";
    if (const char* l = std::getenv("LANGUAGE"); l && *l && localeSet) {
        std::string list = l;
        std::size_t start = 0;
        while (start <= list.size()) {
            const auto colon = list.find(':', start);
            const std::string item = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (!item.empty()) out.push_back(tagFromLocale(item));
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    if (primary && *primary) out.push_back(tagFromLocale(primary));
    return out;
}

void overridePreferredLanguages(std::optional<std::vector<std::string>> languages) {
    std::lock_guard g(overrideMutex);
    overrideSlot() = std::move(languages);
}

std::string language() {
    // The language is asked for everywhere, engines included: it is read from the process's store.
    const std::string value = Settings::appLanguage.get(SettingsStore::standard());
    if (value != "system") return value;
    const auto preferred = preferredLanguages();
    const std::string first = preferred.empty() ? "en" : preferred.front();
    if (first.starts_with("zh")) return "zh-Hans";
    for (const char* code : {"ja", "fr", "de", "es", "ru", "ko", "ar"})
        if (first.starts_with(code)) return code;
    return "en";
}

const Table& table(const std::string& code) {
    if (code == "zh-Hans") return zhHans();
    if (code == "ja") return ja();
    if (code == "fr") return fr();
    if (code == "de") return de();
    if (code == "es") return es();
    if (code == "ru") return ru();
    if (code == "ko") return ko();
    if (code == "ar") return ar();
    return en();
}

namespace {

// Whether the language of `code` is written from right to left (the last answer is kept: the code rarely
// changes between lookups).
bool writtenRightToLeft(const std::string& code) {
    static std::mutex m;
    static std::string lastCode;
    static bool lastAnswer = false;
    std::lock_guard lock(m);
    if (code != lastCode) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale = icu::Locale::forLanguageTag(code, status);
        lastAnswer = U_SUCCESS(status) && locale.isRightToLeft();
        lastCode = code;
    }
    return lastAnswer;
}

// Whether `text` (UTF-8) holds a letter of a script written from right to left.
bool hasRightToLeftLetter(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        const UCharDirection d = u_charDirection(c);
        if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC) return true;
    }
    return false;
}

std::string found(std::string_view key, const std::string& code) {
    const Table& t = table(code);
    if (auto it = t.find(key); it != t.end()) return std::string(it->second);
    const Table& e = en();
    if (auto it = e.find(key); it != e.end()) return std::string(it->second);
    return std::string(key);
}

} // namespace

std::string tr(std::string_view key) {
    const std::string code = language();
    std::string text = found(key, code);
    // In a language written from right to left, a text without a letter written so (an English text the
    // language's table lacks) is set apart as left-to-right, so that wherever it is drawn its words keep
    // their order and its full stop stays at its end.
    if (writtenRightToLeft(code) && !hasRightToLeftLetter(text)) return "\u2066" + text + "\u2069";
    return text;
}

std::string figure(std::string_view text) {
    // Digits take the direction of the words before them, and the unit after them its own: in a mirrored
    // sentence the unit would come first. Set apart, the figure keeps its order as one piece. A figure
    // written in the language's own letters already reads the language's way.
    if (text.empty() || !writtenRightToLeft(language()) || hasRightToLeftLetter(text))
        return std::string(text);
    return "\u2066" + std::string(text) + "\u2069";
}

std::string localeIdentifier() {
    const std::string code = language();
    if (code == "zh-Hans") return "zh-CN";
    if (code == "ja") return "ja_JP";
    if (code == "fr") return "fr_FR";
    if (code == "de") return "de_DE";
    if (code == "es") return "es_ES";
    if (code == "ru") return "ru_RU";
    if (code == "ko") return "ko_KR";
    if (code == "ar") return "ar_SA";
    return "en_US";
}

} // namespace nerul::L10n
