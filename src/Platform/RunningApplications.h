#pragma once
// The running applications: processes that have a desktop identity (a Flatpak application or a systemd
// application scope or service of the user's session), each with the name and icon of its desktop entry.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nerul {

struct RunningApplication {
    std::int32_t pid = 0;
    std::string desktopId; ///< e.g. "org.mozilla.firefox"
    std::string name;      ///< the desktop entry's name in the interface language; may be empty
    std::string icon;      ///< the desktop entry's icon: a theme icon name or an absolute path; may be empty
    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

class RunningApplications {
public:
    virtual ~RunningApplications() = default;
    /// Every process of every running application.
    virtual std::vector<RunningApplication> list() = 0;
    /// The application that process `pid` belongs to, if any.
    virtual std::optional<RunningApplication> application(std::int32_t pid) = 0;

    /// The applications of this system's desktop session.
    static std::shared_ptr<RunningApplications> system();
};

} // namespace nerul
