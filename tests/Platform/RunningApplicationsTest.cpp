// The running applications read from a process table, and the process tests built on them. Every test
// reads a fixture process table made in a temporary folder.

#include "Platform/ProcessSnapshot.h"
#include "Platform/fake/FakeRunningApplications.h"
#include "Platform/linux/LinuxRunningApplications.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace nerul;
using test::TempDir;

namespace {

// One fixture process: /proc/<pid>/{comm,cgroup,exe,root/.flatpak-info}.
struct Proc {
    int pid;
    std::string comm;
    std::string cgroup;
    std::string exe; // symbolic link target; empty: none (as for a kernel thread)
    std::string flatpakInfo;
    bool exeUnreadable = false; // present but unreadable, as another user's process shows it
};

struct ProcTable {
    TempDir dir;
    std::string root = dir.dir("proc");
    std::string applications = dir.dir("applications");

    void add(const Proc& p) {
        const std::string base = "proc/" + std::to_string(p.pid) + "/";
        dir.write(base + "comm", p.comm + "\n");
        if (!p.cgroup.empty()) dir.write(base + "cgroup", p.cgroup);
        if (!p.exe.empty()) dir.symlink(base + "exe", p.exe);
        if (p.exeUnreadable) dir.dir(base + "exe"); // readlink fails, but not for want of an entry
        if (!p.flatpakInfo.empty()) dir.write(base + "root/.flatpak-info", p.flatpakInfo);
    }
    void desktopEntry(const std::string& id, const std::string& text) {
        dir.write("applications/" + id + ".desktop", text);
    }
    LinuxRunningApplications source() const {
        return LinuxRunningApplications(root, std::vector{applications});
    }
};

std::string appScope(const std::string& unit) {
    return "0::/user.slice/user-1000.slice/user@1000.service/app.slice/" + unit + "\n";
}

} // namespace

TEST(RunningApplications, DesktopIdOfAUnit) {
    struct Case {
        const char* unit;
        std::optional<std::string> id;
    };
    const Case cases[] = {
        {"app-gnome-org.gnome.Terminal-4242.scope", "org.gnome.Terminal"},
        {"app-org.kde.konsole-1234.scope", "org.kde.konsole"},
        {"app-flatpak-org.mozilla.firefox-98765.scope", "org.mozilla.firefox"},
        {"app-gnome-org.example.My\\x2dApp-77.scope", "org.example.My-App"},
        {"app-gnome-firefox-3a9f.scope", "firefox"},
        {"app-org.example.Daemon@autostart.service", "org.example.Daemon"},
        {"app-gnome-org.example.Tool@12.service", "org.example.Tool"},
        {"app-org.example.Plain.service", "org.example.Plain"},
        {"session-2.scope", std::nullopt},
        {"vte-spawn-5f1e.scope", std::nullopt},
        {"app.slice", std::nullopt},
        {"app-org.gnome.Terminal.slice", std::nullopt},
        {"app-.scope", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinuxRunningApplications::desktopIdOfUnit(c.unit), c.id) << c.unit;
}

TEST(RunningApplications, CgroupLeafPrefersTheUnifiedHierarchy) {
    EXPECT_EQ(LinuxRunningApplications::cgroupLeaf("0::/user.slice/app.slice/app-x-1.scope\n"),
              "app-x-1.scope");
    EXPECT_EQ(LinuxRunningApplications::cgroupLeaf("12:cpu:/a\n1:name=systemd:/user.slice/app-y-2.scope\n"),
              "app-y-2.scope");
    EXPECT_EQ(LinuxRunningApplications::cgroupLeaf("0::/\n"), "");
    EXPECT_EQ(LinuxRunningApplications::cgroupLeaf(""), "");
}

TEST(RunningApplications, ListsProcessesWithADesktopIdentity) {
    ProcTable t;
    // A bundle on disk with an XML Info.plist.
    t.dir.write("Apps/Foo Bar.app/Contents/Info.plist",
                R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>com.example.foo</string></dict></plist>)");
    t.desktopEntry("org.example.Editor",
                   "[Desktop Entry]\nType=Application\nName=Example Editor\nName[de]=Editor\n"
                   "[Desktop Action new]\nName=New Window\n");
    t.desktopEntry("org.example.Viewer", "[Desktop Entry]\nName=Viewer\nIcon=viewer-icon\n");

    t.add({300, "foo", "0::/user.slice/session-2.scope\n", t.dir / "Apps/Foo Bar.app/Contents/MacOS/Foo Bar",
           ""});
    t.add({100, "editor", appScope("app-gnome-org.example.Editor-4242.scope"), "/usr/bin/editor", ""});
    t.add({101, "editor-helper", appScope("app-gnome-org.example.Editor-4242.scope"),
           "/usr/lib/editor/helper", ""});
    t.add({200, "viewer", appScope("app-flatpak-org.example.Viewer-1.scope"), "/app/bin/viewer",
           "[Application]\nname=org.example.Viewer\nruntime=runtime/x\n"});
    t.add({400, "bash", "0::/user.slice/user-1000.slice/session-2.scope\n", "/usr/bin/bash", ""});
    t.add({500, "nodesk", appScope("app-gnome-org.example.NoEntry-9.scope"), "", "", true});
    // Without any executable entry (a kernel thread, or a process that has just ended) nothing else is read.
    t.add({700, "kworker", appScope("app-gnome-org.example.Gone-3.scope"), "", ""});
    t.add({600, "sandboxed", "0::/\n", "/app/bin/sandboxed", "[Application]\nname=org.example.Sandboxed\n"});
    t.dir.write("proc/self/comm", "self\n");

    const auto apps = t.source().list();
    ASSERT_EQ(apps.size(), 5u);
    EXPECT_EQ(apps[0], (RunningApplication{100, "org.example.Editor", "Example Editor", "/usr/bin/editor"}));
    EXPECT_EQ(apps[1], (RunningApplication{200, "org.example.Viewer", "Viewer", "/app/bin/viewer", "viewer-icon"}));
    EXPECT_EQ(apps[2], (RunningApplication{300, "com.example.foo", "foo",
                                           t.dir / "Apps/Foo Bar.app/Contents/MacOS/Foo Bar"}));
    EXPECT_EQ(apps[3], (RunningApplication{500, "org.example.NoEntry", "nodesk", std::nullopt}));
    EXPECT_EQ(apps[4], (RunningApplication{600, "org.example.Sandboxed", "sandboxed", "/app/bin/sandboxed"}));

    // Every process of an application, and the application of one process.
    const auto all = t.source().processes();
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[1], (RunningApplication{101, "org.example.Editor", "Example Editor", "/usr/lib/editor/helper"}));
    EXPECT_EQ(t.source().application(101), all[1]);
    EXPECT_FALSE(t.source().application(400));
    EXPECT_FALSE(t.source().application(0));

    // Names follow the interface language.
    test::ScopedLanguage german("de");
    EXPECT_EQ(t.source().list()[0].localizedName, "Editor");
}

TEST(RunningApplications, BundleWithoutIdentifierOrPlistIsNoApplication) {
    ProcTable t;
    t.dir.write("Apps/NoId.app/Contents/Info.plist",
                "<plist><dict><key>CFBundleName</key><string>x</string></dict></plist>");
    t.dir.write("Apps/Broken.app/Contents/Info.plist", "not a property list");
    t.add({10, "a", "", t.dir / "Apps/NoId.app/Contents/MacOS/a", ""});
    t.add({11, "b", "", t.dir / "Apps/Broken.app/Contents/MacOS/b", ""});
    t.add({12, "c", "", t.dir / "Apps/Missing.app/Contents/MacOS/c", ""});
    t.add({13, "d", "", t.dir / "Apps/Top.app/Contents/MacOS", ""});
    EXPECT_TRUE(t.source().list().empty());
    EXPECT_TRUE(LinuxRunningApplications(t.dir / "nothing-here").list().empty());
}

TEST(ProcessSnapshot, NamesAreComparedAsPlainText) {
    ProcTable t;
    t.add({10, "App (Beta)", "", "", ""});
    t.add({11, "-x", "", "", ""});
    t.add({12, "trunc-name-15ch", "", "/opt/tools/Long Application Name Here", ""});
    t.add({13, "abc", "", "", ""});
    t.add({14, "gone", "", "/usr/bin/Replaced Tool (deleted)", ""});
    auto apps = std::make_shared<FakeRunningApplications>();
    apps->add("org.example.Editor", "Example Editor", "/usr/bin/example-editor");
    const ProcessSnapshot snapshot(apps, t.root);

    struct Case {
        const char* name;
        bool running;
    };
    const Case cases[] = {
        {"App (Beta)", true},                 // comm, with pattern characters
        {"-x", true},                         // looks like an option
        {"Long Application Name Here", true}, // executable name longer than comm holds
        {"Replaced Tool", true},              // an executable replaced since it started
        {"abc", true},
        {"a.c", false}, // no pattern matching
        {"ab", false},  // no partial names
        {"App", false},
        {"Example Editor", true}, // application name
        {"example", true},        // part of a running application's identifier
        {"org.example.Editor", true},
        {"Example", false},       // identifiers are compared case-sensitively
        {"example-editor", true}, // application's executable
        {"Safari", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(snapshot.hasProcess(c.name), c.running) << c.name;
        EXPECT_EQ(snapshot.findProcess(c.name), std::optional<bool>(c.running)) << c.name;
    }
    EXPECT_TRUE(snapshot.hasAnyProcess());
}

TEST(ProcessSnapshot, UnreadableProcessTable) {
    TempDir dir;
    auto apps = std::make_shared<FakeRunningApplications>();
    apps->add("com.example.app", "Example");
    const ProcessSnapshot missing(apps, dir / "no-proc");
    EXPECT_FALSE(missing.hasAnyProcess());
    EXPECT_FALSE(missing.hasProcess("bash"));
    EXPECT_EQ(missing.findProcess("bash"), std::nullopt);
    // A running application still answers.
    EXPECT_EQ(missing.findProcess("Example"), std::optional<bool>(true));

    dir.dir("empty-proc/sys");
    dir.write("empty-proc/self/comm", "zz\n");
    const ProcessSnapshot empty(apps, dir / "empty-proc");
    EXPECT_FALSE(empty.hasAnyProcess());
    EXPECT_EQ(empty.findProcess("zz"), std::optional<bool>(false));
}
