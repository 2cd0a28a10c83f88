/*
 * Checks a JSON-backed key/value store: typed reads that convert between kinds, writes that reach
 * the disk on flush() or destruction, a damaged file set aside, command-line overrides and use
 * from several threads. What was saved is checked by opening another store, or reading the JSON
 * itself, on the same path once the writing store has been flushed or destroyed. Tests that watch
 * the log install a sink capturing a local vector by reference, so they must put an empty sink
 * back before that vector goes away.
 */
#include "Core/SettingsStore.h"
#include "Core/SettingsKeys.h"
#include "Core/FSUtil.h"
#include "Core/Log.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace nerul;
using nlohmann::json;

TEST(SettingsStore, ReadConversions) {
    SettingsStore s;
    s.set("t", true);
    s.set("n", 5);
    s.set("d", 0.35);
    s.set("yes", "YES");
    s.set("no", "no");
    s.set("numText", "15");
    s.set("word", "abc");
    s.set("arr", json::array({1}));
    s.set("zeroText", "0042");

    EXPECT_TRUE(s.boolValue("t"));
    EXPECT_TRUE(s.boolValue("n"));
    EXPECT_TRUE(s.boolValue("yes"));
    EXPECT_FALSE(s.boolValue("no"));
    EXPECT_TRUE(s.boolValue("numText"));
    // Leading zeros do not make a text false: "0042" is true just as "15" is, while "abc" and the
    // array [1] are false.
    EXPECT_TRUE(s.boolValue("zeroText"));
    EXPECT_FALSE(s.boolValue("word"));
    EXPECT_FALSE(s.boolValue("arr"));
    EXPECT_FALSE(s.boolValue("absent"));

    EXPECT_EQ(s.integerValue("n"), 5);
    EXPECT_EQ(s.integerValue("d"), 0);
    EXPECT_EQ(s.integerValue("numText"), 15);
    EXPECT_EQ(s.integerValue("word"), 0);
    EXPECT_EQ(s.integerValue("t"), 1);
    EXPECT_EQ(s.integerValue("absent"), 0);
    EXPECT_DOUBLE_EQ(s.doubleValue("d"), 0.35);
    EXPECT_DOUBLE_EQ(s.doubleValue("word"), 0);

    EXPECT_EQ(s.stringValue("word"), "abc");
    EXPECT_EQ(s.stringValue("n"), "5");
    // An array has no text form here, so the result is empty just as for an absent key, whereas
    // the number 5 does become "5".
    EXPECT_FALSE(s.stringValue("arr"));
    EXPECT_FALSE(s.stringValue("absent"));
}

TEST(SettingsStore, PersistsEveryAssignmentAtomically) {
    test::TempDir t;
    // The test does not create cfg/Nerul, so the store has to make the missing folders before its
    // first write.
    const std::string path = t / "cfg/Nerul/settings.json";
    {
        SettingsStore s(path);
        Settings::appLanguage.set(s, "ja");
        // 255 and 254 can never occur in UTF-8, which JSON text requires, so the bytes must be
        // encoded on the way out and decoded again by dataValue().
        s.setData("blob", {0, 1, 2, 255, 254});
    }
    SettingsStore again(path);
    EXPECT_EQ(again.stringValue(Settings::appLanguage.key()), "ja");
    EXPECT_EQ(again.dataValue("blob"), (std::vector<std::uint8_t>{0, 1, 2, 255, 254}));
    again.remove(Settings::appLanguage.key());
    ASSERT_TRUE(again.flush());
    // A new store is opened because `again` would answer from its own state; only a fresh load
    // shows that the removal reached the file.
    EXPECT_FALSE(SettingsStore(path).contains(Settings::appLanguage.key()));
    // No temporary files are left behind.
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(t / "cfg/Nerul")) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(SettingsStore, AnUnreadableFileIsKeptBesideBeforeAnythingIsWritten) {
    std::vector<std::string> logged;
    Log::setSink([&](Log::Level, const std::string& m) { logged.push_back(m); });
    // "[1, 2]" is well-formed JSON but not an object, so passing the parser is not enough for a
    // file to be accepted as settings.
    for (const std::string& damaged : {std::string("{\"appLanguage\": \"ja\",, }"), std::string("[1, 2]"),
                                       std::string("\xff\xfe"), std::string()}) {
        logged.clear();
        test::TempDir t;
        const std::string path = t.write("Nerul/settings.json", damaged);
        {
            SettingsStore s(path);
            EXPECT_FALSE(s.contains(Settings::appLanguage.key()));
            ASSERT_TRUE(s.keptDamagedFile());
            const std::string kept = *s.keptDamagedFile();
            // rfind with position 0 can match only at the very start, which makes this a prefix
            // test: the kept copy sits beside the original, with ".bad-" and a suffix added to its
            // name.
            EXPECT_EQ(kept.rfind(path + ".bad-", 0), 0u) << kept;
            EXPECT_EQ(test::readFile(kept), damaged); // every byte, before any write
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_NE(logged[0].find(kept), std::string::npos) << logged[0];
            s.set("k", 1);
        }
        // The store above wrote to the original path when its scope ended, so the damaged file no
        // longer stands in the way of a normal load.
        EXPECT_EQ(SettingsStore(path).integerValue("k"), 1);
        EXPECT_EQ(FSUtil::children(t / "Nerul").size(), 2u); // the new file and the kept one
    }
    // A missing file is a first start: nothing kept, nothing logged.
    logged.clear();
    test::TempDir t;
    SettingsStore fresh(t / "settings.json");
    EXPECT_FALSE(fresh.keptDamagedFile());
    EXPECT_TRUE(logged.empty());
    Log::setSink({});
}

TEST(SettingsStore, TheLastValueOfABurstIsOnDiskWhenTheStoreGoes) {
    test::TempDir t;
    const std::string path = t / "settings.json";
    {
        SettingsStore s(path);
        // 501 assignments run from 0/500 to 500/500. The last is exactly 1.0, so the comparison
        // with the file below needs no tolerance.
        for (int i = 0; i <= 500; ++i)
            s.set(Settings::desktopWidgetOpacity.key(), i / 500.0);
        Settings::appLanguage.set(s, "ja");
    } // quit right after the change
    const auto onDisk = readJsonFile(path);
    ASSERT_TRUE(onDisk);
    EXPECT_EQ((*onDisk)["desktopWidgetOpacity"], json(1.0));
    EXPECT_EQ((*onDisk)["appLanguage"], json("ja"));

    // flush() returns once the file holds everything set before it.
    SettingsStore s(path);
    Settings::appLanguage.set(s, "de");
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(SettingsStore(path).stringValue(Settings::appLanguage.key()), "de");
    EXPECT_TRUE(s.flush()); // nothing pending
}

TEST(SettingsStore, AFailedWriteIsReportedByFlushAndLogged) {
    std::vector<std::string> logged;
    Log::setSink([&](Log::Level, const std::string& m) { logged.push_back(m); });
    test::TempDir t;
    // A regular file takes the place of the parent folder, so nothing can be created below it,
    // even when the tests run as root.
    t.write("blocked", "a file where the folder belongs");
    {
        SettingsStore s(t / "blocked/settings.json");
        s.set("k", 1);
        EXPECT_FALSE(s.flush());
        EXPECT_EQ(s.integerValue("k"), 1); // the value itself is kept for this run
    }
    Log::setSink({});
    // Must be an ASSERT, since the next line indexes the first entry.
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged[0].find("could not be written"), std::string::npos);
}

TEST(SettingsStore, ArgumentsDomainOverridesWithoutWriting) {
    test::TempDir t;
    const std::string path = t / "s.json";
    SettingsStore s(path);
    s.set("page", "home");
    // "-5" starts with a dash and is still taken as the value of "-threshold", while "-page" after
    // "-settings" counts as the next option.
    s.setArguments({"dovrek", "-settings", "-page", "clean", "-threshold", "-5", "stray"});
    EXPECT_EQ(s.stringValue("page"), "clean");
    EXPECT_EQ(s.integerValue("threshold"), -5);
    EXPECT_FALSE(s.contains("settings")); // a flag followed by another option has no value
    ASSERT_TRUE(s.flush());
    // Arguments lie over the stored values for reading only: `s` answers "clean", but the file
    // still holds "home".
    EXPECT_EQ(SettingsStore(path).stringValue("page"), "home");
}

TEST(SettingsStore, ConcurrentReadersAndWriters) {
    test::TempDir t;
    SettingsStore s(t / "s.json");
    std::vector<std::jthread> threads;
    for (int w = 0; w < 4; ++w)
        threads.emplace_back([&, w] {
            for (int i = 0; i < 50; ++i) {
                // Each thread writes a key of its own, so the final values are predictable, while
                // all of them read "k0" as the first thread changes it.
                s.set("k" + std::to_string(w), i);
                (void)s.integerValue("k0");
            }
        });
    // Destroying a jthread joins it, so every write is finished before the values are checked;
    // each loop ends with i = 49.
    threads.clear();
    for (int w = 0; w < 4; ++w)
        EXPECT_EQ(s.integerValue("k" + std::to_string(w)), 49);
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(SettingsStore(t / "s.json").integerValue("k3"), 49);
}
