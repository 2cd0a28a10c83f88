#pragma once
// The absolute locations outside the home folder that the engines read or judge. Every engine takes one
// value, so tests point them into fixture trees; the defaults are the program's real locations.

#include <string>
#include <vector>

namespace nerul {

struct PlatformPaths {
    /// Its absence means a system update is pending.
    std::string systemVersionPlist = "/Library/Apple/System/Library/CoreServices/SystemVersion.plist";
    /// The folder an interrupted system installation leaves at the root of the start-up volume.
    std::string macInstallData = "/macOS Install Data";
    /// The version-control tool (the command runner falls back to the same name on PATH).
    std::string git = "/usr/bin/git";
    /// The process table.
    std::string procRoot = "/proc";

    /// Where Linux keeps what the home's Library holds: the XDG base folders and the per-application
    /// folders of Flatpak. Empty means "not looked at", so an engine built on a fixture home reads only
    /// the fixture; fromEnvironment() fills them for this session.
    std::string xdgCacheHome;
    std::string xdgConfigHome;
    std::string xdgDataHome;
    std::string xdgStateHome;
    /// ~/.var/app: one folder per Flatpak application id.
    std::string flatpakAppsHome;
    /// The system-wide search folders ($XDG_DATA_DIRS, $XDG_CONFIG_DIRS), most important first.
    std::vector<std::string> xdgDataDirs;
    std::vector<std::string> xdgConfigDirs;

    /// The convention's defaults below `home`, whatever the environment says (for fixture homes):
    /// ~/.cache, ~/.config, ~/.local/share, ~/.local/state, ~/.var/app; /usr/local/share and /usr/share;
    /// /etc/xdg.
    static PlatformPaths linuxDefaults(const std::string& home);
    /// This session's locations: each XDG variable when it holds absolute paths, else the default.
    static PlatformPaths fromEnvironment(const std::string& home);
};

} // namespace nerul
