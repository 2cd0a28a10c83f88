/*
 * Emulates the load and unload commands for launch agents with desktop autostart entries. run
 * checks the arguments and picks the command; load turns a property list into an entry file named
 * after its label, and unload derives the same name to delete that file. isEnabled judges by the
 * entry file alone. No state is kept besides the folder's path, and neither command starts or
 * stops a program.
 */
#include "Platform/linux/XdgAutostartLaunchctl.h"
#include "Core/PropertyList.h"

#include "Core/DesktopEntry.h"
#include "Core/FSUtil.h"
#include "Core/FileIO.h"
#include "Core/L10n.h"
#include "Core/SettingsStore.h"
#include "Platform/PlatformPaths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <unistd.h>

namespace nerul {

namespace {

// As filled by readAgent, the label is fit for a file name and the first argument is an absolute
// path.
struct AgentDescription {
    std::string label;
    std::vector<std::string> programArguments;
};

// A label becomes a file name: only the characters of a reverse-DNS identifier are accepted.
bool isSafeLabel(const std::string& label) {
    // A leading dot would make a hidden file. At the limit of 200, the name with ".desktop" has
    // 208 bytes, within the 255 that Linux file systems commonly allow.
    if (label.empty() || label.front() == '.' || label.size() > 200) return false;
    for (char c : label) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Why a property list gives no agent: the system's reason when it cannot be read, else that it does not
// describe a program to start.
std::optional<AgentDescription> readAgent(const std::string& plistPath, std::string& why) {
    const auto read = readSmallFile(plistPath, 16u << 20);
    if (!read) {
        why = std::strerror(errno != 0 ? errno : EIO);
        return std::nullopt;
    }
    // Set ahead of the checks so that each early return below carries this reason; it is cleared
    // once the agent is complete.
    why = L10n::tr("launchAgent.reason.description");
    const auto root = PropertyList::parse(*read);
    if (!root || !root->asDictionary()) return std::nullopt;
    AgentDescription agent;
    auto label = root->stringFor("Label");
    if (!label || !isSafeLabel(*label)) return std::nullopt;
    agent.label = *label;
    if (const PlistValue* args = (*root)["ProgramArguments"]; args && args->asArray()) {
        for (const PlistValue& arg : *args->asArray()) {
            // One argument that is not a string rejects the whole list, because dropping it would
            // change the command.
            if (!arg.string()) return std::nullopt;
            agent.programArguments.push_back(*arg.string());
        }
    }
    // "Program" is used only when "ProgramArguments" is absent or empty, and then becomes the sole
    // argument.
    if (agent.programArguments.empty()) {
        if (auto program = root->stringFor("Program")) agent.programArguments.push_back(*program);
    }
    if (agent.programArguments.empty() || agent.programArguments.front().empty() ||
        agent.programArguments.front().front() != '/')
        return std::nullopt;
    why.clear();
    return agent;
}

// The escape rule of every string value of a desktop entry: a backslash is written twice.
std::string escapeValue(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

// A failed command: the file concerned and the reason, also as its printed line.
LaunchctlResult failure(std::string path, std::string reason) {
    // The line is put together before path and reason are moved into the result.
    std::string line = path.empty() ? reason : path + ": " + reason;
    return {1, std::move(line) + "\n", std::move(path), std::move(reason)};
}

} // namespace

XdgAutostartLaunchctl::XdgAutostartLaunchctl(std::string autostartDir) : dir_(std::move(autostartDir)) {}

std::string XdgAutostartLaunchctl::defaultAutostartDir() {
    return PlatformPaths::fromEnvironment(FSUtil::homeDirectory()).xdgConfigHome + "/autostart";
}

std::string XdgAutostartLaunchctl::entryPath(const std::string& label) const {
    return FSUtil::appendingPathComponent(dir_, label + ".desktop");
}

// Builds the Exec value in two layers: quoting for the command line, then the escape for string
// values. A percent sign is doubled because a single one starts a field code, so "100%" becomes
// "100%%".
std::optional<std::string> XdgAutostartLaunchctl::execLine(const std::vector<std::string>& args) {
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string line;
    for (const auto& a : args) {
        std::string quoted;
        // An empty argument is written as "" since it would otherwise vanish from the line.
        const bool needsQuotes = a.empty() || a.find_first_of(reserved) != std::string::npos;
        for (char c : a) {
            const auto u = static_cast<unsigned char>(c);
            // Control characters, including tab and newline, cannot be carried over: a newline
            // would end the Exec line and start another key. The whole command is refused.
            if (u < 0x20 || u == 0x7f) return std::nullopt;
            if (c == '%')
                quoted += "%%";
            else if (needsQuotes && (c == '"' || c == '`' || c == '$' || c == '\\'))
                quoted += {'\\', c};
            else
                quoted += c;
        }
        if (needsQuotes) quoted = "\"" + quoted + "\"";
        if (!line.empty()) line += ' ';
        line += quoted;
    }
    // The value escape comes on top of the quoting: a literal backslash ends up as four.
    return escapeValue(line);
}

Expected<LaunchctlResult, AppError> XdgAutostartLaunchctl::run(const std::vector<std::string>& args) {
    // Only "load" and "unload" of one property list are known here.
    if (args.empty()) return failure({}, "unsupported command");
    const std::string& command = args.front();
    std::vector<std::string> paths;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // "-w" is accepted and ignored in any place after the command, so "load -w a.plist" leaves
        // exactly one path.
        if (args[i] == "-w") continue;
        paths.push_back(args[i]);
    }
    if ((command != "load" && command != "unload") || paths.size() != 1)
        return failure({}, "unsupported command: " + command);
    return command == "load" ? load(paths.front()) : unload(paths.front());
}

bool XdgAutostartLaunchctl::isEnabled(const std::string& label) {
    // The label becomes part of a path, so one that load would refuse is reported as not enabled
    // without touching the disk.
    if (!isSafeLabel(label)) return false;
    const auto entry = DesktopEntry::load(entryPath(label));
    if (!entry) return false;
    constexpr std::string_view group = "Desktop Entry";
    // An entry file may exist and still be switched off by either of these two keys.
    if (entry->boolean(group, "Hidden") == true) return false;
    if (entry->boolean(group, "X-GNOME-Autostart-enabled") == false) return false;
    return true;
}

LaunchctlResult XdgAutostartLaunchctl::load(const std::string& plistPath) {
    std::string why;
    auto agent = readAgent(plistPath, why);
    if (!agent) return failure(plistPath, why);
    auto exec = execLine(agent->programArguments);
    if (!exec) return failure(plistPath, L10n::tr("launchAgent.reason.program"));
    // The label goes in unescaped: its permitted characters include neither a backslash nor a line
    // break. The arguments have been through execLine.
    std::string entry = "[Desktop Entry]\n"
                        "Type=Application\n"
                        "Name=" +
                        agent->label +
                        "\n"
                        "Exec=" +
                        *exec +
                        "\n"
                        "Terminal=false\n"
                        "NoDisplay=true\n"
                        "X-GNOME-Autostart-enabled=true\n";
    // Cleared so that a failure that sets no error code is reported as EIO and not with a leftover
    // from an earlier call.
    errno = 0;
    if (!writeFileAtomically(entryPath(agent->label), entry))
        return failure(entryPath(agent->label), std::strerror(errno != 0 ? errno : EIO));
    return {0, {}};
}

LaunchctlResult XdgAutostartLaunchctl::unload(const std::string& plistPath) {
    std::string why;
    std::string label;
    if (auto agent = readAgent(plistPath, why))
        label = agent->label;
    else {
        // Without a readable property list the label is the file's name, as the agent was installed.
        label = FSUtil::deletingPathExtension(FSUtil::lastPathComponent(plistPath));
        // The file name has not been through readAgent's label check, so it is tested here before
        // it forms the path to delete. The reason reported is why the property list gave no agent.
        if (!isSafeLabel(label)) return failure(plistPath, why);
    }
    const std::string path = entryPath(label);
    // Unloading an agent that has no entry is a failure, not a silent success.
    if (!FSUtil::itemExists(path)) return failure(path, std::strerror(ENOENT));
    if (::unlink(path.c_str()) != 0) return failure(path, std::strerror(errno));
    return {0, {}};
}

} // namespace nerul
