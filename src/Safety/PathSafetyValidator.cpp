/*
 * Judges whether a path may be acted on. The path is first resolved to its canonical form, and
 * every later test works on that form, so a link is judged by what it points at. The login-item
 * scope has a narrow test of its own; the other scopes pass the protection registry and the
 * dependency test and must then lie in a permitted area, so an unknown place is refused. The order
 * of the tests decides which reason is reported.
 */
#include "Safety/PathSafetyValidator.h"

#include "Core/FSUtil.h"
#include "Core/SettingsStore.h"
#include "Safety/ProtectedPathRegistry.h"

#include <stdexcept>

namespace nerul {

namespace {

SafetyVerdict refuse(ProtectReason reason, std::string detail) {
    return {false, reason, std::move(detail)};
}

bool userProtected(std::string_view p, const std::vector<std::string>& userEntries) {
    // The "/" after the entry keeps siblings apart: "/home/u/Doc" covers "/home/u/Doc/a" but not
    // "/home/u/Docs". An entry must therefore not end in a slash itself.
    for (const auto& entry : userEntries)
        if (p == entry || (p.starts_with(entry) && p.size() > entry.size() && p[entry.size()] == '/'))
            return true;
    return false;
}

// `p` is a switched-off login item's copy: "<name>.disabled" directly inside one of the user's login-item
// folders.
bool isLoginItemCopy(std::string_view p, const std::string& home, const std::string& configHome) {
    const auto slash = p.rfind('/');
    if (slash == std::string_view::npos) return false;
    const std::string_view folder = p.substr(0, slash);
    const std::string_view name = p.substr(slash + 1);
    constexpr std::string_view suffix = ".disabled";
    // A bare ".disabled" has no item name before the suffix and is refused.
    if (name.size() <= suffix.size() || !name.ends_with(suffix)) return false;
    if (folder == home + "/Library/LaunchAgents" || folder == configHome + "/autostart") return true;
    // The folder must sit directly under the units folder: "default.target.wants" qualifies,
    // "a/b.wants" does not.
    const std::string units = configHome + "/systemd/user/";
    return folder.starts_with(units) && folder.ends_with(".wants") &&
           folder.substr(units.size()).find('/') == std::string_view::npos;
}

// The temporary areas, each "/private" prefix also without it.
constexpr std::string_view kTemporaryAreas[] = {"/private/var/folders/", "/var/folders/", "/private/tmp/",
                                                "/tmp/"};

} // namespace

// The home path is kept as given but compared with canonical paths, so it must be passed in
// canonical form. The later members are built from `homePath_`, since the parameter has been moved
// from; it must stay declared before them.
PathSafetyValidator::PathSafetyValidator(std::string homePath, SafetyScope scope,
                                         std::shared_ptr<const SettingsStore> settings,
                                         const PlatformPaths& paths)
    : homePath_(std::move(homePath)), scope_(scope), settings_(std::move(settings)),
      twins_(std::make_shared<const ProtectedPathRegistry::ProtectedTwins>(
          ProtectedPathRegistry::ProtectedTwins::of(homePath_, paths))),
      configHome_(canonicalPath(paths.xdgConfigHome.empty()
                                    ? PlatformPaths::linuxDefaults(homePath_).xdgConfigHome
                                    : paths.xdgConfigHome)) {
    if (!settings_) throw std::logic_error("PathSafetyValidator made without a settings store");
}

std::string PathSafetyValidator::canonicalPath(std::string_view path) {
    if (path.empty()) return {};
    return FSUtil::resolvingSymlinksInPath(path);
}

std::string PathSafetyValidator::canonicalHomePath() {
    return canonicalPath(FSUtil::homeDirectory());
}

SafetyVerdict PathSafetyValidator::evaluate(std::string_view path) const {
    const std::string p = canonicalPath(path);
    // An empty path stays empty through canonicalPath and is refused here.
    if (p.empty() || p == "/" || p == homePath_) return refuse(ProtectReason::systemPath, "root-or-home");

    // The user's list is read once and serves both the registry and the plain test below.
    const auto userEntries = ProtectedPathRegistry::canonicalUserProtectedPaths(*settings_);

    // This scope returns before the registry and area tests, so isLoginItemCopy alone limits where
    // it may act; the user's own list still applies.
    if (scope_ == SafetyScope::loginItems) {
        if (!isLoginItemCopy(p, homePath_, configHome_))
            return refuse(ProtectReason::systemPath, "not-a-login-item-copy");
        if (userProtected(p, userEntries)) return refuse(ProtectReason::protectedRule, "user-protected");
        return {};
    }

    if (auto reason = ProtectedPathRegistry::isProtected(p, homePath_, userEntries, *twins_))
        return refuse(*reason, label(*reason));
    if (ProtectedPathRegistry::isDependencyDir(p))
        return refuse(ProtectReason::sensitiveCategory, "dependency-dir");

    // With the home "/home/u" (7 characters), "/home/u/a" passes, while "/home/user2" fails
    // because its character at index 7 is "s".
    bool inDomain = p.size() > homePath_.size() + 1 && p.starts_with(homePath_) && p[homePath_.size()] == '/';
    // Each area ends in a slash, so "/tmp/a" is inside and "/tmp" itself is not.
    for (auto area : kTemporaryAreas)
        inDomain = inDomain || p.starts_with(area);
    if (!inDomain && scope_ == SafetyScope::uninstall) {
        // Only an app bundle or something within one counts: "/Applications/X.app/Contents"
        // passes, a plain folder "/Applications/X" does not.
        inDomain = p.starts_with("/Applications/") &&
                   (p.ends_with(".app") || p.find(".app/") != std::string::npos) &&
                   !p.starts_with("/Applications/Utilities/");
    }
    if (!inDomain) return refuse(ProtectReason::systemPath, "outside-user-domain");

    if (userProtected(p, userEntries)) return refuse(ProtectReason::protectedRule, "user-protected");
    return {};
}

} // namespace nerul
