#pragma once
// Running applications from the session's control groups: every "app-….scope" or "app-….service" unit
// (systemd application units and Flatpak instances) names a desktop id; the desktop entry of that id
// gives the name and icon.

#include "Platform/RunningApplications.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace nerul {

class LinuxRunningApplications final : public RunningApplications {
public:
    struct DesktopEntry {
        std::string name;
        std::string icon;
    };

    /// `cgroupRoot`: the control-group mount ("/sys/fs/cgroup"); `procRoot`: procfs; `dataDirs`: the
    /// folders whose "applications" subfolders hold desktop entries, most important first (default:
    /// $XDG_DATA_HOME, then $XDG_DATA_DIRS).
    explicit LinuxRunningApplications(std::string cgroupRoot = "/sys/fs/cgroup",
                                      std::string procRoot = "/proc",
                                      std::vector<std::string> dataDirs = defaultDataDirs());

    std::vector<RunningApplication> list() override;
    std::optional<RunningApplication> application(std::int32_t pid) override;

    /// The desktop id named by a unit ("app-flatpak-org.gnome.Maps-1234.scope" → "flatpak-org.gnome.Maps"
    /// before the launcher is resolved); none for a unit that is no application.
    static std::optional<std::string> unitDesktopId(std::string_view unit);
    /// Name (in the interface language) and icon of a desktop entry's text.
    static DesktopEntry parseDesktopEntry(std::string_view text, const std::string& localeIdentifier);
    static std::vector<std::string> defaultDataDirs();

private:
    /// Resolves a unit's id to (desktop id, entry): tries the id as written, then without its first
    /// dash-separated part (the launcher that started it).
    std::pair<std::string, std::optional<DesktopEntry>> resolve(const std::string& rawId);
    std::optional<DesktopEntry> entry(const std::string& desktopId);
    RunningApplication make(std::int32_t pid, const std::string& rawId);
    void walk(const std::string& dir, int depth, const std::string* appId,
              std::vector<RunningApplication>& out);

    std::string cgroupRoot_;
    std::string procRoot_;
    std::vector<std::string> dataDirs_;
    std::mutex m_;
    std::unordered_map<std::string, DesktopEntry> entries_; ///< found entries by desktop id
};

} // namespace nerul
