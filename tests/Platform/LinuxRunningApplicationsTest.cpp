// Running applications from a fixture control-group tree and desktop entries.

#include "Platform/linux/LinuxRunningApplications.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace nerul {
namespace {

TEST(LinuxRunningApplications, unitNames) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"app-gnome-org.example.Term-1234.scope", "gnome-org.example.Term"},
        {"app-flatpak-org.example.Maps-99.scope", "flatpak-org.example.Maps"},
        {"app-org.example.Files@abc.service", "org.example.Files"},
        {"app-org.example.Files.service", "org.example.Files"},
        {"app-unknown\\x2dthing-5.scope", "unknown-thing"},
        {"app-.scope", std::nullopt},
        {"app-noinstance.scope", std::nullopt},
        {"org.gnome.Shell@x11.service", std::nullopt},
        {"app.slice", std::nullopt},
        {"session-3.scope", std::nullopt},
    };
    for (const auto& [unit, id] : cases)
        EXPECT_EQ(LinuxRunningApplications::unitDesktopId(unit), id) << unit;
}

TEST(LinuxRunningApplications, desktopEntryNameInTheInterfaceLanguage) {
    const std::string text =
        "# comment\n[Desktop Entry]\nType=Application\nName=Terminal\nName[de]=Terminal DE\n"
        "Name[zh_CN]=终端\nIcon = utilities-terminal\r\n[Desktop Action new]\nName=New Window\n"
        "Icon=other\n";
    auto e = LinuxRunningApplications::parseDesktopEntry(text, "en_US");
    EXPECT_EQ(e.name, "Terminal");
    EXPECT_EQ(e.icon, "utilities-terminal");
    EXPECT_EQ(LinuxRunningApplications::parseDesktopEntry(text, "de_DE").name, "Terminal DE");
    EXPECT_EQ(LinuxRunningApplications::parseDesktopEntry(text, "zh-CN").name, "终端");
}

TEST(LinuxRunningApplications, listsTheProcessesOfApplicationUnits) {
    test::TempDir t;
    const std::string apps = "cg/user.slice/user-1000.slice/user@1000.service/app.slice/";
    t.write("cg/cgroup.procs", "1\n");
    t.write(apps + "app-gnome-org.example.Term-1234.scope/cgroup.procs", "700\n701\n");
    t.write(apps + "app-flatpak-org.example.Maps-99.scope/cgroup.procs", "710\n");
    t.write(apps + "app-flatpak-org.example.Maps-99.scope/sub/cgroup.procs", "711\n");
    t.write(apps + "app-org.example.Files@abc.service/cgroup.procs", "720\n");
    t.write(apps + "app-unknown\\x2dthing-5.scope/cgroup.procs", "730\n");
    t.write("cg/user.slice/user-1000.slice/user@1000.service/session.slice/org.gnome.Shell@x11.service/"
            "cgroup.procs",
            "740\n");
    t.write("cg/system.slice/app-fake-1.scope/cgroup.procs", "750\n"); // outside the users' slices
    t.write("proc/730/comm", "thing\n");
    t.write("proc/700/cgroup", "0::/" + apps + "app-gnome-org.example.Term-1234.scope\n");
    t.write("proc/711/cgroup",
            "1:name=systemd:/" + apps + "app-flatpak-org.example.Maps-99.scope/sub\n0::/\n");
    t.write("proc/740/cgroup", "0::/user.slice/user-1000.slice/session-2.scope\n");
    t.write("data/applications/org.example.Term.desktop",
            "[Desktop Entry]\nName=Terminal\nIcon=utilities-terminal\n");
    t.write("data/applications/org.example.Maps.desktop", "[Desktop Entry]\nName=Maps\nIcon=/opt/maps.png\n");
    t.write("home/applications/org.example.Files.desktop", "[Desktop Entry]\nName=My Files\n");
    t.write("data/applications/org.example.Files.desktop", "[Desktop Entry]\nName=Files\nIcon=files\n");

    LinuxRunningApplications running(t / "cg", t / "proc", {t / "home", t / "data"});
    auto list = running.list();
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    const std::vector<RunningApplication> expected = {
        {700, "org.example.Term", "Terminal", "utilities-terminal"},
        {701, "org.example.Term", "Terminal", "utilities-terminal"},
        {710, "org.example.Maps", "Maps", "/opt/maps.png"},
        {711, "org.example.Maps", "Maps", "/opt/maps.png"},
        {720, "org.example.Files", "My Files", ""}, // the user's own entry comes first
        {730, "unknown-thing", "thing", ""},
    };
    EXPECT_EQ(list, expected);

    EXPECT_EQ(running.application(700), expected[0]);
    EXPECT_EQ(running.application(711), expected[3]);
    EXPECT_FALSE(running.application(740));
    EXPECT_FALSE(running.application(999));

    LinuxRunningApplications none(t / "nothing", t / "proc", {});
    EXPECT_TRUE(none.list().empty());
}

} // namespace
} // namespace nerul
