#include "Core/L10n.h"
#include "Core/SettingsKeys.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace nerul;

namespace {
struct LanguageCase {
    std::optional<std::string> setting; // "appLanguage"; none when absent
    std::vector<std::string> preferred;
    const char* language;
    const char* locale;
};
} // namespace

TEST(L10n, LanguageChoice) {
    const LanguageCase cases[] = {
        {std::nullopt, {"zh-Hant-TW"}, "zh-Hans", "zh-CN"},
        {std::nullopt, {"zh-HK", "en"}, "zh-Hans", "zh-CN"},
        {std::nullopt, {"pt-BR"}, "en", "en_US"},
        {std::nullopt, {"ja-JP"}, "ja", "ja_JP"},
        {std::nullopt, {"ko"}, "ko", "ko_KR"},
        {std::nullopt, {"ar-EG"}, "ar", "ar_SA"},
        {std::nullopt, {"JA"}, "en", "en_US"}, // the test is case-sensitive
        {std::nullopt, {}, "en", "en_US"},
        {std::string("system"), {"de-AT"}, "de", "de_DE"},
        {std::string("fr"), {"zh-CN"}, "fr", "fr_FR"},
        {std::string("JA"), {"en"}, "JA", "en_US"}, // taken unchecked; English texts
        {std::string("xx"), {"ru"}, "xx", "en_US"},
    };
    for (const auto& c : cases) {
        test::ScopedSettings settings;
        if (c.setting) Settings::appLanguage.set(settings.store(), *c.setting);
        L10n::overridePreferredLanguages(c.preferred);
        EXPECT_EQ(L10n::language(), c.language) << c.language;
        EXPECT_EQ(L10n::localeIdentifier(), c.locale) << c.language;
    }
    L10n::overridePreferredLanguages(std::nullopt);
}

TEST(L10n, PreferredLanguagesFromTheEnvironment) {
    L10n::overridePreferredLanguages(std::nullopt);
    const char* saved[] = {std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")};
    const std::string keep[] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "", saved[2] ? saved[2] : "",
                                saved[3] ? saved[3] : ""};
    ::unsetenv("LANGUAGE");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LC_ALL", "zh_TW.UTF-8", 1);
    EXPECT_EQ(L10n::preferredLanguages(), std::vector<std::string>{"zh-TW"});
    ::setenv("LANGUAGE", "fr_CA:en", 1);
    EXPECT_EQ(L10n::preferredLanguages(), (std::vector<std::string>{"fr-CA", "en", "zh-TW"}));
    ::setenv("LC_ALL", "C", 1); // LANGUAGE counts only when a locale is set
    EXPECT_EQ(L10n::preferredLanguages(), std::vector<std::string>{"en"});
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    for (int i = 0; i < 4; ++i) {
        if (saved[i]) ::setenv(names[i], keep[i].c_str(), 1);
        else ::unsetenv(names[i]);
    }
}

TEST(L10n, Fallbacks) {
    {
        test::ScopedLanguage lang("zh-Hans");
        EXPECT_EQ(L10n::tr("error.cancelled"), "任务已取消。");
        EXPECT_EQ(L10n::tr("no.such.key"), "no.such.key");
    }
    {
        test::ScopedLanguage lang("JA");
        EXPECT_EQ(L10n::tr("error.cancelled"), "The task was cancelled.");
    }
    {
        // A key French lacks shows English.
        test::ScopedLanguage lang("fr");
        EXPECT_EQ(L10n::tr("clean.title"), "Scan Your Computer");
    }
}

// In a language written from right to left, a text without a letter written so is set apart as
// left-to-right (U+2066 … U+2069), so a mirrored view keeps its full stop at its end; the language's own
// texts, and every text of a left-to-right language, come as the tables hold them.
TEST(L10n, EnglishInARightToLeftLanguageKeepsItsDirection) {
    const std::string english(L10n::en().at("set.privacy.journalBody")); // Arabic lacks it
    const std::string arabic(L10n::ar().at("set.cat.menubar"));
    struct Case {
        const char* language;
        const char* key;
        std::string shown;
    };
    const Case cases[] = {
        {"ar", "set.privacy.journalBody", "\u2066" + english + "\u2069"},
        {"ar", "set.cat.menubar", arabic},
        {"ar", "no.such.key", "\u2066no.such.key\u2069"},
        {"he", "set.privacy.journalBody", "\u2066" + english + "\u2069"}, // English table, mirrored view
        {"en", "set.privacy.journalBody", english},
        {"fr", "clean.title", std::string(L10n::en().at("clean.title"))}, // French lacks it
    };
    for (const auto& c : cases) {
        test::ScopedLanguage lang(c.language);
        EXPECT_EQ(L10n::tr(c.key), c.shown) << c.language << " " << c.key;
    }
}

// A figure joined into a sentence of a right-to-left language is set apart as left-to-right, so its unit
// stays after its number; one already in the language's letters, an empty one and every figure of a
// left-to-right language come as they are.
TEST(L10n, AFigureKeepsItsUnitAfterItsNumber) {
    struct Case {
        const char* language;
        const char* figure;
        std::string shown;
    };
    const Case cases[] = {
        {"ar", "11.7 MB", "\u206611.7 MB\u2069"},
        {"ar", "1.2 MB/s", "\u20661.2 MB/s\u2069"},
        {"he", "0 KB", "\u20660 KB\u2069"},
        {"ar", "\u0665 \u062b", "\u0665 \u062b"}, // "5 s" in Arabic letters
        {"ar", "", ""},
        {"en", "11.7 MB", "11.7 MB"},
        {"de", "11,7 MB", "11,7 MB"},
    };
    for (const auto& c : cases) {
        test::ScopedLanguage lang(c.language);
        EXPECT_EQ(L10n::figure(c.figure), c.shown) << c.language << " " << c.figure;
    }
}

TEST(L10n, ChangingTheSettingChangesTheNextLookup) {
    test::ScopedSettings settings;
    L10n::overridePreferredLanguages(std::vector<std::string>{"en"});
    EXPECT_EQ(L10n::tr("clean.log.started"), "Scan started");
    Settings::appLanguage.set(settings.store(), "zh-Hans");
    EXPECT_EQ(L10n::tr("clean.log.started"), "扫描已开始");
    L10n::overridePreferredLanguages(std::nullopt);
}

TEST(L10n, EveryTableKeyIsAnEnglishKey) {
    for (const auto* t : {&L10n::zhHans(), &L10n::ja(), &L10n::fr(), &L10n::de(), &L10n::es(), &L10n::ru(),
                          &L10n::ko(), &L10n::ar()})
        for (const auto& [key, text] : *t) EXPECT_TRUE(L10n::en().count(key)) << key;
}

// What Deep Clean and the window show on Linux speaks of this computer: no other platform's machine, file
// manager, system or Library paths, in any table that has the text.
TEST(L10n, TheCleanPageSpeaksOfThisComputer) {
    const char* const keys[] = {"app.tagline",          "clean.title",           "clean.empty.body",
                                "common.openInFinder",  "rule.usercache.desc",   "rule.usercache.desc.two",
                                "rule.logs.desc",       "rule.logs.desc.two",  "clean.protectReason.pendingUpdate",
                                "error.permission",     "set.privacy.body",      "set.privacy.journalBody",
                                "set.showJournal",      "an.context.reveal",     "proc.ctx.revealInFinder",
                                "home.systemInfo"};
    const char* const otherPlatform[] = {"Mac", "Finder", "\u8bbf\u8fbe" /* Finder in Chinese */, "~/Library"};
    for (const char* language : {"en", "zh-Hans", "ja", "fr", "de", "es", "ru", "ko", "ar"}) {
        const auto& table = L10n::table(language);
        for (const char* key : keys) {
            const auto it = table.find(key);
            if (it == table.end()) continue;
            for (const char* word : otherPlatform)
                EXPECT_EQ(std::string(it->second).find(word), std::string::npos)
                    << language << " " << key << ": " << it->second;
        }
    }
    test::ScopedLanguage lang("en");
    EXPECT_EQ(L10n::tr("app.tagline"), "A quiet guardian for your computer");
    EXPECT_EQ(L10n::tr("common.openInFinder"), "Open in Files");
}
