#pragma once
// A scripted service manager: records every command and answers "load" and "unload" with the results
// a test sets (success when nothing is set).

#include "Platform/Launchctl.h"

#include <map>
#include <string>
#include <vector>

namespace nerul {

class FakeLaunchctl final : public Launchctl {
public:
    Expected<LaunchctlResult, AppError> run(const std::vector<std::string>& args) override;

    /// The answer to a subcommand ("load", "unload").
    void setResult(const std::string& subcommand, LaunchctlResult result) { results_[subcommand] = result; }
    /// Every later command fails to start.
    void setCannotStart(bool on) { cannotStart_ = on; }

    const std::vector<std::vector<std::string>>& calls() const { return calls_; }

private:
    std::map<std::string, LaunchctlResult> results_;
    std::vector<std::vector<std::string>> calls_;
    bool cannotStart_ = false;
};

} // namespace nerul
