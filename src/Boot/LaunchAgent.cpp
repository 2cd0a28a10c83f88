#include "Boot/LaunchAgent.h"

#include "Core/FSUtil.h"
#include "Core/FileIO.h"
#include "Core/L10n.h"
#include "Core/PropertyList.h"
#include "Core/SettingsStore.h"
#include "Core/TextFormat.h"
#include "Core/Utf8.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace nerul {

std::string LaunchAgentError::errorDescription() const {
    switch (kind) {
    case Kind::launchctlFailed:
        return formatText(L10n::tr("launchAgent.failed"),
                          {command, static_cast<std::int64_t>(status), output});
    case Kind::notInAppBundle:
        return L10n::tr("launchAgent.noProgram");
    case Kind::systemError:
        return message;
    }
    return message;
}

LaunchAgent::LaunchAgent(std::string bundleID, std::string label, std::string homePath,
                         std::shared_ptr<Launchctl> launchctl, std::optional<std::string> executablePath,
                         std::string agentsFolder)
    : bundleID_(std::move(bundleID)), label_(std::move(label)), home_(std::move(homePath)),
      launchctl_(std::move(launchctl)), executable_(std::move(executablePath)), folder_(std::move(agentsFolder)) {
    if (folder_.empty()) folder_ = FSUtil::appendingPathComponent(home_, "Library/LaunchAgents");
}

std::string LaunchAgent::plistURL() const { return FSUtil::appendingPathComponent(folder_, label_ + ".plist"); }

std::optional<std::string> LaunchAgent::currentAppExecutablePath() const {
    if (!executable_ || executable_->empty() || executable_->front() != '/') return std::nullopt;
    return executable_;
}

std::optional<std::string> LaunchAgent::runningExecutablePath() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || p.empty()) return std::nullopt;
    return p.string();
}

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

Expected<void, LaunchAgentError> LaunchAgent::runLaunchctl(const std::vector<std::string>& args) const {
    auto result = launchctl_->run(args);
    if (!result) return unexpected(LaunchAgentError::systemError(result.error().errorDescription()));
    if (result->status == 0) return {};
    std::string command = "launchctl";
    for (const auto& a : args)
        command += " " + a;
    std::string output = isValidUtf8(result->output) ? result->output : std::string();
    return unexpected(
        LaunchAgentError::launchctlFailed(std::move(command), result->status, std::move(output)));
}

Expected<void, LaunchAgentError> LaunchAgent::install() const {
    const auto executable = currentAppExecutablePath();
    if (!executable) return unexpected(LaunchAgentError::notInAppBundle());

    const std::string path = plistURL();
    std::error_code ec;
    std::filesystem::create_directories(FSUtil::deletingLastPathComponent(path), ec);
    if (ec) return unexpected(LaunchAgentError::systemError(ec.message()));

    const std::string data = propertyList(*executable);
    if (data.empty())
        return unexpected(LaunchAgentError::systemError("The property list could not be built."));
    errno = 0;
    if (!writeFileAtomically(path, data)) {
        const int err = errno;
        return unexpected(LaunchAgentError::systemError(std::strerror(err != 0 ? err : EIO)));
    }

    // The agent may not have been loaded before.
    (void)runLaunchctl({"unload", path});
    if (auto loaded = runLaunchctl({"load", "-w", path}); !loaded) {
        // Leave nothing behind that would read as "launch at login is on" at the next start.
        ::unlink(path.c_str());
        return loaded;
    }
    return {};
}

bool LaunchAgent::isEnabled() const {
    return launchctl_->isEnabled(label_);
}

Expected<void, LaunchAgentError> LaunchAgent::uninstall() const {
    const std::string path = plistURL();
    const bool hasFile = FSUtil::itemExists(path);
    if (!hasFile && !isEnabled()) return {};
    // An agent that is not loaded (or a service manager that fails) must not keep the file in place.
    auto unloaded = runLaunchctl({"unload", path});
    if (hasFile && ::unlink(path.c_str()) != 0)
        return unexpected(LaunchAgentError::systemError(std::strerror(errno)));
    // Still starting at login: switching off did not happen, whatever the file says.
    if (!unloaded && isEnabled()) return unloaded;
    return {};
}

} // namespace nerul
