#pragma once
// The applications the user is running: processes with a desktop identity (a Flatpak application, a
// systemd application unit of the session, or an executable inside a bundle that names an identifier),
// each with that identifier, the name and icon of its desktop entry and the executable it runs.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nerul {

struct RunningApplication {
    std::int32_t pid = 0;
    /// The application's identifier (a Flatpak application id, a desktop entry id, or a bundle identifier);
    /// none when the process has no desktop identity.
    std::optional<std::string> bundleIdentifier;
    /// The name the desktop shows for it, in the interface language; the process name without an entry.
    std::string localizedName;
    /// Absolute path of the executable; none when it cannot be read.
    std::optional<std::string> executablePath;
    /// The desktop entry's icon: a theme icon name or an absolute path; may be empty.
    std::string icon;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

class RunningApplications {
public:
    virtual ~RunningApplications() = default;
    /// One entry per running application (its lowest process id), ordered by process id, read afresh at
    /// every call. Never fails: what cannot be read is left out.
    virtual std::vector<RunningApplication> list() const = 0;
    /// Every process of every running application, ordered by process id.
    virtual std::vector<RunningApplication> processes() const = 0;
    /// The application that process `pid` belongs to, if any.
    virtual std::optional<RunningApplication> application(std::int32_t pid) const = 0;
};

} // namespace nerul
