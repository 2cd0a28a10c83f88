/*
 * Checks how installed applications are found on a Linux system, using a small file tree built
 * under a temporary-style root instead of the real machine. A test writes desktop entries, Flatpak
 * files, AppImages and program files there, scripts the answers of the package tool, and then asks
 * a newly built backend for its list. The tree and the script must be in place before that
 * question, since the backend reads both while answering. The recorded tool calls are part of what
 * is checked, so they are copied before another backend runs on the same runner. The last test
 * feeds owner lines straight to the parser and needs no tree.
 */
#include "Platform/PackageOwners.h"
#include "Platform/linux/LinuxInstalledApplications.h"
#include "SoftwareFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace nerul {
namespace {

class LinuxInstalledApplicationsTest : public ::testing::Test, public test::SoftwareFixture {
protected:
    // Builds a new backend on the same tree and runner, so two calls in one test share the files
    // and the scripted answers but no backend object. With no argument the current desktop is
    // unset. The one program folder is root/usr/bin, which is why programs in the tests are placed
    // there.
    LinuxInstalledApplications backend(std::vector<std::string> currentDesktops = {}) const {
        return LinuxInstalledApplications({.home = home,
                                           .paths = paths,
                                           .runner = runner,
                                           .locale = "de_DE.UTF-8",
                                           .programFolders = {root / "usr/bin"},
                                           .systemRoot = root.path(),
                                           .currentDesktops = std::move(currentDesktops)});
    }
    // Keeps the order and any duplicates of the list. Callers that care only about the content
    // sort the result first.
    static std::vector<std::string> idsOf(const std::vector<InstalledApplication>& list) {
        std::vector<std::string> ids;
        for (const auto& a : list)
            ids.push_back(a.id);
        return ids;
    }
    // Returns a pointer into the list passed in, so that list must outlive the result; do not pass
    // a temporary. With duplicate ids the first one wins, and an unknown id gives nullptr.
    const InstalledApplication* find(const std::vector<InstalledApplication>& list,
                                     const std::string& id) const {
        for (const auto& a : list)
            if (a.id == id) return &a;
        return nullptr;
    }
};

TEST_F(LinuxInstalledApplicationsTest, EntriesFlatpaksPackagesAndAppImages) {
    // The user's own entries: locale keys and escapes, an AppImage, and shadowing of a system entry.
    root.write("home/.local/share/applications/draw.desktop",
               "[Desktop Entry]\nType=Application\nName=Draw\nName[de]=Zeichnen\\sPro\nIcon=draw\n"
               "Exec=" +
                   home + "/Apps/Draw-1.2.AppImage %U\nStartupWMClass=DrawMain\n");
    // Has the same id as the system's calc and takes its place. Being NoDisplay itself, it leaves
    // no calc in the list at all, although the system's entry would be shown on its own.
    root.write("home/.local/share/applications/calc.desktop",
               "[Desktop Entry]\nName=My Calc\nExec=calc\nNoDisplay=true\n");
    root.write("usr/share/applications/calc.desktop", "[Desktop Entry]\nName=Calc\nExec=calc\n");
    // The locale is de_DE.UTF-8 and the entry has just a "de" key, so the name must fall back from
    // language and country to the language alone.
    root.write("usr/share/applications/org.gnome.Maps.desktop",
               "[Desktop Entry]\nName=Maps\nName[de]=Karten\nExec=gnome-maps\nIcon=org.gnome.Maps\n");
    // A subfolder becomes part of the id with a dash for the slash: kde/konsole.desktop turns into
    // kde-konsole.
    root.write("usr/share/applications/kde/konsole.desktop", "[Desktop Entry]\nName=Konsole\nExec=konsole\n");
    // This entry and the next one, which has no Exec, stay out of the list but still appear among
    // all installed entries.
    root.write("usr/share/applications/hidden.desktop", "[Desktop Entry]\nName=H\nExec=h\nHidden=true\n");
    root.write("usr/share/applications/noexec.desktop", "[Desktop Entry]\nName=N\n");
    // Has a name and an Exec line, so its type alone rules it out. Unlike the hidden entry it is
    // missing from both results, as is the broken file below.
    root.write("usr/share/applications/link.desktop", "[Desktop Entry]\nType=Link\nName=L\nURL=x\nExec=x\n");
    root.write("usr/share/applications/broken.desktop", "not a key file");
    // A system Flatpak with its deployment.
    root.write("var/lib/flatpak/exports/share/applications/org.example.Paint.desktop",
               "[Desktop Entry]\nName=Paint\nExec=/usr/bin/flatpak run "
               "org.example.Paint\nX-Flatpak=org.example.Paint\n");
    root.write("var/lib/flatpak/app/org.example.Paint/current/active/files/share/metainfo/"
               "org.example.Paint.metainfo.xml",
               "<component><releases><release version=\"3.1\" date=\"2024-01-01\"/><release version=\"3.0\"/>"
               "</releases></component>");
    root.file("var/lib/flatpak/app/org.example.Paint/current/active/files/bin/paint", 10);
    // A loose AppImage that no entry names.
    root.file("home/Applications/Tool.AppImage", 5);
    // Puts the package tool into the program folder. Its content does not matter, because the
    // runner supplies the answers.
    root.file("usr/bin/dpkg-query", 1);

    // Plays the package tool for both questions. The owner answer ends with status 1 and a line
    // about an unknown path, yet the owners it does name must still be used. The konsole line has
    // two packages and an architecture; the expected result is the first name without the suffix.
    runner->answerOthers([&](const ScriptedToolRunner::Call& call) {
        const auto& args = call.args;
        if (args[0] == "-S") {
            return Expected<ShellResult, AppError>(ScriptedToolRunner::exited(
                1, "gnome-maps: " + root / "usr/share/applications/org.gnome.Maps.desktop" +
                       "\n"
                       "konsole:amd64, konsole-data: " +
                       root / "usr/share/applications/kde/konsole.desktop" +
                       "\n"
                       "dpkg-query: no path found matching pattern " +
                       root / "home/x" + "\n"));
        }
        // Sizes are in KiB, and konsole's field is empty, which must come out as an unknown size
        // and not as zero. The lines stop after the third field although four are asked for, so a
        // missing source has to be accepted.
        return Expected<ShellResult, AppError>(
            ScriptedToolRunner::exited(0, "gnome-maps\t43.4-1\t7168\nkonsole\t4:22.12.3-1\t\n"));
    });

    const auto list = backend().list();
    std::vector<std::string> ids;
    for (const auto& a : list)
        ids.push_back(a.id);
    // The order counts here: the user's entry, the system's entries, the Flatpak, then the loose
    // AppImage. A list sorted by id would put Tool first and Paint before Maps.
    EXPECT_EQ(ids, (std::vector<std::string>{"draw", "kde-konsole", "org.gnome.Maps", "org.example.Paint",
                                             "Tool"}));

    const auto* draw = find(list, "draw");
    // The file holds the two characters \s, the key file escape for a space, so this covers
    // unescaping as well as the choice of the German name.
    EXPECT_EQ(draw->name, "Zeichnen Pro");
    EXPECT_EQ(draw->kind, InstalledApplication::Kind::local);
    // The location is the program from the Exec line without its %U field code.
    EXPECT_EQ(draw->location, home + "/Apps/Draw-1.2.AppImage");
    EXPECT_EQ(draw->aliases, (std::vector<std::string>{"DrawMain"}));
    EXPECT_EQ(draw->icon, "draw");

    const auto* maps = find(list, "org.gnome.Maps");
    EXPECT_EQ(maps->name, "Karten");
    EXPECT_EQ(maps->kind, InstalledApplication::Kind::systemPackage);
    EXPECT_EQ(maps->packageName, "gnome-maps");
    EXPECT_EQ(maps->version, "43.4-1");
    // 7168 KiB become 7340032 bytes.
    EXPECT_EQ(maps->size, 7168 * 1024);
    const auto* konsole = find(list, "kde-konsole");
    EXPECT_EQ(konsole->packageName, "konsole");
    EXPECT_EQ(konsole->size, std::nullopt);

    const auto* paint = find(list, "org.example.Paint");
    EXPECT_EQ(paint->kind, InstalledApplication::Kind::flatpak);
    EXPECT_FALSE(paint->userInstallation);
    EXPECT_EQ(paint->version, "3.1");
    EXPECT_EQ(paint->location, root / "var/lib/flatpak/app/org.example.Paint/current/active");

    EXPECT_EQ(find(list, "Tool")->location, home + "/Applications/Tool.AppImage");

    // Owners come from one query for every entry, versions from one query for every package.
    const auto calls = runner->calls();
    // An assertion that ends the test on failure, because the lines below index into the calls.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args.size(), 4u); // -S and the three entries that are no Flatpak
    // Packages are asked for in sorted order. The doubled backslashes hand the tool a literal \t
    // and \n, which it expands itself.
    EXPECT_EQ(calls[1].args,
              (std::vector<std::string>{
                  "-W", "-f=${Package}\\t${Version}\\t${Installed-Size}\\t${source:Package}\\n", "gnome-maps",
                  "konsole"}));

    // Every entry may own data: the hidden ones too, and the system's calc under the user's hidden copy.
    auto all = idsOf(backend().allInstalled());
    // Sorted because the order is not what matters here. Calc appears twice, once from the user's
    // folder and once from the system's.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"Tool", "calc", "calc", "draw", "hidden", "kde-konsole",
                                             "noexec", "org.example.Paint", "org.gnome.Maps"}));
}

// A package database that answers as dpkg-query does: owners of the paths asked ("-S"), and the fields of
// the packages asked ("-W"), each package on one line.
struct FakeDpkg {
    std::map<std::string, std::string> owners;   ///< path → package
    std::map<std::string, std::string> packages; ///< package → "version\tKiB\tsource"

    // Starts at argument 1 for owners, after "-S", and at argument 2 for packages, after "-W" and
    // the format. One unowned path makes the status 1 while the other owners are still printed; an
    // unknown package is just left out with status 0. Paths are compared as plain text, so
    // /bin/nano and /usr/bin/nano are different keys.
    Expected<ShellResult, AppError> operator()(const ScriptedToolRunner::Call& call) const {
        std::string out;
        bool missing = false;
        if (call.args.at(0) == "-S") {
            for (size_t i = 1; i < call.args.size(); ++i) {
                auto it = owners.find(call.args[i]);
                if (it == owners.end())
                    missing = true;
                else
                    out += it->second + ": " + it->first + "\n";
            }
        } else {
            for (size_t i = 2; i < call.args.size(); ++i)
                if (auto it = packages.find(call.args[i]); it != packages.end())
                    out += it->first + "\t" + it->second + "\n";
        }
        return ScriptedToolRunner::exited(missing ? 1 : 0, out);
    }
};

TEST_F(LinuxInstalledApplicationsTest, AnApplicationCountsThePackagesOfItsProgramAndOfItsEntry) {
    // Vim: the entry is vim-common's, the program an alternative that leads to vim's vim.basic.
    root.write("usr/share/applications/vim.desktop", "[Desktop Entry]\nName=Vim\nExec=vim %F\n");
    const std::string vimBasic = root.file("usr/bin/vim.basic", 10);
    // Makes a chain of two links: usr/bin/vim leads to etc/alternatives/vim, and that leads to
    // usr/bin/vim.basic. Only the last file has an owner in the database below, so the chain must
    // be followed to its end to find the package vim.
    root.symlink("etc/alternatives/vim", vimBasic);
    root.symlink("usr/bin/vim", root / "etc/alternatives/vim");
    // One package ships both the entry and the program.
    root.write("usr/share/applications/htop.desktop", "[Desktop Entry]\nName=htop\nExec=htop\n");
    root.file("usr/bin/htop", 10);
    // A program the application only runs through: another source, left out.
    root.write("usr/share/applications/foo.desktop", "[Desktop Entry]\nName=Foo\nExec=env FOO=1 foo\n");
    root.file("usr/bin/env", 10);
    // /bin leads into /usr/bin, and the package database names the program where its package ships it.
    root.symlink("bin", "usr/bin");
    root.write("usr/share/applications/nano.desktop", "[Desktop Entry]\nName=Nano\nExec=nano\n");
    root.file("usr/bin/nano", 10);
    // The files are created without execute permission, so it is added here for them to count as
    // programs.
    for (const char* program : {"usr/bin/vim.basic", "usr/bin/htop", "usr/bin/env", "usr/bin/nano"})
        std::filesystem::permissions(root / program, std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add);
    root.file("usr/bin/dpkg-query", 1);

    FakeDpkg dpkg;
    // Nano's program is recorded under bin/nano while the file lies in usr/bin, so its owner is
    // found only if both spellings are asked for.
    dpkg.owners = {
        {root / "usr/share/applications/vim.desktop", "vim-common"},   {vimBasic, "vim"},
        {root / "usr/share/applications/htop.desktop", "htop"},        {root / "usr/bin/htop", "htop"},
        {root / "usr/share/applications/foo.desktop", "foo"},          {root / "usr/bin/env", "coreutils"},
        {root / "usr/share/applications/nano.desktop", "nano-common"}, {root / "bin/nano", "nano"}};
    // The last column is the source, and it decides whether the program's package counts. Vim and
    // vim-common share the source vim, so both are added up; coreutils and foo differ, so env's
    // package does not count towards Foo.
    dpkg.packages = {{"vim", "2:9.0.1378-2\t3650\tvim"},       {"vim-common", "2:9.0.1378-2\t245\tvim"},
                     {"htop", "3.2.2-2\t400\thtop"},           {"foo", "1.0-1\t10\tfoo"},
                     {"coreutils", "9.1-1\t18062\tcoreutils"}, {"nano", "7.2-1\t2600\tnano"},
                     {"nano-common", "7.2-1\t900\tnano"}};
    runner->answerOthers(dpkg);

    const auto list = backend().list();
    // Hides the result template of the same name for the rest of this function. The package name
    // is the owner of the entry, even when the program belongs to another package.
    struct Expected {
        const char* id;
        std::string packageName;
        std::vector<InstalledPackage> packages;
        std::int64_t kib;
    };
    // Packages are listed by name, and one that owns both entry and program counts once: htop is
    // 400 KiB, not 800. Vim adds up to 3650 + 245 = 3895 KiB, or 3988480 bytes.
    const Expected table[] = {
        {"vim", "vim-common", {{"vim", 3650 * 1024}, {"vim-common", 245 * 1024}}, 3650 + 245},
        {"htop", "htop", {{"htop", 400 * 1024}}, 400},
        {"foo", "foo", {{"foo", 10 * 1024}}, 10},
        {"nano", "nano-common", {{"nano", 2600 * 1024}, {"nano-common", 900 * 1024}}, 2600 + 900},
    };
    for (const auto& e : table) {
        const auto* app = find(list, e.id);
        ASSERT_NE(app, nullptr) << e.id;
        EXPECT_EQ(app->kind, InstalledApplication::Kind::systemPackage) << e.id;
        EXPECT_EQ(app->packageName, e.packageName) << e.id;
        EXPECT_EQ(app->packages, e.packages) << e.id;
        EXPECT_EQ(app->size, e.kib * 1024) << e.id;
    }
    EXPECT_EQ(find(list, "vim")->version, "2:9.0.1378-2");

    // One question for every entry and program file, one for every package found.
    const auto calls = runner->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args[0], "-S");
    // Coreutils is asked for although no application ends up counting it, since its source is
    // known only from this answer.
    EXPECT_EQ(calls[1].args,
              (std::vector<std::string>{
                  "-W", "-f=${Package}\\t${Version}\\t${Installed-Size}\\t${source:Package}\\n", "coreutils",
                  "foo", "htop", "nano", "nano-common", "vim", "vim-common"}));

    // The files a program stands for, the one it finally runs first; twins across the merged /usr.
    EXPECT_EQ(backend().programFiles("vim"),
              (std::vector<std::string>{vimBasic, root / "bin/vim.basic", root / "etc/alternatives/vim",
                                        root / "usr/bin/vim", root / "bin/vim"}));
    // A full path and a bare name looked up in the program folder must give the same files in the
    // same order. A program that does not exist gives an empty list either way.
    EXPECT_EQ(backend().programFiles(root / "usr/bin/vim"), backend().programFiles("vim"));
    EXPECT_TRUE(backend().programFiles("absent").empty());
    EXPECT_TRUE(backend().programFiles(root / "usr/bin/absent").empty());
}

// The desktop's own rules decide what is listed: OnlyShowIn/NotShowIn against the current desktop and a
// TryExec program that must be there. One package behind two entries, one of them for KDE only, is one
// application's size wherever the desktop shows only one of them.
TEST_F(LinuxInstalledApplicationsTest, TheCurrentDesktopAndTryExecDecideWhatIsListed) {
    const std::string apps = "usr/share/applications/";
    root.write(
        apps + "gnome-system-monitor.desktop",
        "[Desktop Entry]\nName=System Monitor\nTryExec=gnome-system-monitor\nExec=gnome-system-monitor\n"
        "NotShowIn=KDE;\n");
    // Shares program and package with the entry above, and their desktop conditions are exact
    // opposites, so one of the two is shown on any desktop.
    root.write(apps + "gnome-system-monitor-kde.desktop",
               "[Desktop Entry]\nName=GNOME System Monitor\nTryExec=gnome-system-monitor\n"
               "Exec=gnome-system-monitor\nOnlyShowIn=KDE;\n");
    root.write(apps + "gnome-only.desktop", "[Desktop Entry]\nName=G\nExec=g\nOnlyShowIn=GNOME;Unity;\n");
    // An empty TryExec counts as no condition, so the entry is listed.
    root.write(apps + "everywhere.desktop", "[Desktop Entry]\nName=E\nExec=e\nTryExec=\n");
    root.write(apps + "not-installed.desktop", "[Desktop Entry]\nName=N\nExec=n\nTryExec=absent\n");
    // Lies outside the program folder, so TryExec must accept an absolute path as it stands.
    const std::string tool = root.file("opt/tool/run", 1);
    const std::string data = root.file("opt/tool/data", 1); // no execute permission
    root.write(apps + "by-path.desktop", "[Desktop Entry]\nName=P\nExec=run\nTryExec=" + tool + "\n");
    root.write(apps + "not-a-program.desktop", "[Desktop Entry]\nName=D\nExec=run\nTryExec=" + data + "\n");
    // The file usr/bin/g exists under the root and is made executable below, yet a relative path
    // with slashes must not satisfy TryExec.
    root.write(apps + "relative.desktop", "[Desktop Entry]\nName=R\nExec=run\nTryExec=usr/bin/g\n");
    root.write(apps + "hidden.desktop", "[Desktop Entry]\nName=H\nExec=h\nNoDisplay=true\n");
    root.file("usr/bin/gnome-system-monitor", 10);
    root.file("usr/bin/g", 10);
    // The data file is left out on purpose: it exists, so missing execute permission is all that
    // keeps its entry off the list.
    for (const std::string& program : {root / "usr/bin/gnome-system-monitor", root / "usr/bin/g", tool})
        std::filesystem::permissions(program, std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add);
    root.file("usr/bin/dpkg-query", 1);

    FakeDpkg dpkg;
    dpkg.owners = {{root / (apps + "gnome-system-monitor.desktop"), "gnome-system-monitor"},
                   {root / (apps + "gnome-system-monitor-kde.desktop"), "gnome-system-monitor"},
                   {root / "usr/bin/gnome-system-monitor", "gnome-system-monitor"}};
    dpkg.packages = {{"gnome-system-monitor", "42.0-2\t5279\tgnome-system-monitor"}};
    runner->answerOthers(dpkg);

    struct Case {
        const char* desktop;
        std::vector<std::string> currentDesktops;
        std::vector<std::string> ids;
        const char* monitor; ///< the one application that carries the package
    };
    // With no current desktop, OnlyShowIn can't match and hides the entry, while NotShowIn
    // excludes nothing. With several desktops one match is enough, so ubuntu and GNOME together
    // still show the GNOME entry.
    const Case cases[] = {
        {"GNOME",
         {"GNOME"},
         {"by-path", "everywhere", "gnome-only", "gnome-system-monitor"},
         "gnome-system-monitor"},
        {"KDE", {"KDE"}, {"by-path", "everywhere", "gnome-system-monitor-kde"}, "gnome-system-monitor-kde"},
        {"unset", {}, {"by-path", "everywhere", "gnome-system-monitor"}, "gnome-system-monitor"},
        {"ubuntu:GNOME",
         {"ubuntu", "GNOME"},
         {"by-path", "everywhere", "gnome-only", "gnome-system-monitor"},
         "gnome-system-monitor"},
    };
    for (const Case& c : cases) {
        auto list = backend(c.currentDesktops).list();
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        EXPECT_EQ(idsOf(list), c.ids) << c.desktop;
        // Collects the id of each listed application that carries the package. Exactly one is
        // expected, so the package's size is not counted twice.
        std::vector<std::string> carriers;
        for (const auto& a : list)
            for (const auto& p : a.packages)
                if (p.name == "gnome-system-monitor") carriers.push_back(a.id);
        EXPECT_EQ(carriers, std::vector<std::string>{c.monitor}) << c.desktop;
        const auto* monitor = find(list, c.monitor);
        ASSERT_NE(monitor, nullptr) << c.desktop;
        EXPECT_EQ(monitor->size, 5279 * 1024) << c.desktop;
    }

    // What may own data is every entry, whatever the desktop shows.
    auto all = idsOf(backend({"GNOME"}).allInstalled());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"by-path", "everywhere", "gnome-only", "gnome-system-monitor",
                                             "gnome-system-monitor-kde", "hidden", "not-a-program",
                                             "not-installed", "relative"}));
    // Here both variants appear side by side, and both must name the package, including the one
    // GNOME does not show.
    for (const auto& a : backend({"GNOME"}).allInstalled())
        if (a.id.starts_with("gnome-system-monitor")) {
            EXPECT_EQ(a.packageName, "gnome-system-monitor") << a.id;
        }
}

// Owner lines name the package first, while the parsed pairs hold the path first, in input order.
// The diversion line also ends in a colon and a path but names no owner, so it must be dropped,
// and the architecture after firefox-esr is cut off.
TEST(DpkgOwnersTest, ParsesOwnerLines) {
    const auto owners = PackageOwners::parse(
        "diversion by foo from: /usr/share/applications/x.desktop\n"
        "libreoffice-calc: /usr/share/applications/libreoffice-calc.desktop\n"
        "firefox-esr:amd64: /usr/share/applications/firefox-esr.desktop\n");
    EXPECT_EQ(owners, (std::vector<std::pair<std::string, std::string>>{
                          {"/usr/share/applications/libreoffice-calc.desktop", "libreoffice-calc"},
                          {"/usr/share/applications/firefox-esr.desktop", "firefox-esr"}}));
}

} // namespace
} // namespace nerul
