// Every text a Linux user reads speaks of this computer: no language table names the other platform's
// things, apart from a few texts that name an outside product or folder on purpose.

#include "Core/L10n.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace nerul;

namespace {

// Words matched as whole words: the letters or digits next to them end the match ("Docker" is no "Dock").
const char* const kWords[] = {
    "Mac",
    "macOS",
    "Finder",
    "Dock",
    "Spotlight",
    "Quick Look",
    "System Settings",
    "System Preferences",
    "App Store",
    "Apple",
    "Metal",
    "Xcode",
    "launchd",
    "kext",
    "kextcache",
    "qlmanage",
    "Launch Services",
    "Full Disk Access",
    "Saved Application State",
    "Application Support",
    "Library",
    "Sparkle",
    // The status item is the tray here, its accessory batteries any Bluetooth accessory's, and the settings'
    // preview of it shows sample values.
    "Menu Bar",
    "Menu bar",
    "menu bar",
    "status bar",
    "AirPods",
    "Live preview",
    // The autostart entry is what turns launch at login on here, and a processor's name is read, not assumed.
    "launchctl",
    "Intel",
};

// Phrases matched anywhere: folders, and the other platform's names as the translations spell them.
const char* const kPhrases[] = {
    "~/Library",
    "/Library",
    "/System",
    "/private",
    "访达",
    "程序坞",
    "资源库",
    "系统设置",
    "完全磁盘访问",
    "废纸篓", // Simplified Chinese (the Linux desktops' Trash is 回收站)
    "システム設定",
    "フルディスクアクセス",
    "ライブラリ", // Japanese
    "Réglages Système",
    "Accès complet au disque", // French
    "Systemeinstellungen →",
    "Festplattenvollzugriff", // German
    "Ajustes del Sistema",
    "Acceso total al disco", // Spanish
    "Системные настройки",
    "Полный доступ к диску", // Russian
    "시스템 설정 →",
    "전체 디스크 접근", // Korean
    "إعدادات النظام",
    "الوصول الكامل إلى القرص", // Arabic
    // The menu bar and the live preview, as the translations spell them.
    "菜单栏",
    "状态栏",
    "实时预览", // Simplified Chinese
    "メニューバー",
    "ステータスバー",
    "ライブプレビュー", // Japanese
    "barre des menus",
    "Barre des menus",
    "Aperçu en direct", // French
    "Menüleiste",
    "Live-Vorschau", // German
    "barra de menús",
    "Barra de menús",
    "Vista previa en vivo", // Spanish
    "Строка меню",
    "строка меню",
    "строке меню",
    "строки меню", // Russian
    "메뉴 막대",
    "실시간 미리보기", // Korean
    "شريط القوائم",
    "معاينة مباشرة", // Arabic
};

struct Exception {
    const char* key;
    const char* word;
    const char* reason;
};

const char* const kXcodeReason =
    "an outside developer tool the build-products rule and task know by name, as other rules name editors "
    "and browsers; the task's description says it does not apply on Linux";

const Exception kExceptions[] = {
    {"rule.derived", "Xcode", kXcodeReason},
    {"rule.derived.desc", "Xcode", kXcodeReason},
    {"opt.task.derived", "Xcode", kXcodeReason},
    {"opt.task.derived.detail", "Xcode", kXcodeReason},
    {"opt.task.derived.expected", "Xcode", kXcodeReason},
};

bool isWordCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool containsWord(std::string_view text, std::string_view word) {
    for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const bool startsWord = at == 0 || !isWordCharacter(text[at - 1]);
        const size_t end = at + word.size();
        const bool endsWord = end == text.size() || !isWordCharacter(text[end]);
        if (startsWord && endsWord) return true;
    }
    return false;
}

/// The other platform's words in `text`.
std::vector<std::string> platformWordsIn(std::string_view text) {
    std::vector<std::string> found;
    for (const char* w : kWords)
        if (containsWord(text, w)) found.emplace_back(w);
    for (const char* p : kPhrases)
        if (text.find(p) != std::string_view::npos) found.emplace_back(p);
    return found;
}

bool isExcepted(std::string_view key, std::string_view word) {
    for (const auto& e : kExceptions)
        if (key == e.key && word == e.word) return true;
    return false;
}

struct Language {
    const char* code;
    std::span<const L10n::Entry> (*entries)();
};

const Language kLanguages[] = {
    {"en", L10n::tables::en}, {"zh-Hans", L10n::tables::zhHans}, {"ja", L10n::tables::ja},
    {"fr", L10n::tables::fr}, {"de", L10n::tables::de},          {"es", L10n::tables::es},
    {"ru", L10n::tables::ru}, {"ko", L10n::tables::ko},          {"ar", L10n::tables::ar},
};

} // namespace

TEST(L10nPlatformWords, TheMatcherFindsWholeWordsAndFoldersOnly) {
    EXPECT_EQ(platformWordsIn("Not applicable on this Mac"), std::vector<std::string>{"Mac"});
    EXPECT_EQ(platformWordsIn("不适用于这台 Mac"), std::vector<std::string>{"Mac"});
    EXPECT_EQ(platformWordsIn("Touches ~/Library/Caches"),
              (std::vector<std::string>{"Library", "~/Library", "/Library"}));
    EXPECT_EQ(platformWordsIn("Restarts Dock and Finder"), (std::vector<std::string>{"Finder", "Dock"}));
    EXPECT_TRUE(platformWordsIn("Docker images, Machine learning, MacBook-free").empty());
    EXPECT_TRUE(platformWordsIn("kernel extension cache, Metallic").empty());
    EXPECT_EQ(platformWordsIn("Keep Menu Bar on Exit"), std::vector<std::string>{"Menu Bar"});
    EXPECT_EQ(platformWordsIn("退出时保留菜单栏"), std::vector<std::string>{"菜单栏"});
    EXPECT_TRUE(platformWordsIn("Tray Metrics, Bluetooth Accessories, Preview (sample values)").empty());
    EXPECT_EQ(platformWordsIn("launchctl load -w failed"), std::vector<std::string>{"launchctl"});
    EXPECT_EQ(platformWordsIn("Protected: /System, /usr"), std::vector<std::string>{"/System"});
    EXPECT_EQ(platformWordsIn("“%@”的 Application Support 数据"),
              std::vector<std::string>{"Application Support"});
}

TEST(L10nPlatformWords, NoTableNamesTheOtherPlatformOutsideItsExceptions) {
    for (const auto& lang : kLanguages)
        for (const auto& e : lang.entries())
            for (const auto& word : platformWordsIn(e.text))
                EXPECT_TRUE(isExcepted(e.key, word))
                    << lang.code << " " << e.key << " names \"" << word << "\": " << e.text;
}

TEST(L10nPlatformWords, EveryExceptionIsStillNeededAndGivesItsReason) {
    // An exception whose text no longer holds its word is stale and would hide a later regression.
    const auto& english = L10n::en();
    for (const auto& e : kExceptions) {
        EXPECT_GT(std::string_view(e.reason).size(), 20u) << e.key;
        const auto text = english.find(e.key);
        ASSERT_NE(text, english.end()) << e.key;
        const auto words = platformWordsIn(text->second);
        EXPECT_NE(std::find(words.begin(), words.end(), e.word), words.end()) << e.key << " " << e.word;
    }
}
