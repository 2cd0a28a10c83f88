// The settings table: every key is unique and reads its default from an empty store, survives a write
// and a re-read through a new store in the form older versions wrote, and the reading rules map stored
// values; the typed handles read and write through the same rules.

#include "Core/SettingsKeys.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace nerul;
using nlohmann::json;

namespace {

// A value of the key's type that differs from its default.
SettingValue sampleFor(const SettingKey& key) {
    switch (key.type) {
    case SettingType::boolean:
        return !std::get<bool>(key.defaultValue);
    case SettingType::integer:
        return std::int64_t{37};
    case SettingType::number:
        return 0.35;
    case SettingType::text:
        for (const auto& choice : key.choices)
            if (SettingValue(choice) != key.defaultValue) return choice;
        return std::string("sample text");
    case SettingType::textList:
        return std::vector<std::string>{key.choices.at(1), key.choices.at(0), key.choices.at(1)};
    case SettingType::json:
        return json{{"sample", json::array({1, "two"})}};
    case SettingType::data:
        return SettingBytes{'[', '1', ']', 0, 255};
    case SettingType::textArray:
        return std::vector<std::string>{"/srv/data", "", "/srv/data"};
    }
    return {};
}

// The JSON kind each type is stored as, as the earlier writers of these keys stored it.
bool storedAsItsType(const SettingKey& key, const json& stored) {
    switch (key.type) {
    case SettingType::boolean:
        return stored.is_boolean();
    case SettingType::integer:
        return stored.is_number_integer();
    case SettingType::number:
        return stored.is_number_float();
    case SettingType::text:
    case SettingType::textList:
        return stored.is_string();
    case SettingType::json:
        return stored.is_object() || stored.is_array();
    case SettingType::data:
        return stored.is_object() && stored.contains("$data");
    case SettingType::textArray:
        return stored.is_array();
    }
    return false;
}

} // namespace

TEST(SettingsKeys, EveryKeyRoundTripsThroughTheFile) {
    test::TempDir t;
    const std::string path = t / "settings.json";
    std::set<std::string_view> names, properties;
    for (const auto* key : Settings::all()) {
        EXPECT_TRUE(names.insert(key->name).second) << "twice: " << key->name;
        if (!key->property.empty()) {
            EXPECT_TRUE(properties.insert(key->property).second) << key->property;
        }
        EXPECT_EQ(Settings::byName(key->name), key);

        {
            SettingsStore empty(path);
            EXPECT_EQ(readSetting(empty, *key), key->defaultValue) << key->name;
            const auto sample = sampleFor(*key);
            ASSERT_NE(sample, key->defaultValue) << key->name;
            ASSERT_TRUE(writeSetting(empty, *key, sample)) << key->name;
        }
        SettingsStore reread(path);
        EXPECT_EQ(readSetting(reread, *key), sampleFor(*key)) << key->name;
        const auto stored = reread.objectValue(std::string(key->name));
        ASSERT_TRUE(stored) << key->name;
        EXPECT_TRUE(storedAsItsType(*key, *stored)) << key->name << " stored as " << stored->dump();
        reread.remove(std::string(key->name));
    }
    EXPECT_FALSE(
        writeSetting(*std::make_unique<SettingsStore>(), Settings::launchAtLogin, std::string("yes")));
}

TEST(SettingsKeys, AFileOfAnEarlierVersionIsReadAndRewrittenByteForByte) {
    // As the earlier model wrote it: plain keys, Booleans, integers, doubles and raw-value texts.
    const std::string earlier = R"({
  "airpodsThreshold": 15,
  "appAppearance": "dark",
  "appLanguage": "ja",
  "batteryCare": true,
  "desktopWidgetOpacity": 0.35,
  "enableDesktopWidget": false,
  "keepAwakeMode": "whileActive",
  "lastCleanAt": 1800000000.5,
  "lastCleanFreed": 123456789,
  "lastPage": "clean",
  "menuBarMetric": "gpu,cpu,gpu",
  "quitKeepsMenuBar": false,
  "status.refreshIntervalSec": 5,
  "temperatureUnit": "fahrenheit"
}
)";
    test::TempDir t;
    const std::string path = t.write("settings.json", earlier);
    {
        SettingsStore store(path);
        std::vector<std::pair<const SettingKey*, SettingValue>> read;
        for (const auto* key : Settings::all())
            if (store.contains(std::string(key->name))) read.emplace_back(key, readSetting(store, *key));
        ASSERT_EQ(read.size(), 14u);
        EXPECT_EQ(Settings::menuBarMetric.get(store), (std::vector<std::string>{"gpu", "cpu", "gpu"}));
        EXPECT_EQ(Settings::refreshIntervalSec.get(store), 5);
        EXPECT_EQ(Settings::desktopWidgetOpacity.get(store), 0.35);
        EXPECT_EQ(Settings::lastCleanAt.get(store), 1800000000.5);
        EXPECT_EQ(Settings::lastCleanFreed.get(store), 123456789);
        for (const auto& [key, value] : read) // every assignment writes, also of an equal value
            ASSERT_TRUE(writeSetting(store, *key, value)) << key->name;
    }
    EXPECT_EQ(test::readFile(path), earlier);
}

TEST(SettingsKeys, ReadingRules) {
    struct Case {
        const SettingKey* key;
        const char* stored; // JSON, or nullptr for absent
        SettingValue read;
    };
    using Texts = std::vector<std::string>;
    const std::vector<Case> cases = {
        {&Settings::desktopWidgetOpacity, "0", 0.8},
        {&Settings::desktopWidgetOpacity, R"("thick")", 0.8},
        {&Settings::airpodsThreshold, "-5", std::int64_t{-5}},
        {&Settings::refreshIntervalSec, "2.7", std::int64_t{2}},
        {&Settings::quitKeepsMenuBar, nullptr, true},
        {&Settings::quitKeepsMenuBar, R"("no")", false},
        {&Settings::enableDesktopWidget, R"("YES")", true},
        {&Settings::temperatureUnit, R"("Fahrenheit")", std::string("celsius")},
        {&Settings::menuBarTheme, R"("neon")", std::string("auto")},
        {&Settings::appAppearance, R"("sepia")", std::string("sepia")},
        {&Settings::appLanguage, "[1]", std::string("system")},
        {&Settings::menuBarMetric, R"("cpu,,disk")", Texts{"cpu", "disk"}},
        {&Settings::menuBarMetric, R"(" cpu")",
         Texts{"cpu", "gpu", "memory", "disk", "temperature", "fan", "network"}},
        {&Settings::menuBarMetric, R"("off")", Texts{}},
        {&Settings::menuBarMetric, R"("battery,off,fan,")", Texts{"battery", "fan"}},
        {&Settings::lastCleanAt, nullptr, std::monostate{}},
        // Dates and sizes count only as stored numbers.
        {&Settings::lastCleanAt, R"("yesterday")", std::monostate{}},
        {&Settings::lastScanBytes, "true", std::monostate{}},
        {&Settings::lastScanAt, "12", 12.0},
        {&Settings::lastCleanFreed, "1e30", std::int64_t{INT64_MAX}},
        {&Settings::lastCleanFreed, "2048.0", std::int64_t{2048}},
        // Only a stored Boolean turns alerts off.
        {&Settings::alertGlobalEnabled, "0", true},
        {&Settings::alertGlobalEnabled, R"("false")", true},
        {&Settings::alertGlobalEnabled, "false", false},
        {&Settings::debugScanPath, R"("/data")", std::string("/data")},
        {&Settings::debugScanPath, "{}", std::monostate{}},
        // Protected paths: a data value or a text holding a JSON array of texts, or the array itself.
        {&Settings::userProtectedPaths, R"(["/a", "/b"])", Texts{"/a", "/b"}},
        {&Settings::userProtectedPaths, R"("[\"/a\"]")", Texts{"/a"}},
        {&Settings::userProtectedPaths, R"({"$data": "WyIvYyJd"})", Texts{"/c"}},
        {&Settings::userProtectedPaths, R"(["/a", 2])", Texts{}},
        {&Settings::userProtectedPaths, R"("not json")", Texts{}},
        {&Settings::userProtectedPaths, R"({"$data": "%%%"})", Texts{}},
        {&Settings::alertConfigs, R"({"$data": "WyIvYyJd"})", SettingBytes{'[', '"', '/', 'c', '"', ']'}},
        {&Settings::alertConfigs, R"("[1]")", std::monostate{}},
    };
    for (const auto& c : cases) {
        SettingsStore store;
        if (c.stored) c.key->storeValue(store, json::parse(c.stored));
        EXPECT_EQ(readSetting(store, *c.key), c.read)
            << c.key->name << " = " << (c.stored ? c.stored : "absent");
    }
    // Writing a list joins it.
    EXPECT_EQ(storedForm(Settings::menuBarMetric, Texts{"memory", "cpu"}), json("memory,cpu"));
    // An empty choice is stored as "off", so it reads back empty instead of as the default list.
    EXPECT_EQ(storedForm(Settings::menuBarMetric, Texts{}), json("off"));
}

TEST(SettingsKeys, TypedHandlesReadAndWriteByTheTablesRules) {
    SettingsStore store;
    // A fresh store gives every typed default.
    EXPECT_TRUE(Settings::quitKeepsMenuBar.get(store));
    EXPECT_EQ(Settings::menuBarTheme.get(store), "auto");
    EXPECT_EQ(Settings::batteryCareThreshold.get(store), 20);
    EXPECT_EQ(Settings::lastScanAt.get(store), std::nullopt);
    EXPECT_EQ(Settings::userProtectedPaths.get(store), std::vector<std::string>{});

    Settings::menuBarMetric.set(store, {});
    EXPECT_EQ(Settings::menuBarMetric.storedValue(store), json("off"));
    EXPECT_EQ(Settings::menuBarMetric.get(store), std::vector<std::string>{});

    // A text that is no choice is stored as given but reads as the default.
    Settings::menuBarTheme.set(store, "neon");
    EXPECT_EQ(Settings::menuBarTheme.storedValue(store), json("neon"));
    EXPECT_EQ(Settings::menuBarTheme.get(store), "auto");

    Settings::userProtectedPaths.set(store, {"/x", "/y"});
    EXPECT_EQ(Settings::userProtectedPaths.storedValue(store), json::array({"/x", "/y"}));

    // An optional setting set to none is removed, and reads none again.
    Settings::desktopWidgetFrame.set(store, "10,20,300,200");
    EXPECT_EQ(Settings::desktopWidgetFrame.get(store), "10,20,300,200");
    Settings::desktopWidgetFrame.set(store, std::nullopt);
    EXPECT_FALSE(Settings::desktopWidgetFrame.isStored(store));

    const SettingBytes bytes{0, 1, 2, 250};
    Settings::optimizeTaskLastRun.set(store, bytes);
    EXPECT_EQ(store.dataValue(std::string(Settings::optimizeTaskLastRun.name)), bytes);
    EXPECT_EQ(Settings::optimizeTaskLastRun.get(store), bytes);

    // Launch arguments overlay the stored value without being written.
    Settings::batteryCareThreshold.set(store, 30);
    store.setArguments({"/usr/bin/dovrek", "-batteryCareThreshold", "45"});
    EXPECT_EQ(Settings::batteryCareThreshold.get(store), 45);
}
