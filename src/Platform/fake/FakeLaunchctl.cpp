/*
 * Answers launchctl commands from scripted results and keeps an enabled flag per label, which a
 * successful load or unload updates and isEnabled reads back.
 */
#include "Platform/fake/FakeLaunchctl.h"

namespace nerul {

namespace {
// "<folder>/io.example.Agent.plist" → "io.example.Agent".
std::string labelOfPath(const std::string& path) {
    // Without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole string is kept.
    std::string name = path.substr(path.rfind('/') + 1);
    if (const auto dot = name.rfind(".plist"); dot != std::string::npos && dot + 6 == name.size())
        name.resize(dot);
    return name;
}
} // namespace

Expected<LaunchctlResult, AppError> FakeLaunchctl::run(const std::vector<std::string>& args) {
    calls_.push_back(args);
    if (cannotStart_) return unexpected(AppError::systemUnavailable("launchctl"));
    if (args.empty()) return LaunchctlResult{};
    LaunchctlResult result;
    if (auto it = results_.find(args.front()); it != results_.end()) result = it->second;
    // The path is taken from the last argument, so options between it and the subcommand do not
    // matter.
    if (result.status == 0 && args.size() >= 2 && (args.front() == "load" || args.front() == "unload"))
        enabled_[labelOfPath(args.back())] = args.front() == "load";
    return result;
}

bool FakeLaunchctl::isEnabled(const std::string& label) {
    const auto it = enabled_.find(label);
    return it != enabled_.end() && it->second;
}

} // namespace nerul
