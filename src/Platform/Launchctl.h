#pragma once
// The service manager that starts per-user launch agents at login. Commands are given as launchctl
// takes them: "load" ["-w"] <plist path> registers the agent described by a property list, "unload"
// ["-w"] <plist path> removes it. Standard output and standard error come back joined.

#include "Core/AppError.h"
#include "Core/Expected.h"

#include <string>
#include <vector>

namespace nerul {

struct LaunchctlResult {
    int status = 0;     ///< exit status; 0 is success
    std::string output; ///< everything the command printed
    /// On a failure the session can explain: the file it could not read, write or remove (empty when
    /// the failure concerns no file of its own) and what went wrong, in words for the user.
    std::string failedPath;
    std::string reason;
};

class Launchctl {
public:
    virtual ~Launchctl() = default;
    /// Runs one command. Fails only when the command cannot be started at all.
    virtual Expected<LaunchctlResult, AppError> run(const std::vector<std::string>& args) = 0;
    /// Whether the agent of `label` starts at the next login, as the session sees it now (the user may
    /// have switched it off outside the application).
    virtual bool isEnabled(const std::string& label) = 0;
    /// The file that makes the session start the agent of `label` at login: what the user finds in the
    /// desktop's start-up settings, and what messages about launch at login name.
    virtual std::string entryPath(const std::string& label) const = 0;
};

} // namespace nerul
