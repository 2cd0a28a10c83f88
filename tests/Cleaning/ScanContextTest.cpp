// The scan context: bundle-identifier-like names, the running state of a hint, and the signals the
// engine reads afresh for every rule.

#include "CleaningFixture.h"

#include <gtest/gtest.h>

using namespace nerul;
using namespace nerul::test;

// Checks what a scan context tells the rules about the machine. The fixture sets up applications,
// processes, environment variables and files, the engine turns them into a context through
// makeContext, and the tests read its flags and ask it questions. Some answers are fixed when the
// context is made, such as the installer and pending-update flags, so those inputs are set first.
// The process tests are asked on demand and see later changes too.
TEST(ScanContext, BundleIdentifierLikeNames) {
    struct Case {
        const char* name;
        bool like;
    };
    // Length counts in characters, not bytes: "ab.c" passes with four and "a.b" fails with three,
    // and "é.b" fails although it takes four bytes in UTF-8. A dot at the start is not enough, as
    // ".hidden" shows, while ".ab.c" has a second one. File names such as "report.log" pass as
    // well, so a match speaks only of the name's shape.
    const Case cases[] = {
        {"com.apple.Safari", true},
        {"ab.c", true},
        {"com..x", true},
        {"report.log", true},
        {"cache.db", true},
        {"a.b", false},
        {"Caches", false},
        {".hidden", false},
        {"", false},
        {"..", false},
        {"ab.", false},
        {".ab.c", true},
        {"é.b", false},
        {"éé.b", true},
        {"com.example.app", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isBundleIdentifierLike(c.name), c.like) << c.name;
        // The hint is the name unchanged, or empty when the name does not look like an identifier.
        EXPECT_EQ(ScanContext::bundleIDHint(c.name), c.like ? c.name : "") << c.name;
    }
}

TEST(ScanContext, RunningStateOfAHint) {
    CleaningFixture f;
    f.apps->add("com.example.app", "Example");
    auto engine = f.engine();
    const ScanContext readable = engine->makeContext("");
    ASSERT_TRUE(readable.processTableReadable);
    // A copy that differs in one flag only, so any difference between the two columns below comes
    // from that flag.
    ScanContext unreadable = readable;
    unreadable.processTableReadable = false;

    struct Case {
        const char* hint;
        AppRunningState readable;
        AppRunningState unreadable;
    };
    // With the table unreadable even the application known to be running gives unknown, so absence
    // is never mistaken for "not running". "com.example" shows that the whole identifier must
    // match, not a prefix, and the last two are unknown in both columns because they are not
    // identifier-like.
    const Case cases[] = {
        {"com.example.app", AppRunningState::running, AppRunningState::unknown},
        {"com.example.App", AppRunningState::notRunning, AppRunningState::unknown}, // case-sensitive
        {"com.example", AppRunningState::notRunning, AppRunningState::unknown},
        {"a.b", AppRunningState::unknown, AppRunningState::unknown},
        {"Caches", AppRunningState::unknown, AppRunningState::unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readable.appRunningState(c.hint), c.readable) << c.hint;
        EXPECT_EQ(unreadable.appRunningState(c.hint), c.unreadable) << c.hint;
    }
}

TEST(ScanContext, ProcessTableReadableFromApplicationsOrProcesses) {
    struct Case {
        bool appWithIdentifier;
        bool procReadable;
        bool expected;
    };
    // Either source is enough: an application with an identifier, or a readable process table.
    // Only when both are lacking does the flag turn false.
    const Case cases[] = {
        {true, false, true}, {false, true, true}, {false, false, false}, {true, true, true}};
    for (const auto& c : cases) {
        CleaningFixture f;
        // An application is added in each case, so the false rows show that one with an empty
        // identifier does not count as evidence.
        f.apps->add(c.appWithIdentifier ? "org.example.Editor" : "", "Editor");
        f.setProcessTableReadable(c.procReadable);
        const ScanContext context = f.engine()->makeContext("");
        EXPECT_EQ(context.processTableReadable, c.expected) << c.appWithIdentifier << c.procReadable;
        if (!c.appWithIdentifier) {
            // The empty identifier must not enter the set either.
            EXPECT_TRUE(context.runningBundleIDs.empty());
            EXPECT_EQ(context.appRunningState("com.example.app"),
                      c.procReadable ? AppRunningState::notRunning : AppRunningState::unknown);
        }
    }
}

TEST(ScanContext, InstallerAndPendingUpdateSignals) {
    struct Case {
        const char* what;
        // Optional, because an unset variable and one set to an empty string give different
        // results.
        std::optional<std::string> installerVariable;
        std::optional<std::string> installerApp;
        bool plistPresent;
        std::optional<std::string> pendingVariable;
        bool installer;
        bool pending;
    };
    // The two variables are read by different rules. For the installer its presence decides, so ""
    // and "0" both count. For the pending update only the exact text "1" counts, neither "true"
    // nor "01". A missing version file signals an update by itself, and a variable of "0" does not
    // cancel that.
    const Case cases[] = {
        {"nothing set", {}, {}, true, {}, false, false},
        {"installer variable, empty value", "", {}, true, {}, true, false},
        {"installer variable with a value", "0", {}, true, {}, true, false},
        {"installer application", {}, "com.apple.installer", true, {}, true, false},
        {"system installer application", {}, "com.apple.MacOSInstaller", true, {}, true, false},
        {"other case of the identifier", {}, "com.apple.Installer", true, {}, false, false},
        {"version file absent", {}, {}, false, {}, false, true},
        {"version file absent, variable 0", {}, {}, false, "0", false, true},
        {"pending variable 1", {}, {}, true, "1", false, true},
        {"pending variable true", {}, {}, true, "true", false, false},
        {"pending variable 01", {}, {}, true, "01", false, false},
    };
    for (const auto& c : cases) {
        CleaningFixture f;
        if (c.installerVariable) f.environment["__NERUL_INSTALLER__"] = *c.installerVariable;
        if (c.pendingVariable) f.environment["__NERUL_PENDING_UPDATE__"] = *c.pendingVariable;
        if (c.installerApp) f.apps->add(*c.installerApp, "Installer");
        // Has to happen before makeContext, which settles both flags.
        if (!c.plistPresent) std::filesystem::remove(f.paths.systemVersionPlist);
        const ScanContext context = f.engine()->makeContext("");
        EXPECT_EQ(context.installerRunning, c.installer) << c.what;
        EXPECT_EQ(context.pendingMacUpdate, c.pending) << c.what;
    }
}

TEST(ScanContext, SignalsAreReadAfreshForEveryContext) {
    CleaningFixture f;
    // One engine serves both contexts, so the second result shows that the engine does not keep
    // the applications it saw first.
    auto engine = f.engine();
    EXPECT_FALSE(engine->makeContext("").runningBundleIDs.contains("com.example.app"));
    f.apps->add("com.example.app");
    EXPECT_TRUE(engine->makeContext("").runningBundleIDs.contains("com.example.app"));
}

TEST(ScanContext, ProgressReporterPrefixesTheTitle) {
    CleaningFixture f;
    auto engine = f.engine();
    std::vector<std::string> got;
    bool answer = true;
    // Captures answer by reference, so changing it later changes what the next report returns.
    auto reporter = [&](std::string_view t) {
        got.emplace_back(t);
        return answer;
    };

    EXPECT_TRUE(engine->makeContext("Logs", reporter).progressReporter("a/b"));
    // With an empty title the text goes through alone, without a leading dash.
    EXPECT_TRUE(engine->makeContext("", reporter).progressReporter("a/b"));
    answer = false;
    // The reporter's answer comes back unchanged through the prefixing; a rule that checks it can
    // learn that it should stop.
    EXPECT_FALSE(engine->makeContext("Logs", reporter).progressReporter("c"));
    EXPECT_EQ(got, (std::vector<std::string>{"Logs \u2014 a/b", "a/b", "Logs \u2014 c"}));

    // Without a reporter every report answers true.
    EXPECT_TRUE(engine->makeContext("Logs").progressReporter("x"));
}

TEST(ScanContext, ContextCarriesTheFixtureLocations) {
    CleaningFixture f;
    const ScanContext c = f.engine()->makeContext("");
    EXPECT_EQ(c.home, f.home);
    EXPECT_EQ(c.tempDir, f.tempDir);
    EXPECT_EQ(c.paths.macInstallData, f.paths.macInstallData);
    EXPECT_EQ(c.safety.homePath(), f.home);
    EXPECT_EQ(c.safety.scope(), SafetyScope::clean);
    EXPECT_EQ(c.now(), f.clock->now());
    EXPECT_EQ(c.runner, f.runner);

    // The process tests read the fixture's process table and applications.
    f.addProcess(42, "Feishu", "/opt/Feishu/feishu-bin");
    f.apps->add("com.example.lark", "Lark");
    // One process is found under two names, its own and the last part of its executable path.
    // "Lark" is found by an application's display name, with no such process in the table.
    EXPECT_TRUE(c.processes->hasProcess("Feishu"));
    EXPECT_TRUE(c.processes->hasProcess("feishu-bin"));
    EXPECT_TRUE(c.processes->hasProcess("Lark"));
    EXPECT_FALSE(c.processes->hasProcess("Slack"));
}
