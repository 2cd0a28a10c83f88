#pragma once
// The desktop applications of this machine: every desktop entry of $XDG_DATA_HOME/applications and the
// "applications" folders of $XDG_DATA_DIRS (Flatpak's exports included; the first entry of one id wins),
// leaving out those with NoDisplay=true, Hidden=true, no Exec, or another Type than Application; and the
// AppImages in ~/Applications that no entry names. A Flatpak entry (X-Flatpak) takes its version and
// location from the deployment; the owners of the other entries come from one `dpkg-query -S` call and
// their versions and sizes from one `dpkg-query -W` call; the rest are local applications.

#include "Core/Shell.h"
#include "Platform/InstalledApplications.h"
#include "Platform/PlatformPaths.h"

#include <memory>
#include <string>
#include <vector>

namespace nerul {

class LinuxInstalledApplications final : public InstalledApplications {
public:
    struct Services {
        std::string home;   ///< empty: the user's home folder
        PlatformPaths paths;
        std::shared_ptr<CommandRunner> runner; ///< none: real programs
        std::string locale; ///< for Name[…]; empty: the interface language's
    };

    explicit LinuxInstalledApplications(Services services);
    /// This session's folders and tools.

    std::vector<InstalledApplication> list() const override;

    /// The folders searched for entries, most important first.
    std::vector<std::string> applicationFolders() const;

    /// The version a Flatpak deployment's metainfo names in its first release; "-" without one.
    static std::string flatpakVersion(const std::string& deployment, const std::string& id);

private:
    Services s_;
};

} // namespace nerul
