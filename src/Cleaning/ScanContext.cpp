/*
 * Decides whether the application owning a folder is running, from the folder's name and a
 * snapshot of running bundle ids and process names. Bundle-like names are looked up among the ids;
 * other application folders are lower-cased and tried as process names, with a table for owners
 * whose process is named differently. The free functions hold the logic, and the ScanContext
 * methods pass them a RunningView of their own members. Missing process data gives unknown, which
 * ownerInUse counts as in use.
 */
#include "Cleaning/ScanContext.h"

#include "Core/TextUtil.h"

#include <array>

namespace nerul {

// Needs two non-empty pieces between dots and a first piece of two or more characters: "com.app"
// passes, while "a.app" and "cache" do not.
bool isBundleIdentifierLike(std::string_view name) {
    int pieces = 0;
    std::size_t firstLength = 0;
    std::size_t i = 0;
    // The bound includes size() so that the last piece, which has no dot after it, goes through
    // the same code; i then becomes size() + 1 and the loop ends.
    while (i <= name.size()) {
        auto dot = name.find('.', i);
        if (dot == std::string_view::npos) dot = name.size();
        // Empty pieces are not counted, so ".com..app" has two pieces and "com" is the first.
        if (dot > i) {
            if (pieces == 0) {
                // Characters, not bytes: UTF-8 continuation bytes do not count.
                for (char c : name.substr(i, dot - i))
                    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++firstLength;
            }
            ++pieces;
        }
        i = dot + 1;
    }
    return pieces >= 2 && firstLength >= 2;
}

std::string ScanContext::bundleIDHint(std::string_view dirName) {
    return isBundleIdentifierLike(dirName) ? std::string(dirName) : std::string();
}

AppRunningState appRunningState(const RunningView& running, std::string_view hint) {
    if (!isBundleIdentifierLike(hint)) return AppRunningState::unknown;
    // Without a readable process table, absence from the set proves nothing, so the answer is
    // unknown, not notRunning.
    if (!running.processTableReadable) return AppRunningState::unknown;
    return running.bundleIDs.contains(std::string(hint)) ? AppRunningState::running
                                                         : AppRunningState::notRunning;
}

AppRunningState ScanContext::appRunningState(std::string_view hint) const {
    return nerul::appRunningState(RunningView{runningBundleIDs, processTableReadable, runningNames.get()},
                                  hint);
}

namespace {

// One folder name and up to four process names; the array's unfilled places are empty views, which
// the lookup drops.
struct KnownApp {
    std::string_view folder;
    std::array<std::string_view, 4> processes; ///< unused places empty
};

// Folders whose owner runs under another process name. Folder names are lower-case.
// clang-format off
constexpr KnownApp knownApps[] = {
    {"google-chrome",        {"chrome", "google-chrome"}},
    {"google-chrome-beta",   {"chrome", "google-chrome-beta"}},
    {"chromium",             {"chromium", "chromium-browser"}},
    {"microsoft-edge",       {"msedge", "microsoft-edge"}},
    {"bravesoftware",        {"brave", "brave-browser"}},
    {"mozilla",              {"firefox", "firefox-esr", "firefox-bin", "thunderbird"}},
    {"thunderbird",          {"thunderbird", "thunderbird-bin"}},
    {"code",                 {"code"}},
    {"code - oss",           {"code-oss"}},
    {"vscodium",             {"codium"}},
    {"cursor",               {"cursor"}},
    {"slack",                {"slack"}},
    {"discord",              {"discord"}},
    {"spotify",              {"spotify"}},
    {"microsoft teams - preview", {"teams"}},
    {"feishu",               {"feishu", "bytedance-feishu"}},
    {"larkshell",            {"lark", "bytedance-lark"}},
    {"wechat",               {"wechat"}},
};
// clang-format on

} // namespace

// Expects a lower-case name and matches it whole. The returned views point at string literals, so
// they outlive the call.
std::vector<std::string_view> ScanContext::knownProcessNames(std::string_view lowerFolderName) {
    for (const auto& app : knownApps)
        if (app.folder == lowerFolderName) {
            std::vector<std::string_view> out;
            for (const auto name : app.processes)
                if (!name.empty()) out.push_back(name);
            return out;
        }
    return {};
}

// Names are compared as given, so they must already be lower-case. An empty list gives notRunning
// when the names are known.
AppRunningState ScanContext::anyRunning(const std::vector<std::string_view>& lowerNames) const {
    if (!runningNames) return AppRunningState::unknown;
    for (const auto name : lowerNames)
        if (runningNames->contains(std::string(name))) return AppRunningState::running;
    return AppRunningState::notRunning;
}

AppRunningState twinRunningState(const RunningView& running, std::string_view folderName) {
    if (!running.names) return AppRunningState::unknown;
    // Both the process names and the table are searched in lower case. "BraveSoftware" is tried as
    // "bravesoftware", then as "brave" and "brave-browser".
    const std::string name = asciiLowercase(folderName);
    if (name.empty()) return AppRunningState::notRunning;
    if (running.names->contains(name)) return AppRunningState::running;
    for (const auto process : ScanContext::knownProcessNames(name))
        if (running.names->contains(std::string(process))) return AppRunningState::running;
    return AppRunningState::notRunning;
}

AppRunningState ScanContext::twinRunningState(std::string_view folderName) const {
    return nerul::twinRunningState(RunningView{runningBundleIDs, processTableReadable, runningNames.get()},
                                   folderName);
}

// With no bundle-like name and an empty appFolder there is no owner to ask about, and the answer
// is false.
bool ownerInUse(const RunningView& running, std::string_view name, std::string_view appFolder) {
    // A running owner and an unknown state both count as in use.
    const std::string hint = ScanContext::bundleIDHint(name);
    // The check for an empty hint matters: an empty hint is unknown, which would make every
    // ordinary folder name count as in use.
    if (!hint.empty() && appRunningState(running, hint) != AppRunningState::notRunning) return true;
    // Asked even when the bundle id is not running, since the owner may show up only by its
    // process name.
    return !appFolder.empty() && twinRunningState(running, appFolder) != AppRunningState::notRunning;
}

bool ScanContext::ownerInUse(std::string_view name, std::string_view appFolder) const {
    return nerul::ownerInUse(RunningView{runningBundleIDs, processTableReadable, runningNames.get()}, name,
                             appFolder);
}

} // namespace nerul
