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

    /// Software inventory: the system-wide application folders (the user's own lies in the home folder),
    /// the prefix that marks system applications, and the package manager's cask folders.
    std::string applicationsFolder = "/Applications";
    std::string systemApplicationsFolder = "/System/Applications";
    std::string systemFolderPrefix = "/System";
    std::vector<std::string> caskroomFolders = {"/opt/homebrew/Caskroom", "/usr/local/Caskroom"};
    /// Login items: the system-wide launchd folders.
    std::string libraryLaunchAgents = "/Library/LaunchAgents";
    std::string libraryLaunchDaemons = "/Library/LaunchDaemons";
    /// Tools of the software engines, in the order they are tried where there are several.
    std::vector<std::string> brewPaths = {"/opt/homebrew/bin/brew", "/usr/local/bin/brew",
                                          "/home/linuxbrew/.linuxbrew/bin/brew"};
    std::string mdfind = "/usr/bin/mdfind";
    std::string osascript = "/usr/bin/osascript";
    std::string pkexec = "/usr/bin/pkexec";
    std::string flatpak = "/usr/bin/flatpak";
    std::string apt = "/usr/bin/apt";
    std::string dpkgQuery = "/usr/bin/dpkg-query";
    /// Flatpak's system installation (its per-user one lies in xdgDataHome/flatpak).
    std::string flatpakSystemInstallation = "/var/lib/flatpak";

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
    /// Where the model tools' shared store lies when $HF_HOME moves it (empty: its place in the cache
    /// folder).
    std::string huggingFaceHome;

    /// The convention's defaults below `home`, whatever the environment says (for fixture homes):
    /// ~/.cache, ~/.config, ~/.local/share, ~/.local/state, ~/.var/app; /usr/local/share and /usr/share;
    /// /etc/xdg.
    static PlatformPaths linuxDefaults(const std::string& home);
    /// This session's locations: each XDG variable when it holds absolute paths, else the default; $HF_HOME
    /// when it is absolute. The one place the session's folders are read from the environment: the
    /// composition root resolves them once and hands the value to every engine.
    static PlatformPaths fromEnvironment(const std::string& home);
};

} // namespace nerul
