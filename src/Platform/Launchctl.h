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
};

class Launchctl {
public:
    virtual ~Launchctl() = default;
    /// Runs one command. Fails only when the command cannot be started at all.
    virtual Expected<LaunchctlResult, AppError> run(const std::vector<std::string>& args) = 0;
    /// Whether the agent of `label` starts at the next login, as the session sees it now (the user may
    /// have switched it off outside the application).
    virtual bool isEnabled(const std::string& label) = 0;
};

} // namespace nerul
