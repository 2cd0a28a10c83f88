#pragma once
// The desktop applications of this machine: every desktop entry of $XDG_DATA_HOME/applications and the
// "applications" folders of $XDG_DATA_DIRS (Flatpak's exports included; the first entry of one id wins),
// leaving out those of another Type than Application and those the desktop does not show: NoDisplay=true,
// Hidden=true, no Exec, a TryExec program not found, or OnlyShowIn/NotShowIn against the current desktop;
// and the AppImages in ~/Applications that no entry names. A Flatpak entry (X-Flatpak) takes its version and
// location from the deployment; the owners of the other entries and of the programs their Exec lines run
// come from one `dpkg-query -S` call and their versions, sizes and source packages from one
// `dpkg-query -W` call; the rest are local applications. An application of a package counts the package
// of its program too when both are built from one source (vim's program with vim-common's entry), never
// a package it merely runs through (an interpreter, env).

#include "Core/Shell.h"
#include "Platform/InstalledApplications.h"
#include "Platform/PlatformPaths.h"

#include <memory>
#include <optional>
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
        /// Where a program named without a folder is looked for; empty: the folders of $PATH.
        std::vector<std::string> programFolders;
        /// The root below which /bin, /sbin and /lib may be links into /usr; empty: "/".
        std::string systemRoot;
        /// The names of the current desktop, most specific first ($XDG_CURRENT_DESKTOP); empty: unset.
        std::vector<std::string> currentDesktops;
    };

    explicit LinuxInstalledApplications(Services services);
    /// This session's folders and tools.

    std::vector<InstalledApplication> list() const override;
    /// Every entry of Type Application in every folder, shown or not, shadowed or not; and the AppImages.
    std::vector<InstalledApplication> allInstalled() const override;

    /// The folders searched for entries, most important first.
    std::vector<std::string> applicationFolders() const;

    /// The files an Exec line's program stands for, in the order its owner is looked for: the file it
    /// finally runs, then each symbolic link that leads there back to the program as found (alternatives
    /// included), each followed by its twin across a merged /usr. Empty when the program is not found.
    std::vector<std::string> programFiles(const std::string& program) const;

    /// The version a Flatpak deployment's metainfo names in its first release; "-" without one.
    static std::string flatpakVersion(const std::string& deployment, const std::string& id);

private:
    /// `list`, or with `everyEntry` `allInstalled`.
    std::vector<InstalledApplication> read(bool everyEntry) const;
    /// Whether the program of a TryExec value is there: an absolute path an executable file, a name one
    /// in the program folders; an empty value names none and passes.
    bool tryExecFound(const std::string& program) const;
    /// The program of an Exec line: an absolute path as it stands, a name in the program folders.
    std::optional<std::string> findProgram(const std::string& program) const;
    /// `programFiles` of the program found at `found`.
    std::vector<std::string> filesOfProgramAt(const std::string& found) const;

    Services s_;
};

} // namespace nerul
