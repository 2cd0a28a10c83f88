#pragma once
// The applications the user is running, as the cleaning rules and the uninstaller need them: each with the
// identifier of its desktop identity, a display name and the executable it runs.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nerul {

struct RunningApplication {
    int pid = 0;
    /// The application's identifier (a Flatpak application id, a desktop entry id, or a bundle identifier);
    /// none when the process has no desktop identity.
    std::optional<std::string> bundleIdentifier;
    /// The name the desktop shows for it.
    std::string localizedName;
    /// Absolute path of the executable; none when it cannot be read.
    std::optional<std::string> executablePath;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

class RunningApplications {
public:
    virtual ~RunningApplications() = default;
    /// The running applications, ordered by process id, read afresh at every call. Never fails: what cannot
    /// be read is left out.
    virtual std::vector<RunningApplication> list() const = 0;

    /// The applications of this machine (/proc and the desktop entries of the XDG data folders).
    static std::shared_ptr<RunningApplications> system();
};

} // namespace nerul
