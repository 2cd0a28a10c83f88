#pragma once
// Launch agents on a freedesktop.org session: "load" turns the agent's property list into an autostart
// entry "<Label>.desktop" in the autostart folder, whose Exec line starts the agent's program with its
// arguments at the next login; "unload" removes that entry. The property list itself is only read.
// An agent is enabled while its entry exists and the desktop has not switched it off (Hidden=true or
// X-GNOME-Autostart-enabled=false, as the desktop's own start-up settings write them). A failure names
// the file concerned and the reason in words for the user, never a command line.

#include "Platform/Launchctl.h"

#include <optional>
#include <string>
#include <vector>

namespace nerul {

class XdgAutostartLaunchctl final : public Launchctl {
public:
    /// `autostartDir` is the folder of autostart entries.
    explicit XdgAutostartLaunchctl(std::string autostartDir = defaultAutostartDir());

    /// "$XDG_CONFIG_HOME/autostart" (XDG_CONFIG_HOME defaults to ~/.config).
    static std::string defaultAutostartDir();

    Expected<LaunchctlResult, AppError> run(const std::vector<std::string>& args) override;
    bool isEnabled(const std::string& label) override;

    /// Where the entry of an agent label lives.
    std::string entryPath(const std::string& label) const override;

    /// The Exec value that runs `args` (program first): each argument quoted and escaped as a desktop
    /// entry needs it. None when an argument holds a control character, which an Exec line cannot carry.
    static std::optional<std::string> execLine(const std::vector<std::string>& args);

private:
    LaunchctlResult load(const std::string& plistPath);
    LaunchctlResult unload(const std::string& plistPath);

    std::string dir_;
};

} // namespace nerul
