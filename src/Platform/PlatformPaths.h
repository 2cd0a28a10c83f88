#pragma once
// The absolute locations outside the home folder that the engines read or judge. Every engine takes one
// value, so tests point them into fixture trees; the defaults are the program's real locations.

#include <string>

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
};

} // namespace nerul
