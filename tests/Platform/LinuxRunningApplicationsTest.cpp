// Desktop entries as the running-applications source reads them.

#include "Platform/linux/LinuxRunningApplications.h"

#include <gtest/gtest.h>

namespace nerul {
namespace {

TEST(LinuxRunningApplications, desktopEntryNameInTheInterfaceLanguage) {
    // The spaces around the equals sign of Icon and the carriage return must not reach the value,
    // and the later action group must not replace Name or Icon.
    const std::string text =
        "# comment\n[Desktop Entry]\nType=Application\nName=Terminal\nName[de]=Terminal DE\n"
        "Name[zh_CN]=终端\nIcon = utilities-terminal\r\n[Desktop Action new]\nName=New Window\n"
        "Icon=other\n";
    auto e = LinuxRunningApplications::parseDesktopEntry(text, "en_US");
    EXPECT_EQ(e.name, "Terminal");
    EXPECT_EQ(e.icon, "utilities-terminal");
    // de_DE falls back to the key de, and zh-CN matches zh_CN despite its hyphen.
    EXPECT_EQ(LinuxRunningApplications::parseDesktopEntry(text, "de_DE").name, "Terminal DE");
    EXPECT_EQ(LinuxRunningApplications::parseDesktopEntry(text, "zh-CN").name, "终端");
}

} // namespace
} // namespace nerul
