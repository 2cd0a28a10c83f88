// The launch agent's file, its service-manager commands and its errors; the autostart backend that
// stands in for the service manager on a freedesktop.org session.

#include "Boot/LaunchAgent.h"
#include "Core/FSUtil.h"
#include "Platform/fake/FakeLaunchctl.h"
#include "Platform/linux/XdgAutostartLaunchctl.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include <unistd.h>

namespace nerul {
namespace {

using Args = std::vector<std::string>;

// What every failure names: the autostart entry as the user finds it in the home folder.
const std::string kEntry = "~/.config/autostart/io.dovrek.Dovrek.desktop";

// The whole sentence is spelled out here because the tests compare complete messages, not
// fragments. The reason lands in the parentheses: "Permission denied" gives "... was not written
// (Permission denied)."
std::string turnOnFailed(const std::string& why) {
    return "Launch at login could not be turned on: the autostart entry " + kEntry + " was not written (" +
           why + ").";
}
std::string turnOffFailed(const std::string& why) {
    return "Launch at login could not be turned off: the autostart entry " + kEntry +
           " could not be removed (" + why + ").";
}

// Members are initialised in the order they are declared, so home has to stay first: both the fake
// and the agent take their paths from it. The language is pinned to English because the expected
// failure texts above are English.
struct LaunchAgentFixture : ::testing::Test {
    test::TempDir home;
    test::ScopedLanguage english{"en"};
    std::shared_ptr<FakeLaunchctl> launchctl = [this] {
        auto fake = std::make_shared<FakeLaunchctl>();
        // Entries are placed below the temporary home, so an entry's path can be shortened to the
        // "~/.config/autostart/..." form that kEntry holds.
        fake->setEntriesFolder(home / ".config/autostart");
        return fake;
    }();
    LaunchAgent agent{"io.dovrek.Dovrek", "io.dovrek.Dovrek", home.path(), launchctl,
                      std::string("/opt/Dovrek/bin/dovrek")};
};

TEST_F(LaunchAgentFixture, InstallWritesThePropertyListThenUnloadsAndLoadsIt) {
    EXPECT_EQ(agent.plistURL(), home.path() + "/Library/LaunchAgents/io.dovrek.Dovrek.plist");
    // With no Library folder at the start, a successful install also proves that the missing
    // parent folders are created on the way.
    ASSERT_FALSE(FSUtil::itemExists(home / "Library"));

    ASSERT_TRUE(agent.install());

    // The fragments include the newline and tabs between key and value, so each value is tied to
    // its own key and to the indentation of the written file.
    const std::string plist = test::readFile(agent.plistURL());
    for (const std::string& fragment :
         {std::string("<key>Label</key>\n\t<string>io.dovrek.Dovrek</string>"),
          std::string("<key>ProgramArguments</key>\n\t<array>\n\t\t<string>/opt/Dovrek/bin/dovrek</"
                      "string>\n\t</array>"),
          std::string("<key>RunAtLoad</key>\n\t<true/>"), std::string("<key>KeepAlive</key>\n\t<false/>"),
          std::string("<key>ProcessType</key>\n\t<string>Interactive</string>"),
          "<key>StandardOutPath</key>\n\t<string>" + home.path() + "/Library/Logs/Nerul.out.log</string>",
          "<key>StandardErrorPath</key>\n\t<string>" + home.path() + "/Library/Logs/Nerul.err.log</string>"})
        EXPECT_NE(plist.find(fragment), std::string::npos) << fragment << "\nin\n" << plist;
    // Unload comes before load even on a first install, when nothing is loaded yet. This lets the
    // same sequence serve a reinstall, where the old definition has to go before the new one is
    // read.
    EXPECT_EQ(launchctl->calls(),
              (std::vector<Args>{{"unload", agent.plistURL()}, {"load", "-w", agent.plistURL()}}));

    // A second install replaces the file and goes through unload and load again.
    ASSERT_TRUE(agent.install());
    // Two commands from each of the two installs; the fake keeps adding to its list and is not
    // reset in between.
    EXPECT_EQ(launchctl->calls().size(), 4u);
}

TEST_F(LaunchAgentFixture, AGivenFolderKeepsTheHomeFolderAsItIs) {
    // The sixth constructor argument replaces the default Library/LaunchAgents location. Install,
    // uninstall and plistURL() must all follow it, otherwise the file would be written in one
    // place and looked for in another.
    const std::string folder = home / ".local/share/Nerul/LaunchAgents";
    LaunchAgent elsewhere{"io.dovrek.Dovrek", "io.dovrek.Dovrek", home.path(), launchctl,
                          std::string("/opt/Dovrek/bin/dovrek"), folder};
    EXPECT_EQ(elsewhere.plistURL(), folder + "/io.dovrek.Dovrek.plist");
    ASSERT_TRUE(elsewhere.install());
    EXPECT_TRUE(FSUtil::itemExists(elsewhere.plistURL()));
    EXPECT_FALSE(FSUtil::itemExists(home / "Library"));
    ASSERT_TRUE(elsewhere.uninstall());
    EXPECT_FALSE(FSUtil::itemExists(elsewhere.plistURL()));
}

TEST_F(LaunchAgentFixture, WithoutAKnownExecutableNothingIsWritten) {
    // A missing path and a relative one are refused with the same error kind. A relative program
    // path would depend on the working directory of whatever starts it at login.
    for (const auto& exe : {std::optional<std::string>(), std::optional<std::string>("relative/dovrek")}) {
        LaunchAgent outside{"io.dovrek.Dovrek", "io.dovrek.Dovrek", home.path(), launchctl, exe};
        auto r = outside.install();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, LaunchAgentError::Kind::notInAppBundle);
        // The error was made while English was active and is worded only now, in Chinese. So the
        // error carries facts, and errorDescription() picks the language at the moment it is
        // called.
        test::ScopedLanguage chinese("zh-Hans");
        EXPECT_EQ(r.error().errorDescription(),
                  "无法确定 Dovrek 的程序位置，请从已安装的 Dovrek 启动后再开启开机自启");
    }
    // The fixture's agent has the same label and home as the refused ones, so its plistURL() is
    // the path they would have written. The empty call list shows the refusal comes before any
    // command.
    EXPECT_FALSE(FSUtil::itemExists(agent.plistURL()));
    EXPECT_TRUE(launchctl->calls().empty());
}

TEST_F(LaunchAgentFixture, EveryFailureToTurnOnNamesTheEntryAndWhatWentWrong) {
    // This is the absolute form of kEntry. The command results carry absolute paths, while the
    // expected texts show them with the home folder shortened to "~".
    const std::string entry = home / ".config/autostart/io.dovrek.Dovrek.desktop";
    const std::string plist = agent.plistURL();
    struct Case {
        const char* what;
        // Runs after the home has been cleaned and before the agent is built. It may set up the
        // fake or, by capturing the fixture, spoil the home folder itself.
        std::function<void(FakeLaunchctl&)> arrange;
        LaunchAgentError::Kind kind;
        std::string text;
    };
    // The last two cases ignore the fake and break the file system instead. A plain file named
    // Library makes creating LaunchAgents below it fail with ENOTDIR; a folder standing at the
    // property list's own path makes the write fail with EISDIR. Both are systemError, since no
    // command was involved, yet the sentence still opens with the autostart entry.
    const std::vector<Case> cases = {
        {"the entry cannot be written",
         [&](FakeLaunchctl& f) {
             // The third value is the path the failure concerns and the fourth is the reason. Here
             // the path is the entry that the sentence already names, so only the reason appears
             // in the parentheses.
             f.setResult("load", {1, "", entry, "Permission denied"});
         },
         LaunchAgentError::Kind::launchctlFailed, turnOnFailed("Permission denied")},
        {"the description cannot be used",
         [&](FakeLaunchctl& f) {
             // This path is the property list, not the entry, so it is put in front of the reason;
             // without it the reader would take the reason to be about the entry.
             f.setResult("load", {1, "", plist, "it does not describe a program to start"});
         },
         LaunchAgentError::Kind::launchctlFailed,
         turnOnFailed(
             "~/Library/LaunchAgents/io.dovrek.Dovrek.plist: it does not describe a program to start")},
        {"only printed words",
         [](FakeLaunchctl& f) {
             // With no path and no reason given, the printed output serves as the reason, without
             // its trailing newline: "Input/output error\n" becomes "Input/output error".
             f.setResult("load", {5, "Input/output error\n"});
         },
         LaunchAgentError::Kind::launchctlFailed, turnOnFailed("Input/output error")},
        {"no words at all",
         [](FakeLaunchctl& f) {
             // The bytes 0xFF and 0xFE never occur in valid UTF-8, so this output cannot be shown
             // as text and the fixed words "no reason was given" take its place.
             f.setResult("load", {1, std::string("\xff\xfe", 2)});
         },
         LaunchAgentError::Kind::launchctlFailed, turnOnFailed("no reason was given")},
        {"the service manager cannot start", [](FakeLaunchctl& f) { f.setCannotStart(true); },
         LaunchAgentError::Kind::systemError,
         turnOnFailed(AppError::systemUnavailable("launchctl").errorDescription())},
        {"the description's folder cannot be made",
         [&](FakeLaunchctl&) { home.write("Library", "a file where the folder belongs"); },
         LaunchAgentError::Kind::systemError,
         turnOnFailed("~/Library/LaunchAgents: " + std::string(std::strerror(ENOTDIR)))},
        {"the description cannot be written",
         [&](FakeLaunchctl&) { home.dir("Library/LaunchAgents/io.dovrek.Dovrek.plist/in"); },
         LaunchAgentError::Kind::systemError,
         turnOnFailed("~/Library/LaunchAgents/io.dovrek.Dovrek.plist: " +
                      std::string(std::strerror(EISDIR)))},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh Library. The case before the last leaves a plain file of that
        // name, and the last one could not create its folders beneath it.
        std::filesystem::remove_all(home / "Library");
        // A new fake for each case keeps set results and the cannot-start switch from leaking into
        // the next one.
        auto fake = std::make_shared<FakeLaunchctl>();
        fake->setEntriesFolder(home / ".config/autostart");
        c.arrange(*fake);
        LaunchAgent a{"io.dovrek.Dovrek", "io.dovrek.Dovrek", home.path(), fake,
                      std::string("/opt/Dovrek/bin/dovrek")};
        auto r = a.install();
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().kind, c.kind) << c.what;
        EXPECT_EQ(r.error().errorDescription(), c.text) << c.what;
        // Nothing is left that would read as "launch at login is on".
        EXPECT_FALSE(a.isEnabled()) << c.what;
        // The test is for a regular file rather than for any item, because the last case itself
        // puts a folder at this path. In the cases where load fails, the property list had already
        // been written, so install has to take it away again.
        EXPECT_FALSE(std::filesystem::is_regular_file(a.plistURL())) << c.what;
    }

    // The interface's other languages word the same facts.
    std::filesystem::remove_all(home / "Library");
    // From here on the fixture's own agent and fake are used; the loop worked on separate ones and
    // left these untouched.
    launchctl->setResult("load", {1, "", entry, "Permission denied"});
    const auto r = agent.install();
    ASSERT_FALSE(r);
    {
        // The inner block ends the Chinese setting before the Japanese one starts. One stored
        // error is worded twice, and the reason "Permission denied" passes through untranslated in
        // both.
        test::ScopedLanguage chinese("zh-Hans");
        EXPECT_EQ(r.error().errorDescription(),
                  "无法开启开机自启：未能写入自启动项 " + kEntry + "（Permission denied）。");
    }
    test::ScopedLanguage japanese("ja");
    EXPECT_EQ(r.error().errorDescription(), "ログイン時の起動をオンにできませんでした：自動起動エントリ " +
                                                kEntry + " を書き込めませんでした（Permission denied）。");
}

TEST_F(LaunchAgentFixture, AFolderThatCannotBeCreatedFailsBeforeAnyCommand) {
    home.write("Library", "a file where the folder belongs");
    auto r = agent.install();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, LaunchAgentError::Kind::systemError);
    // The folder is created before the service manager is asked for anything, so a failure there
    // leaves its state as it was.
    EXPECT_TRUE(launchctl->calls().empty());
}

TEST_F(LaunchAgentFixture, UninstallRemovesTheFileEvenWhenUnloadFails) {
    // No file and nothing enabled: nothing runs, nothing fails.
    ASSERT_TRUE(agent.uninstall());
    EXPECT_TRUE(launchctl->calls().empty());

    // An agent that is not loaded any more: the failed unload does not keep the file.
    ASSERT_TRUE(agent.install());
    EXPECT_TRUE(agent.isEnabled());
    // Marks the agent as off behind its back, so that the failing unload below meets an agent that
    // is already disabled.
    launchctl->setEnabled("io.dovrek.Dovrek", false);
    launchctl->setResult("unload", {113, "Could not find specified service\n"});
    // Uninstall judges by the state after the unload, not by the exit status: status 113 with the
    // agent disabled counts as success, and the file is removed.
    ASSERT_TRUE(agent.uninstall());
    EXPECT_FALSE(FSUtil::itemExists(agent.plistURL()));
    EXPECT_EQ(launchctl->calls().back(), (Args{"unload", agent.plistURL()}));

    // Still enabled after a failed unload: switching off failed, and says which entry and why.
    ASSERT_TRUE(agent.install());
    // The install just above passed although unload was still set to fail with 113, which shows
    // that install ignores the outcome of its own unload. The new result replaces that one, and
    // this time the agent is enabled, so the same kind of failure must be reported.
    launchctl->setResult(
        "unload", {1, "", home / ".config/autostart/io.dovrek.Dovrek.desktop", "Operation not permitted"});
    auto r = agent.uninstall();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, LaunchAgentError::Kind::launchctlFailed);
    EXPECT_EQ(r.error().errorDescription(), turnOffFailed("Operation not permitted"));
    EXPECT_TRUE(agent.isEnabled());
    // Now there is no command result to quote at all, so the reason in the parentheses comes from
    // the system error. The agent is still enabled, which is why uninstall tries again instead of
    // returning early.
    launchctl->setCannotStart(true);
    r = agent.uninstall();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().errorDescription(),
              turnOffFailed(AppError::systemUnavailable("launchctl").errorDescription()));
    launchctl->setCannotStart(false);

    // Enabled without a property list (written by an older version or by hand): unloaded all the same.
    launchctl->setResult("unload", {0, ""});
    // The early return at the top of this test needs both conditions, no file and nothing enabled.
    // Being enabled is enough on its own to make unload run.
    ASSERT_TRUE(agent.uninstall());
    EXPECT_FALSE(agent.isEnabled());

    // A description that cannot be removed starts nothing once the agent is unloaded: switched off.
    home.dir("Library/LaunchAgents/io.dovrek.Dovrek.plist/in");
    // The previous uninstall switched the agent off, so it is enabled again here; otherwise the
    // test would not show that unloading is what decides the outcome.
    launchctl->setEnabled("io.dovrek.Dovrek", true);
    ASSERT_TRUE(agent.uninstall());
    EXPECT_FALSE(agent.isEnabled());
}

TEST(XdgAutostartLaunchctl, LoadWritesAnAutostartEntryAndUnloadRemovesIt) {
    test::TempDir home;
    test::TempDir config;
    // The entries folder lies outside the home used for the property list, which shows that the
    // backend writes where it is told and does not derive the place from the agent's home.
    auto backend = std::make_shared<XdgAutostartLaunchctl>(config / "autostart");
    LaunchAgent agent{"io.dovrek.Dovrek", "io.dovrek.Dovrek", home.path(), backend,
                      std::string("/home/a b/My Apps/dovrek")};

    ASSERT_TRUE(agent.install());
    const std::string entry = config / "autostart/io.dovrek.Dovrek.desktop";
    // The load command passes only the property list's path, so the label and program in this text
    // were read back from the file the agent wrote. The label serves as the Name and as the file
    // name; the spaces in the path force the quotes around Exec.
    EXPECT_EQ(test::readFile(entry), "[Desktop Entry]\n"
                                     "Type=Application\n"
                                     "Name=io.dovrek.Dovrek\n"
                                     "Exec=\"/home/a b/My Apps/dovrek\"\n"
                                     "Terminal=false\n"
                                     "NoDisplay=true\n"
                                     "X-GNOME-Autostart-enabled=true\n");

    ASSERT_TRUE(agent.uninstall());
    EXPECT_FALSE(FSUtil::itemExists(entry));
    EXPECT_FALSE(FSUtil::itemExists(agent.plistURL()));

    // Unloading an agent that is not loaded fails, as the service manager does.
    auto r = backend->run({"unload", agent.plistURL()});
    // A refused command still returns a value: it ran and ended with a non-zero status. An error
    // in place of a result is kept for a command that could not be run.
    ASSERT_TRUE(r);
    EXPECT_NE(r->status, 0);
}

TEST(XdgAutostartLaunchctl, ItsFailuresReachTheUserAsTheEntryAndTheReason) {
    test::TempDir home;
    test::ScopedLanguage english("en");
    auto backend = std::make_shared<XdgAutostartLaunchctl>(home / ".config/autostart");
    EXPECT_EQ(backend->entryPath("io.dovrek.Dovrek"), home / ".config/autostart/io.dovrek.Dovrek.desktop");

    // A file where the autostart folder belongs.
    home.write(".config/autostart", "not a folder");
    LaunchAgent agent{"io.dovrek.Dovrek", "io.dovrek.Dovrek", home.path(), backend,
                      std::string("/usr/bin/dovrek")};
    auto r = agent.install();
    ASSERT_FALSE(r);
    // The blocked path is the entry's own, so the text holds just the system's reason and no
    // second path.
    EXPECT_EQ(r.error().errorDescription(), turnOnFailed(std::strerror(ENOTDIR)));
    // The property list was written before load was tried; install removes it again once load has
    // failed.
    EXPECT_FALSE(FSUtil::itemExists(agent.plistURL()));

    // A program path that no Exec line can carry.
    ASSERT_EQ(::unlink((home / ".config/autostart").c_str()), 0);
    // The blocking file was removed first, or its ENOTDIR would hide the failure tested here. The
    // line break survives in the property list and is refused only when the backend tries to build
    // the Exec line.
    LaunchAgent oddPath{"io.dovrek.Dovrek", "io.dovrek.Dovrek", home.path(), backend,
                        std::string("/opt/a\nb/dovrek")};
    r = oddPath.install();
    ASSERT_FALSE(r);
    EXPECT_EQ(
        r.error().errorDescription(),
        turnOnFailed("~/Library/LaunchAgents/io.dovrek.Dovrek.plist: the program's path holds a control "
                     "character, which an autostart entry cannot carry"));
    // Both agents share a label and a backend, so this one reports on the very entry that the odd
    // path failed to create.
    EXPECT_FALSE(agent.isEnabled());
}

TEST(XdgAutostartLaunchctl, TheAutostartEntryIsTheStateTheDesktopSees) {
    test::TempDir home;
    test::TempDir config;
    auto backend = std::make_shared<XdgAutostartLaunchctl>(config / "autostart");
    LaunchAgent agent{"io.dovrek.Dovrek", "io.dovrek.Dovrek", home.path(), backend,
                      std::string("/usr/bin/dovrek")};
    const std::string entry = config / "autostart/io.dovrek.Dovrek.desktop";
    EXPECT_FALSE(agent.isEnabled());
    ASSERT_TRUE(agent.install());
    EXPECT_TRUE(agent.isEnabled());

    // What the desktop's start-up settings do to an entry, and what Dovrek then shows.
    const std::string written = test::readFile(entry);
    // Only keys in the [Desktop Entry] group count, so Hidden=true under [Other Group] changes
    // nothing. Hidden=true or X-GNOME-Autostart-enabled=false turns the entry off; when both are
    // absent it is on.
    const std::vector<std::pair<std::string, bool>> table = {
        {written, true},
        {written + "Hidden=true\n", false},
        {written + "Hidden=false\n", true},
        {"[Desktop Entry]\nType=Application\nExec=/usr/bin/dovrek\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nType=Application\nExec=/usr/bin/dovrek\n", true},
        {"[Other Group]\nHidden=true\n[Desktop Entry]\nExec=/usr/bin/dovrek\n", true},
    };
    for (const auto& [text, enabled] : table) {
        // The file changes underneath a living agent, so isEnabled() has to read it anew on each
        // call; a remembered answer would fail from the second row on.
        config.write("autostart/io.dovrek.Dovrek.desktop", text);
        EXPECT_EQ(agent.isEnabled(), enabled) << text;
    }
    // Removed in the desktop's settings while the property list stays: off.
    ASSERT_EQ(::unlink(entry.c_str()), 0);
    EXPECT_TRUE(FSUtil::itemExists(agent.plistURL()));
    // The property list alone does not count as enabled: on this backend the entry decides.
    EXPECT_FALSE(agent.isEnabled());

    // Switched off in the desktop, then on again in Dovrek: the entry is written anew.
    config.write("autostart/io.dovrek.Dovrek.desktop", written + "Hidden=true\n");
    ASSERT_TRUE(agent.install());
    // The Hidden=true line is gone because install replaces the entry as a whole instead of
    // editing it.
    EXPECT_TRUE(agent.isEnabled());
    // A label with a path separator matches no entry, so it cannot be used to look outside the
    // autostart folder.
    EXPECT_FALSE(backend->isEnabled("../io.dovrek.Dovrek"));
}

TEST(XdgAutostartLaunchctl, RefusesWhatItCannotTurnIntoASafeEntry) {
    test::TempDir dir;
    XdgAutostartLaunchctl backend(dir / "autostart");
    // The label and program go into the XML unescaped, so arguments must not contain characters
    // such as "&" or "<". The returned path is that of the written file.
    auto plist = [&](const std::string& label, const std::string& program) {
        return dir.write("agent.plist",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                         "<key>Label</key><string>" +
                             label + "</string><key>ProgramArguments</key><array><string>" + program +
                             "</string></array></dict></plist>\n");
    };
    struct Case {
        const char* what;
        std::string path;
        Args args;
    };
    const std::vector<Case> cases = {
        {"missing file", dir / "none.plist", {"load", "-w", dir / "none.plist"}},
        {"not a plist", dir.write("bad.plist", "hello"), {"load", "-w", dir / "bad.plist"}},
        {"label with a slash", plist("../../evil", "/bin/true"), {"load", "-w", dir / "agent.plist"}},
        {"relative program", plist("io.dovrek.Dovrek", "dovrek"), {"load", "-w", dir / "agent.plist"}},
        {"newline in program", plist("io.dovrek.Dovrek", "/bin/a\nb"), {"load", dir / "agent.plist"}},
        {"unknown subcommand", {}, {"start", dir / "agent.plist"}},
        {"no path", {}, {"load", "-w"}},
    };
    for (const auto& c : cases) {
        auto r = backend.run(c.args);
        // A refusal is a normal result with a non-zero status and a reason, never an error value,
        // so the agent can pass the reason on to the user.
        ASSERT_TRUE(r) << c.what;
        EXPECT_NE(r->status, 0) << c.what;
        EXPECT_FALSE(r->reason.empty()) << c.what;
        // Words for the user, not a command line.
        EXPECT_EQ(r->output.find("launchctl"), std::string::npos) << r->output;
        EXPECT_EQ(r->output.find("usage"), std::string::npos) << r->output;
    }
    // Not one of the refused commands may leave an entry behind, not even a partial one.
    EXPECT_TRUE(FSUtil::children(dir / "autostart").empty());
    EXPECT_FALSE(FSUtil::itemExists(dir / "evil.desktop"));
}

TEST(XdgAutostartLaunchctl, ExecLineQuotesAndEscapesEachArgument) {
    // Two layers of escaping apply. Inside quotes, a backslash goes before each quote, backtick,
    // dollar sign and backslash; then the desktop file's string rule doubles every backslash. One
    // backslash in a path thus becomes two and then four in the file, and the C++ literal doubles
    // them once more. A percent sign becomes "%%" without needing quotes, and an empty argument is
    // written as "" so that it is not lost.
    const std::vector<std::pair<Args, std::string>> table = {
        {{"/usr/bin/dovrek"}, "/usr/bin/dovrek"},
        {{"/usr/bin/dovrek", "-page", "clean"}, "/usr/bin/dovrek -page clean"},
        {{"/opt/my app/dovrek"}, "\"/opt/my app/dovrek\""},
        {{"/opt/100%/dovrek"}, "/opt/100%%/dovrek"},
        {{"/opt/$HOME/`x`"}, "\"/opt/\\\\$HOME/\\\\`x\\\\`\""},
        {{"/opt/a\"b"}, "\"/opt/a\\\\\"b\""},
        {{"/opt/back\\slash"}, "\"/opt/back\\\\\\\\slash\""},
        {{"/usr/bin/dovrek", ""}, "/usr/bin/dovrek \"\""},
    };
    for (const auto& [args, expected] : table)
        EXPECT_EQ(XdgAutostartLaunchctl::execLine(args), expected);
    // A tab is a control character, for which there is no accepted form, so the whole line is
    // refused rather than the character dropped.
    EXPECT_EQ(XdgAutostartLaunchctl::execLine({"/bin/a\tb"}), std::nullopt);
}

} // namespace
} // namespace nerul
