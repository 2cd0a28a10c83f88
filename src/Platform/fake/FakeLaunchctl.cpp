#include "Platform/fake/FakeLaunchctl.h"

namespace nerul {

Expected<LaunchctlResult, AppError> FakeLaunchctl::run(const std::vector<std::string>& args) {
    calls_.push_back(args);
    if (cannotStart_) return unexpected(AppError::systemUnavailable("launchctl"));
    if (!args.empty()) {
        if (auto it = results_.find(args.front()); it != results_.end()) return it->second;
    }
    return LaunchctlResult{};
}

} // namespace nerul
