#pragma once
// Running applications read from procfs. A process counts as an application when it has a desktop
// identity, tried in this order:
//   1. a Flatpak sandbox: "name" of the [Application] group in <proc>/<pid>/root/.flatpak-info;
//   2. a systemd application unit: the leaf of its cgroup path is "app[-<launcher>]-<id>-<n>.scope" or
//      "app[-<launcher>]-<id>[@<n>].service", whose <id> is a desktop entry id ("\x2d" escapes a dash);
//   3. an executable inside "<Name>.app/Contents/MacOS/" whose bundle's Contents/Info.plist names a
//      CFBundleIdentifier.
// The name is the desktop entry's Name in the interface language (for the first two) or else the process's
// comm; the icon is the entry's Icon; the executable is
// the target of <proc>/<pid>/exe. `list` names each application once, by its lowest pid; `processes` lists
// every process of every application.

#include "Platform/RunningApplications.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace nerul {

class LinuxRunningApplications final : public RunningApplications {
public:
    /// `applicationFolders` are searched for "<id>.desktop"; by default the "applications" folders of
    /// $XDG_DATA_HOME and $XDG_DATA_DIRS.
    explicit LinuxRunningApplications(std::string procRoot = "/proc",
                                     std::optional<std::vector<std::string>> applicationFolders = {});

    std::vector<RunningApplication> list() const override;
    std::vector<RunningApplication> processes() const override;
    std::optional<RunningApplication> application(std::int32_t pid) const override;

    struct ApplicationEntry {
        std::string name;
        std::string icon;
    };
    /// Name (in the language of `localeIdentifier`, e.g. "de_DE" or "zh-CN") and icon of a desktop entry's
    /// text.
    static ApplicationEntry parseDesktopEntry(std::string_view text, const std::string& localeIdentifier);

    /// The desktop entry id of a cgroup leaf name of an application unit; none for any other unit.
    static std::optional<std::string> desktopIdOfUnit(std::string_view unit);
    /// The leaf of the unified (or systemd) hierarchy's path in a /proc/<pid>/cgroup text.
    static std::string cgroupLeaf(std::string_view cgroupText);
    /// The CFBundleIdentifier of the bundle whose executable is `executable`
    /// (".../X.app/Contents/MacOS/..."), read from the bundle's Info.plist (XML or binary).
    static std::optional<std::string> bundleIdentifierOfExecutable(const std::string& executable);

    /// The "applications" folders of $XDG_DATA_HOME and $XDG_DATA_DIRS (default /usr/local/share:/usr/share).
    static std::vector<std::string> defaultApplicationFolders();

private:
    std::optional<ApplicationEntry> desktopEntry(const std::string& id) const;
    std::optional<RunningApplication> applicationOf(int pid) const;
    std::vector<RunningApplication> scan(bool onePerApplication) const;

    std::string procRoot_;
    std::vector<std::string> folders_;
    mutable std::mutex cacheMutex_;
    /// Entries by locale and id; a missing entry is remembered too.
    mutable std::map<std::string, std::optional<ApplicationEntry>> entries_;
};

} // namespace nerul
