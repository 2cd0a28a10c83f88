#include "Platform/PackageOwners.h"
#include "Platform/linux/LinuxInstalledApplications.h"
#include "SoftwareFixture.h"

#include <gtest/gtest.h>

namespace nerul {
namespace {

class LinuxInstalledApplicationsTest : public ::testing::Test, public test::SoftwareFixture {
protected:
    LinuxInstalledApplications backend() const {
        return LinuxInstalledApplications(
            {.home = home, .paths = paths, .runner = runner, .locale = "de_DE.UTF-8"});
    }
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
    root.write("home/.local/share/applications/calc.desktop",
               "[Desktop Entry]\nName=My Calc\nExec=calc\nNoDisplay=true\n");
    root.write("usr/share/applications/calc.desktop", "[Desktop Entry]\nName=Calc\nExec=calc\n");
    root.write("usr/share/applications/org.gnome.Maps.desktop",
               "[Desktop Entry]\nName=Maps\nName[de]=Karten\nExec=gnome-maps\nIcon=org.gnome.Maps\n");
    root.write("usr/share/applications/kde/konsole.desktop", "[Desktop Entry]\nName=Konsole\nExec=konsole\n");
    root.write("usr/share/applications/hidden.desktop", "[Desktop Entry]\nName=H\nExec=h\nHidden=true\n");
    root.write("usr/share/applications/noexec.desktop", "[Desktop Entry]\nName=N\n");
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
    root.file("usr/bin/dpkg-query", 1);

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
        return Expected<ShellResult, AppError>(
            ScriptedToolRunner::exited(0, "gnome-maps\t43.4-1\t7168\nkonsole\t4:22.12.3-1\t\n"));
    });

    const auto list = backend().list();
    std::vector<std::string> ids;
    for (const auto& a : list)
        ids.push_back(a.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"draw", "kde-konsole", "org.gnome.Maps", "org.example.Paint",
                                             "Tool"}));

    const auto* draw = find(list, "draw");
    EXPECT_EQ(draw->name, "Zeichnen Pro");
    EXPECT_EQ(draw->kind, InstalledApplication::Kind::local);
    EXPECT_EQ(draw->location, home + "/Apps/Draw-1.2.AppImage");
    EXPECT_EQ(draw->aliases, (std::vector<std::string>{"DrawMain"}));
    EXPECT_EQ(draw->icon, "draw");

    const auto* maps = find(list, "org.gnome.Maps");
    EXPECT_EQ(maps->name, "Karten");
    EXPECT_EQ(maps->kind, InstalledApplication::Kind::systemPackage);
    EXPECT_EQ(maps->packageName, "gnome-maps");
    EXPECT_EQ(maps->version, "43.4-1");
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
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args.size(), 4u); // -S and the three entries that are no Flatpak
    EXPECT_EQ(calls[1].args,
              (std::vector<std::string>{"-W", "-f=${Package}\\t${Version}\\t${Installed-Size}\\n",
                                        "gnome-maps", "konsole"}));
}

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
