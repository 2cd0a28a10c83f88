#include "Safety/PathSafetyValidator.h"

#include "Core/FSUtil.h"
#include "Core/SettingsStore.h"
#include "Safety/ProtectedPathRegistry.h"

namespace nerul {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}
bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

SafetyVerdict refuse(ProtectReason reason, std::string detail) {
    return {false, reason, std::move(detail)};
}

// The temporary areas, each "/private" prefix also without it.
constexpr std::string_view kTemporaryAreas[] = {"/private/var/folders/", "/var/folders/", "/private/tmp/",
                                                "/tmp/"};

} // namespace

PathSafetyValidator::PathSafetyValidator(std::string homePath, SafetyScope scope,
                                         std::shared_ptr<const SettingsStore> settings,
                                         const PlatformPaths& paths)
    : homePath_(std::move(homePath)), scope_(scope), settings_(std::move(settings)),
      twins_(std::make_shared<const ProtectedPathRegistry::ProtectedTwins>(
          ProtectedPathRegistry::ProtectedTwins::of(homePath_, paths))) {}

std::string PathSafetyValidator::canonicalPath(std::string_view path) {
    if (path.empty()) return {};
    return FSUtil::resolvingSymlinksInPath(path);
}

std::string PathSafetyValidator::canonicalHomePath() {
    return canonicalPath(FSUtil::homeDirectory());
}

SafetyVerdict PathSafetyValidator::evaluate(std::string_view path) const {
    const std::string p = canonicalPath(path);
    if (p.empty() || p == "/" || p == homePath_) return refuse(ProtectReason::systemPath, "root-or-home");

    // The user's list is read once and serves both the registry and the plain test below.
    const SettingsStore& settings = settings_ ? *settings_ : SettingsStore::standard();
    const auto userEntries = ProtectedPathRegistry::canonicalUserProtectedPaths(settings);

    if (auto reason = ProtectedPathRegistry::isProtected(p, homePath_, userEntries, *twins_))
        return refuse(*reason, label(*reason));
    if (ProtectedPathRegistry::isDependencyDir(p))
        return refuse(ProtectReason::sensitiveCategory, "dependency-dir");

    bool inDomain = p.size() > homePath_.size() + 1 && startsWith(p, homePath_) && p[homePath_.size()] == '/';
    for (auto area : kTemporaryAreas)
        inDomain = inDomain || startsWith(p, area);
    if (!inDomain && scope_ == SafetyScope::uninstall) {
        inDomain = startsWith(p, "/Applications/") &&
                   (endsWith(p, ".app") || p.find(".app/") != std::string::npos) &&
                   !startsWith(p, "/Applications/Utilities/");
    }
    if (!inDomain) return refuse(ProtectReason::systemPath, "outside-user-domain");

    for (const auto& entry : userEntries)
        if (p == entry || (startsWith(p, entry) && p.size() > entry.size() && p[entry.size()] == '/'))
            return refuse(ProtectReason::protectedRule, "user-protected");
    return {};
}

} // namespace nerul
