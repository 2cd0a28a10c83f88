#pragma once
// When each application was last used, from the desktop's own records: the shell's application state
// ($XDG_DATA_HOME/gnome-shell/application_state: the time each application was last seen in use) and the
// recently-used list ($XDG_DATA_HOME/recently-used.xbel: the time each application last opened a file);
// the later of the two wins. An application neither record knows reads the access time of its
// executable, where the file's mount records access times and the file was read after it was last
// written; otherwise it has no date.

#include "Platform/InstalledApplications.h"
#include "Platform/linux/LinuxVolumeStats.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nerul {

class LinuxMetadataIndex final : public MetadataIndex {
public:
    struct Options {
        std::string dataHome;           ///< $XDG_DATA_HOME; empty: no desktop records
        std::string procRoot = "/proc"; ///< the mount table is <procRoot>/self/mountinfo
        /// Where a program named without a folder lies; none: looked up on PATH.
        std::function<std::optional<std::string>(const std::string&)> resolveProgram;
    };

    explicit LinuxMetadataIndex(Options options);
    /// This session's records.

    std::vector<MetadataItem> applications(const std::vector<std::string>& bundleIDs,
                                           double timeoutSeconds) override;
    std::vector<MetadataItem> usage(const std::vector<UsageSubject>& apps, double timeoutSeconds) override;

    /// The latest "last-seen" (seconds since 1970) of each application of every context, keyed by its
    /// desktop-file id without ".desktop", folded to lower case. Empty for text that is not such a file.
    static std::map<std::string, double> parseApplicationState(std::string_view xml);

    /// One application's use of one recently used file.
    struct RecentUse {
        std::string name; ///< the application's name as it registered itself
        std::string exec; ///< its command line, as recorded
        double seconds = 0;
    };
    /// Every application entry of every bookmark with a readable date ("modified", or the older
    /// "timestamp" in seconds).
    static std::vector<RecentUse> parseRecentlyUsed(std::string_view xml);

    /// Whether reading `path` updates its access time: the mount holding it (the longest mount point
    /// above it, the later of equal ones) is neither read-only nor "noatime". False without a mount.
    static bool recordsAccessTimes(const std::vector<LinuxVolumeStats::MountEntry>& mounts,
                                   const std::string& path);

    /// The program an application runs as: `name` is the base name its entry starts (empty for a Flatpak
    /// or for programs that start other programs: env, shells, interpreters, flatpak); `executable` the
    /// file whose access time stands for the application's use: its AppImage or own program file, else
    /// that program found on PATH.
    struct Program {
        std::string name;
        std::optional<std::string> executable;
    };
    Program programOf(const UsageSubject& app) const;

private:
    Options options_;
};

} // namespace nerul
