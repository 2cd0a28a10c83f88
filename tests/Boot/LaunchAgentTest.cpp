// The launch agent's file, its service-manager commands and its errors; the autostart backend that
// stands in for the service manager on a freedesktop.org session.

#include "Boot/LaunchAgent.h"
#include "Core/FSUtil.h"
#include "Platform/fake/FakeLaunchctl.h"
#include "Platform/linux/XdgAutostartLaunchctl.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace nerul {
namespace {

using Args = std::vector<std::string>;

struct LaunchAgentFixture : ::testing::Test {
    test::TempDir home;
    std::shared_ptr<FakeLaunchctl> launchctl = std::make_shared<FakeLaunchctl>();
    LaunchAgent agent{"io.dovrek.Dovrek", "io.dovrek.Dovrek", home.path(), launchctl,
                      std::string("/opt/Dovrek/bin/dovrek")};
};

TEST_F(LaunchAgentFixture, InstallWritesThePropertyListThenUnloadsAndLoadsIt) {
    EXPECT_EQ(agent.plistURL(), home.path() + "/Library/LaunchAgents/io.dovrek.Dovrek.plist");
    ASSERT_FALSE(FSUtil::itemExists(home / "Library"));

    ASSERT_TRUE(agent.install());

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
    EXPECT_EQ(launchctl->calls(),
              (std::vector<Args>{{"unload", agent.plistURL()}, {"load", "-w", agent.plistURL()}}));

    // A second install replaces the file and goes through unload and load again.
    ASSERT_TRUE(agent.install());
    EXPECT_EQ(launchctl->calls().size(), 4u);
}

TEST_F(LaunchAgentFixture, AGivenFolderKeepsTheHomeFolderAsItIs) {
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
    for (const auto& exe : {std::optional<std::string>(), std::optional<std::string>("relative/dovrek")}) {
        LaunchAgent outside{"io.dovrek.Dovrek", "io.dovrek.Dovrek", home.path(), launchctl, exe};
        auto r = outside.install();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, LaunchAgentError::Kind::notInAppBundle);
        test::ScopedLanguage chinese("zh-Hans");
        EXPECT_EQ(r.error().errorDescription(),
                  "无法确定 Dovrek 的程序位置，请从已安装的 Dovrek 启动后再开启开机自启");
    }
    EXPECT_FALSE(FSUtil::itemExists(agent.plistURL()));
    EXPECT_TRUE(launchctl->calls().empty());
}

TEST_F(LaunchAgentFixture, AFailedLoadIsReportedWithItsCommandStatusAndOutputAndRemovesTheFile) {
    launchctl->setResult("unload", {3, "not loaded\n"}); // ignored during install
    launchctl->setResult("load", {5, "Load failed: 5: Input/output error\n"});

    auto r = agent.install();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, LaunchAgentError::Kind::launchctlFailed);
    {
        test::ScopedLanguage chinese("zh-Hans");
        EXPECT_EQ(r.error().errorDescription(),
                  "launchctl load -w " + agent.plistURL() +
                      " 失败（退出码 5）：Load failed: 5: Input/output error\n");
    }
    {
        test::ScopedLanguage english("en");
        EXPECT_EQ(r.error().errorDescription(),
                  "launchctl load -w " + agent.plistURL() +
                      " failed (exit status 5): Load failed: 5: Input/output error\n");
    }
    {
        test::ScopedLanguage german("de"); // no text of its own: English
        EXPECT_EQ(r.error().errorDescription().find("failed (exit status 5)") != std::string::npos, true);
    }
    EXPECT_FALSE(FSUtil::itemExists(agent.plistURL()));

    launchctl->setResult("load", {1, std::string("\xff\xfe", 2)});
    r = agent.install();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().output, "") << "output that is not UTF-8 reads as empty";
}

TEST_F(LaunchAgentFixture, AServiceManagerThatCannotStartIsASystemError) {
    launchctl->setCannotStart(true);
    auto r = agent.install();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, LaunchAgentError::Kind::systemError);
    EXPECT_FALSE(r.error().errorDescription().empty());
}

TEST_F(LaunchAgentFixture, AFolderThatCannotBeCreatedFailsBeforeAnyCommand) {
    home.write("Library", "a file where the folder belongs");
    auto r = agent.install();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, LaunchAgentError::Kind::systemError);
    EXPECT_FALSE(r.error().errorDescription().empty());
    EXPECT_TRUE(launchctl->calls().empty());
}

TEST_F(LaunchAgentFixture, UninstallRemovesTheFileEvenWhenUnloadFails) {
    // No file and nothing enabled: nothing runs, nothing fails.
    ASSERT_TRUE(agent.uninstall());
    EXPECT_TRUE(launchctl->calls().empty());

    // An agent that is not loaded any more: the failed unload does not keep the file.
    ASSERT_TRUE(agent.install());
    EXPECT_TRUE(agent.isEnabled());
    launchctl->setEnabled("io.dovrek.Dovrek", false);
    launchctl->setResult("unload", {113, "Could not find specified service\n"});
    ASSERT_TRUE(agent.uninstall());
    EXPECT_FALSE(FSUtil::itemExists(agent.plistURL()));
    EXPECT_EQ(launchctl->calls().back(), (Args{"unload", agent.plistURL()}));

    // Still enabled after a failed unload: switching off failed, and says so.
    ASSERT_TRUE(agent.install());
    launchctl->setResult("unload", {1, "cannot remove\n"});
    auto r = agent.uninstall();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, LaunchAgentError::Kind::launchctlFailed);
    EXPECT_TRUE(agent.isEnabled());

    // Enabled without a property list (written by an older version or by hand): unloaded all the same.
    launchctl->setResult("unload", {0, ""});
    ASSERT_TRUE(agent.uninstall());
    EXPECT_FALSE(agent.isEnabled());
}

TEST(XdgAutostartLaunchctl, LoadWritesAnAutostartEntryAndUnloadRemovesIt) {
    test::TempDir home;
    test::TempDir config;
    auto backend = std::make_shared<XdgAutostartLaunchctl>(config / "autostart");
    LaunchAgent agent{"io.dovrek.Dovrek", "io.dovrek.Dovrek", home.path(), backend,
                      std::string("/home/a b/My Apps/dovrek")};

    ASSERT_TRUE(agent.install());
    const std::string entry = config / "autostart/io.dovrek.Dovrek.desktop";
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
    ASSERT_TRUE(r);
    EXPECT_NE(r->status, 0);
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
    const std::vector<std::pair<std::string, bool>> table = {
        {written, true},
        {written + "Hidden=true\n", false},
        {written + "Hidden=false\n", true},
        {"[Desktop Entry]\nType=Application\nExec=/usr/bin/dovrek\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nType=Application\nExec=/usr/bin/dovrek\n", true},
        {"[Other Group]\nHidden=true\n[Desktop Entry]\nExec=/usr/bin/dovrek\n", true},
    };
    for (const auto& [text, enabled] : table) {
        config.write("autostart/io.dovrek.Dovrek.desktop", text);
        EXPECT_EQ(agent.isEnabled(), enabled) << text;
    }
    // Removed in the desktop's settings while the property list stays: off.
    ASSERT_EQ(::unlink(entry.c_str()), 0);
    EXPECT_TRUE(FSUtil::itemExists(agent.plistURL()));
    EXPECT_FALSE(agent.isEnabled());

    // Switched off in the desktop, then on again in Dovrek: the entry is written anew.
    config.write("autostart/io.dovrek.Dovrek.desktop", written + "Hidden=true\n");
    ASSERT_TRUE(agent.install());
    EXPECT_TRUE(agent.isEnabled());
    EXPECT_FALSE(backend->isEnabled("../io.dovrek.Dovrek"));
}

TEST(XdgAutostartLaunchctl, RefusesWhatItCannotTurnIntoASafeEntry) {
    test::TempDir dir;
    XdgAutostartLaunchctl backend(dir / "autostart");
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
        ASSERT_TRUE(r) << c.what;
        EXPECT_NE(r->status, 0) << c.what;
        EXPECT_FALSE(r->output.empty()) << c.what;
    }
    EXPECT_TRUE(FSUtil::children(dir / "autostart").empty());
    EXPECT_FALSE(FSUtil::itemExists(dir / "evil.desktop"));
}

TEST(XdgAutostartLaunchctl, ExecLineQuotesAndEscapesEachArgument) {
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
    EXPECT_EQ(XdgAutostartLaunchctl::execLine({"/bin/a\tb"}), std::nullopt);
}

} // namespace
} // namespace nerul
