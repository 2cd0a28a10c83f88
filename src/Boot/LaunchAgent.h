#pragma once
// Launch at login: a per-user launch agent, a property list named after the agent's label in
// "Library/LaunchAgents" of the home folder (or in a folder the caller names, where the home folder has
// no such folder), loaded into and unloaded from the service manager.
// Whether launch at login is on is read back from the service manager (on a freedesktop.org session:
// the autostart entry, which the desktop's own settings may remove or switch off).

#include "Core/Expected.h"
#include "Platform/Launchctl.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nerul {

struct LaunchAgentError {
    enum class Kind {
        launchctlFailed, ///< the service manager ran and failed: command, status and output are set
        notInAppBundle,  ///< the running executable is unknown
        systemError,     ///< a folder, file or process error: message is the system's description
    };

    Kind kind = Kind::systemError;
    std::string command;
    std::int32_t status = 0;
    std::string output;
    std::string message;

    static LaunchAgentError launchctlFailed(std::string command, std::int32_t status, std::string output) {
        return {Kind::launchctlFailed, std::move(command), status, std::move(output), {}};
    }
    static LaunchAgentError notInAppBundle() { return {Kind::notInAppBundle, {}, 0, {}, {}}; }
    static LaunchAgentError systemError(std::string message) {
        return {Kind::systemError, {}, 0, {}, std::move(message)};
    }

    /// The text shown to the user, in the interface language.
    std::string errorDescription() const;
};

class LaunchAgent {
public:
    /// `homePath` is the user's home folder; `executablePath` the running program (none when unknown);
    /// `agentsFolder` the folder of the property list (empty: "<home>/Library/LaunchAgents").
    LaunchAgent(std::string bundleID, std::string label, std::string homePath,
                std::shared_ptr<Launchctl> launchctl, std::optional<std::string> executablePath,
                std::string agentsFolder = {});

    const std::string& bundleID() const { return bundleID_; }
    const std::string& label() const { return label_; }

    /// "<agents folder>/<label>.plist".
    std::string plistURL() const;
    /// The absolute path of the running executable, or none when it cannot be told.
    std::optional<std::string> currentAppExecutablePath() const;

    /// Writes the property list and loads it. A failed load removes the file again.
    Expected<void, LaunchAgentError> install() const;
    /// Unloads the agent and removes its file; succeeds at once when there is neither a file nor an
    /// enabled agent. A failed unload does not keep the file; it fails the call only when the agent is
    /// still enabled afterwards.
    Expected<void, LaunchAgentError> uninstall() const;

    /// Whether the agent starts at the next login.
    bool isEnabled() const;

    /// The XML property list `install()` writes for `executable`.
    std::string propertyList(const std::string& executable) const;

    /// The running process's executable, from /proc/self/exe.
    static std::optional<std::string> runningExecutablePath();

private:
    Expected<void, LaunchAgentError> runLaunchctl(const std::vector<std::string>& args) const;

    std::string bundleID_;
    std::string label_;
    std::string home_;
    std::shared_ptr<Launchctl> launchctl_;
    std::optional<std::string> executable_;
    std::string folder_;
};

} // namespace nerul
