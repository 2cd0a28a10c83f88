#pragma once
// Launch at login: a per-user launch agent, a property list named after the agent's label in
// "Library/LaunchAgents" of the home folder (or in a folder the caller names, where the home folder has
// no such folder), loaded into and unloaded from the service manager.
// Whether launch at login is on is read back from the service manager (on a freedesktop.org session:
// the autostart entry, which the desktop's own settings may remove or switch off). Every failure names
// that entry, as the user finds it in the home folder, and what went wrong.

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
        launchctlFailed, ///< the service manager ran and could not write or remove the autostart entry
        notInAppBundle,  ///< the running executable is unknown
        systemError,     ///< a folder, file or process error before the service manager could act
    };

    Kind kind = Kind::systemError;
    bool turningOn = true; ///< what was asked: switching launch at login on, or off
    std::string entry;     ///< the autostart entry, the home folder written as "~"
    std::string reason;    ///< what went wrong; a file other than the entry is named before it

    static LaunchAgentError notInAppBundle() { return {Kind::notInAppBundle, true, {}, {}}; }

    /// The text shown to the user, in the interface language: whether launch at login could not be
    /// switched on or off, the autostart entry and the reason.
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
    /// enabled agent. A failed unload does not keep the file. The call fails only when the agent is still
    /// enabled afterwards: a property list that stays behind starts nothing.
    Expected<void, LaunchAgentError> uninstall() const;

    /// Whether the agent starts at the next login.
    bool isEnabled() const;

    /// The autostart entry that starts the agent, the home folder written as "~".
    std::string entryDisplayPath() const;

    /// The XML property list `install()` writes for `executable`.
    std::string propertyList(const std::string& executable) const;

    /// The running process's executable, from /proc/self/exe.
    static std::optional<std::string> runningExecutablePath();

private:
    Expected<void, LaunchAgentError> runLaunchctl(const std::vector<std::string>& args, bool turningOn) const;
    /// A failure of a file or folder of our own while switching on or off.
    LaunchAgentError systemError(bool turningOn, const std::string& path, int error) const;
    /// `path` with the home folder written as "~".
    std::string displayPath(const std::string& path) const;

    std::string bundleID_;
    std::string label_;
    std::string home_;
    std::shared_ptr<Launchctl> launchctl_;
    std::optional<std::string> executable_;
    std::string folder_;
};

} // namespace nerul
