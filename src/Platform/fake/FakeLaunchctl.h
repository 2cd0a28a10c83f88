#pragma once
// A scripted service manager: records every command and answers "load" and "unload" with the results
// a test sets (success when nothing is set). A successful load enables the agent named by the property
// list's file name, a successful unload disables it; a test may also switch an agent itself.

#include "Platform/Launchctl.h"

#include <map>
#include <string>
#include <vector>

namespace nerul {

class FakeLaunchctl final : public Launchctl {
public:
    Expected<LaunchctlResult, AppError> run(const std::vector<std::string>& args) override;
    bool isEnabled(const std::string& label) override;
    void setEnabled(const std::string& label, bool on) { enabled_[label] = on; }
    /// "<entries folder>/<label>.desktop"; the folder is "/autostart" until a test sets one.
    std::string entryPath(const std::string& label) const override {
        return entries_ + "/" + label + ".desktop";
    }
    void setEntriesFolder(std::string folder) { entries_ = std::move(folder); }

    /// The answer to a subcommand ("load", "unload").
    void setResult(const std::string& subcommand, LaunchctlResult result) { results_[subcommand] = result; }
    /// Every later command fails to start.
    void setCannotStart(bool on) { cannotStart_ = on; }

    const std::vector<std::vector<std::string>>& calls() const { return calls_; }

private:
    std::map<std::string, LaunchctlResult> results_;
    std::vector<std::vector<std::string>> calls_;
    bool cannotStart_ = false;
    std::map<std::string, bool> enabled_;
    std::string entries_ = "/autostart";
};

} // namespace nerul
