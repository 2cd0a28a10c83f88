/*
 * Switches launch at login on and off by writing a property list and handing it to the service
 * manager through Launchctl. Switching on checks the executable, makes the folder, writes the file
 * and loads it; switching off unloads first and then deletes the file. Whether the agent is on is
 * asked of the service manager, not concluded from the file. Failures of the file system and of
 * the service manager are both turned into a LaunchAgentError that carries the direction asked for
 * and a readable reason.
 */
#include "Boot/LaunchAgent.h"

#include "Core/FSUtil.h"
#include "Core/FileIO.h"
#include "Core/L10n.h"
#include "Core/PropertyList.h"
#include "Core/SettingsStore.h"
#include "Core/TextFormat.h"
#include "Core/TextUtil.h"
#include "Core/Utf8.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace nerul {

std::string LaunchAgentError::errorDescription() const {
    // An unknown executable has no entry or reason to show, so both are ignored for this kind.
    if (kind == Kind::notInAppBundle) return L10n::tr("launchAgent.noProgram");
    const std::string why = reason.empty() ? L10n::tr("launchAgent.reason.unknown") : reason;
    return formatText(L10n::tr(turningOn ? "launchAgent.failed" : "launchAgent.removeFailed"), {entry, why});
}

LaunchAgent::LaunchAgent(std::string bundleID, std::string label, std::string homePath,
                         std::shared_ptr<Launchctl> launchctl, std::optional<std::string> executablePath,
                         std::string agentsFolder)
    : bundleID_(std::move(bundleID)), label_(std::move(label)), home_(std::move(homePath)),
      launchctl_(std::move(launchctl)), executable_(std::move(executablePath)), folder_(std::move(agentsFolder)) {
    // The parameter homePath has been moved from by now, so the default must be built from the
    // member.
    if (folder_.empty()) folder_ = FSUtil::appendingPathComponent(home_, "Library/LaunchAgents");
}

std::string LaunchAgent::plistURL() const { return FSUtil::appendingPathComponent(folder_, label_ + ".plist"); }

std::optional<std::string> LaunchAgent::currentAppExecutablePath() const {
    // A relative path is refused because its meaning would depend on the working directory of
    // whatever starts the agent.
    if (!executable_ || executable_->empty() || executable_->front() != '/') return std::nullopt;
    return executable_;
}

std::optional<std::string> LaunchAgent::runningExecutablePath() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || p.empty()) return std::nullopt;
    return p.string();
}

// RunAtLoad starts the program when the agent is loaded, and KeepAlive set to false means it is
// not restarted after the user quits it.
std::string LaunchAgent::propertyList(const std::string& executable) const {
    const std::string logs = FSUtil::appendingPathComponent(home_, "Library/Logs");
    auto text = [](std::string s) { return PlistValue(std::move(s)); };
    const PlistValue agent = PlistValue::dictionary({
        {"Label", text(label_)},
        {"ProgramArguments", PlistValue::array({text(executable)})},
        {"RunAtLoad", PlistValue(true)},
        {"KeepAlive", PlistValue(false)},
        {"ProcessType", text("Interactive")},
        {"StandardOutPath", text(FSUtil::appendingPathComponent(logs, "Nerul.out.log"))},
        {"StandardErrorPath", text(FSUtil::appendingPathComponent(logs, "Nerul.err.log"))},
    });
    return PropertyList::serialize(agent, PropertyList::Format::xml);
}

std::string LaunchAgent::displayPath(const std::string& path) const {
    return FSUtil::homeRelative(path, home_);
}

std::string LaunchAgent::entryDisplayPath() const {
    return displayPath(launchctl_->entryPath(label_));
}

LaunchAgentError LaunchAgent::systemError(bool turningOn, const std::string& path, int error) const {
    // An error number of 0 becomes EIO, since strerror(0) would describe a success.
    return {LaunchAgentError::Kind::systemError, turningOn, entryDisplayPath(),
            displayPath(path) + ": " + std::strerror(error != 0 ? error : EIO)};
}

// Tells apart a launchctl that could not be run at all (systemError) from one that ran and
// returned a nonzero status (launchctlFailed).
Expected<void, LaunchAgentError> LaunchAgent::runLaunchctl(const std::vector<std::string>& args,
                                                           bool turningOn) const {
    auto result = launchctl_->run(args);
    if (!result)
        return unexpected(LaunchAgentError{LaunchAgentError::Kind::systemError, turningOn, entryDisplayPath(),
                                           result.error().errorDescription()});
    if (result->status == 0) return {};
    // The session's own words where it gave some, else what the command printed; a file other than the
    // entry is named before the reason.
    std::string reason = result->reason;
    // Output that is not valid UTF-8 is not shown; the reason then stays empty and
    // errorDescription() puts its "unknown" text there.
    if (reason.empty() && isValidUtf8(result->output)) reason = std::string(trim(result->output));
    if (!reason.empty() && !result->failedPath.empty() && result->failedPath != launchctl_->entryPath(label_))
        reason = displayPath(result->failedPath) + ": " + reason;
    return unexpected(LaunchAgentError{LaunchAgentError::Kind::launchctlFailed, turningOn, entryDisplayPath(),
                                       std::move(reason)});
}

// Each step relies on the one before, and the first failure among the executable, folder, data and
// file steps returns before the service manager is called.
Expected<void, LaunchAgentError> LaunchAgent::install() const {
    const auto executable = currentAppExecutablePath();
    if (!executable) return unexpected(LaunchAgentError::notInAppBundle());

    const std::string path = plistURL();
    const std::string folder = FSUtil::deletingLastPathComponent(path);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return unexpected(systemError(true, folder, ec.value()));

    const std::string data = propertyList(*executable);
    // An empty serialization is refused before writing, so an existing file is not replaced by an
    // empty one.
    if (data.empty()) return unexpected(systemError(true, path, EINVAL));
    // Cleared so that a value left by an earlier call is not reported as the cause; if the write
    // sets none, systemError() falls back to EIO.
    errno = 0;
    if (!writeFileAtomically(path, data)) return unexpected(systemError(true, path, errno));

    // The agent may not have been loaded before.
    (void)runLaunchctl({"unload", path}, true);
    // Reached even when the unload above failed, as it may on a first installation.
    if (auto loaded = runLaunchctl({"load", "-w", path}, true); !loaded) {
        // Leave nothing behind that would read as "launch at login is on" at the next start.
        ::unlink(path.c_str());
        return loaded;
    }
    return {};
}

bool LaunchAgent::isEnabled() const {
    return launchctl_->isEnabled(label_);
}

// The outcome follows the agent's state: a failed unload is reported only if the agent still reads
// as enabled after the file is deleted.
Expected<void, LaunchAgentError> LaunchAgent::uninstall() const {
    const std::string path = plistURL();
    const bool hasFile = FSUtil::itemExists(path);
    // An enabled agent without a file still goes on to the unload.
    if (!hasFile && !isEnabled()) return {};
    // An agent that is not loaded (or a service manager that fails) must not keep the file in place; a
    // property list that stays behind starts nothing, so only the agent's state decides the outcome.
    auto unloaded = runLaunchctl({"unload", path}, false);
    // Deleted whether or not the unload succeeded, and before the state is asked again below.
    if (hasFile) ::unlink(path.c_str());
    // Still starting at login: switching off did not happen, whatever the file says.
    if (!unloaded && isEnabled()) return unloaded;
    return {};
}

} // namespace nerul
