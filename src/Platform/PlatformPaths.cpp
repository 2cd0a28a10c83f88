/*
 * Works out the per-user and system folders, first as fixed defaults below the given home, then
 * with the environment's overrides on top. A variable that is unset or holds no absolute path
 * leaves the default in place.
 */
#include "Platform/PlatformPaths.h"

#include "Core/FSUtil.h"

#include <cstdlib>
#include <string_view>

namespace nerul {

namespace {

std::string below(const std::string& home, std::string_view relative) {
    return FSUtil::appendingPathComponent(home, std::string(relative));
}

/// The variable's value when it is an absolute path (the convention ignores relative ones).
std::string absoluteVariable(const char* name, std::string fallback) {
    const char* value = std::getenv(name);
    // An empty value fails this test too, since its first character is the terminator.
    if (value != nullptr && value[0] == '/') return FSUtil::standardizedPath(value);
    return fallback;
}

/// A colon-separated list of folders; relative entries are dropped; none left gives the fallback.
std::vector<std::string> absoluteList(const char* name, std::vector<std::string> fallback) {
    const char* value = std::getenv(name);
    if (value == nullptr) return fallback;
    std::vector<std::string> out;
    std::string_view rest(value);
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        // Without a further colon the count is npos, which takes the whole remainder. For
        // "/a:b::/c" the parts are "/a", "b", an empty one and "/c", of which the first and last
        // are kept.
        const std::string_view part = rest.substr(0, colon);
        if (!part.empty() && part.front() == '/') out.push_back(FSUtil::standardizedPath(std::string(part)));
        // The last part must end the loop here: npos + 1 wraps to 0, so nothing would be removed
        // and the loop would not end.
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return out.empty() ? fallback : out;
}

} // namespace

PlatformPaths PlatformPaths::linuxDefaults(const std::string& home) {
    PlatformPaths p;
    p.xdgCacheHome = below(home, ".cache");
    p.xdgConfigHome = below(home, ".config");
    p.xdgDataHome = below(home, ".local/share");
    p.xdgStateHome = below(home, ".local/state");
    p.flatpakAppsHome = below(home, ".var/app");
    p.xdgDataDirs = {"/usr/local/share", "/usr/share"};
    p.xdgConfigDirs = {"/etc/xdg"};
    return p;
}

PlatformPaths PlatformPaths::fromEnvironment(const std::string& home) {
    // The defaults come first because each call below passes the current field as its fallback.
    // The Flatpak folder has no variable here and keeps its default.
    PlatformPaths p = linuxDefaults(home);
    p.xdgCacheHome = absoluteVariable("XDG_CACHE_HOME", p.xdgCacheHome);
    p.xdgConfigHome = absoluteVariable("XDG_CONFIG_HOME", p.xdgConfigHome);
    p.xdgDataHome = absoluteVariable("XDG_DATA_HOME", p.xdgDataHome);
    p.xdgStateHome = absoluteVariable("XDG_STATE_HOME", p.xdgStateHome);
    p.xdgDataDirs = absoluteList("XDG_DATA_DIRS", p.xdgDataDirs);
    p.xdgConfigDirs = absoluteList("XDG_CONFIG_DIRS", p.xdgConfigDirs);
    // There is no default below home for this one; it is empty unless the variable holds an
    // absolute path.
    p.huggingFaceHome = absoluteVariable("HF_HOME", {});
    return p;
}

} // namespace nerul
