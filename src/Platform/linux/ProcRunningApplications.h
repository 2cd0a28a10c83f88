#pragma once
// Running applications read from procfs. A process counts as an application when it has a desktop
// identity, tried in this order:
//   1. a Flatpak sandbox: "name" of the [Application] group in <proc>/<pid>/root/.flatpak-info;
//   2. a systemd application unit: the leaf of its cgroup path is "app[-<launcher>]-<id>-<n>.scope" or
//      "app[-<launcher>]-<id>[@<n>].service", whose <id> is a desktop entry id ("\x2d" escapes a dash);
//   3. an executable inside "<Name>.app/Contents/MacOS/" whose bundle's Contents/Info.plist names a
//      CFBundleIdentifier.
// The name is the desktop entry's Name (for the first two) or else the process's comm; the executable is
// the target of <proc>/<pid>/exe. Several processes of one application are listed once, by their lowest pid.

#include "Platform/RunningApplications.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace nerul {

class ProcRunningApplications final : public RunningApplications {
public:
    /// `applicationFolders` are searched for "<id>.desktop"; by default the "applications" folders of
    /// $XDG_DATA_HOME and $XDG_DATA_DIRS.
    explicit ProcRunningApplications(std::string procRoot = "/proc",
                                     std::optional<std::vector<std::string>> applicationFolders = {});

    std::vector<RunningApplication> list() const override;

    /// The desktop entry id of a cgroup leaf name of an application unit; none for any other unit.
    static std::optional<std::string> desktopIdOfUnit(std::string_view unit);
    /// The leaf of the unified (or systemd) hierarchy's path in a /proc/<pid>/cgroup text.
    static std::string cgroupLeaf(std::string_view cgroupText);
    /// The value of `key` in `group` of a desktop-entry style text ("[Group]" lines, "key=value" lines).
    static std::optional<std::string> iniValue(std::string_view text, std::string_view group,
                                               std::string_view key);
    /// The CFBundleIdentifier of the bundle whose executable is `executable`
    /// (".../X.app/Contents/MacOS/..."), read from the bundle's Info.plist (XML or binary).
    static std::optional<std::string> bundleIdentifierOfExecutable(const std::string& executable);

    /// The "applications" folders of $XDG_DATA_HOME and $XDG_DATA_DIRS (default /usr/local/share:/usr/share).
    static std::vector<std::string> defaultApplicationFolders();

private:
    std::optional<std::string> desktopName(const std::string& id) const;

    std::string procRoot_;
    std::vector<std::string> folders_;
    mutable std::mutex cacheMutex_;
    mutable std::map<std::string, std::optional<std::string>> names_;
};

} // namespace nerul
